#include "colorize/list_colorizer.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "colorize/file_numbers.h"
#include "colorize/product_texts.h"
#include "services/text/errors.h"
#include "services/text/utf8_evidence.h"

namespace varnox {

namespace {

constexpr int16_t kBoxTopCorner = 0xDA;
constexpr int16_t kSingleLine = 0xC4;
constexpr int16_t kBar = 0xB3;

using Slot = PaletteSlot;

// The six fixed fields of a totals line, labels and values by turns: the column each begins at,
// its length (0: to the end of the line) and the slot that colours it (beside each, what it holds
// in the usual layout). The line goes out in two pieces, the first three fields, then the rest.
struct TotalsField {
  int16_t first;
  int16_t length;
  Slot slot;
};
constexpr std::array<TotalsField, 6> kTotalsFields = {{
    {1, 18, Slot::kTotalsLabel},   // "   Downloads . . :"
    {19, 9, Slot::kTotalsValue},   // the count
    {28, 8, Slot::kTotalsLabel},   // " Rated: "
    {36, 9, Slot::kTotalsValue},   // the stars
    {45, 12, Slot::kTotalsLabel},  // " Uploader : "
    {57, 0, Slot::kTotalsValue},   // the name, to the end of the line
}};
constexpr size_t kTotalsFirstPiece = 3;

// One output line as the pieces it is joined from, in order. The pieces are views; what they
// show must stay unchanged until the line is written. The length of the whole is checked as a
// join of texts checks it, when the pieces are handed over: past 32767 bytes, 5 is raised
// before any byte of the line has gone to the file. Checking once per line rather than at
// every piece changes nothing that can be seen: nothing reaches the file before the check
// either way, the error is the same 5 as any slice taken while building the line would raise,
// and after it the run ends, so the bold state of the later sequences no longer matters.
class OutputLine {
 public:
  void Clear() {
    count_ = 0;
    length_ = 0;
  }
  void Add(std::string_view piece) {
    pieces_.at(count_) = piece;
    ++count_;
    length_ += piece.size();  // at most 8 pieces of at most 32767 bytes: no overflow
  }
  std::span<const std::string_view> Pieces() const {
    if (length_ > static_cast<size_t>(Text::kMaxLength)) RaiseError(kIllegalFunctionCall);
    return {pieces_.data(), count_};
  }

 private:
  std::array<std::string_view, 8> pieces_;  // the most that a line of the walk is built from
  size_t count_ = 0;
  size_t length_ = 0;
};

// Runs `work`, a step of the walk, adding to what it raises what `add` knows of the walk's place,
// on top of what the steps inside it added.
template <typename Work, typename Add>
void Placing(Work work, Add add) {
  try {
    work();
  } catch (RaisedError& error) {
    error.Attach([&] {
      const WalkPlace* inner = error.Find<WalkPlace>();
      WalkPlace place = inner ? *inner : WalkPlace{};
      add(place);
      return place;
    });
    throw;
  }
}

// What a step that tells only itself adds.
auto At(WalkPlace::Step step) {
  return [step](WalkPlace& place) { place.step = step; };
}

// One walk over the list. One list line is held at a time, in `line_`: a view of the storage
// that the list file keeps for its line, valid until the next read. The fields of a line are
// views into it, and an output line is written as the pieces it is joined from, so that a list
// line costs no allocation and no copy of its own until its bytes are stored in the output's
// buffer. An output line is built piece by piece from left to right, asking for each colour
// sequence at the point where it stands, so that the bold state follows the bytes as they are
// written; every piece is checked (and the length of the whole) before the line goes to the
// file, so a line that cannot be built hands nothing of itself to the file.
class ListWalk {
 public:
  ListWalk(const ConfigFile& configuration, LineFileTable& files, TextConsole& console,
           AnsiColorBuilder& colors)
      : config_(configuration),
        files_(files),
        console_(console),
        colors_(colors),
        boxTop_(TextChar(kBoxTopCorner)),
        bar_(TextChar(kBar)),
        summaryRule_(TextRepeat(30, kSingleLine)),
        blockRule_(TextRepeat(20, "-")) {
    for (size_t i = 0; i < slotColors_.size(); ++i) {
      slotColors_[i] = AnsiColorBuilder::Prepare(config_.Slot(static_cast<Slot>(i + 1)));
    }
  }

  // Each step adds its place to what it raises.
  ColorizerFindings Run() {
    Placing([&] { OpenFiles(); }, At(Step::kOpening));
    Placing([&] { SkipPreamble(); }, At(Step::kPreamble));
    Placing([&] { CopyHeader(); }, At(Step::kHeader));
    for (int64_t areas = 1;; ++areas) {
      const int64_t topLine = ListLine();  // the box top is in hand
      const auto inArea = [&](Step step) {
        return [=](WalkPlace& place) {
          place.step = step;
          place.areas = areas;
          place.areaTopLine = topLine;
        };
      };
      Placing([&] { Area(); }, inArea(Step::kArea));
      Placing([&] { ScanToNextAreaOrSummary(); }, inArea(Step::kScan));
      if (IsSummaryRule(line_)) break;
    }
    const int64_t summaryLine = ListLine();
    Placing([&] { Summary(); },
            [&](WalkPlace& place) {
              place.step = Step::kSummary;
              place.summaryLine = summaryLine;
            });
    Placing([&] { Trailer(); }, At(Step::kTrailer));
    Placing([&] { Finish(); }, At(Step::kTrailer));
    return std::move(findings_);
  }

 private:
  using Step = WalkPlace::Step;

  Text Color(int16_t index) { return colors_.AnsiColor(index); }
  int64_t ListLine() const { return files_.LinesOf(kListFile); }
  void Read() { line_ = files_.LineFileReadLineView(kListFile); }
  void WriteLine(const Text& text) { files_.LineFileWriteLine(kOutputFile, text); }
  // The list line in hand, as it was read.
  void WriteLineAsRead() { files_.LineFileWriteLine(kOutputFile, std::span(&line_, 1)); }

  // Building `out_`.
  void Begin() { out_.Clear(); }
  void AddSlot(Slot slot) {
    out_.Add(colors_.AnsiColorBytes(slotColors_[static_cast<size_t>(static_cast<int>(slot) - 1)]));
  }
  void Add(std::string_view bytes) { out_.Add(bytes); }
  // The first piece of a line written in two, without a line end.
  void WritePiece() { files_.LineFileWrite(kOutputFile, out_.Pieces()); }
  void WriteBuilt() { files_.LineFileWriteLine(kOutputFile, out_.Pieces()); }
  void WriteSlotAndLine(Slot slot) {
    Begin();
    AddSlot(slot);
    Add(line_);
    WriteBuilt();
  }

  // Every list line is asked these, and nearly every one fails at its first byte: that byte is
  // looked at before the whole mark is compared.
  static bool HasAt(std::string_view bytes, size_t position, const Text& mark) {
    const std::string_view wanted = mark.Bytes();
    return bytes.size() >= position - 1 + wanted.size() && bytes[position - 1] == wanted[0] &&
           bytes.substr(position - 1, wanted.size()) == wanted;
  }
  bool IsSummaryRule(std::string_view line) const { return HasAt(line, 3, summaryRule_); }
  bool IsBoxTop(std::string_view line) const { return HasAt(line, 2, boxTop_); }
  bool IsBlockRule(std::string_view line) const {
    return line.size() > 34 && HasAt(line, 14, blockRule_);
  }

  // Opening the output empties it at the end of the run at the latest, so every input is open
  // before it: a list or header that cannot be read (a pattern for a name, a file another run
  // is writing) fails the run before the output is touched, and an output that is one of the
  // inputs is refused by its own open.
  void OpenFiles() {
    files_.LineFileOpen(config_.listPath, kListFile, FileMode::kInput);
    files_.LineFileOpen(config_.headerPath, kHeaderFile, FileMode::kInput);
    // The configuration is closed by now, but overwriting it would lose the run's settings.
    if (!config_.configurationPath.Empty() &&
        files_.LineFileSameFile(config_.outputPath, config_.configurationPath)) {
      Placing([] { RaiseError(kFileAlreadyOpen); },
              [](WalkPlace& place) { place.outputSameAs = WalkPlace::SameFile::kConfiguration; });
    }
    files_.LineFileOpen(config_.outputPath, kOutputFile, FileMode::kOutput);
    // Standard output is none of them, then: what the console held back may go there.
    console_.ConsoleReleaseOutput();
  }

  // Leaves the first box top in `line_`. What the preamble holds is noted for the diagnostic:
  // a line that looks like a box top, or UTF-8 box drawing, means the list's first area (or
  // every area) was passed over.
  void SkipPreamble() {
    int64_t& lines = findings_.preambleLines;
    int64_t boxShapedLine = 0;
    int64_t utf8BoxLine = 0;
    bool afterBoxShaped = false;
    Placing(
        [&] {
          for (;;) {
            Read();
            if (IsBoxTop(line_)) break;
            ++lines;
            if (afterBoxShaped && findings_.lostAreaPreambleLine == 0 && HasTitleBars(line_)) {
              findings_.lostAreaPreambleLine = lines - 1;
            }
            afterBoxShaped = IsBoxShaped(line_);
            if (boxShapedLine == 0 && afterBoxShaped) boxShapedLine = lines;
            if (utf8BoxLine == 0 && line_.find("\xE2\x94") != std::string_view::npos) {
              utf8BoxLine = lines;
            }
          }
        },
        [&](WalkPlace& place) {
          place.boxShapedPreambleLine = boxShapedLine;
          place.utf8BoxPreambleLine = utf8BoxLine;
        });
  }

  // A box top's corner 0xDA with single lines 0xC4 right after it, only blanks before it.
  static bool IsBoxShaped(std::string_view line) {
    const size_t corner = line.find_first_not_of(" \t");
    return corner != std::string_view::npos && corner + 1 < line.size() && line[corner] == '\xDA' &&
           line[corner + 1] == '\xC4';
  }

  // An area title line has a bar at or after column 3 and another after it; a frame drawn from
  // column 1 has only its closing bar there.
  static bool HasTitleBars(std::string_view line) {
    const size_t first = line.find('\xB3', 2);
    return first != std::string_view::npos &&
           line.find('\xB3', first + 1) != std::string_view::npos;
  }

  // The header is copied as it is; a UTF-8 one is noted, since its characters show garbled
  // on the terminals the output is made for.
  void CopyHeader() {
    Utf8Evidence utf8;
    do {
      const std::string_view line = files_.LineFileReadLineView(kHeaderFile);
      utf8.FeedLine(line);
      files_.LineFileWriteLine(kOutputFile, std::span(&line, 1));
    } while (!files_.LineFileAtEnd(kHeaderFile));
    if (utf8.IsUtf8()) {
      findings_.utf8HeaderLine = utf8.FirstEvidenceLine();
      findings_.utf8HeaderSequence = utf8.FirstEvidence();
    }
    findings_.header = files_.LineFileClose(kHeaderFile);
    WriteLine(Text());
  }

  // The box top in `line_`, the title line split at its bars, and the box bottom.
  void Area() {
    int16_t firstBar = 0;  // the title line's first bar at or after column 3, once it is found
    Placing([&] { AreaLines(firstBar); },
            [&](WalkPlace& place) { place.titleFirstBar = firstBar; });
  }
  void AreaLines(int16_t& firstBar) {
    WriteSlotAndLine(Slot::kFrame);

    Read();
    title_.Clear();
    title_.Append(line_);
    const Text& title = title_;
    const std::string_view lead = TextLeftView(title, 2);
    firstBar = TextFind(3, title, bar_);
    const std::string_view tag = TextMidView(title, 3, static_cast<int16_t>(firstBar - 3));
    const std::string_view mark = TextMidView(title, 13, 1);
    const int16_t secondBar = TextFind(static_cast<int16_t>(firstBar + 1), title, bar_);
    const Text name(TextMidView(title, static_cast<int16_t>(firstBar + 1),
                                static_cast<int16_t>(secondBar - firstBar - 1)));

    console_.ConsoleSetColor(9, 0);
    console_.ConsolePrint("Current Area: ");
    console_.ConsoleSetColor(11, 0);
    console_.ConsolePrintLine(name);

    // The last byte of the line that is not a space; nothing when there is none.
    const std::string_view trimmed = TextTrimRightView(title);
    const std::string_view tail = trimmed.substr(trimmed.empty() ? 0 : trimmed.size() - 1);
    Begin();
    Add(lead);
    AddSlot(Slot::kAreaTag);
    Add(tag);
    AddSlot(Slot::kFrame);
    Add(mark);
    WritePiece();
    Begin();
    AddSlot(Slot::kAreaName);
    Add(name.Bytes());
    AddSlot(Slot::kFrame);
    Add(tail);
    WriteBuilt();

    Read();
    WriteLineAsRead();
  }

  // Entry blocks and gap lines, up to the next box top or the summary rule, left in `line_`.
  void ScanToNextAreaOrSummary() {
    for (;;) {
      Read();
      if (IsSummaryRule(line_) || IsBoxTop(line_)) return;
      if (line_.empty()) {
        WriteLineAsRead();
        continue;
      }
      ColorizerFindings::OddBlock* odd = nullptr;
      if (line_.find_first_not_of(" \t") == std::string_view::npos) {
        odd = &findings_.blankBlock;
      } else if (IsBoxTopWithoutCorner(line_)) {
        odd = &findings_.boxTopBlock;
      }
      const int64_t leadLine = ListLine();
      Placing([&] { EntryBlock(); }, [&](WalkPlace& place) { place.blockLine = leadLine; });
      if (odd != nullptr && odd->count++ == 0) {
        odd->line = leadLine;
        odd->ruleLine = ListLine() - 1;  // the totals line is in hand
      }
    }
  }

  // A line that is no box top but is drawn as one: between blanks nothing but box-top
  // characters (corners 0xDA and 0xBF, lines 0xC4, the tee 0xC2), at least two lines, ending in
  // 0xBF. A description that merely ends in a drawn corner is no such line.
  static bool IsBoxTopWithoutCorner(std::string_view line) {
    const size_t first = line.find_first_not_of(" \t");
    const size_t last = line.find_last_not_of(" \t");
    if (first == std::string_view::npos || line[last] != '\xBF') return false;
    const std::string_view drawn = line.substr(first, last - first + 1);
    return drawn.find_first_not_of("\xDA\xC4\xC2\xBF") == std::string_view::npos &&
           std::count(drawn.begin(), drawn.end(), '\xC4') >= 2;
  }

  // How many bytes of an entry lead line take the lead colour: columns 1 to 13, where an 8.3
  // name and the blank after it stand. A longer name runs on through columns 12 to 14 without a
  // blank and keeps the colour to its first blank after column 13, or to the end of the line
  // when it has none. What only looks like such a name keeps 13: a line that does not begin
  // with a byte a name begins with (an indented line, a rule of hyphens, a drawing), or that
  // holds a control byte or a box or block glyph before that blank (a name in a frame).
  static int16_t LeadLength(std::string_view line) {
    constexpr size_t kNameColumns = 13;
    size_t length = kNameColumns;
    if (line.size() > kNameColumns && IsNameStart(line[0]) &&
        line.substr(kNameColumns - 2, 3).find(' ') == std::string_view::npos) {
      const std::string_view name = line.substr(0, line.find(' ', kNameColumns));
      if (std::none_of(name.begin(), name.end(), IsControlOrDrawing)) length = name.size();
    }
    return static_cast<int16_t>(length);  // a line is shorter than 32767 bytes
  }
  // A byte a name begins with: printable in code page 437 (from 0x21 to 0x7E, or a letter
  // 0x80 to 0xAF), and no hyphen, which begins a rule.
  static bool IsNameStart(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte != '-' && ((byte >= 0x21 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xAF));
  }
  // A control byte, or a glyph of the box and block range 0xB0 to 0xDF.
  static bool IsControlOrDrawing(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || (byte >= 0xB0 && byte <= 0xDF);
  }

  // The entry lead line in `line_`, the lines after it, the block rule and the totals line.
  void EntryBlock() {
    const int16_t leadLength = LeadLength(line_);
    Begin();
    AddSlot(Slot::kEntryLead);
    Add(TextLeftView(line_, leadLength));
    AddSlot(Slot::kEntryText);
    Add(TextMidView(line_, static_cast<int16_t>(leadLength + 1)));
    WriteBuilt();

    for (;;) {
      Read();
      if (IsBlockRule(line_)) break;
      WriteLineAsRead();
    }
    WriteSlotAndLine(Slot::kRules);

    Read();
    TotalsLine();
  }

  // The totals line in `line_`: its six fields, each in its slot's colour, written in the two
  // pieces of kTotalsFields.
  void TotalsLine() {
    const std::span<const TotalsField> fields(kTotalsFields);
    Begin();
    AddTotalsFields(fields.first(kTotalsFirstPiece));
    WritePiece();
    Begin();
    AddTotalsFields(fields.subspan(kTotalsFirstPiece));
    WriteBuilt();
  }
  void AddTotalsFields(std::span<const TotalsField> fields) {
    for (const TotalsField& field : fields) {
      AddSlot(field.slot);
      Add(TextMidView(line_, field.first, field.length == 0 ? Text::kMaxLength : field.length));
    }
  }

  // The summary rule in `line_`, and the five lines after it.
  void Summary() {
    WriteSlotAndLine(Slot::kRules);
    Read();
    WriteSlotAndLine(Slot::kTotalsValue);
    Read();
    WriteSlotAndLine(Slot::kFrame);

    Read();
    const Text framed = TextTrimRight(Text(line_));
    const int16_t length = framed.Length();
    Begin();
    AddSlot(Slot::kFrame);
    Add(TextLeftView(framed, 2));
    AddSlot(Slot::kAreaName);
    Add(TextMidView(framed, 3, static_cast<int16_t>(length - 3)));
    AddSlot(Slot::kFrame);
    Add(TextRightView(framed, 1));
    WriteBuilt();

    Read();
    WriteLineAsRead();
    Read();
    WriteSlotAndLine(Slot::kAreaTag);
  }

  void Trailer() {
    WriteLine(TrailerLine(13, Text("Colorized by ") + kTitleText));
    WriteLine(TrailerLine(10, TextSpaces(3) + kCreditText + TextSpaces(3)));
    WriteLine("\x1b[0m");
  }

  // One framed trailer line: shades and half blocks around a 40-character text in `colour`.
  // The colours are asked for from left to right, as they are written.
  Text TrailerLine(int16_t colour, const Text& text) {
    Text line = Color(9);
    line += TextSpaces(16);
    line += "\xB0\xB1\xB2";
    line += Color(11);
    line += "\xDD";
    line += Color(colour);
    line += text;
    line += Color(11);
    line += "\xDE";
    line += Color(9);
    line += "\xB2\xB1\xB0";
    return line;
  }

  // Closes the files still open, in number order as LineFileCloseAll would: the list, then the
  // output.
  void Finish() {
    files_.LineFileClose(kListFile);
    findings_.output = files_.LineFileClose(kOutputFile);
    console_.ConsolePrintLine(Text());
    console_.ConsoleSetColor(10, 0);
    console_.ConsolePrintLine("Done!");
  }

  const ConfigFile& config_;
  LineFileTable& files_;
  TextConsole& console_;
  AnsiColorBuilder& colors_;
  ColorizerFindings findings_;  // what the walk passed over, as it goes
  const Text boxTop_;
  const Text bar_;
  const Text summaryRule_;
  const Text blockRule_;
  std::string_view line_;  // the list line in hand
  Text title_;             // an area's title line, kept while its name is shown
  OutputLine out_;         // the output line being built
  // The colour of each palette slot, in slot order, its sequences looked up once for the run.
  std::array<AnsiColorBuilder::PreparedColor, 8> slotColors_;
};

}  // namespace

ColorizerFindings RunColorizer(const ConfigFile& configuration, LineFileTable& files,
                               TextConsole& console, AnsiColorBuilder& colors) {
  return ListWalk(configuration, files, console, colors).Run();
}

}  // namespace varnox
