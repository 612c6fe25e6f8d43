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
    host_.AddFile("/LIST.TXT", "list\r\n");
    host_.AddFile("/HEAD.TXT", "head\r\n");
    host_.AddFile("/OUT.ANS", "old output\r\n");
    host_.AddFile("/MINE.ANS", "keep\r\n");
  }

  // Nothing that the second run did reached the host: no file emptied, written or made.
  void ExpectSecondTouchedNothing() {
    for (const auto& call : host_.Calls()) {
      EXPECT_NE(call.operation, Op::kTruncate) << call.path;
      EXPECT_NE(call.operation, Op::kWrite) << call.path;
    }
    EXPECT_EQ(host_.Contents("/MINE.ANS"), "keep\r\n");
    EXPECT_FALSE(second_.AnyOpen());
  }

  FakeFileSystem host_;
  LineFileTable first_{host_};
  LineFileTable second_{host_};
};

TEST_F(TwoRuns, WhatTheOtherRunHoldsIsRefusedWith70) {
  first_.LineFileOpen("\\LIST.TXT", 1, kIn);
  first_.LineFileOpen("\\HEAD.TXT", 3, kIn);
  first_.LineFileOpen("\\OUT.ANS", 2, kOut);
  host_.ClearCalls();
  const struct {
    const char* path;
    FileMode mode;
  } refused[] = {
      {"\\OUT.ANS", kOut},
      {"\\OUT.ANS", kIn},  // its output, to write or to read
      {"\\LIST.TXT", kOut},
      {"\\HEAD.TXT", kOut},  // its inputs, to write
  };
  for (const auto& c : refused) {
    EXPECT_RAISES(70, second_.LineFileOpen(c.path, 2, c.mode)) << c.path;
  }
  ExpectSecondTouchedNothing();
  EXPECT_EQ(host_.Contents("/OUT.ANS"), "old output\r\n");
  EXPECT_EQ(host_.OpenHandles(), 4u);  // the output's old file, held, and its new one

  // Reading what the first run only reads is fine.
  second_.LineFileOpen("\\LIST.TXT", 1, kIn);
  second_.LineFileOpen("\\HEAD.TXT", 3, kIn);
  EXPECT_EQ(second_.LineFileReadLine(1), Text("list"));
}

TEST_F(TwoRuns, TheLocksGoWithTheirFiles) {
  first_.LineFileOpen("\\LIST.TXT", 1, kIn);
  first_.LineFileOpen("\\OUT.ANS", 2, kOut);
  first_.LineFileWriteLine(2, "new output");
  first_.LineFileClose(1);
  second_.LineFileOpen("\\LIST.TXT", 2, kOut);  // no longer read
  EXPECT_RAISES(70, second_.LineFileOpen("\\OUT.ANS", 3, kIn));
  first_.LineFileCloseAll();
  second_.LineFileOpen("\\OUT.ANS", 3, kIn);
  EXPECT_EQ(second_.LineFileReadLine(3), Text("new output"));
}

TEST_F(TwoRuns, AnOpenOfTheSameFileByThisRunDoesNotDropItsLock) {
  first_.LineFileOpen("\\LIST.TXT", 1, kIn);
  first_.LineFileOpen("\\LIST.TXT", 3, kIn);  // the list is also the header
  first_.LineFileClose(3);
  EXPECT_RAISES(70, second_.LineFileOpen("\\LIST.TXT", 2, kOut));
  ExpectSecondTouchedNothing();
}

TEST_F(TwoRuns, ALockTakenBetweenTheProbeAndTheLockIsFound) {
  host_.BeforeCall(Op::kLock, [&] { first_.LineFileOpen("\\OUT.ANS", 2, kOut); });
  EXPECT_RAISES(70, second_.LineFileOpen("\\OUT.ANS", 2, kOut));
  ExpectSecondTouchedNothing();
  EXPECT_EQ(host_.OpenHandles(), 2u);  // the first run's old file and new one
}

// An output that does not exist yet has nothing to lock: both runs finish, each putting a whole
// list in place, and the last one's stays. A reader meanwhile finds no file or a whole list.
TEST_F(TwoRuns, TwoNewOutputsBothFinishAndTheLastStays) {
  first_.LineFileOpen("\\NEW.ANS", 2, kOut);
  second_.LineFileOpen("\\NEW.ANS", 2, kOut);
  first_.LineFileWriteLine(2, "first list");
  second_.LineFileWriteLine(2, "second list");
  LineFileTable reader(host_);
  EXPECT_RAISES(53, reader.LineFileOpen("\\NEW.ANS", 1, kIn));
  first_.LineFileClose(2);
  EXPECT_EQ(host_.Contents("/NEW.ANS"), "first list\r\n");
  reader.LineFileOpen("\\NEW.ANS", 1, kIn);
  second_.LineFileClose(2);
  EXPECT_EQ(host_.Contents("/NEW.ANS"), "second list\r\n");
  EXPECT_EQ(reader.LineFileReadLine(1), Text("first list"));  // the file it opened, whole

  // Whatever took the name meanwhile is replaced only by a file, never a directory.
  first_.LineFileOpen("\\DIR.ANS", 2, kOut);
  host_.AddDirectory("/DIR.ANS");
  EXPECT_RAISES(75, first_.LineFileClose(2));
  EXPECT_EQ(host_.NamesIn("/DIR.ANS"), std::vector<std::string>{});
}

TEST_F(TwoRuns, AHostWithoutLocksGuardsNothingAndFailsNothing) {
  host_.SetNoLocks();
  first_.LineFileOpen("\\OUT.ANS", 2, kOut);
  second_.LineFileOpen("\\OUT.ANS", 2, kOut);
  second_.LineFileOpen("\\NEW.ANS", 3, kOut);
  EXPECT_EQ(host_.OpenHandles(), 5u);  // two old files held, three new ones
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
    for (const char* path : {"\\OUT.ANS"}) {  // a new output takes no lock
      for (FileMode mode : {kIn, kOut}) {
        SCOPED_TRACE(std::string(path) + " " + platform::HostConditionName(c.condition));
        host_.FailCall(Op::kLock, c.condition);
        if (c.refused) {
          EXPECT_RAISES(70, second_.LineFileOpen(path, 2, mode));
          EXPECT_EQ(host_.OpenHandles(), 0u);
        } else {
          second_.LineFileOpen(path, 2, mode);
          // Nothing was locked, so nothing stands in the first run's way.
          first_.LineFileOpen(path, 2, mode);
          first_.LineFileCloseAll();
          second_.LineFileCloseAll();
        }
        host_.Remove("/NEW.ANS");
      }
    }
  }
}

}  // namespace
}  // namespace varnox
