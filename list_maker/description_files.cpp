#include "list_maker/description_files.h"

#include <algorithm>
#include <array>

#include "list_maker/folded_names.h"
#include "list_maker/layout_writer.h"
#include "list_maker/line_check.h"
#include "list_maker/text_cleanup.h"

namespace varnox::list {

namespace {

constexpr unsigned char kEscape = 0x1B;
// The most of a description's bytes an entry keeps where it cannot tell how many will show,
// each line counted with what holding it costs.
constexpr size_t kMostKeptBytes = 64 * 1024;
// The most of a line that is kept: that much text after the lead a line can begin with (a name,
// which a file system holds to 255 bytes, quoted or not; a count in brackets; the blanks around
// them), with room to spare. A line's further bytes are judged for its code page and dropped.
constexpr size_t kMostLineBytes = kMostKeptBytes + 1024;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view SkipBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view TrimBlanksRight(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// "[ 12 ]" at the start of `text`: the count, and `text` moved past it. Anything else in the
// brackets leaves `text` as it was, the brackets part of the description.
std::optional<uint64_t> DownloadCount(std::string_view& text) {
  if (text.empty() || text.front() != '[') return std::nullopt;
  const size_t close = text.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view inside = TrimBlanksRight(SkipBlanks(text.substr(1, close - 1)));
  if (inside.empty()) return std::nullopt;
  uint64_t count = 0;
  // The cap is applied at each digit, so no length of number can overflow: 12345678 followed by 9
  // would be 123456789 and becomes 99999999. The loop still runs to the end, because a later
  // letter makes the whole bracket plain text.
  for (char c : inside) {
    if (c < '0' || c > '9') return std::nullopt;
    count = count >= kMostDownloads ? kMostDownloads
                                    : std::min<uint64_t>(count * 10 + (c - '0'), kMostDownloads);
  }
  text.remove_prefix(close + 1);
  return count;
}

// How many of the last bytes of `bytes` begin a UTF-8 sequence that `bytes` cuts short: a lead
// byte among the last three whose sequence is longer than what follows it. Cut before them, text
// is never cut inside a character; a sequence that could not be valid anyway counts as cut or
// not alike, since it is invalid either way.
size_t CutSequenceBytes(std::string_view bytes) {
  for (size_t back = 1; back <= std::min<size_t>(3, bytes.size()); ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if (byte >= 0x80 && byte <= 0xBF) continue;  // a continuation byte: the lead is further back
    const size_t length = byte < 0xC0 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    return length > back ? back : 0;
  }
  return 0;
}

// The list lines that `shown` bytes sure to show take at least: a list line holds no more.
uint64_t ListLinesOf(uint64_t shown) {
  return std::max<uint64_t>(1, (shown + kMostColumns - 1) / kMostColumns);
}

// A field's text ends at a blank or at the end of the lead line.
bool EndsField(std::string_view text, size_t at) {
  return at == text.size() || IsBlank(text[at]);
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// `count` digits at `at`, as a number.
std::optional<int> Digits(std::string_view text, size_t at, size_t count) {
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (!IsDigit(text[i])) return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool StartsFolded(std::string_view text, std::string_view folded) {
  return FoldedEqual(text.substr(0, folded.size()), folded);
}

// A size: digits, or digits in groups of three between commas, then "Bytes" or not.
size_t SizeField(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && IsDigit(text[at])) ++at;
  if (at == 0 || at > 20) return 0;
  if (at <= 3) {
    while (at + 4 <= text.size() && text[at] == ',' && Digits(text, at + 1, 3) &&
           (at + 4 == text.size() || !IsDigit(text[at + 4]))) {
      at += 4;
    }
  }
  if (!EndsField(text, at)) return 0;
  const size_t word = SkipBlanks(text.substr(at)).data() - text.data();
  if (word > at && StartsFolded(text.substr(word), "bytes") && EndsField(text, word + 5)) {
    return word + 5;
  }
  return at;
}

// A date as MM-DD-YY, MM/DD/YYYY or YYYY-MM-DD.
size_t DateField(std::string_view text) {
  const auto valid = [](std::optional<int> month, std::optional<int> day) {
    return month && day && *month >= 1 && *month <= 12 && *day >= 1 && *day <= 31;
  };
  const auto at = [&](size_t i, char c) { return i < text.size() && text[i] == c; };
  if (at(2, '-') && at(5, '-') && Digits(text, 6, 2) &&
      valid(Digits(text, 0, 2), Digits(text, 3, 2)) && EndsField(text, 8)) {
    return 8;
  }
  if (at(2, '/') && at(5, '/') && Digits(text, 6, 4) &&
      valid(Digits(text, 0, 2), Digits(text, 3, 2)) && EndsField(text, 10)) {
    return 10;
  }
  if (at(4, '-') && at(7, '-') && Digits(text, 0, 4) &&
      valid(Digits(text, 5, 2), Digits(text, 8, 2)) && EndsField(text, 10)) {
    return 10;
  }
  return 0;
}

// A time as HH:MM or HH:MM:SS, with "AM" or "PM" after it or not, joined or after blanks.
size_t TimeField(std::string_view text) {
  const std::optional<int> hour = Digits(text, 0, 2), minute = Digits(text, 3, 2);
  if (!hour || !minute || text.size() < 5 || text[2] != ':' || *hour > 23 || *minute > 59) {
    return 0;
  }
  size_t end = 5;
  if (end < text.size() && text[end] == ':') {
    const std::optional<int> second = Digits(text, 6, 2);
    if (!second || *second > 59) return 0;
    end = 8;
  }
  const auto meridiem = [&](size_t i) {
    return (StartsFolded(text.substr(i), "am") || StartsFolded(text.substr(i), "pm")) &&
           EndsField(text, i + 2);
  };
  if (meridiem(end)) return end + 2;
  if (!EndsField(text, end)) return 0;
  const size_t word = SkipBlanks(text.substr(end)).data() - text.data();
  return word > end && meridiem(word) ? word + 2 : end;
}

// The fields that FILES.BBS files of other board programs put before an entry's text, after
// its name and its count in brackets, if any.
enum class Field : uint8_t { kSize, kDate, kTime };

struct Shape {
  std::array<Field, 3> fields;
  size_t count;
};

// The shapes told apart, in the orders board programs wrote their fields; the man page names
// them. A size or a date alone is not among them: too many descriptions begin with a number.
constexpr Shape kShapes[] = {
    {{Field::kSize, Field::kDate}, 2},                // NAME 12345 01-02-95 text
    {{Field::kDate, Field::kSize}, 2},                // NAME 01-02-95 12345 text
    {{Field::kSize, Field::kDate, Field::kTime}, 3},  // NAME 12345 01-02-95 10:30 text
    {{Field::kDate, Field::kTime, Field::kSize}, 3},  // NAME 12/15/2010 06:50 PM 73646 Bytes text
};
static_assert(std::size(kShapes) <= 8, "a shape is a bit of a byte");

// How many bytes of `text` the fields of `shape` take with the blanks after them; 0 when
// `text` does not begin with them.
size_t ShapeBytes(std::string_view text, const Shape& shape) {
  size_t at = 0;
  for (size_t n = 0; n < shape.count; ++n) {
    const std::string_view rest = text.substr(at);
    const size_t field = shape.fields[n] == Field::kSize   ? SizeField(rest)
                         : shape.fields[n] == Field::kDate ? DateField(rest)
                                                           : TimeField(rest);
    if (field == 0) return 0;
    at += field;
    at = SkipBlanks(text.substr(at)).data() - text.data();
  }
  return at;
}

// The shapes `text` begins with, a bit each, and how many bytes the longest of them takes.
uint8_t ShapesOf(std::string_view text, size_t& longest) {
  uint8_t shapes = 0;
  longest = 0;
  for (size_t n = 0; n < std::size(kShapes); ++n) {
    if (const size_t bytes = ShapeBytes(text, kShapes[n]); bytes > 0) {
      shapes |= static_cast<uint8_t>(1u << n);
      longest = std::max(longest, bytes);
    }
  }
  return shapes;
}

// The shape with the most fields among `shapes`, the one an entry counts for.
size_t LongestShape(uint8_t shapes) {
  size_t longest = std::size(kShapes);
  for (size_t n = 0; n < std::size(kShapes); ++n) {
    if ((shapes >> n & 1) == 0) continue;
    if (longest == std::size(kShapes) || kShapes[n].count > kShapes[longest].count) longest = n;
  }
  return longest;
}

}  // namespace

void DescriptionReader::Feed(std::string_view bytes) {
  while (!bytes.empty()) {
    if (afterCr_ && bytes.front() == '\n') bytes.remove_prefix(1);
    afterCr_ = false;
    size_t end = 0;
    while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') ++end;
    const bool ends = end < bytes.size();
    Judge(bytes.substr(0, end), ends);
    if (!ends) {
      KeepPart(bytes);
      return;
    }
    if (partial_.empty()) {
      Line(bytes.substr(0, end));
    } else {
      KeepPart(bytes.substr(0, end));
      Line(partial_);
      partial_.clear();
    }
    afterCr_ = bytes[end] == '\r';
    bytes.remove_prefix(end + 1);
  }
}

void DescriptionReader::Finish() {
  Judge("", true);
  if (!partial_.empty()) Line(partial_);
  std::string().swap(partial_);
  afterCr_ = false;
  if (kind_ == DescriptionKind::kFilesBbs) LeaveOutDialectFields();
  std::vector<uint8_t>().swap(shapes_);
}

void DescriptionReader::KeepPart(std::string_view bytes) {
  // A byte past the most a line keeps, so that the line is known to be cut.
  partial_.append(bytes.substr(0, kMostLineBytes + 1 - partial_.size()));
}

void DescriptionReader::Judge(std::string_view bytes, bool lineEnds) {
  // The evidence takes a line in parts as well as whole, as long as no character is cut: the
  // bytes of one that the end of a piece cuts wait for the rest of it.
  while (!cutSequence_.empty() && !bytes.empty() &&
         CutSequenceBytes(cutSequence_) == cutSequence_.size()) {
    cutSequence_ += bytes.front();
    bytes.remove_prefix(1);
  }
  if (!cutSequence_.empty()) {
    if (!lineEnds && CutSequenceBytes(cutSequence_) == cutSequence_.size()) return;
    evidence_.FeedLine(cutSequence_);
    cutSequence_.clear();
  }
  const size_t cut = lineEnds ? 0 : CutSequenceBytes(bytes);
  evidence_.FeedLine(bytes.substr(0, bytes.size() - cut));
  cutSequence_ = bytes.substr(bytes.size() - cut);
}

void DescriptionReader::Line(std::string_view line) {
  ++lines_;
  if (line.size() > kMostLineBytes) {
    line = line.substr(0, kMostLineBytes);
    line.remove_suffix(CutSequenceBytes(line));
  }
  if (kind_ == DescriptionKind::kFilesBbs) {
    FilesBbsLine(line);
  } else {
    DescriptIonLine(line);
  }
}

void DescriptionReader::FilesBbsLine(std::string_view line) {
  if (line.empty() || line.front() == '-') return;
  if (IsBlank(line.front()) || line.front() == '|' || line.front() == '+') {
    // A continuation, of the entry before it; one before any entry has nothing to go on.
    if (entries_.empty() || kept_.full) return;
    std::string_view text = SkipBlanks(line);
    if (!text.empty() && (text.front() == '|' || text.front() == '+')) text.remove_prefix(1);
    if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    Append(text);
    return;
  }
  size_t end = 0;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  const std::string_view name = line.substr(0, end);
  kept_ = Kept();
  if (FoldedEqual(name, "files.bbs")) {
    // The file itself is no file of the list; its lines are passed by with it.
    kept_.full = true;
    return;
  }
  DescriptionEntry& entry = entries_.emplace_back();
  entry.line = lines_;
  entry.name = std::string(name);
  std::string_view rest = SkipBlanks(line.substr(end));
  entry.downloads = DownloadCount(rest);
  rest = SkipBlanks(rest);
  size_t fields = 0;
  shapes_.push_back(ShapesOf(rest, fields));
  // What a dialect may leave out of the lead line is not sure to show.
  Append(rest, fields);
}

void DescriptionReader::DescriptIonLine(std::string_view line) {
  line = SkipBlanks(line);
  if (line.empty()) return;
  std::string name;
  std::string_view rest;
  if (line.front() == '"') {
    const size_t close = line.find('"', 1);
    if (close == std::string_view::npos) {
      name = std::string(line.substr(1));
    } else {
      name = std::string(line.substr(1, close - 1));
      rest = line.substr(close + 1);
    }
  } else {
    size_t end = 0;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    name = std::string(line.substr(0, end));
    rest = line.substr(end);
  }
  if (name.empty() || FoldedEqual(name, "descript.ion")) return;
  DescriptionEntry& entry = entries_.emplace_back();
  kept_ = Kept();
  entry.line = lines_;
  entry.name = std::move(name);
  Append(SkipBlanks(rest));
}

void DescriptionReader::Span::Add(uint64_t shown) {
  if (shown == 0) {
    // A line that may come to nothing takes no list line for certain.
    return;
  }
  lines += (begun ? waiting : 0) + ListLinesOf(shown);
  waiting = 0;
  begun = true;
}

void DescriptionReader::Append(std::string_view text, size_t unsure) {
  text = TrimBlanksRight(text);
  DescriptionEntry& entry = entries_.back();
  std::vector<std::string>& lines = entry.lines;
  if (text.empty()) {
    // Kept between lines of text only. More of them in a row than a description shows leave
    // the list as it is.
    if (!lines.empty()) {
      kept_.emptyLines = std::min<uint64_t>(kept_.emptyLines + 1, kMostDescriptionLines);
      ++kept_.asCp437.waiting;
      ++kept_.ascii.waiting;
    }
    return;
  }
  kept_.bytes += (sizeof(std::string) + sizeof(int64_t)) * (1 + kept_.emptyLines) + text.size();
  // An empty line is numbered as the line after it: no warning is ever about one.
  for (; kept_.emptyLines > 0; --kept_.emptyLines) {
    lines.emplace_back();
    entry.lineNumbers.push_back(lines_);
  }
  lines.emplace_back(text);
  entry.lineNumbers.push_back(lines_);
  uint64_t shownAsCp437 = 0, shownAscii = 0;
  bool ascii = true;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) ascii = false;
    // An escape sequence takes bytes after it: those before it are sure to show.
    if (byte == kEscape) unsure = text.size();
    if (i < unsure || byte <= ' ' || byte == 0x7F) continue;
    ++shownAsCp437;
    if (byte < 0x80) ++shownAscii;
  }
  if (!ascii) kept_.validUtf8 = kept_.validUtf8 && IsValidUtf8(text);
  kept_.asCp437.Add(shownAsCp437);
  kept_.ascii.Add(shownAscii);
  const Span& span = kept_.validUtf8 || !eachByteAGlyph_ ? kept_.ascii : kept_.asCp437;
  kept_.full = kept_.bytes >= kMostKeptBytes || span.lines > kMostDescriptionLines;
}

void DescriptionReader::LeaveOutDialectFields() {
  uint64_t withText = 0;
  std::array<uint64_t, std::size(kShapes)> counts{};
  for (size_t n = 0; n < entries_.size(); ++n) {
    if (entries_[n].lines.empty()) continue;
    ++withText;
    if (const size_t shape = LongestShape(shapes_[n]); shape < std::size(kShapes)) ++counts[shape];
  }
  const size_t most = std::max_element(counts.begin(), counts.end()) - counts.begin();
  if (counts[most] * 2 <= withText) return;
  for (size_t n = 0; n < entries_.size(); ++n) {
    if ((shapes_[n] >> most & 1) == 0) continue;
    std::vector<std::string>& lines = entries_[n].lines;
    // A shape matched is the lead line's text, which is the first line.
    lines.front().erase(0, ShapeBytes(lines.front(), kShapes[most]));
    if (!lines.front().empty()) continue;
    size_t text = 1;
    while (text < lines.size() && lines[text].empty()) ++text;
    const auto taken = static_cast<std::ptrdiff_t>(text);
    lines.erase(lines.begin(), lines.begin() + taken);
    std::vector<int64_t>& numbers = entries_[n].lineNumbers;
    numbers.erase(numbers.begin(), numbers.begin() + taken);
  }
}

std::vector<DescriptionEntry> ReadFilesBbs(std::string_view bytes) {
  DescriptionReader reader(DescriptionKind::kFilesBbs);
  reader.Feed(bytes);
  reader.Finish();
  return std::move(reader.Entries());
}

std::vector<DescriptionEntry> ReadDescriptIon(std::string_view bytes) {
  DescriptionReader reader(DescriptionKind::kDescriptIon);
  reader.Feed(bytes);
  reader.Finish();
  return std::move(reader.Entries());
}

void DescribeFile(const DescriptionEntry& entry, Encoding encoding, TextCleaner& cleaner,
                  std::string_view path, FileEntry& file) {
  file.lines.clear();
  file.form = TextForm::kParagraph;
  const auto subject = [&](size_t n) {
    return std::string(path) + ", line " + std::to_string(entry.lineNumbers[n]);
  };
  if (entry.lines.size() == 1) {
    std::string text = cleaner.Clean(entry.lines.front(), encoding, subject(0));
    if (!text.empty()) file.lines.push_back(std::move(text));
    return;
  }
  for (size_t n = 0; n < entry.lines.size(); ++n) {
    const std::string& line = entry.lines[n];
    std::string text = cleaner.Clean(line, encoding, subject(n));
    text.erase(text.find_last_not_of(' ') + 1);
    // An empty line is the author's; a line that comes to nothing once cleaned is none.
    if (text.empty() && !line.empty()) continue;
    file.lines.push_back(std::move(text));
  }
  while (!file.lines.empty() && file.lines.back().empty()) file.lines.pop_back();
  const auto text = std::find_if(file.lines.begin(), file.lines.end(),
                                 [](const std::string& line) { return !line.empty(); });
  file.lines.erase(file.lines.begin(), text);
  if (file.lines.size() > 1) file.form = TextForm::kWritten;
}

}  // namespace varnox::list
