#include "platform/posix/posix_file_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/scratch_files.h"

namespace varnox::platform {
namespace {

// One row for each errno value with a condition of its own, and two, EINVAL and ENAMETOOLONG, that
// reach the default branch and become kOther. A new case in the switch needs its row here.
TEST(HostConditionFromErrno, Table) {
  const struct {
    int error;
    HostCondition condition;
  } cases[] = {
      {0, HostCondition::kNone},
      {ENOENT, HostCondition::kNotFound},
      {ELOOP, HostCondition::kNotFound},
      {ENOTDIR, HostCondition::kNotDirectory},
      {EISDIR, HostCondition::kIsDirectory},
      {EACCES, HostCondition::kAccessDenied},
      {EPERM, HostCondition::kAccessDenied},
      {EEXIST, HostCondition::kExists},
      {EMFILE, HostCondition::kNoHandles},
      {ENFILE, HostCondition::kNoHandles},
      {ENOSPC, HostCondition::kNoSpace},
      {EDQUOT, HostCondition::kNoSpace},
      {EFBIG, HostCondition::kTooBig},
      {EAGAIN, HostCondition::kLocked},
      {EBUSY, HostCondition::kLocked},
      {ETXTBSY, HostCondition::kLocked},
      {EROFS, HostCondition::kReadOnlyMedium},
      {EIO, HostCondition::kIoError},
      {ESTALE, HostCondition::kIoError},
      {ENXIO, HostCondition::kNoDevice},
      {ENODEV, HostCondition::kNoDevice},
      {ENOMEM, HostCondition::kNoMemory},
      {EINVAL, HostCondition::kOther},
      {ENAMETOOLONG, HostCondition::kOther},
  };
  // The errno value is printed on failure, since all rows fail at the same line.
  for (const auto& c : cases) {
    EXPECT_EQ(HostConditionFromErrno(c.error), c.condition) << c.error;
  }
}

class PosixFileSystemTest : public ::testing::Test {
 protected:
  testing::ScratchDirectory scratch_;
  PosixFileSystem host_;
};

// O_NONBLOCK is what this rests on: without it an open of a FIFO sleeps until the other end is
// opened, and the test would hang instead of failing. The refused write open gives ENXIO, which
// maps to kNoDevice.
TEST_F(PosixFileSystemTest, NeverWaitsOnAFifo) {
  scratch_.MakeFifo("fifo");
  FileHandle handle = -1;
  // Without a reader, an open for writing that does not wait can only fail.
  EXPECT_EQ(host_.Open(scratch_.Path("fifo"), Access::kWrite, handle), HostCondition::kNoDevice);
  // Reading is the other case: a non-blocking open for reading succeeds at once even with no
  // writer.
  ASSERT_EQ(host_.Open(scratch_.Path("fifo"), Access::kRead, handle), HostCondition::kNone);
  FileInfo info;
  EXPECT_EQ(host_.Describe(handle, info), HostCondition::kNone);
  EXPECT_EQ(info.type, FileType::kOther);
  EXPECT_EQ(host_.Close(handle), HostCondition::kNone);
}

TEST_F(PosixFileSystemTest, CreateTakesNoExistingNameNotEvenADanglingLink) {
  scratch_.WriteFile("old", "x");
  scratch_.MakeSymlink(scratch_.Path("target"), "link");
  FileHandle handle = -1;
  EXPECT_EQ(host_.Create(scratch_.Path("old"), handle), HostCondition::kExists);
  EXPECT_EQ(host_.Create(scratch_.Path("link"), handle), HostCondition::kExists);
  // With O_CREAT but no O_EXCL, the open would have followed the link and made this file.
  EXPECT_FALSE(scratch_.Exists("target"));
  EXPECT_EQ(host_.Create(scratch_.Path("missing/new"), handle), HostCondition::kNotFound);
  ASSERT_EQ(host_.Create(scratch_.Path("new"), handle), HostCondition::kNone);
  size_t count = 0;
  EXPECT_EQ(host_.WriteAt(handle, "abc", 3, 0, count), HostCondition::kNone);
  EXPECT_EQ(count, 3u);
  // Without the cut, writing "d" at offset 0 over "abc" would leave "dbc".
  EXPECT_EQ(host_.Truncate(handle), HostCondition::kNone);
  EXPECT_EQ(host_.WriteAt(handle, "d", 1, 0, count), HostCondition::kNone);
  EXPECT_EQ(host_.Close(handle), HostCondition::kNone);
  EXPECT_EQ(scratch_.ReadFile("new"), "d");  // cut and written again from its start
}

TEST_F(PosixFileSystemTest, StatFollowsLinksAndListsWithoutDots) {
  scratch_.WriteFile("file", "x", 0444);
  scratch_.MakeSymlink(scratch_.Path("file"), "link");
  scratch_.MakeSymlink(scratch_.Path("nowhere"), "dangling");
  scratch_.MakeSymlink(scratch_.Path("loop"), "loop");
  FileInfo file;
  FileInfo link;
  ASSERT_EQ(host_.Stat(scratch_.Path("file"), file), HostCondition::kNone);
  ASSERT_EQ(host_.Stat(scratch_.Path("link"), link), HostCondition::kNone);
  EXPECT_EQ(file.type, FileType::kRegular);
  EXPECT_EQ(file.mode, 0444u);
  EXPECT_EQ(link.inode, file.inode);
  EXPECT_EQ(link.device, file.device);
  EXPECT_EQ(host_.Stat(scratch_.Path("dangling"), link), HostCondition::kNotFound);
  EXPECT_EQ(host_.Stat(scratch_.Path("loop"), link), HostCondition::kNotFound);
  EXPECT_EQ(host_.Stat(scratch_.Path("file/x"), link), HostCondition::kNotDirectory);

  std::vector<std::string> names;
  ASSERT_EQ(host_.ListDirectory(scratch_.Path(), names), HostCondition::kNone);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"dangling", "file", "link", "loop"}));
  EXPECT_EQ(host_.ListDirectory(scratch_.Path("file"), names), HostCondition::kNotDirectory);
  EXPECT_EQ(host_.CanListDirectory(scratch_.Path()), HostCondition::kNone);
  EXPECT_EQ(host_.CanListDirectory(scratch_.Path("file")), HostCondition::kNotDirectory);
  EXPECT_EQ(host_.CanListDirectory(scratch_.Path("dangling")), HostCondition::kNotFound);
}

TEST_F(PosixFileSystemTest, WorkingDirectory) {
  testing::WorkingDirectoryChange change(scratch_.Path());
  std::string directory;
  ASSERT_EQ(host_.WorkingDirectory(directory), HostCondition::kNone);
  // getcwd returns a path free of symbolic links, while the scratch path may lead through one, so
  // the expected side is made canonical first.
  EXPECT_EQ(directory, std::filesystem::canonical(scratch_.Path()).string());
}

TEST_F(PosixFileSystemTest, SeesOnlyLocksOfOtherProcesses) {
  scratch_.WriteFile("file", "x");
  FileHandle handle = -1;
  ASSERT_EQ(host_.Open(scratch_.Path("file"), Access::kRead, handle), HostCondition::kNone);
  // Starts as the opposite of the expected answer, so a probe that succeeds without setting it is
  // noticed.
  bool held = true;
  EXPECT_EQ(host_.LockHeldByOther(handle, Access::kWrite, held), HostCondition::kNone);
  EXPECT_FALSE(held);
  {
    testing::LockHolder reader(scratch_.Path("file"), false);
    // The holder has a shared lock: a read probe finds no conflict, a write probe does. The probe
    // places no lock, so a handle opened for reading can ask about writing.
    EXPECT_EQ(host_.LockHeldByOther(handle, Access::kRead, held), HostCondition::kNone);
    EXPECT_FALSE(held);
    EXPECT_EQ(host_.LockHeldByOther(handle, Access::kWrite, held), HostCondition::kNone);
    EXPECT_TRUE(held);
  }
  EXPECT_EQ(host_.LockHeldByOther(handle, Access::kWrite, held), HostCondition::kNone);
  EXPECT_FALSE(held);
  EXPECT_EQ(host_.Close(handle), HostCondition::kNone);
}

// Each open of a file holds its own lock, as two runs do; this process's locks through other
// opens are as much in the way as another process's.
TEST_F(PosixFileSystemTest, LocksBelongToOneOpenOfTheFile) {
  scratch_.WriteFile("file", "x");
  const std::string path = scratch_.Path("file");
  FileHandle reader = -1;
  FileHandle second = -1;
  FileHandle writer = -1;
  ASSERT_EQ(host_.Open(path, Access::kRead, reader), HostCondition::kNone);
  ASSERT_EQ(host_.Open(path, Access::kRead, second), HostCondition::kNone);
  ASSERT_EQ(host_.Open(path, Access::kWrite, writer), HostCondition::kNone);
  bool held = true;

  ASSERT_EQ(host_.Lock(reader, Access::kRead), HostCondition::kNone);
  EXPECT_EQ(host_.Lock(second, Access::kRead), HostCondition::kNone);  // readers share
  EXPECT_EQ(host_.LockHeldByOther(writer, Access::kRead, held), HostCondition::kNone);
  EXPECT_FALSE(held);
  EXPECT_EQ(host_.LockHeldByOther(writer, Access::kWrite, held), HostCondition::kNone);
  EXPECT_TRUE(held);
  EXPECT_EQ(host_.Lock(writer, Access::kWrite), HostCondition::kLocked);

  // Closing one open leaves the other's lock, unlike a lock of the process.
  EXPECT_EQ(host_.Close(second), HostCondition::kNone);
  // A traditional process lock would be dropped when any descriptor of the file is closed. Here
  // the reader's lock survives the close of `second`, and only closing `reader` lets the writer
  // in.
  EXPECT_EQ(host_.Lock(writer, Access::kWrite), HostCondition::kLocked);
  EXPECT_EQ(host_.Close(reader), HostCondition::kNone);
  EXPECT_EQ(host_.Lock(writer, Access::kWrite), HostCondition::kNone);

  // Another process sees the lock, and its own lock is in the way of one.
  ASSERT_EQ(host_.Open(path, Access::kRead, reader), HostCondition::kNone);
  // The writer now holds an exclusive lock, so even a read probe from another open in this same
  // process conflicts.
  EXPECT_EQ(host_.LockHeldByOther(reader, Access::kRead, held), HostCondition::kNone);
  EXPECT_TRUE(held);
  EXPECT_EQ(host_.Lock(reader, Access::kRead), HostCondition::kLocked);
  EXPECT_EQ(host_.Close(writer), HostCondition::kNone);
  {
    testing::LockHolder other(path, false);
    ASSERT_EQ(host_.Open(path, Access::kWrite, writer), HostCondition::kNone);
    EXPECT_EQ(host_.Lock(writer, Access::kWrite), HostCondition::kLocked);
    // This shared lock outlives the block, and it is the one the child meets below.
    EXPECT_EQ(host_.Lock(reader, Access::kRead), HostCondition::kNone);
  }
  // The child opens the file anew, because a descriptor inherited through fork shares its parent's
  // open file description and so its lock. Exit code 1 means the open failed, 2 that the lock was
  // not refused as expected.
  const int code = testing::RunInChild([&] {
    FileHandle child = -1;
    if (host_.Open(path, Access::kWrite, child) != HostCondition::kNone) return 1;
    return host_.Lock(child, Access::kWrite) == HostCondition::kLocked ? 0 : 2;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(host_.Close(reader), HostCondition::kNone);
  EXPECT_EQ(host_.Close(writer), HostCondition::kNone);
}

// What the console asks before it gives its writer a descriptor table of its own: every handle
// handed out counts, by any of the calls that open or create, until it is closed; a failed open
// and the close of a handle that was never open count for nothing.
TEST_F(PosixFileSystemTest, CountsTheFilesItHoldsOpen) {
  scratch_.WriteFile("old", "x");
  const size_t before = posix::FilesOpen();
  std::vector<FileHandle> handles(4, -1);
  std::string hidden;
  ASSERT_EQ(host_.Open(scratch_.Path("old"), Access::kRead, handles[0]), HostCondition::kNone);
  ASSERT_EQ(host_.Create(scratch_.Path("new"), handles[1]), HostCondition::kNone);
  ASSERT_EQ(host_.CreateHidden(scratch_.Path(), "OUT", handles[2], hidden), HostCondition::kNone);
  FileHandle failed = -1;
  EXPECT_EQ(host_.Open(scratch_.Path("missing"), Access::kRead, failed), HostCondition::kNotFound);
  EXPECT_EQ(host_.Create(scratch_.Path("old"), failed), HostCondition::kExists);
  size_t expected = before + 3;
  // Not every file system makes files without a name.
  if (host_.CreateUnnamed(scratch_.Path(), handles[3]) == HostCondition::kNone) ++expected;
  EXPECT_EQ(posix::FilesOpen(), expected);
  for (FileHandle handle : handles) {
    // Still -1 when CreateUnnamed failed, since a failed call leaves the handle untouched.
    if (handle < 0) continue;
    EXPECT_EQ(host_.Close(handle), HostCondition::kNone);
    --expected;
    EXPECT_EQ(posix::FilesOpen(), expected);
  }
  // The descriptor is already closed, so close gives EBADF and the count must stay. Subtracting
  // again would leave it one too low, or wrap it round from zero. Nothing may be opened between
  // the loop and this line, or the number could be in use again.
  EXPECT_NE(host_.Close(handles[0]), HostCondition::kNone);
  EXPECT_EQ(posix::FilesOpen(), before);
  // Closing leaves the hidden file in place. Removing it through the host also clears the path
  // noted for the signal handler.
  EXPECT_EQ(host_.RemoveFile(hidden), HostCondition::kNone);
}

// Facts follow links, as Stat does, so link.zip must show the inode and size of file.zip. An entry
// that cannot be examined carries its own condition and does not fail the listing.
TEST(PosixFileSystem, AFoldersEntriesWithTheirFacts) {
  testing::ScratchDirectory directory;
  directory.WriteFile("file.zip", "12345");
  directory.MakeDirectory("sub");
  directory.MakeSymlink("file.zip", "link.zip");
  directory.MakeSymlink("nowhere", "dangling");
  PosixFileSystem files;
  std::vector<FileSystem::EntryFacts> entries;
  ASSERT_EQ(files.ListDirectoryFacts(directory.Path(), entries), HostCondition::kNone);
  std::map<std::string, FileSystem::EntryFacts> byName;
  for (auto& entry : entries) byName[entry.name] = entry;
  // Four entries also shows that "." and ".." were left out.
  ASSERT_EQ(byName.size(), 4u);
  FileInfo stat;
  ASSERT_EQ(files.Stat(directory.Path("file.zip"), stat), HostCondition::kNone);
  for (const char* name : {"file.zip", "link.zip"}) {
    const FileSystem::EntryFacts& entry = byName[name];
    EXPECT_EQ(entry.condition, HostCondition::kNone) << name;
    EXPECT_EQ(entry.info.type, FileType::kRegular) << name;
    EXPECT_EQ(entry.info.size, 5u) << name;
    EXPECT_EQ(entry.info.inode, stat.inode) << name;
    EXPECT_EQ(entry.info.modifiedSeconds, stat.modifiedSeconds) << name;
    EXPECT_EQ(entry.info.modifiedNanoseconds, stat.modifiedNanoseconds) << name;
  }
  EXPECT_EQ(byName["sub"].info.type, FileType::kDirectory);
  EXPECT_EQ(byName["dangling"].condition, HostCondition::kNotFound);
  EXPECT_EQ(files.ListDirectoryFacts(directory.Path("nothing"), entries), HostCondition::kNotFound);
}

}  // namespace
}  // namespace varnox::platform
