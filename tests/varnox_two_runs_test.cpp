// Two runs of the real program at once, in one directory: the second is refused with 70 for
// whatever the first holds (its existing output to write or read, its list or header to
// write), and the first ends as if it had run alone. An output that does not exist yet has
// nothing to lock: both runs finish, and the last one's list stays, whole.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/cp437_text.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_files.h"
#include "tests/support/small_list.h"
#include "tests/support/varnox_run.h"
#include "tests/support/varnox_texts.h"

namespace varnox::testing {
namespace {

#define CRLF "\r\n"

using std::chrono::milliseconds;

constexpr milliseconds kTimeout{20000};
constexpr int kPipeCapacity = 4096;

// Many small areas: what a run shows of them is many times what its standard output's pipe
// holds.
std::string LongList() {
  std::string list = Cp437Lines({"preamble"});
  for (int area = 1; area <= 2000; ++area) {
    list += Cp437Lines({" ┌──┐", " │ Area     │ Area " + std::to_string(area) + " │", " └──┘", ""});
  }
  return list + Cp437Lines({"  " + Repeated(30, "─"), "2", "3", "║ 4 ║", "5", "6"});
}

// The first run, held in the middle of its list with its files open: nobody reads the pipe of
// its standard output once its first area is shown, so it waits on a full pipe until Finish.
class HeldRun {
 public:
  HeldRun(const ScratchDirectory& directory, const std::string& config)
      : session_([&] {
          PtyOptions options;
          options.argv = {VARNOX_BINARY, config};
          options.workingDirectory = directory.Path();
          options.output = PtyOptions::Output::kPipe;
          options.pipeCapacity = kPipeCapacity;
          return options;
        }()) {
    held_ = session_.ReadPipeUntil("Current Area: ", kTimeout);
  }

  bool Held() const { return held_; }

  VarnoxResult Finish() {
    VarnoxResult result;
    result.out = session_.ReadPipe(kTimeout);
    if (const auto status = session_.WaitForExit(kTimeout)) result.status = *status;
    return result;
  }

 private:
  PtySession session_;
  bool held_ = false;
};

class TwoProgramRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.WriteFile("HEAD.TXT", kSmallHeader);
    dir_.WriteFile("LIST.TXT", kSmallList);
    dir_.WriteFile("BIG.TXT", LongList());
    dir_.WriteFile("FIRST.CFG", SmallConfig("HEAD.TXT", "BIG.TXT", "OUT.ANS"));
    // What the first run gives when it is alone.
    dir_.WriteFile("ALONE.CFG", SmallConfig("HEAD.TXT", "BIG.TXT", "ALONE.ANS"));
    VarnoxRun alone;
    alone.arguments = {"ALONE.CFG"};
    alone.output = VarnoxRun::Output::kPipe;
    const VarnoxResult result = RunVarnox(dir_, alone);
    ASSERT_TRUE(result.out.ends_with("Done!" CRLF));
    aloneOut_ = result.out;
    aloneOutput_ = dir_.ReadFile("ALONE.ANS");
  }

  VarnoxResult Second(const std::string& header, const std::string& list,
                      const std::string& output) {
    dir_.WriteFile("SECOND.CFG", SmallConfig(header, list, output));
    VarnoxRun run;
    run.arguments = {"SECOND.CFG"};
    return RunVarnox(dir_, run);
  }

  ScratchDirectory dir_;
  std::string aloneOut_;
  std::string aloneOutput_;
};

TEST_F(TwoProgramRuns, WhatTheFirstRunHoldsIsRefusedToTheSecond) {
  const std::string kKeep = "the second run's own output" CRLF;
  const struct {
    std::string name;
    std::string header, list, output;
  } cases[] = {
      {"the same output", "HEAD.TXT", "LIST.TXT", "OUT.ANS"},
      {"an output that is the first run's list", "HEAD.TXT", "LIST.TXT", "BIG.TXT"},
      {"a list that is the first run's output", "HEAD.TXT", "OUT.ANS", "MINE.ANS"},
      {"a header that is the first run's output", "OUT.ANS", "LIST.TXT", "MINE.ANS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.WriteFile("MINE.ANS", kKeep);
    dir_.WriteFile("OUT.ANS", "last night's list" CRLF);
    HeldRun first(dir_, "FIRST.CFG");
    ASSERT_TRUE(first.Held());

    const VarnoxResult second = Second(c.header, c.list, c.output);
    EXPECT_EQ(second.out.substr(second.out.find("Reading")),
              kReading + Colorizing(c.list) + ErrorReport(70));
    EXPECT_EQ(dir_.ReadFile("MINE.ANS"), kKeep);

    // Had the second run emptied or written the first's output, it would not be this.
    const VarnoxResult result = first.Finish();
    EXPECT_EQ(result.status, ExitStatus::Code(0));
    EXPECT_EQ(result.out, aloneOut_);
    EXPECT_TRUE(dir_.ReadFile("OUT.ANS") == aloneOutput_);
    EXPECT_TRUE(dir_.ReadFile("BIG.TXT") == LongList());
    EXPECT_EQ(dir_.ReadFile("HEAD.TXT"), kSmallHeader);
  }
}

TEST_F(TwoProgramRuns, TwoRunsOnAnOutputThatDoesNotExistYetBothFinish) {
  HeldRun first(dir_, "FIRST.CFG");
  ASSERT_TRUE(first.Held());
  EXPECT_FALSE(dir_.Exists("OUT.ANS"));
  // A run that reads the output meanwhile finds no file.
  const VarnoxResult reader = Second("HEAD.TXT", "OUT.ANS", "MINE.ANS");
  EXPECT_EQ(reader.status, ExitStatus::Code(53));
  EXPECT_FALSE(dir_.Exists("MINE.ANS"));

  VarnoxRun second;
  dir_.WriteFile("SECOND.CFG", SmallConfig("HEAD.TXT", "LIST.TXT", "OUT.ANS"));
  second.arguments = {"SECOND.CFG"};
  second.output = VarnoxRun::Output::kPipe;
  const VarnoxResult result = RunVarnox(dir_, second);
  EXPECT_EQ(result.status, ExitStatus::Code(0));
  EXPECT_TRUE(result.out.ends_with("Done!" CRLF));
  const std::string secondList = dir_.ReadFile("OUT.ANS");
  EXPECT_TRUE(secondList.starts_with(kSmallHeader));

  // Its list stands whole until the first run's replaces it, as whole.
  EXPECT_EQ(first.Finish().status, ExitStatus::Code(0));
  EXPECT_TRUE(dir_.ReadFile("OUT.ANS") == aloneOutput_);
  EXPECT_EQ(dir_.Names(),
            (std::vector<std::string>{"ALONE.ANS", "ALONE.CFG", "BIG.TXT", "FIRST.CFG", "HEAD.TXT",
                                      "LIST.TXT", "OUT.ANS", "SECOND.CFG"}));
}

TEST_F(TwoProgramRuns, BothMayReadOneList) {
  HeldRun first(dir_, "FIRST.CFG");
  ASSERT_TRUE(first.Held());
  const VarnoxResult second = Second("HEAD.TXT", "BIG.TXT", "MINE.ANS");
  EXPECT_EQ(second.out, aloneOut_);
  EXPECT_TRUE(dir_.ReadFile("MINE.ANS") == aloneOutput_);
  const VarnoxResult result = first.Finish();
  EXPECT_EQ(result.out, aloneOut_);
  EXPECT_TRUE(dir_.ReadFile("OUT.ANS") == aloneOutput_);
}

#undef CRLF

}  // namespace
}  // namespace varnox::testing
