#include "colorize/list_colorizer.h"

#include "services/errors.h"

namespace varnox {

namespace {

constexpr int16_t kList = 1;
constexpr int16_t kOutput = 2;
constexpr int16_t kHeader = 3;

constexpr int16_t kBoxTopCorner = 0xDA;
constexpr int16_t kSingleLine = 0xC4;
constexpr int16_t kBar = 0xB3;

// One walk over the list. Lines are built piece by piece from left to right, asking for each
// colour sequence at the point where it stands, so that the bold state follows the bytes as they
// are written and a line that cannot be built hands nothing of itself to the file.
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
        blockRule_(TextRepeat(20, "-")) {}

  void Run() {
    OpenFiles();
    Text line = SkipPreamble();
    CopyHeader();
    for (;;) {
      Area(line);
      line = ScanToNextAreaOrSummary();
      if (IsSummaryRule(line)) break;
    }
    Summary(line);
    Trailer();
    Finish();
  }

 private:
  Text Color(int16_t index) { return colors_.AnsiColor(index); }
  Text Slot(int number) { return Color(config_.Slot(number)); }
  Text Read() { return files_.LineFileReadLine(kList); }
  void WriteLine(const Text& text) { files_.LineFileWriteLine(kOutput, text); }

  bool IsSummaryRule(const Text& line) const { return TextMid(line, 3, 30) == summaryRule_; }
  bool IsBoxTop(const Text& line) const { return TextMid(line, 2, 1) == boxTop_; }

  void OpenFiles() {
    files_.LineFileOpen(config_.listPath, kList, FileMode::kInput);
    // Opening the output empties it at the end of the run at the latest, so an output that is
    // the header file is refused before anything is opened for output: the header keeps its
    // bytes. (An output that is the list is refused by the open itself.)
    if (files_.LineFileSameFile(config_.outputPath, config_.headerPath)) {
      RaiseError(kFileAlreadyOpen);
    }
    files_.LineFileOpen(config_.outputPath, kOutput, FileMode::kOutput);
  }

  Text SkipPreamble() {
    for (;;) {
      Text line = Read();
      if (IsBoxTop(line)) return line;
    }
  }

  void CopyHeader() {
    files_.LineFileOpen(config_.headerPath, kHeader, FileMode::kInput);
    do {
      WriteLine(files_.LineFileReadLine(kHeader));
    } while (!files_.LineFileAtEnd(kHeader));
    files_.LineFileClose(kHeader);
    WriteLine(Text());
  }

  // The box top, the title line split at its bars, and the box bottom.
  void Area(const Text& boxTop) {
    Text top = Slot(1);
    top += boxTop;
    WriteLine(top);

    const Text title = Read();
    const Text lead = TextLeft(title, 2);
    const int16_t firstBar = TextFind(3, title, bar_);
    const Text tag = TextMid(title, 3, static_cast<int16_t>(firstBar - 3));
    const Text mark = TextMid(title, 13, 1);
    const int16_t secondBar = TextFind(static_cast<int16_t>(firstBar + 1), title, bar_);
    const Text name = TextMid(title, static_cast<int16_t>(firstBar + 1),
                              static_cast<int16_t>(secondBar - firstBar - 1));

    console_.ConsoleSetColor(9, 0);
    console_.ConsolePrint("Current Area: ");
    console_.ConsoleSetColor(11, 0);
    console_.ConsolePrintLine(name);

    const Text tail = TextRight(TextTrimRight(title), 1);
    Text first = lead;
    first += Slot(2);
    first += tag;
    first += Slot(1);
    first += mark;
    files_.LineFileWrite(kOutput, first);
    Text second = Slot(3);
    second += name;
    second += Slot(1);
    second += tail;
    WriteLine(second);

    WriteLine(Read());
  }

  // Entry blocks and gap lines, up to the next box top or the summary rule, which it returns.
  Text ScanToNextAreaOrSummary() {
    for (;;) {
      Text line = Read();
      if (IsSummaryRule(line) || IsBoxTop(line)) return line;
      if (line.Empty()) {
        WriteLine(line);
      } else {
        EntryBlock(line);
      }
    }
  }

  void EntryBlock(const Text& leadLine) {
    Text lead = Slot(4);
    lead += TextLeft(leadLine, 13);
    lead += Slot(5);
    lead += TextMid(leadLine, 14);
    WriteLine(lead);

    Text line;
    for (;;) {
      line = Read();
      if (line.Length() > 34 && TextMid(line, 14, 20) == blockRule_) break;
      WriteLine(line);
    }
    Text rule = Slot(6);
    rule += line;
    WriteLine(rule);

    const Text totals = Read();
    const Text field1 = TextLeft(totals, 18);
    const Text field2 = TextMid(totals, 19, 9);
    const Text field3 = TextMid(totals, 28, 8);
    const Text field4 = TextMid(totals, 36, 9);
    const Text field5 = TextMid(totals, 45, 12);
    const Text field6 = TextMid(totals, 57);
    Text first = Slot(7);
    first += field1;
    first += Slot(8);
    first += field2;
    first += Slot(7);
    first += field3;
    files_.LineFileWrite(kOutput, first);
    Text second = Slot(8);
    second += field4;
    second += Slot(7);
    second += field5;
    second += Slot(8);
    second += field6;
    WriteLine(second);
  }

  void Summary(const Text& rule) {
    WriteSlotAndLine(6, rule);
    WriteSlotAndLine(8, Read());
    WriteSlotAndLine(1, Read());

    const Text framed = TextTrimRight(Read());
    const int16_t length = framed.Length();
    Text line = Slot(1);
    line += TextLeft(framed, 2);
    line += Slot(3);
    line += TextMid(framed, 3, static_cast<int16_t>(length - 3));
    line += Slot(1);
    line += TextRight(framed, 1);
    WriteLine(line);

    WriteLine(Read());
    WriteSlotAndLine(2, Read());
  }

  void WriteSlotAndLine(int slot, const Text& text) {
    Text line = Slot(slot);
    line += text;
    WriteLine(line);
  }

  void Trailer() {
    const Text leftShade = "\xB0\xB1\xB2";
    const Text rightShade = "\xB2\xB1\xB0";
    const Text leftHalf = "\xDD";
    const Text rightHalf = "\xDE";

    Text first = Color(9);
    first += TextSpaces(16);
    first += leftShade;
    first += Color(11);
    first += leftHalf;
    first += Color(13);
    first += "Colorized by The Pralund Colorizer v1.00";
    first += Color(11);
    first += rightHalf;
    first += Color(9);
    first += rightShade;
    WriteLine(first);

    Text second = Color(9);
    second += TextSpaces(16);
    second += leftShade;
    second += Color(11);
    second += leftHalf;
    second += Color(10);
    second += TextSpaces(3);
    second += kCreditText;
    second += TextSpaces(3);
    second += Color(11);
    second += rightHalf;
    second += Color(9);
    second += rightShade;
    WriteLine(second);

    WriteLine("\x1b[0m");
  }

  void Finish() {
    files_.LineFileCloseAll();
    console_.ConsolePrintLine(Text());
    console_.ConsoleSetColor(10, 0);
    console_.ConsolePrintLine("Done!");
  }

  const ConfigFile& config_;
  LineFileTable& files_;
  TextConsole& console_;
  AnsiColorBuilder& colors_;
  const Text boxTop_;
  const Text bar_;
  const Text summaryRule_;
  const Text blockRule_;
};

}  // namespace

void RunColorizer(const ConfigFile& configuration, LineFileTable& files, TextConsole& console,
                  AnsiColorBuilder& colors) {
  ListWalk(configuration, files, console, colors).Run();
}

}  // namespace varnox
