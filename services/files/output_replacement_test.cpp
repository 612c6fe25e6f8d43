#include "services/files/output_replacement.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake_file_system.h"
#include "services/files/line_files.h"
#include "services/files/same_file.h"
#include "tests/support/raises.h"

namespace varnox {
namespace {

using platform::FakeFileSystem;
using platform::HostCondition;
using Op = FakeFileSystem::Operation;
using testing::RaisedNumber;

constexpr auto kIn = FileMode::kInput;
constexpr auto kOut = FileMode::kOutput;
constexpr const char* kNewList = "new list\r\n";
constexpr const char* kAccessList = "system.posix_acl_access";

using Names = std::vector<std::string>;

class OutputReplacementTest : public ::testing::Test {
 protected:
  void SetUp() override { host_.AddDirectory("/OUT"); }

  // Writes the new list to "\OUT\FILES.ANS" and closes it, as a finished run does; `closed_`
  // is what the close told of it.
  std::optional<uint16_t> WriteAndClose() {
    return RaisedNumber([&] {
      files_.LineFileOpen("\\OUT\\FILES.ANS", 2, kOut);
      files_.LineFileWrite(2, Text(kNewList));
      closed_ = files_.LineFileClose(2);
    });
  }

  FakeFileSystem host_;
  LineFileTable files_{host_};
  LineFileFacts closed_;
};

// Every step of putting the new file in place can fail; the output is then exactly as it was
// (or still absent), no hidden name is left beside it and nothing is open.
TEST_F(OutputReplacementTest, AFailedStepLeavesTheOutputAsItWas) {
  const struct {
    Op operation;
    HostCondition condition;
    uint16_t error;
  } cases[] = {
      {Op::kWrite, HostCondition::kNoSpace, 61},      {Op::kWrite, HostCondition::kIoError, 57},
      {Op::kSync, HostCondition::kNoSpace, 61},       {Op::kSync, HostCondition::kIoError, 57},
      {Op::kLinkHidden, HostCondition::kNoSpace, 61}, {Op::kRename, HostCondition::kIoError, 57},
      {Op::kRename, HostCondition::kNoSpace, 61},
  };
  for (bool existing : {true, false}) {
    for (bool unnamed : {true, false}) {
      for (const auto& c : cases) {
        if (c.operation == Op::kLinkHidden && !unnamed) continue;
        SCOPED_TRACE(std::string(existing ? "existing " : "new ") + (unnamed ? "unnamed " : "") +
                     platform::HostConditionName(c.condition) + " " +
                     std::to_string(static_cast<int>(c.operation)));
        FakeFileSystem host;
        LineFileTable files(host);
        host.AddDirectory("/OUT");
        if (existing) host.AddFile("/OUT/FILES.ANS", "old");
        if (!unnamed) host.SetNoUnnamedFiles();
        host.FailCall(c.operation, c.condition);
        EXPECT_EQ(RaisedNumber([&] {
                    files.LineFileOpen("\\OUT\\FILES.ANS", 2, kOut);
                    files.LineFileWrite(2, Text(kNewList));
                    files.LineFileClose(2);
                  }),
                  c.error);
        const Names names = existing ? Names{"FILES.ANS"} : Names{};
        EXPECT_EQ(host.NamesIn("/OUT"), names);
        if (existing) {
          EXPECT_EQ(host.Contents("/OUT/FILES.ANS"), "old");
        }
        EXPECT_FALSE(files.AnyOpen());
        EXPECT_EQ(host.OpenHandles(), 0u);
      }
    }
  }
}

// A run that ends without finishing (an error report, a refusal after the open) drops what it
// wrote; LineFileCloseAll, the finished run's close, puts it in place.
TEST_F(OutputReplacementTest, OnlyTheFinishedRunsCloseReplacesTheOutput) {
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "hidden");
    FakeFileSystem host;
    LineFileTable files(host);
    host.AddFile("/OUT/FILES.ANS", "old");
    host.AddFile("/OUT/LIST.TXT", "list");
    if (!unnamed) host.SetNoUnnamedFiles();
    files.LineFileOpen("\\OUT\\LIST.TXT", 1, kIn);
    files.LineFileOpen("\\OUT\\FILES.ANS", 2, kOut);
    files.LineFileWrite(2, Text(std::string(2000, 'x')));  // several blocks out already
    EXPECT_EQ(host.Contents("/OUT/FILES.ANS"), "old");
    files.LineFileDiscardAll();
    EXPECT_EQ(host.Contents("/OUT/FILES.ANS"), "old");
    EXPECT_EQ(host.NamesIn("/OUT"), (Names{"FILES.ANS", "LIST.TXT"}));
    EXPECT_EQ(host.OpenHandles(), 0u);

    files.LineFileOpen("\\OUT\\FILES.ANS", 2, kOut);
    files.LineFileWrite(2, Text(kNewList));
    files.LineFileCloseAll();
    EXPECT_EQ(host.Contents("/OUT/FILES.ANS"), kNewList);
    EXPECT_EQ(host.NamesIn("/OUT"), (Names{"FILES.ANS", "LIST.TXT"}));
    EXPECT_EQ(host.CountCalls(Op::kSync), 1u);
    EXPECT_EQ(host.CountCalls(Op::kSyncDirectory), 1u);
  }
}

TEST_F(OutputReplacementTest, TheNewFileKeepsWhatTheOldOneHad) {
  host_.AddFile("/OUT/FILES.ANS", "old", 0640);
  host_.SetOwner("/OUT/FILES.ANS", 1000, 100);
  host_.SetExtendedAttribute("/OUT/FILES.ANS", "system.posix_acl_access", "acl");
  host_.SetExtendedAttribute("/OUT/FILES.ANS", "user.origin", "board");
  host_.SetInodeFlags("/OUT/FILES.ANS", "dA");
  EXPECT_EQ(WriteAndClose(), std::nullopt);
  EXPECT_EQ(host_.Contents("/OUT/FILES.ANS"), kNewList);
  EXPECT_EQ(host_.ModeOf("/OUT/FILES.ANS"), 0640u);
  platform::FileInfo info;
  ASSERT_EQ(host_.Stat("/OUT/FILES.ANS", info), HostCondition::kNone);
  EXPECT_EQ(info.owner, 1000u);
  EXPECT_EQ(info.group, 100u);
  EXPECT_EQ(host_.ExtendedAttributesOf("/OUT/FILES.ANS"),
            (std::map<std::string, std::string>{{"system.posix_acl_access", "acl"},
                                                {"user.origin", "board"}}));
  EXPECT_EQ(host_.InodeFlagsOf("/OUT/FILES.ANS"), "dA");
  EXPECT_FALSE(closed_.inPlaceReason != InPlaceReason::kNone);
  EXPECT_TRUE(closed_.published);
}

// A replacement that goes without being published drops its new file, the hidden name with it,
// and closes the old file it held; moved, only its last holder does.
TEST_F(OutputReplacementTest, AnUnpublishedReplacementLeavesNothingWhenItGoes) {
  host_.AddFile("/OUT/FILES.ANS", "old");
  host_.SetNoUnnamedFiles();
  platform::FileHandle handle = -1;
  ASSERT_EQ(host_.Open("/OUT/FILES.ANS", platform::Access::kWrite, handle), HostCondition::kNone);
  platform::FileInfo info;
  ASSERT_EQ(host_.Describe(handle, info), HostCondition::kNone);
  {
    OutputReplacement moved;
    {
      OutputReplacement replacement =
          PrepareReplacement(host_, "/OUT/FILES.ANS", platform::OwnedHandle(host_, handle), info);
      ASSERT_EQ(replacement.way, OutputWay::kHidden);
      const std::string hidden = replacement.newFile.HiddenPath();
      EXPECT_EQ(host_.NamesIn("/OUT"), (Names{hidden.substr(5), "FILES.ANS"}));
      moved = std::move(replacement);
    }
    EXPECT_EQ(host_.OpenHandles(), 2u);
    EXPECT_EQ(host_.NamesIn("/OUT").size(), 2u);
  }
  EXPECT_EQ(host_.OpenHandles(), 0u);
  EXPECT_EQ(host_.NamesIn("/OUT"), Names{"FILES.ANS"});
  EXPECT_EQ(host_.Contents("/OUT/FILES.ANS"), "old");
}

// Where a new file would change what the user has, the output is written in place, as a run
// always did, and the reason is kept for the warning.
TEST_F(OutputReplacementTest, WrittenInPlaceWhereANewFileWouldChangeWhatTheUserHas) {
  const struct {
    const char* name;
    bool hardLink;
    std::optional<Op> failing;
    InPlaceReason reason;
  } cases[] = {
      {"a second name", true, std::nullopt, InPlaceReason::kHardLinks},
      {"an owner that cannot be given", false, Op::kSetOwner, InPlaceReason::kOwner},
      {"attributes that cannot be kept", false, Op::kCopyExtendedAttributes,
       InPlaceReason::kAttributes},
      {"inode flags that cannot be set", false, Op::kCopyInodeFlags, InPlaceReason::kInodeFlags},
      {"a refused rename", false, Op::kRename, InPlaceReason::kRenameRefused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem host;
    LineFileTable files(host);
    host.AddFile("/OUT/FILES.ANS", "old contents, longer than the new list");
    host.SetOwner("/OUT/FILES.ANS", 1000, 100);
    if (c.hardLink) host.AddHardLink("/OUT/FILES.ANS", "/OUT/COPY.ANS");
    if (c.failing) host.FailCall(*c.failing, HostCondition::kAccessDenied);
    LineFileFacts closed;
    EXPECT_EQ(RaisedNumber([&] {
                files.LineFileOpen("\\OUT\\FILES.ANS", 2, kOut);
                files.LineFileWrite(2, Text(kNewList));
                closed = files.LineFileClose(2);
              }),
              std::nullopt);
    EXPECT_EQ(host.Contents("/OUT/FILES.ANS"), kNewList);
    const Names names = c.hardLink ? Names{"COPY.ANS", "FILES.ANS"} : Names{"FILES.ANS"};
    EXPECT_EQ(host.NamesIn("/OUT"), names);
    if (c.hardLink) {
      EXPECT_EQ(host.Contents("/OUT/COPY.ANS"), kNewList);
    }
    EXPECT_EQ(closed.inPlaceReason, c.reason);
    EXPECT_EQ(host.OpenHandles(), 0u);
  }
}

// A new file in a folder with a default access control list is given that list; the new list's
// is the old file's all the same, or none where the old file had none. A new output keeps what
// it was given, as any new file there.
TEST_F(OutputReplacementTest, TheNewFilesAccessControlListIsTheOldOnes) {
  using Attributes = std::map<std::string, std::string>;
  const struct {
    const char* name;
    std::optional<std::string> oldList;  // nothing: no old file
    Attributes expected;
  } cases[] = {
      {"an old file without a list", "", {}},
      {"an old file with a list of its own", "u:nobody:r--", {{kAccessList, "u:nobody:r--"}}},
      {"no old file", std::nullopt, {{kAccessList, "u:nobody:rwx"}}},
  };
  for (bool unnamed : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (unnamed ? ", unnamed" : ", hidden"));
      FakeFileSystem host;
      LineFileTable files(host);
      host.AddDirectory("/OUT");
      host.SetExtendedAttribute("/OUT", "system.posix_acl_default", "u:nobody:rwx");
      if (!unnamed) host.SetNoUnnamedFiles();
      if (c.oldList) {
        host.AddFile("/OUT/FILES.ANS", "old", 0664);
        if (!c.oldList->empty()) {
          host.SetExtendedAttribute("/OUT/FILES.ANS", kAccessList, *c.oldList);
        }
      }
      LineFileFacts closed;
      EXPECT_EQ(RaisedNumber([&] {
                  files.LineFileOpen("\\OUT\\FILES.ANS", 2, kOut);
                  files.LineFileWrite(2, Text(kNewList));
                  closed = files.LineFileClose(2);
                }),
                std::nullopt);
      EXPECT_EQ(host.Contents("/OUT/FILES.ANS"), kNewList);
      EXPECT_EQ(host.ExtendedAttributesOf("/OUT/FILES.ANS"), c.expected);
      EXPECT_EQ(closed.inPlaceReason, InPlaceReason::kNone);
    }
  }
}

TEST_F(OutputReplacementTest, ADirectoryThatTakesNoNewFileWritesInPlace) {
  host_.AddFile("/OUT/FILES.ANS", "old");
  host_.SetNoReplacements();
  EXPECT_EQ(WriteAndClose(), std::nullopt);
  EXPECT_EQ(host_.Contents("/OUT/FILES.ANS"), kNewList);
  EXPECT_EQ(closed_.inPlaceReason, InPlaceReason::kDirectory);
}

// Standard output or error that is one of the run's inputs would be written while it is read.
TEST_F(OutputReplacementTest, StandardStreamsThatAreAnInputAreRefused) {
  host_.AddFile("/OUT/LIST.TXT", "list");
  for (auto stream : {platform::StandardStream::kOutput, platform::StandardStream::kError}) {
    FakeFileSystem host;
    LineFileTable files(host);
    host.AddFile("/OUT/LIST.TXT", "list");
    host.SetStandardStream(stream, "/OUT/LIST.TXT");
    const std::optional<RaisedError> raised =
        testing::RaisedBy([&] { files.LineFileOpen("\\OUT\\LIST.TXT", 1, kIn); });
    ASSERT_TRUE(raised);
    EXPECT_EQ(raised->Number(), 55);
    const LineFileFailure* failure = raised->Find<LineFileFailure>();
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->sameAsStandardOutput, stream == platform::StandardStream::kOutput);
    EXPECT_EQ(failure->sameAsStandardError, stream == platform::StandardStream::kError);
    EXPECT_EQ(host.OpenHandles(), 0u);
  }
}

// Standard output that is the output keeps the old file when the new one replaces it; written
// in place, the two would mix, and the output is refused before it is touched.
TEST_F(OutputReplacementTest, StandardOutputThatIsTheOutput) {
  host_.AddFile("/OUT/FILES.ANS", "old");
  host_.SetStandardStream(platform::StandardStream::kOutput, "/OUT/FILES.ANS");
  EXPECT_EQ(WriteAndClose(), std::nullopt);
  EXPECT_EQ(host_.Contents("/OUT/FILES.ANS"), kNewList);

  FakeFileSystem linked;
  LineFileTable linkedFiles(linked);
  linked.AddFile("/OUT/FILES.ANS", "old");
  linked.AddHardLink("/OUT/FILES.ANS", "/OUT/COPY.ANS");
  linked.SetStandardStream(platform::StandardStream::kOutput, "/OUT/FILES.ANS");
  const std::optional<RaisedError> raised =
      testing::RaisedBy([&] { linkedFiles.LineFileOpen("\\OUT\\FILES.ANS", 2, kOut); });
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->Number(), 55);
  ASSERT_NE(raised->Find<LineFileFailure>(), nullptr);
  EXPECT_TRUE(raised->Find<LineFileFailure>()->sameAsStandardOutput);
  EXPECT_EQ(linked.Contents("/OUT/FILES.ANS"), "old");
  EXPECT_EQ(linked.OpenHandles(), 0u);
}

// An overlay mount shows one file under two device numbers; elsewhere equal inodes on two
// devices are two files.
TEST(SameHostFile, OverlayViewsOfOneFile) {
  platform::FileInfo lower;
  lower.device = 1;
  lower.inode = 42;
  lower.size = 2738;
  lower.modifiedSeconds = 1'700'000'000;
  lower.modifiedNanoseconds = 123;
  platform::FileInfo merged = lower;
  merged.device = 2;
  merged.onOverlay = true;
  EXPECT_TRUE(SameHostFile(lower, merged));
  EXPECT_TRUE(SameHostFile(merged, lower));

  platform::FileInfo other = merged;
  other.modifiedNanoseconds = 124;
  EXPECT_FALSE(SameHostFile(lower, other));
  other = merged;
  other.size = 2737;
  EXPECT_FALSE(SameHostFile(lower, other));
  other = merged;
  other.inode = 43;
  EXPECT_FALSE(SameHostFile(lower, other));
  other = merged;
  other.onOverlay = false;  // a snapshot or a copy on another device
  EXPECT_FALSE(SameHostFile(lower, other));

  platform::FileInfo same = lower;
  same.size = 0;  // one device: the inode alone tells
  EXPECT_TRUE(SameHostFile(lower, same));
}

TEST(SameHostFile, AnOverlayAliasOfTheListIsRefusedAsTheOutput) {
  FakeFileSystem host;
  LineFileTable files(host);
  host.SetOverlay();
  host.AddFile("/LIST.TXT", "list");
  host.AddOverlayView("/LIST.TXT", "/LOWER/LIST.TXT");
  files.LineFileOpen("\\LOWER\\LIST.TXT", 1, kIn);
  EXPECT_RAISES(55, files.LineFileOpen("\\LIST.TXT", 2, kOut));
  EXPECT_EQ(host.Contents("/LIST.TXT"), "list");
}

}  // namespace
}  // namespace varnox

namespace varnox {
namespace {

// The directories on an output's path: the exact spelling wins, else the one directory equal
// to it ignoring case, else the one 8.3 match; two or more at a step name none for sure.
TEST(OutputFolders, OnlyOneDirectoryMayBeMeant) {
  const struct {
    std::vector<std::string> folders;
    std::string written;
    std::optional<std::string> found;  // nothing: 76
    std::vector<std::string> candidates;
  } cases[] = {
      {{"Lists", "LISTS", "lists"}, "Lists", "/Lists", {}},
      {{"Lists"}, "LISTS", "/Lists", {}},
      {{"Lists", "lists"}, "LISTS", std::nullopt, {"/Lists", "/lists"}},
      {{"reportdirectory_a"}, "REPORTDI.REC", "/reportdirectory_a", {}},
      {{"reportdirectory_a", "reportdirectory_b"},
       "REPORTDI.REC",
       std::nullopt,
       {"/reportdirectory_a", "/reportdirectory_b"}},
      {{}, "NODIR", std::nullopt, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    FakeFileSystem host;
    LineFileTable files(host);
    for (const std::string& folder : c.folders) host.AddDirectory("/" + folder);
    host.AddFile("/reportdirectory_c", "a file");  // folds alike, but no directory
    const std::optional<RaisedError> raised = testing::RaisedBy(
        [&] { files.LineFileOpen(Text("\\" + c.written + "\\OUT.ANS"), 2, kOut); });
    if (c.found) {
      EXPECT_FALSE(raised);
      files.LineFileClose(2);
      EXPECT_TRUE(host.Exists(*c.found + "/OUT.ANS"));
    } else {
      ASSERT_TRUE(raised);
      EXPECT_EQ(raised->Number(), 76);
      ASSERT_NE(raised->Find<LineFileFailure>(), nullptr);
      EXPECT_EQ(raised->Find<LineFileFailure>()->folderCandidates, c.candidates);
    }
  }
  // An input's path keeps the reading rules: the first of the names it may be.
  FakeFileSystem host;
  LineFileTable files(host);
  host.AddFile("/Lists/LIST.TXT", "x");
  host.AddFile("/lists/LIST.TXT", "y");
  files.LineFileOpen("\\LISTS\\LIST.TXT", 1, kIn);
  EXPECT_EQ(files.LineFileReadLine(1), Text("x"));
}

}  // namespace
}  // namespace varnox
