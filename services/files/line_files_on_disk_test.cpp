// Line files on the real host: what the fake cannot show (links, FIFOs, modes, another
// process's lock, the limits of the process).
#include <gtest/gtest.h>

#include <filesystem>

#include <string>

#include "platform/posix/posix_file_system.h"
#include "services/files/line_files.h"
#include "tests/support/raises.h"
#include "tests/support/scratch_files.h"

namespace varnox {
namespace {

using testing::RaisedNumber;
using testing::RunInChild;

constexpr auto kIn = FileMode::kInput;
constexpr auto kOut = FileMode::kOutput;

class LineFilesOnDisk : public ::testing::Test {
 protected:
  // A path to `relative` in the scratch directory, as a configuration would hold it.
  Text At(const std::string& relative) const { return Text(scratch_.Path() + "\\" + relative); }

  testing::ScratchDirectory scratch_;
  platform::PosixFileSystem host_;
  LineFileTable files_{host_};
};

TEST_F(LineFilesOnDisk, AnExistingOutputFileKeepsItsBytesUntilItIsReplacedAtTheClose) {
  scratch_.WriteFile("out.txt", "old contents\r\n");
  files_.LineFileOpen(At("OUT.TXT"), 2, kOut);
  files_.LineFileWriteLine(2, "new");
  files_.LineFileWrite(2, Text(std::string(600, 'x')));
  EXPECT_EQ(scratch_.ReadFile("out.txt"), "old contents\r\n");
  files_.LineFileClose(2);
  EXPECT_EQ(scratch_.ReadFile("out.txt"), "new\r\n" + std::string(600, 'x'));
  EXPECT_EQ(scratch_.Names(), std::vector<std::string>{"out.txt"});

  // A run that does not finish leaves it as it was, under the same mode.
  std::filesystem::permissions(scratch_.Path("out.txt"), std::filesystem::perms(0640));
  files_.LineFileOpen(At("out.txt"), 2, kOut);
  files_.LineFileWrite(2, Text(std::string(2000, 'y')));
  files_.LineFileDiscardAll();
  EXPECT_EQ(scratch_.ReadFile("out.txt"), "new\r\n" + std::string(600, 'x'));
  EXPECT_EQ(scratch_.Names(), std::vector<std::string>{"out.txt"});

  files_.LineFileOpen(At("out.txt"), 2, kOut);
  files_.LineFileClose(2);
  EXPECT_EQ(scratch_.ReadFile("out.txt"), "");
  EXPECT_EQ(scratch_.ModeOf("out.txt"), 0640);
}

// A symbolic link stays a link, the file it leads to replaced; a file with a second name is
// written in place, so that both names keep showing one file.
TEST_F(LineFilesOnDisk, LinksToTheOutputStayAsTheyWere) {
  scratch_.MakeDirectory("lists");
  scratch_.WriteFile("lists/night.ans", "old\r\n", 0600);
  scratch_.MakeSymlink("lists/night.ans", "out.ans");
  files_.LineFileOpen(At("out.ans"), 2, kOut);
  files_.LineFileWriteLine(2, "new");
  files_.LineFileClose(2);
  EXPECT_EQ(std::filesystem::read_symlink(scratch_.Path("out.ans")), "lists/night.ans");
  EXPECT_EQ(scratch_.ReadFile("lists/night.ans"), "new\r\n");
  EXPECT_EQ(scratch_.ModeOf("lists/night.ans"), 0600);
  EXPECT_EQ(scratch_.Names("lists"), std::vector<std::string>{"night.ans"});

  scratch_.MakeHardLink("lists/night.ans", "second.ans");
  files_.LineFileOpen(At("second.ans"), 2, kOut);
  files_.LineFileWriteLine(2, "newer");
  const LineFileFacts closed = files_.LineFileClose(2);
  EXPECT_EQ(scratch_.ReadFile("lists/night.ans"), "newer\r\n");
  EXPECT_EQ(scratch_.ReadFile("second.ans"), "newer\r\n");
  EXPECT_EQ(closed.inPlaceReason, InPlaceReason::kHardLinks);
}

TEST_F(LineFilesOnDisk, LowerCaseHostNamesAreFoundAndNewFilesKeepTheCaseWritten) {
  scratch_.WriteFile("list.txt", "line\r\n");
  files_.LineFileOpen(At("LIST.TXT"), 1, kIn);
  EXPECT_EQ(files_.LineFileReadLine(1), Text("line"));
  files_.LineFileOpen(At("Output.Ans "), 2, kOut);
  files_.LineFileWriteLine(2, "x");
  files_.LineFileCloseAll();
  EXPECT_EQ(scratch_.ReadFile("Output.Ans"), "x\r\n");
}

TEST_F(LineFilesOnDisk, NumbersModesAndTheEnd) {
  scratch_.WriteFile("list.txt", "only\r\n");
  EXPECT_RAISES(52, files_.LineFileOpen("", 2, kOut));
  EXPECT_RAISES(53, files_.LineFileOpen(At("missing.txt"), 1, kIn));
  EXPECT_RAISES(64, files_.LineFileOpen(At("*.ANS"), 2, kOut));
  files_.LineFileOpen(At("list.txt"), 1, kIn);
  files_.LineFileOpen(At("out.txt"), 2, kOut);
  EXPECT_RAISES(54, files_.LineFileWriteLine(1, "x"));
  EXPECT_RAISES(54, files_.LineFileAtEnd(2));
  EXPECT_RAISES(62, files_.LineFileReadLine(2));
  EXPECT_EQ(files_.LineFileReadLine(1), Text("only"));
  EXPECT_RAISES(62, files_.LineFileReadLine(1));
  files_.LineFileCloseAll();
  EXPECT_FALSE(scratch_.Exists("missing.txt"));
}

TEST_F(LineFilesOnDisk, TheListAndHeaderCanNeverBeOpenedForOutputByAnyName) {
  scratch_.WriteFile("list.txt", "the list\r\n");
  scratch_.MakeDirectory("sub");
  scratch_.MakeSymlink(scratch_.Path("list.txt"), "link.txt");
  scratch_.MakeSymlink("../list.txt", "sub/rel.txt");
  scratch_.MakeHardLink("list.txt", "hard.txt");
  files_.LineFileOpen(At("list.txt"), 1, kIn);
  files_.LineFileOpen(At("LINK.TXT"), 3, kIn);  // the header may be the list

  const Text others[] = {
      At("LIST.TXT"),                       // same resolved name
      Text(scratch_.Path() + "/list.txt"),  // "/" against "\"
      At("sub\\..\\list.txt"),              // resolves to the same name
      At("link.txt"),                       // a symbolic link
      At("sub\\rel.txt"),                   // a relative one
      At("hard.txt"),                       // a hard link
  };
  for (const Text& other : others) {
    EXPECT_RAISES(55, files_.LineFileOpen(other, 2, kOut)) << other.Bytes();
    EXPECT_TRUE(files_.LineFileSameFile(other, At("list.txt"))) << other.Bytes();
  }
  EXPECT_EQ(scratch_.ReadFile("list.txt"), "the list\r\n");
  files_.LineFileCloseAll();

  scratch_.WriteFile("out.txt", "old");
  files_.LineFileOpen(At("out.txt"), 2, kOut);
  EXPECT_RAISES(55, files_.LineFileOpen(Text(scratch_.Path() + "/OUT.TXT"), 3, kIn));
  files_.LineFileClose(2);
}

TEST_F(LineFilesOnDisk, SameFileOnlyLooks) {
  scratch_.WriteFile("header.txt", "h");
  EXPECT_FALSE(files_.LineFileSameFile(At("new.ans"), At("header.txt")));
  EXPECT_FALSE(files_.LineFileSameFile(At("nodir\\new.ans"), At("header.txt")));
  EXPECT_FALSE(files_.LineFileSameFile("", At("header.txt")));
  EXPECT_FALSE(scratch_.Exists("new.ans"));
  EXPECT_EQ(scratch_.ReadFile("header.txt"), "h");
}

TEST_F(LineFilesOnDisk, WhatIsNoFileToWriteGives75AndIsNeverTouched) {
  scratch_.WriteFile("readonly.txt", "keep", 0444);
  scratch_.MakeDirectory("dir");
  scratch_.MakeFifo("pipe.ans");  // no reader: an ordinary open for writing would block
  scratch_.MakeSymlink(scratch_.Path("target.txt"), "dangling.ans");
  const Text cases[] = {
      At("readonly.txt"),  // no write bit, even for root
      At("dir"),          At("dir\\"), At("pipe.ans"), Text("\\dev\\null"),
      At("dangling.ans"),  // a new file is never made through a link
  };
  for (const Text& path : cases) {
    EXPECT_RAISES(75, files_.LineFileOpen(path, 2, kOut)) << path.Bytes();
  }
  EXPECT_RAISES(75, files_.LineFileOpen(At("pipe.ans"), 1, kIn));
  EXPECT_FALSE(files_.AnyOpen());
  EXPECT_EQ(scratch_.ReadFile("readonly.txt"), "keep");
  EXPECT_FALSE(scratch_.Exists("target.txt"));
  files_.LineFileOpen(At("readonly.txt"), 1, kIn);
}

TEST_F(LineFilesOnDisk, AMissingDirectoryGives76) {
  scratch_.WriteFile("file.txt", "x");
  EXPECT_RAISES(76, files_.LineFileOpen(At("nodir\\out.ans"), 2, kOut));
  EXPECT_RAISES(76, files_.LineFileOpen(At("nodir\\in.txt"), 1, kIn));
  EXPECT_RAISES(76, files_.LineFileOpen(At("file.txt\\out.ans"), 2, kOut));
  EXPECT_FALSE(scratch_.Exists("nodir"));
}

TEST_F(LineFilesOnDisk, ALockHeldByAnotherProcessGives70) {
  scratch_.WriteFile("shared.txt", "x\r\n");
  scratch_.WriteFile("locked.txt", "x\r\n");
  testing::LockHolder reader(scratch_.Path("shared.txt"), false);
  testing::LockHolder writer(scratch_.Path("locked.txt"), true);
  EXPECT_RAISES(70, files_.LineFileOpen(At("shared.txt"), 2, kOut));
  files_.LineFileOpen(At("shared.txt"), 1, kIn);  // a read lock does not stand in the way
  EXPECT_RAISES(70, files_.LineFileOpen(At("locked.txt"), 3, kIn));
  EXPECT_RAISES(70, files_.LineFileOpen(At("locked.txt"), 3, kOut));
  EXPECT_EQ(scratch_.ReadFile("shared.txt"), "x\r\n");
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

TEST_F(LineFilesOnDisk, NoHandleLeftGives67) {
  if (kSanitized) {
    // UBSan checks each virtual call through a pipe(2), which fails when no handle is left,
    // and then reports the call as one on a broken object.
    GTEST_SKIP() << "the sanitizers need free file handles of their own";
  }
  scratch_.WriteFile("list.txt", "x");
  const int code = RunInChild([&] {
    testing::LimitOpenFiles();
    const auto in = RaisedNumber([&] { files_.LineFileOpen(At("list.txt"), 1, kIn); });
    const auto out = RaisedNumber([&] { files_.LineFileOpen(At("new.ans"), 2, kOut); });
    return in == 67 && out == 67 && !files_.AnyOpen() ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
}

TEST_F(LineFilesOnDisk, AShortWriteGives61AndClosesTheFile) {
  // The limit lets 1024 bytes in: the block of 512 goes, the rest of the long line is cut.
  const int code = RunInChild([&] {
    testing::LimitFileSize(1024);
    files_.LineFileOpen(At("out.ans"), 2, kOut);
    const auto raised =
        RaisedNumber([&] { files_.LineFileWriteLine(2, Text(std::string(3000, 'x'))); });
    if (raised != 61) return 1;
    if (files_.AnyOpen()) return 2;
    if (RaisedNumber([&] { files_.LineFileWrite(2, "x"); }) != 52) return 3;
    return 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(scratch_.Names(), std::vector<std::string>{});  // no output, and nothing beside it
}

TEST_F(LineFilesOnDisk, AWriteRefusedAtTheCloseGives61AndStillFreesTheNumber) {
  const int code = RunInChild([&] {
    testing::LimitFileSize(512);
    files_.LineFileOpen(At("out.ans"), 2, kOut);
    files_.LineFileWrite(2, Text(std::string(600, 'x')));  // 512 go out, 88 wait in the buffer
    // The file is at its limit: write(2) takes nothing and fails with EFBIG.
    if (RaisedNumber([&] { files_.LineFileCloseAll(); }) != 61) return 1;
    return files_.AnyOpen() ? 2 : 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(scratch_.Names(), std::vector<std::string>{});
}

}  // namespace
}  // namespace varnox
