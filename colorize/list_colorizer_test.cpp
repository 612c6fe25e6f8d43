#include "colorize/list_colorizer.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake_console_host.h"
#include "platform/fake/fake_file_system.h"
#include "tests/support/raises.h"

namespace varnox {
namespace {

using Op = platform::FakeFileSystem::Operation;

#define ESC "\x1b"
#define CRLF "\r\n"

const std::string kBoxTop = " \xDA\xC4\xC4\xBF";
const std::string kBoxBottom = " \xC0\xC4\xC4\xD9";
// The summary rule and the five lines after it, which end every list.
const std::string kSummary =
    "  " + std::string(30, '\xC4') + CRLF "2" CRLF "3" CRLF "\xBA 4 \xBA" CRLF "5" CRLF "6" CRLF;

// The colourizer over an in-memory disk, with the console's text going to a redirected output.
class ListColorizerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    consoleHost_.terminal.SetStandardOutputIsTerminal(false);
    console_.ConsoleStart();
    // Frame 9 (bold blue), tag 14 (yellow), name 15 (white); the rest do not matter here.
    configuration_.headerPath = "HEAD.TXT";
    configuration_.listPath = "LIST.TXT";
    configuration_.outputPath = "OUT.ANS";
    configuration_.palette = {9, 14, 15, 11, 7, 1, 10, 15};
  }

  // One run of the colourizer over `list` on a fresh disk, its files closed afterwards as the
  // end of a run closes them. Gives the error it raised, if any.
  std::optional<uint16_t> Colorize(const std::string& list) {
    run_ = std::make_unique<Disk>();
    run_->host.AddFile("/HEAD.TXT", "H" CRLF);
    run_->host.AddFile("/LIST.TXT", list);
    consoleBefore_ = consoleHost_.terminal.Output().size();
    const std::optional<uint16_t> raised = testing::RaisedNumber(
        [&] { (void)RunColorizer(configuration_, run_->files, console_, run_->colors); });
    run_->files.LineFileCloseAll();
    return raised;
  }

  // What the run wrote after the header and its empty line.
  std::string Output() const { return run_->host.Contents("/OUT.ANS").substr(5); }
  // What the run showed on the console.
  std::string Shown() { return consoleHost_.terminal.Output().substr(consoleBefore_); }
  platform::FakeFileSystem& Host() { return run_->host; }

  platform::FakeConsoleHost consoleHost_;
  TextConsole console_{consoleHost_.terminal, consoleHost_.keyboard, consoleHost_.clock,
                       consoleHost_.sound, TextConsole::Frames::kOnDemand};
  ConfigFile configuration_;

 private:
  struct Disk {
    platform::FakeFileSystem host;
    LineFileTable files{host};
    AnsiColorBuilder colors;
  };
  std::unique_ptr<Disk> run_;
  size_t consoleBefore_ = 0;
};

// The title line is cut at its bars and at the fixed column 13: lead, tag, the 13th character,
// the name and the last character that is not a space.
TEST_F(ListColorizerTest, AreaTitleLines) {
  const struct {
    std::string name;
    std::string title;
    std::string written;  // after the box top, which turned bold on
    std::string area;     // as the console shows it
  } cases[] = {
      {"second bar at column 13: as read", " \xB3 Area 1   \xB3 Name \xB3",
       " \xB3" ESC "[33m Area 1   " ESC "[34m\xB3" ESC "[37m Name " ESC "[34m\xB3", " Name "},
      {"second bar at column 12: dropped, and column 13 written twice",
       " \xB3 Area 1  \xB3Name\xB3",
       " \xB3" ESC "[33m Area 1  " ESC "[34mN" ESC "[37mName" ESC "[34m\xB3", "Name"},
      {"second bar after column 13", " \xB3 Area 1 long \xB3 N \xB3",
       " \xB3" ESC "[33m Area 1 long " ESC "[34mn" ESC "[37m N " ESC "[34m\xB3", " N "},
      {"text after the third bar: only its last character", " \xB3 Area 1   \xB3 N \xB3 x y  ",
       " \xB3" ESC "[33m Area 1   " ESC "[34m\xB3" ESC "[37m N " ESC "[34my", " N "},
      {"a line shorter than 13: no mark", " \xB3 A \xB3 N \xB3",
       " \xB3" ESC "[33m A " ESC "[34m" ESC "[37m N " ESC "[34m\xB3", " N "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Colorize(kBoxTop + CRLF + c.title + CRLF + kBoxBottom + CRLF + kSummary),
              std::nullopt);
    const std::string expected = ESC "[1;34m" + kBoxTop + CRLF + c.written + CRLF;
    EXPECT_EQ(Output().substr(0, expected.size()), expected);
    EXPECT_EQ(Shown().substr(0, 16 + c.area.size()), "Current Area: " + c.area + CRLF);
  }
}

// An entry lead line takes the lead colour for columns 1 to 13, or for a long name to its first
// blank after column 13, and the text colour for the rest, written even when the rest is empty.
TEST_F(ListColorizerTest, EntryLeadLines) {
  const std::string longest(79, 'n');
  const struct {
    std::string name;
    std::string line;
    std::string lead;  // in the lead colour
    std::string text;  // in the text colour, after it
  } cases[] = {
      {"an 8.3 name", "PKARC36.ZIP    104321 03-14-91  Archive", "PKARC36.ZIP  ",
       "  104321 03-14-91  Archive"},
      {"13 bytes", "ABCDEFGHIJKLM", "ABCDEFGHIJKLM", ""},
      {"a 12-byte name, a blank and an 8-digit size", "ABCDEFGH.ZIP 12345678 01-03-27  Text",
       "ABCDEFGH.ZIP ", "12345678 01-03-27  Text"},
      {"a blank in column 14", "ABCDEFGHIJKLM NOPQ", "ABCDEFGHIJKLM", " NOPQ"},

      // Long names.
      {"a long name, blanks and more text", "util-00-linux-x86_64.zip     123 01-03-27  Tools",
       "util-00-linux-x86_64.zip", "     123 01-03-27  Tools"},
      {"a long name alone on the line", "util-00-linux-x86_64.zip", "util-00-linux-x86_64.zip", ""},
      {"a name filling the whole line", longest, longest, ""},
      {"14 bytes", "ABCDEFGHIJKLMN", "ABCDEFGHIJKLMN", ""},
      {"a blank at the end", "util-00-linux.zip ", "util-00-linux.zip", " "},
      {"blanks before column 12", "Commander Keen Episode 1.zip", "Commander Keen",
       " Episode 1.zip"},
      {"a 12-byte name followed by a 9-digit size", "ABCDEFGH.ZIP123456789 01-03-27  Text",
       "ABCDEFGH.ZIP123456789", " 01-03-27  Text"},
      {"a CP437 letter first", "\x99sterreich-karten.zip 12", "\x99sterreich-karten.zip", " 12"},
      {"a glyph past the drawing range inside", "alpha-\xE0-beta-gamma.zip 12",
       "alpha-\xE0-beta-gamma.zip", " 12"},
      {"a box glyph after the blank", "util-00-linux.zip \xB3 desc", "util-00-linux.zip",
       " \xB3 desc"},

      // Lines that only look like long names.
      {"an indented line", "   indented-text-of-a-note 12", "   indented-t", "ext-of-a-note 12"},
      {"a line of hyphens", std::string(40, '-'), "-------------", std::string(27, '-')},
      // Thirty 0xC4 from column 3 would make a summary rule.
      {"a drawn tee after a blank", " \xC3" + std::string(25, '\xC4'),
       " \xC3" + std::string(11, '\xC4'), std::string(14, '\xC4')},
      {"a drawn tee first", "\xC3" + std::string(25, '\xC4'), "\xC3" + std::string(12, '\xC4'),
       std::string(13, '\xC4')},
      {"a name with a box glyph", "GAMES\xB3util-00-linux.zip 12", "GAMES\xB3util-00",
       "-linux.zip 12"},
      {"a name with a block glyph", "util-00\xDBlinux.zip 12", "util-00\xDBlinux", ".zip 12"},
      {"a prose line", "Uploaded by members of the club:", "Uploaded by m", "embers of the club:"},
      {"an 11-byte name followed by a 9-digit size", "ABCDEFG.ZIP 123456789 01-03-27  Text",
       "ABCDEFG.ZIP 1", "23456789 01-03-27  Text"},
      {"a tab in the name", "util-00\tlinux-x86_64.zip 12", "util-00\tlinux", "-x86_64.zip 12"},
      {"a delete byte in the name", "util-00\x7Flinux-x86_64.zip 12", "util-00\x7Flinux",
       "-x86_64.zip 12"},
  };
  // The block rule and the totals line that end the block.
  const std::string rest = std::string(13, ' ') + std::string(22, '-') + CRLF "totals" CRLF;
  const std::string before = kBoxBottom + CRLF;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.lead + c.text, c.line);
    EXPECT_EQ(Colorize(kBoxTop + CRLF " \xB3 A \xB3 N \xB3" CRLF + kBoxBottom + CRLF + c.line +
                       CRLF + rest + kSummary),
              std::nullopt);
    const std::string output = Output();
    const size_t lead = output.find(before) + before.size();
    // The title line left the bold attribute on, and the text colour turns it off.
    EXPECT_EQ(output.substr(lead, output.find(CRLF, lead) + 2 - lead),
              ESC "[36m" + c.lead + ESC "[0;37m" + c.text + CRLF);
  }
}

// A failure while the second piece of a title line is built leaves the first piece in the
// output, without a line end.
TEST_F(ListColorizerTest, AFailureBetweenTheTwoPiecesOfATitleLine) {
  // The name and its two sequences pass 32767 bytes when they are joined.
  const std::string title = " \xB3\xB3" + std::string(32760, 'n') + "\xB3";
  EXPECT_EQ(Colorize(kBoxTop + CRLF + title + CRLF + kBoxBottom + CRLF + kSummary),
            std::optional<uint16_t>(kIllegalFunctionCall));
  EXPECT_EQ(Output(), ESC "[1;34m" + kBoxTop + CRLF " \xB3" ESC "[33m" ESC "[34mn");
}

// The output is opened last: whatever keeps an input from opening fails the run while the
// output is still untouched.
TEST_F(ListColorizerTest, EveryInputIsOpenBeforeTheOutput) {
  const std::string list = kBoxTop + CRLF " \xB3 A \xB3 N \xB3" CRLF + kBoxBottom + CRLF + kSummary;
  EXPECT_EQ(Colorize(list), std::nullopt);
  std::vector<std::string> opened;
  for (const auto& call : Host().Calls()) {
    if (call.operation == Op::kOpen || call.operation == Op::kCreateUnnamed) {
      opened.push_back(call.path);
    }
  }
  // The output's new file is made in its directory.
  EXPECT_EQ(opened, (std::vector<std::string>{"/LIST.TXT", "/HEAD.TXT", "/"}));

  // A pattern for the header, with the output the file it matches.
  configuration_.outputPath = "HEAD.TXT";
  for (const char* header : {"HEA?.TXT", "*.TXT", "HEAD.*"}) {
    SCOPED_TRACE(header);
    configuration_.headerPath = header;
    EXPECT_EQ(Colorize(list), std::optional<uint16_t>(kBadFileName));
    EXPECT_EQ(Host().Contents("/HEAD.TXT"), "H" CRLF);
    EXPECT_EQ(Host().CountCalls(Op::kTruncate), 0u);
    EXPECT_EQ(Host().CountCalls(Op::kOpen), 1u);  // the list
  }
}

}  // namespace
}  // namespace varnox

namespace varnox {
namespace {

// A list of billions of lines must give true line, block and area numbers: every count the
// walk and the line files keep holds more than 2^31.
TEST(LineCounters, HoldMoreThanTwoToThe31) {
  constexpr long long kBillions = 5'000'000'000LL;
  LineFileFacts facts;
  facts.lines = kBillions;
  LineFileFailure failure;
  failure.lostLine = kBillions;
  WalkPlace place;
  place.areas = place.areaTopLine = place.blockLine = place.summaryLine = kBillions;
  place.boxShapedPreambleLine = place.utf8BoxPreambleLine = kBillions;
  ColorizerFindings findings;
  findings.preambleLines = kBillions;
  for (long long count :
       {static_cast<long long>(facts.lines), static_cast<long long>(failure.lostLine),
        static_cast<long long>(place.areas), static_cast<long long>(place.areaTopLine),
        static_cast<long long>(place.blockLine), static_cast<long long>(place.summaryLine),
        static_cast<long long>(findings.preambleLines),
        static_cast<long long>(place.boxShapedPreambleLine),
        static_cast<long long>(place.utf8BoxPreambleLine)}) {
    EXPECT_EQ(count, kBillions);
  }
}

}  // namespace
}  // namespace varnox
