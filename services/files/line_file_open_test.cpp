// Two runs side by side: two line-file tables on one in-memory host, each with the locks its
// opens take.
#include <gtest/gtest.h>

#include <string>

#include "platform/fake/fake_file_system.h"
#include "services/files/line_files.h"
#include "tests/support/raises.h"

namespace varnox {
namespace {

using platform::FakeFileSystem;
using platform::HostCondition;
using Op = FakeFileSystem::Operation;

constexpr auto kIn = FileMode::kInput;
constexpr auto kOut = FileMode::kOutput;

class TwoRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    host.AddFile("/LIST.TXT", "list\r\n");
    host.AddFile("/HEAD.TXT", "head\r\n");
    host.AddFile("/OUT.ANS", "old output\r\n");
    host.AddFile("/MINE.ANS", "keep\r\n");
  }

  // Nothing that the second run did reached the host: no file emptied, written or made.
  void ExpectSecondTouchedNothing() {
    for (const auto& call : host.Calls()) {
      EXPECT_NE(call.operation, Op::kTruncate) << call.path;
      EXPECT_NE(call.operation, Op::kWrite) << call.path;
    }
    EXPECT_EQ(host.Contents("/MINE.ANS"), "keep\r\n");
    EXPECT_FALSE(second.AnyOpen());
  }

  FakeFileSystem host;
  LineFileTable first{host};
  LineFileTable second{host};
};

TEST_F(TwoRuns, WhatTheOtherRunHoldsIsRefusedWith70) {
  first.LineFileOpen("\\LIST.TXT", 1, kIn);
  first.LineFileOpen("\\HEAD.TXT", 3, kIn);
  first.LineFileOpen("\\OUT.ANS", 2, kOut);
  first.LineFileOpen("\\NEW.ANS", 4, kOut);  // created by this run
  host.ClearCalls();
  const struct {
    const char* path;
    FileMode mode;
  } refused[] = {
      {"\\OUT.ANS", kOut},  {"\\OUT.ANS", kIn},    // its output, to write or to read
      {"\\NEW.ANS", kOut},  {"\\NEW.ANS", kIn},    // the same for an output it made
      {"\\LIST.TXT", kOut}, {"\\HEAD.TXT", kOut},  // its inputs, to write
  };
  for (const auto& c : refused) {
    EXPECT_RAISES(70, second.LineFileOpen(c.path, 2, c.mode)) << c.path;
  }
  ExpectSecondTouchedNothing();
  EXPECT_EQ(host.Contents("/OUT.ANS"), "old output\r\n");
  EXPECT_EQ(host.OpenHandles(), 4u);

  // Reading what the first run only reads is fine.
  second.LineFileOpen("\\LIST.TXT", 1, kIn);
  second.LineFileOpen("\\HEAD.TXT", 3, kIn);
  EXPECT_EQ(second.LineFileReadLine(1), Text("list"));
}

TEST_F(TwoRuns, TheLocksGoWithTheirFiles) {
  first.LineFileOpen("\\LIST.TXT", 1, kIn);
  first.LineFileOpen("\\OUT.ANS", 2, kOut);
  first.LineFileWriteLine(2, "new output");
  first.LineFileClose(1);
  second.LineFileOpen("\\LIST.TXT", 2, kOut);  // no longer read
  EXPECT_RAISES(70, second.LineFileOpen("\\OUT.ANS", 3, kIn));
  first.LineFileCloseAll();
  second.LineFileOpen("\\OUT.ANS", 3, kIn);
  EXPECT_EQ(second.LineFileReadLine(3), Text("new output"));
}

TEST_F(TwoRuns, AnOpenOfTheSameFileByThisRunDoesNotDropItsLock) {
  first.LineFileOpen("\\LIST.TXT", 1, kIn);
  first.LineFileOpen("\\LIST.TXT", 3, kIn);  // the list is also the header
  first.LineFileClose(3);
  EXPECT_RAISES(70, second.LineFileOpen("\\LIST.TXT", 2, kOut));
  ExpectSecondTouchedNothing();
}

TEST_F(TwoRuns, ALockTakenBetweenTheProbeAndTheLockIsFound) {
  host.BeforeCall(Op::kLock, [&] { first.LineFileOpen("\\OUT.ANS", 2, kOut); });
  EXPECT_RAISES(70, second.LineFileOpen("\\OUT.ANS", 2, kOut));
  ExpectSecondTouchedNothing();
  EXPECT_EQ(host.OpenHandles(), 1u);
}

// Both runs found no file and both create it: the one that comes second finds the other's.
TEST_F(TwoRuns, ACreateRaceEndsIn70) {
  host.BeforeCall(Op::kCreate, [&] { first.LineFileOpen("\\NEW.ANS", 2, kOut); });
  EXPECT_RAISES(70, second.LineFileOpen("\\NEW.ANS", 2, kOut));
  ExpectSecondTouchedNothing();
  EXPECT_TRUE(first.AnyOpen());
  EXPECT_EQ(host.OpenHandles(), 1u);

  // Whatever else took the name is no file of another run.
  host.BeforeCall(Op::kCreate, [&] { host.AddDirectory("/DIR.ANS"); });
  EXPECT_RAISES(75, second.LineFileOpen("\\DIR.ANS", 2, kOut));
}

TEST_F(TwoRuns, AHostWithoutLocksGuardsNothingAndFailsNothing) {
  host.SetNoLocks();
  first.LineFileOpen("\\OUT.ANS", 2, kOut);
  second.LineFileOpen("\\OUT.ANS", 2, kOut);
  second.LineFileOpen("\\NEW.ANS", 3, kOut);
  EXPECT_EQ(host.OpenHandles(), 3u);
}

TEST_F(TwoRuns, OnlyALockInTheWayFailsTheOpen) {
  const struct {
    HostCondition condition;
    bool refused;
  } cases[] = {
      {HostCondition::kLocked, true},
      {HostCondition::kOther, false},  // ENOLCK, EINVAL: no locks here
      {HostCondition::kNoMemory, false},
      {HostCondition::kIoError, false},
  };
  for (const auto& c : cases) {
    for (const char* path : {"\\OUT.ANS", "\\NEW.ANS"}) {
      for (FileMode mode : {kIn, kOut}) {
        if (mode == kIn && std::string(path) == "\\NEW.ANS") continue;
        SCOPED_TRACE(std::string(path) + " " + platform::HostConditionName(c.condition));
        host.FailCall(Op::kLock, c.condition);
        if (c.refused) {
          EXPECT_RAISES(70, second.LineFileOpen(path, 2, mode));
          EXPECT_EQ(host.OpenHandles(), 0u);
        } else {
          second.LineFileOpen(path, 2, mode);
          // Nothing was locked, so nothing stands in the first run's way.
          first.LineFileOpen(path, 2, mode);
          first.LineFileCloseAll();
          second.LineFileCloseAll();
        }
        host.Remove("/NEW.ANS");
      }
    }
  }
}

}  // namespace
}  // namespace varnox
