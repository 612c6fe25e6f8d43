// The real program with standard output redirected: the bytes it writes there, the output
// file it leaves, and its exit status, for complete runs, refusals and error reports.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ansi.h"
#include "tests/support/cp437_text.h"
#include "tests/support/scratch_files.h"
#include "tests/support/small_list.h"
#include "tests/support/small_list_run.h"
#include "tests/support/varnox_run.h"
#include "tests/support/varnox_texts.h"

namespace varnox::testing {
namespace {

#define CRLF "\r\n"

class RedirectedRun : public SmallListRun {
 protected:
  VarnoxResult Run(std::vector<std::string> arguments = {"run.cfg"}) {
    VarnoxRun run;
    run.arguments = std::move(arguments);
    return RunVarnox(dir_, run);
  }

  // The list and the header are never changed by a run, whatever fails.
  void ExpectInputsUntouched() {
    EXPECT_EQ(dir_.ReadFile("LIST.TXT"), kSmallList);
    EXPECT_EQ(dir_.ReadFile("HEAD.TXT"), kSmallHeader);
  }
};

TEST_F(RedirectedRun, ACompleteRun) {
  const VarnoxResult result = Run();
  EXPECT_EQ(result.status, ExitStatus::Code(0));
  EXPECT_EQ(result.out, SmallRunStdout("LIST.TXT"));
  EXPECT_EQ(dir_.ReadFile("OUT.ANS"), kSmallOutput);
  ExpectInputsUntouched();
}

TEST_F(RedirectedRun, LowerCaseHostNamesAndAnExistingOutputReplaced) {
  dir_.WriteFile("head.txt", kSmallHeader);
  dir_.WriteFile("list.txt", kSmallList);
  dir_.WriteFile("out.ans", std::string(5000, 'x'));
  WriteConfig("head.txt", "list.txt", "out.ans");
  const VarnoxResult result = Run({"RUN.CFG"});
  EXPECT_EQ(result.status, ExitStatus::Code(0));
  EXPECT_EQ(result.out, SmallRunStdout("list.txt"));
  EXPECT_EQ(dir_.ReadFile("out.ans"), kSmallOutput);
}

TEST_F(RedirectedRun, Refusals) {
  dir_.MakeDirectory("SUBDIR");
  const struct {
    std::vector<std::string> arguments;
    std::string expected;
    int status;
  } cases[] = {
      {{}, Refusal("", "Usage: VARNOX <Config File>"), 2},
      {{"   "}, Refusal("", "Usage: VARNOX <Config File>"), 2},
      {{"missing.cfg"}, Refusal("", "MISSING.CFG Not Found!"), 53},
      {{"subdir"}, Refusal("", "SUBDIR Not Found!"), 53},
  };
  for (const auto& c : cases) {
    const VarnoxResult result = Run(c.arguments);
    EXPECT_EQ(result.status, ExitStatus::Code(c.status));
    EXPECT_EQ(result.out, c.expected) << (c.arguments.empty() ? "" : c.arguments[0]);
  }
  EXPECT_FALSE(dir_.Exists("OUT.ANS"));
}

TEST_F(RedirectedRun, AMissingListIsReportedBeforeAMissingHeader) {
  WriteConfig("nohead.txt", "nolist.txt ", "OUT.ANS");
  EXPECT_EQ(Run().out, Refusal(kReading, "nolist.txt  Not Found!"));
  WriteConfig("nohead.txt", "LIST.TXT", "OUT.ANS");
  EXPECT_EQ(Run().out, Refusal(kReading, "nohead.txt Not Found!"));
  EXPECT_FALSE(dir_.Exists("OUT.ANS"));
}

TEST_F(RedirectedRun, ConfigurationErrors) {
  const std::string full = SmallConfig("HEAD.TXT", "LIST.TXT", "OUT.ANS");
  const std::string tenLines = full.substr(0, full.rfind("15 values"));
  const std::string badPalette = "HEAD.TXT" CRLF "LIST.TXT" CRLF "OUT.ANS" CRLF "9" CRLF ".%" CRLF;
  const struct {
    std::string config;
    int error;
  } cases[] = {{tenLines, 62}, {badPalette, 13}};
  for (const auto& c : cases) {
    dir_.WriteFile("RUN.CFG", c.config);
    const VarnoxResult result = Run();
    EXPECT_EQ(result.status, ExitStatus::Code(c.error));
    EXPECT_EQ(result.out, Report(kReading, c.error));
    EXPECT_FALSE(dir_.Exists("OUT.ANS"));
  }
}

// A tab is not a blank to the command tail, and the existence test refuses it as a name.
TEST_F(RedirectedRun, ATailThatIsNoNameEndsInTheReport) {
  EXPECT_EQ(Run({"\tx"}).out, Report("", 64));
  EXPECT_EQ(Run({"LPT1:"}).out, Report("", 64));
}

const std::string kColorizing = kReading + Colorizing("LIST.TXT");
const std::string kTwoAreas = AreaNotice("First area ") + AreaNotice("Second ");

// A list error ends the run with the output as it was: an old list stays, and no new file is
// made where there was none.
TEST_F(RedirectedRun, ListErrorsLeaveTheOutputAsItWas) {
  const struct {
    std::string name;
    std::string list;
    std::string screen;  // after the notices
    int error;
  } cases[] = {
      {"no box top at all", "preamble" CRLF "more" CRLF, "", 62},
      {"ends inside an area",
       kSmallList.substr(0, kSmallList.find("FILE1.ZIP")) + "FILE1.ZIP  x" CRLF,
       AreaNotice("First area "), 62},
      {"title without its second bar", Cp437Lines({" ┌───┬──┐", " │ Area 1   no bars"}), "", 5},
      {"title without its third bar", Cp437Lines({" ┌───┬──┐", " │ Area 1   │ Name"}), "", 5},
  };
  for (bool existing : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name + (existing ? ", over last night's list" : ", no output yet"));
      if (existing) {
        dir_.WriteFile("OUT.ANS", "last night's list" CRLF);
      } else {
        dir_.Remove("OUT.ANS");
      }
      const std::vector<std::string> before = dir_.Names();
      dir_.WriteFile("LIST.TXT", c.list);
      const VarnoxResult result = Run();
      EXPECT_EQ(result.status, ExitStatus::Code(c.error));
      EXPECT_EQ(result.out, Report(kColorizing + c.screen, c.error));
      if (existing) {
        EXPECT_EQ(dir_.ReadFile("OUT.ANS"), "last night's list" CRLF);
      }
      EXPECT_EQ(dir_.Names(), before);
      EXPECT_EQ(dir_.ReadFile("LIST.TXT"), c.list);
    }
  }
}

TEST_F(RedirectedRun, ASummaryLineFourShorterThanThreeCharacters) {
  std::string list = kSmallList;
  list.replace(list.find(Cp437("║ Thanks ║   ")), 12, Cp437("║ "));
  dir_.WriteFile("LIST.TXT", list);
  const VarnoxResult result = Run();
  EXPECT_EQ(result.out, Report(kColorizing + kTwoAreas, 5));
  EXPECT_FALSE(dir_.Exists("OUT.ANS"));
}

// A list line may hold 32766 bytes. Written unchanged it comes out whole; with a colour
// sequence joined to it, the line would pass 32767 bytes, so the run ends in error 5 and
// makes no output.
TEST_F(RedirectedRun, LinesOfTheLongestLength) {
  auto longest = [](const std::string& start) {
    return start + std::string(32766 - start.size(), 'x');
  };
  const std::string lead = "FILE1.ZIP      1234 desc one";
  const std::string verbatim = Cp437("             │ more about it");
  const std::string areaTop = Cp437(" ┌──┐");
  const struct {
    std::string name;
    std::string line;         // of the small list
    std::string replacement;  // 32766 bytes
    std::string screen;       // after the notices, before the report or "Done!"
    int error;                // 0 for a complete run
    std::string output;       // of a complete run
  } cases[] = {
      {"an entry lead line", lead, longest(lead), AreaNotice("First area "), 5, ""},
      {"a box top", areaTop, longest(areaTop), AreaNotice("First area "), 5, ""},
      {"a line after the lead line", verbatim, longest(verbatim), kTwoAreas, 0,
       [&] {
         std::string output = kSmallOutput;
         return output.replace(output.find(verbatim), verbatim.size(), longest(verbatim));
       }()},
  };
  for (const auto& c : cases) {
    std::string list = kSmallList;
    list.replace(list.find(c.line), c.line.size(), c.replacement);
    dir_.WriteFile("LIST.TXT", list);
    const VarnoxResult result = Run();
    EXPECT_EQ(result.status, ExitStatus::Code(c.error)) << c.name;
    if (c.error != 0) {
      EXPECT_EQ(result.out, Report(kColorizing + c.screen, c.error)) << c.name;
      EXPECT_FALSE(dir_.Exists("OUT.ANS")) << c.name;
    } else {
      EXPECT_EQ(result.out, SmallRunStdout("LIST.TXT")) << c.name;
      EXPECT_EQ(dir_.ReadFile("OUT.ANS"), c.output) << c.name;
    }
  }
}

TEST_F(RedirectedRun, AnOutputThatIsAnInputFileIsRefused) {
  dir_.MakeSymlink("LIST.TXT", "LINK.TXT");
  const char* outputs[] = {"LIST.TXT", "list.txt", "LINK.TXT", "HEAD.TXT", "./head.txt"};
  for (const char* output : outputs) {
    WriteConfig("HEAD.TXT", "LIST.TXT", output);
    const VarnoxResult result = Run();
    EXPECT_EQ(result.out, Report(kColorizing, 55)) << output;
    ExpectInputsUntouched();
  }
}

TEST_F(RedirectedRun, TheListMayAlsoBeTheHeader) {
  WriteConfig("LIST.TXT", "LIST.TXT", "OUT.ANS");
  const VarnoxResult result = Run();
  EXPECT_EQ(result.status, ExitStatus::Code(0));
  EXPECT_EQ(result.out, SmallRunStdout("LIST.TXT"));
  const std::string output = dir_.ReadFile("OUT.ANS");
  EXPECT_EQ(output.substr(0, kSmallList.size() + 2), kSmallList + CRLF);
}

TEST_F(RedirectedRun, AnOutputInAMissingDirectory) {
  WriteConfig("HEAD.TXT", "LIST.TXT", "NODIR\\OUT.ANS");
  EXPECT_EQ(Run().out, Report(kColorizing, 76));
  EXPECT_FALSE(dir_.Exists("NODIR"));
}

// A pattern names no file to read, and is found out before the output is opened: the file that
// the pattern happens to match keeps every byte even when it is the output, and the pattern's
// 64 is reported before what is wrong with the output.
TEST_F(RedirectedRun, APatternForAnInputIsRefusedBeforeTheOutputIsOpened) {
  dir_.WriteFile("HEADER.TXT", kSmallHeader);
  const struct {
    const char* header;
    const char* list;
    const char* output;
  } cases[] = {
      {"HEADE?.TXT", "LIST.TXT", "HEADER.TXT"},
      {"*.TXT", "LIST.TXT", "HEADER.TXT"},
      {"HEAD.TXT", "LIS?.TXT", "LIST.TXT"},
      {"HEADE?.TXT", "LIST.TXT", "NODIR\\OUT.ANS"},  // not 76: the inputs come first
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.header) + " " + c.list + " " + c.output);
    WriteConfig(c.header, c.list, c.output);
    const VarnoxResult result = Run();
    EXPECT_EQ(result.out, Report(kReading + Colorizing(c.list), 64));
    EXPECT_EQ(dir_.ReadFile("HEADER.TXT"), kSmallHeader);
    ExpectInputsUntouched();
  }
  EXPECT_FALSE(dir_.Exists("OUT.ANS"));
  EXPECT_FALSE(dir_.Exists("NODIR"));
}

// Standard output goes through a pipe here: the file size limit would cap a file too. A limit
// inside the last block makes the final write short; a limit that the earlier blocks reach
// exactly makes the host refuse the final write outright, which must not end the process.
// Either way no output is made, and nothing is left beside it.
TEST_F(RedirectedRun, ADiskFullAtTheFinalClose) {
  const size_t output = kSmallOutput.size();
  ASSERT_GT(output % 512, 10u);
  for (const size_t limit : {output - output % 512 + 10, output - output % 512}) {
    SCOPED_TRACE(limit);
    VarnoxRun run;
    run.arguments = {"RUN.CFG"};
    run.output = VarnoxRun::Output::kPipe;
    run.fileSizeLimit = limit;
    const VarnoxResult result = RunVarnox(dir_, run);
    EXPECT_EQ(result.status, ExitStatus::Code(61));
    EXPECT_EQ(result.out, Report(kColorizing + kTwoAreas, 61));
    EXPECT_FALSE(dir_.Exists("OUT.ANS"));
    EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"HEAD.TXT", "LIST.TXT", "RUN.CFG"}));
  }
}

// An output with a second name is written in place, where a failed run still leaves what was
// written, and its final close can fail.
TEST_F(RedirectedRun, AListEndingEarlyAndTheDiskFillingAtTheEnd) {
  const std::string list = kSmallList.substr(0, kSmallList.find("SHORT"));
  dir_.WriteFile("LIST.TXT", list);
  dir_.WriteFile("OUT.ANS", "old");
  dir_.MakeHardLink("OUT.ANS", "COPY.ANS");
  VarnoxRun run;
  run.arguments = {"RUN.CFG"};
  run.output = VarnoxRun::Output::kPipe;
  run.fileSizeLimit = 100;
  const VarnoxResult result = RunVarnox(dir_, run);
  EXPECT_EQ(result.status, ExitStatus::Code(255));
  const std::string report = Report(kColorizing + kTwoAreas, 62);
  ASSERT_EQ(result.out.substr(0, report.size()), report);
  const std::string unhandled = result.out.substr(report.size());
  const std::string prefix = kCrLf + kUnhandledReportStart;
  ASSERT_EQ(unhandled.substr(0, prefix.size()), prefix);
  const std::string location = unhandled.substr(prefix.size());
  ASSERT_EQ(location.size(), 11u) << location;
  EXPECT_EQ(location.substr(9), CRLF);
  for (size_t i : {0, 1, 2, 3, 5, 6, 7, 8}) {
    EXPECT_TRUE(std::isdigit(location[i]) || (location[i] >= 'A' && location[i] <= 'F'))
        << location;
  }
  EXPECT_EQ(location[4], ':');
  EXPECT_EQ(dir_.ReadFile("OUT.ANS"), kSmallOutput.substr(0, 100));
  EXPECT_EQ(dir_.ReadFile("LIST.TXT"), list);
}

}  // namespace
}  // namespace varnox::testing
