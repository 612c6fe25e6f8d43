#include "list_maker/layout_writer.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "list_maker/line_check.h"

namespace varnox::list {

namespace {

constexpr char kBoxTopRight = '\xBF';
constexpr char kBoxBottomLeft = '\xC0';
constexpr char kBoxBottomRight = '\xD9';
constexpr char kTeeDown = '\xC2';
constexpr char kTeeUp = '\xC1';
constexpr char kSingleLine = '\xC4';
constexpr char kFrameTopLeft = '\xC9';
constexpr char kFrameTopRight = '\xBB';
constexpr char kFrameBottomLeft = '\xC8';
constexpr char kFrameBottomRight = '\xBC';
constexpr char kDoubleLine = '\xCD';
constexpr char kDoubleBar = '\xBA';

// The columns of the layout.
constexpr size_t kBoxWidth = 78;  // an area box, from column 1 to its right corner
// Name 12, blank, size 8, blank and date 8 fill columns 1 to 30; two blanks then lead to column
// 33.
constexpr size_t kLeadTextColumn = 33;
constexpr size_t kLineTextColumn = 16;  // after 13 blanks, the bar and a blank
constexpr size_t kFrameInside = 74;     // columns 3 to 76 of the framed note
constexpr size_t kSummaryField = 22;

// Text that is already wider is returned uncut, so a caller with a hard limit has to cut it first.
std::string PadTo(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string RightAligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// For text that is empty or all blanks the search gives npos, and npos + 1 is 0, so everything is
// erased.
std::string TrimRight(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Text over `width` is cut. An odd blank goes to the right: 3 bytes in 6 columns get 1 blank
// before and 2 after.
std::string Centred(std::string text, size_t width) {
  if (text.size() > width) text.resize(width);
  const size_t left = (width - text.size()) / 2;
  return std::string(left, ' ') + text + std::string(width - text.size() - left, ' ');
}

// Adds lines to a layout, each checked and mended first.
class LayoutBuilder {
 public:
  explicit LayoutBuilder(Layout& layout) : layout_(layout) {}

  // Checks the line again after each mend, since one line can be misread in several places; the
  // bound on `tries` ends the loop even if a mended byte is still refused. `line` is stored in any
  // case, so the number of lines does not depend on the checks. `subject` is used for the warnings
  // alone.
  void Add(LineKind kind, std::string line, const std::string& subject) {
    for (size_t tries = 0; tries <= line.size() + 1; ++tries) {
      const size_t column = MisreadColumn(kind, line);
      if (column == 0) break;
      // A column past the end means that something is absent, which replacing a byte cannot
      // supply.
      if (column > line.size()) {
        layout_.warnings.push_back({subject, "a list line is short of a part varnox needs"});
        break;
      }
      // A gap line has to be empty, as even one blank makes it another kind.
      if (kind == LineKind::kGap) {
        line.clear();
      } else if (column == kMostColumns + 1 && kind != LineKind::kEntryLead) {
        line.resize(kMostColumns);
      } else {
        // MisreadColumn counts columns from 1, the string from 0. The byte is kept before it is
        // overwritten, because the warning names the old value.
        const auto byte = static_cast<unsigned char>(line[column - 1]);
        line[column - 1] = Replacement(byte);
        char shown[8];
        std::snprintf(shown, sizeof shown, "0x%02X", byte);
        layout_.warnings.push_back(
            {subject, std::string("the byte ") + shown + " at column " + std::to_string(column) +
                          " would make varnox read the line as another part of the "
                          "list; it is listed as \"" +
                          std::string(1, line[column - 1]) + "\""});
      }
    }
    layout_.lines.push_back(std::move(line));
  }

  void Warn(const std::string& subject, std::string what) {
    layout_.warnings.push_back({subject, std::move(what)});
  }

 private:
  Layout& layout_;
};

// `text` broken at blanks into lines: the first `firstWidth` wide, the others `width`, a word
// longer than its line cut where the line ends.
std::vector<std::string> Wrap(const std::string& text, size_t firstWidth, size_t width) {
  std::vector<std::string> lines;
  std::string line;
  size_t lineWidth = firstWidth;
  const auto finish = [&] {
    lines.push_back(line);
    line.clear();
    lineWidth = width;
  };
  // Runs of blanks shrink to one, and text without words gives no lines. With widths 47 and 64,
  // words of 40 and 10 bytes need 51 columns, so the second starts a new line; a word of 100 bytes
  // becomes pieces of 47 and 53.
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    size_t end = text.find(' ', i);
    if (end == std::string::npos) end = text.size();
    std::string_view word(text.data() + i, end - i);
    i = end;
    while (!word.empty()) {
      // The + 1 is the joining blank. The std::min keeps the unsigned subtraction from wrapping
      // when the line is already full.
      const size_t room =
          line.empty() ? lineWidth : lineWidth - std::min(lineWidth, line.size() + 1);
      if (word.size() <= room) {
        if (!line.empty()) line += ' ';
        line += word;
        // A long word is cut only on an empty line; otherwise the line is finished first and the
        // loop tries the same word again.
        word = {};
      } else if (line.empty() && lineWidth > 0) {
        line += word.substr(0, lineWidth);
        word.remove_prefix(lineWidth);
        finish();
      } else {
        finish();
      }
    }
  }
  if (!line.empty()) finish();
  return lines;
}

// A line of a written description too long for its columns, broken at its last blank that
// fits: unlike Wrap, the blanks inside each piece stay as they were written.
std::vector<std::string> WrapKept(std::string_view line, size_t width) {
  std::vector<std::string> pieces;
  while (line.size() > width) {
    size_t at = line.substr(0, width + 1).find_last_of(' ');
    // A break among the blanks the line begins with would leave a piece of blanks alone.
    if (at == std::string_view::npos || line.find_first_not_of(' ') >= at) at = width;
    pieces.push_back(TrimRight(std::string(line.substr(0, at))));
    line.remove_prefix(at);
    line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
  }
  if (!line.empty()) pieces.emplace_back(line);
  return pieces;
}

// Where a description's lines stand in its entry block.
struct PlacedText {
  std::vector<std::string> lines;
  bool firstOnLead = true;          // the first line from column 33 of the lead (or size) line
  size_t column = kLineTextColumn;  // where the lines after the first begin
  size_t cut = 0;                   // lines cut at column 79
};

// A description of one line, as a paragraph: kept where it fits the lead line, else broken at
// blanks, the rest from column 16. A description of several lines keeps them as they were
// written, all in one column so that a drawing stays whole: column 33 when each fits there,
// else column 16, where a drawn line too wide is cut and a written one broken at its blanks.
PlacedText PlaceText(const FileEntry& file) {
  const size_t leadWidth = kMostColumns - kLeadTextColumn + 1;
  const size_t lineWidth = kMostColumns - kLineTextColumn + 1;
  PlacedText placed;
  if (file.lines.empty()) return placed;
  if (file.form == TextForm::kParagraph || file.lines.size() == 1) {
    const std::string text = TrimRight(file.lines.front());
    placed.lines = file.form != TextForm::kParagraph && text.size() <= leadWidth
                       ? std::vector<std::string>{text}
                       : Wrap(text, leadWidth, lineWidth);
    return placed;
  }
  std::vector<std::string> lines;
  for (const std::string& line : file.lines) lines.push_back(TrimRight(line));
  // At column 33 each line takes one list line: only those that can show decide, so that the
  // same text gives the same list whether it was kept whole or only as far as it shows.
  const auto shown =
      lines.begin() + static_cast<std::ptrdiff_t>(std::min(lines.size(), kMostDescriptionLines));
  const bool fitsLead = std::all_of(
      lines.begin(), shown, [&](const std::string& line) { return line.size() <= leadWidth; });
  if (fitsLead) {
    placed.lines = std::move(lines);
    placed.column = kLeadTextColumn;
    return placed;
  }
  placed.firstOnLead = false;
  for (std::string& line : lines) {
    if (line.size() <= lineWidth) {
      placed.lines.push_back(std::move(line));
    } else if (file.form == TextForm::kDrawn) {
      // Drawn art does not survive being broken at its blanks: it keeps what fits.
      if (placed.lines.size() < kMostDescriptionLines) ++placed.cut;
      placed.lines.push_back(TrimRight(line.substr(0, lineWidth)));
    } else {
      for (std::string& piece : WrapKept(line, lineWidth)) placed.lines.push_back(std::move(piece));
    }
  }
  return placed;
}

void AddEntry(LayoutBuilder& out, const FileEntry& file, const AreaListing& area,
              const ListSettings& settings) {
  const std::string subject = area.folder + "/" + file.hostName;
  const std::string size = SizeField(file);
  const std::string date =
      file.offline ? std::string(8, ' ') : DateText(file.date, settings.dateFormat);
  // A name longer than its columns stands alone on the lead line, whole, and its size and date
  // go on the next line, in the columns a short name's lead line has them.
  const bool longName = file.name.size() > kNameWidth;
  std::string lead =
      PadTo(longName ? std::string() : file.name, kNameWidth) + " " + size + " " + date;
  PlacedText text = PlaceText(file);
  if (text.cut > 0) {
    out.Warn(subject, std::to_string(text.cut) + (text.cut == 1 ? " line" : " lines") +
                          " of the description " + (text.cut == 1 ? "is" : "are") +
                          " cut at column " + std::to_string(kMostColumns));
  }
  const size_t most = kMostDescriptionLines;
  if (text.lines.size() > most) {
    text.lines.resize(most);
    out.Warn(subject, "the description is cut to " + std::to_string(most) + " lines");
  }
  size_t next = 0;
  if (text.firstOnLead && !text.lines.empty()) {
    lead = PadTo(lead, kLeadTextColumn - 1) + text.lines[0];
    next = 1;
  }
  if (longName) {
    out.Add(LineKind::kEntryLead, file.name, subject);
    out.Add(LineKind::kEntrySizeLine, TrimRight(lead), subject);
  } else {
    out.Add(LineKind::kEntryLead, TrimRight(lead), subject);
  }
  for (size_t i = next; i < text.lines.size(); ++i) {
    out.Add(LineKind::kEntryLine,
            TrimRight(std::string(13, ' ') + kBoxBar + std::string(text.column - 15, ' ') +
                      text.lines[i]),
            subject);
  }
  out.Add(LineKind::kBlockRule, std::string(13, ' ') + std::string(50, '-'), subject);

  const std::string count =
      std::to_string(std::min(file.downloads.value_or(0), uint64_t{99999999}));
  const std::string stars =
      file.rating ? std::string(static_cast<size_t>(std::clamp(*file.rating, 0, 5)), '*') : "";
  std::string totals = "   Downloads . . :" + RightAligned(count, 8) + " " +
                       " Rated: " + RightAligned(stars, 8) + " " + " Uploader : ";
  // varnox finds each label whole at its column, the blank after "Uploader :" included: an
  // empty or blank uploader leaves the label alone, never shortened.
  const size_t labels = totals.size();
  totals += file.uploader.empty() ? settings.uploader : file.uploader;
  if (totals.size() > kMostColumns) totals.resize(kMostColumns);
  totals.erase(std::max(labels, totals.find_last_not_of(' ') + 1));
  out.Add(LineKind::kTotals, totals, subject);
  out.Add(LineKind::kGap, "", subject);
}

// The title as its box holds it: cut to the field, or, with the area's totals, cut to leave
// room for them, so that they always show. A title that fits the field alone is cut for the
// totals without a word: that is what the option asks for.
std::string BoxTitle(LayoutBuilder& out, const AreaListing& area, const ListSettings& settings,
                     const std::string& subject) {
  const bool tooLong = TrimRight(area.title).size() > kTitleWidth;
  if (!settings.areaTotals || area.standsForNone) {
    if (tooLong) out.Warn(subject, "the title is cut to " + std::to_string(kTitleWidth) + " bytes");
    return TitleBeforeTotals(area.title, 0);
  }
  uint64_t files = 0;
  ByteTotal bytes = 0;
  for (const FileEntry& file : area.files) {
    if (file.offline) continue;
    ++files;
    bytes += file.size;
  }
  const std::string totals = AreaTotalsText(files, bytes);
  const std::string title = TitleBeforeTotals(area.title, totals.size());
  if (tooLong) {
    out.Warn(subject, "the title is cut to " + std::to_string(title.size()) +
                          " bytes, the area's totals after it");
  }
  return title.empty() ? totals : title + " " + totals;
}

void AddAreaBox(LayoutBuilder& out, const AreaListing& area, const ListSettings& settings) {
  const std::string subject = "area " + std::to_string(area.number) + " (" + area.folder + ")";
  out.Add(LineKind::kBoxTop,
          std::string(" ") + kBoxTopLeft + std::string(10, kSingleLine) + kTeeDown +
              std::string(kBoxWidth - 14, kSingleLine) + kBoxTopRight,
          subject);
  const std::string tag = PadTo(" Area " + std::to_string(area.number), 10);
  const std::string title = BoxTitle(out, area, settings, subject);
  out.Add(LineKind::kAreaTitle,
          std::string(" ") + kBoxBar + tag + kBoxBar + " " + PadTo(title, kTitleWidth) + kBoxBar,
          subject);
  out.Add(LineKind::kBoxBottom,
          std::string(" ") + kBoxBottomLeft + std::string(10, kSingleLine) + kTeeUp +
              std::string(kBoxWidth - 14, kSingleLine) + kBoxBottomRight,
          subject);
  out.Add(LineKind::kGap, "", subject);
}

}  // namespace

std::string DateText(const platform::CalendarDate& date, DateFormat format) {
  const int month = date.month % 100, day = date.day % 100, year = ((date.year % 100) + 100) % 100;
  int first = month, second = day, third = year;
  if (format == DateFormat::kDmy) {
    first = day;
    second = month;
  } else if (format == DateFormat::kYmd) {
    first = year;
    second = month;
    third = day;
  }
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", first, second, third);
  return text;
}

std::string WithThousands(ByteTotal value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

namespace {

constexpr std::string_view kTotalsUnits = "KMGTPEZY";

}  // namespace

std::string AreaTotalsText(uint64_t files, ByteTotal bytes) {
  std::string unit = " bytes";
  for (const char next : kTotalsUnits) {
    if (bytes <= 9999) break;
    bytes = bytes / 1024 + (bytes % 1024 != 0);
    unit = std::string(1, next);
  }
  // Only past 9999Y (2^93 bytes) does the size need a fifth digit, and then no separator.
  std::string size = WithThousands(bytes);
  std::erase(size, ',');
  return "(" + WithThousands(files) + (files == 1 ? " file, " : " files, ") + size + unit + ")";
}

std::string TitleBeforeTotals(std::string_view title, size_t totalsWidth) {
  const size_t room =
      totalsWidth == 0 ? kTitleWidth : kTitleWidth - std::min(kTitleWidth, totalsWidth + 1);
  return TrimRight(std::string(title.substr(0, room)));
}

std::string_view TitleWithoutTotals(std::string_view title) {
  constexpr size_t kNone = std::string_view::npos;
  title = title.substr(0, title.find_last_not_of(' ') + 1);
  const size_t open = title.rfind('(');
  if (open == kNone || !title.ends_with(')')) return title;
  std::string_view inside = title.substr(open + 1, title.size() - open - 2);
  // The count, exactly as WithThousands writes it, and its word.
  const size_t countEnd = inside.find(' ');
  std::string digits(inside.substr(0, countEnd));
  std::erase(digits, ',');
  uint64_t files = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), files);
  if (countEnd == kNone || error != std::errc() || end != digits.data() + digits.size() ||
      WithThousands(files) != inside.substr(0, countEnd)) {
    return title;
  }
  inside.remove_prefix(countEnd);
  const std::string_view word = files == 1 ? " file, " : " files, ";
  if (!inside.starts_with(word)) return title;
  inside.remove_prefix(word.size());
  // The size: digits, without a 0 in front of others, then " bytes" or one unit.
  const size_t unitAt = inside.find_first_not_of("0123456789");
  if (unitAt == 0 || unitAt == kNone || (inside[0] == '0' && unitAt > 1)) return title;
  const std::string_view unit = inside.substr(unitAt);
  if (unit != " bytes" && (unit.size() != 1 || kTotalsUnits.find(unit[0]) == kNone)) return title;
  const std::string_view before = title.substr(0, open);
  if (before.empty()) return before;
  return before.ends_with(' ') ? before.substr(0, open - 1) : title;
}

std::string SizeField(const FileEntry& file) {
  if (file.offline) return RightAligned("offline", kSizeFieldWidth);
  constexpr uint64_t kMostDigits = 99999999;  // what 8 columns hold
  constexpr uint64_t kMostScaled = 9999999;   // 7 digits and the suffix
  if (file.size <= kMostDigits) return RightAligned(std::to_string(file.size), kSizeFieldWidth);
  // Rounded up, so that a file never looks smaller than it is.
  const uint64_t kilobytes = file.size / 1024 + (file.size % 1024 != 0);
  if (kilobytes <= kMostScaled)
    return RightAligned(std::to_string(kilobytes) + "K", kSizeFieldWidth);
  const uint64_t megabytes = file.size / (1024 * 1024) + (file.size % (1024 * 1024) != 0);
  return RightAligned(std::to_string(std::min(megabytes, kMostScaled)) + "M", kSizeFieldWidth);
}

Layout LayoutPreamble(const ListSettings& settings) {
  Layout layout;
  LayoutBuilder out(layout);
  const std::string subject = "the list's first lines";
  // The line ends with "Master File Listing" whatever the board's name, which is cut to fit:
  // that end tells a list this program made, one that its -o may replace.
  const std::string listing = "Master File Listing";
  const std::string joint = " - ";
  const std::string title =
      settings.board.empty()
          ? listing
          : settings.board.substr(0, kMostColumns - joint.size() - listing.size()) + joint +
                listing;
  out.Add(LineKind::kPreamble, title, subject);
  out.Add(LineKind::kPreamble,
          "Made on " + DateText(settings.today, settings.dateFormat) +
              (settings.holds.empty() ? "" : ": " + settings.holds),
          subject);
  out.Add(LineKind::kPreamble, "", subject);
  return layout;
}

Layout LayoutArea(const AreaListing& area, const ListSettings& settings) {
  Layout layout;
  LayoutBuilder out(layout);
  AddAreaBox(out, area, settings);
  for (const FileEntry& file : area.files) AddEntry(out, file, area, settings);
  return layout;
}

Layout LayoutAreaBox(const AreaListing& area, const ListSettings& settings) {
  Layout layout;
  LayoutBuilder out(layout);
  AddAreaBox(out, area, settings);
  return layout;
}

Layout LayoutEntry(const FileEntry& file, const AreaListing& area, const ListSettings& settings) {
  Layout layout;
  LayoutBuilder out(layout);
  AddEntry(out, file, area, settings);
  return layout;
}

Layout LayoutSummary(const ListTotals& totals, const ListSettings& settings) {
  Layout layout;
  LayoutBuilder out(layout);
  const std::string subject = "the summary";
  out.Add(LineKind::kSummaryRule, "  " + std::string(kBoxWidth - 2, kSingleLine), subject);
  // Each total left-aligned in its field, and at least a blank between a long one and the next.
  std::string line =
      "   " + PadTo("Total areas: " + std::to_string(totals.areas), kSummaryField - 1);
  line = PadTo(line + " ", 25) +
         PadTo("Total files: " + std::to_string(totals.files), kSummaryField - 1);
  line = PadTo(line + " ", 47) + "Total bytes: ";
  // In full where the line has room for it, else in the first of K, M, G, ... (1024 each) that
  // fits, rounded up as a file's size is: a total is never cut, nor shown smaller than it is.
  std::string bytes = WithThousands(totals.bytes);
  ByteTotal scaled = totals.bytes;
  for (const char* unit = "KMGTPEZY"; line.size() + bytes.size() > kMostColumns && *unit != 0;
       ++unit) {
    scaled = scaled / 1024 + (scaled % 1024 != 0);
    bytes = WithThousands(scaled) + *unit;
  }
  out.Add(LineKind::kSummaryLine, TrimRight(line + bytes), subject);
  out.Add(
      LineKind::kSummaryLine,
      std::string(" ") + kFrameTopLeft + std::string(kFrameInside, kDoubleLine) + kFrameTopRight,
      subject);
  out.Add(LineKind::kSummaryNote,
          std::string(" ") + kDoubleBar + Centred(settings.note, kFrameInside - 2).insert(0, " ") +
              " " + kDoubleBar,
          subject);
  out.Add(LineKind::kSummaryLine,
          std::string(" ") + kFrameBottomLeft + std::string(kFrameInside, kDoubleLine) +
              kFrameBottomRight,
          subject);
  out.Add(LineKind::kSummaryLine,
          "   This list was made on " + DateText(settings.today, settings.dateFormat), subject);
  return layout;
}

}  // namespace varnox::list
