#include "services/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/fake_file_system.h"
#include "platform/posix_file_system.h"
#include "tests/support/raises.h"
#include "tests/support/scratch_files.h"

namespace varnox {
namespace {

using platform::FakeFileSystem;
using platform::HostCondition;

// A resolution as one line: the name, then " wild" for a wildcard and " dir" for an empty last
// part; or the number raised.
std::string Resolved(FakeFileSystem& files, const std::string& path) {
  try {
    const ResolvedPath resolved = ResolvePath(files, Text(path));
    std::string line(resolved.name.Bytes());
    if (resolved.hasWildcard) line += " wild";
    if (resolved.lastPartEmpty) line += " dir";
    return line;
  } catch (const RaisedError& error) {
    return std::to_string(error.Number());
  }
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct ResolveCase {
  std::string workingDirectory;
  std::string path;
  std::string expected;
};

TEST(ResolvePath, Table) {
  const std::string bbs = "/BBS";
  const ResolveCase cases[] = {
      // Case makes no difference.
      {bbs, "list.txt", "C:\\BBS\\LIST.TXT"},
      {bbs, "LIST.TXT", "C:\\BBS\\LIST.TXT"},
      {bbs, "List.Txt", "C:\\BBS\\LIST.TXT"},
      // Dropped bytes after the third of an extension still go through the checks.
      {bbs, "CONFIG.CFG EXTRA", "C:\\BBS\\CONFIG.CFG"},
      {bbs, "LIST.TXT OTHER.TXT", "64"},
      {bbs, "A.TXT;", "64"},
      {bbs, "A.TXT*", "C:\\BBS\\A.TXT wild"},
      {bbs, "A.TXTX\\B", "C:\\BBS\\A.TXT\\B"},
      // The 8-byte base.
      {bbs, "LONGFILENAME", "C:\\BBS\\LONGFILE.NAM"},
      {bbs, "ABCDEFGHIJKLMNOP", "C:\\BBS\\ABCDEFGH.IJK"},
      {bbs, "ABCDEFGHIJ.TXT", "64"},
      {bbs, "ABCDEFGH.TXT", "C:\\BBS\\ABCDEFGH.TXT"},
      {bbs, "ABCDEFGH*", "C:\\BBS\\ABCDEFGH.* wild"},
      // A trailing blank is a name byte like any other.
      {bbs, "LIST.TXT ", "C:\\BBS\\LIST.TXT"},
      {bbs, "ABCDEFGH ", "C:\\BBS\\ABCDEFGH. "},
      {bbs, "LIST ", "C:\\BBS\\LIST "},
      {bbs, "A.B ", "C:\\BBS\\A.B "},
      {bbs, "A B", "C:\\BBS\\A B"},
      // Points.
      {bbs, ".", "C:\\BBS\\ dir"},
      {bbs, ".\\X", "C:\\BBS\\X"},
      {bbs, "A\\.\\B", "C:\\BBS\\A\\B"},
      {bbs, "A\\..\\B", "C:\\BBS\\B"},
      {bbs, "A\\..", "C:\\BBS\\ dir"},
      {bbs, "..", "C:\\ dir"},
      {bbs, "..\\LIST.TXT", "C:\\LIST.TXT"},
      {"/", "..\\LIST.TXT", "64"},
      {bbs, "\\..", "64"},
      {bbs, "C:\\A\\..\\..", "64"},
      {bbs, "...", "64"},
      {bbs, ".PROFILE", "64"},
      {bbs, "..X", "64"},
      {bbs, "A.B.C", "64"},
      {bbs, "A..B", "64"},
      // Device-style names: the colon after the fourth byte is refused.
      {bbs, "LPT1:", "64"},
      {bbs, "lpt1:", "64"},
      {bbs, "CON:", "64"},
      // Drives.
      {bbs, "c:list.txt", "C:\\BBS\\LIST.TXT"},
      {bbs, "C:", "C:\\BBS\\ dir"},
      {bbs, "", "C:\\BBS\\ dir"},
      {bbs, "C:\\", "C:\\ dir"},
      {bbs, "D:\\X", "68"},
      {bbs, "d:x", "68"},
      {bbs, "@:X", "68"},
      {bbs, "1:X", "68"},
      // Separators are copied as written, "/" and "\" alike.
      {bbs, "C:/DATA\\list.txt", "C:/DATA\\LIST.TXT"},
      {bbs, "/bbs/list.txt", "C:/BBS/LIST.TXT"},
      {bbs, "data/list.txt", "C:\\BBS\\DATA/LIST.TXT"},
      {bbs, "data\\", "C:\\BBS\\DATA\\ dir"},
      // Wildcards.
      {bbs, "*.cfg", "C:\\BBS\\*.CFG wild"},
      {bbs, "LIST?.TXT", "C:\\BBS\\LIST?.TXT wild"},
      // Bytes: a-z upper-cased, bytes above 0x7F kept, blank and DEL ordinary.
      {bbs, "caf\x82", "C:\\BBS\\CAF\x82"},
      {bbs, "A\x7F", "C:\\BBS\\A\x7F"},
      // The working directory, upper-cased but neither checked nor folded.
      {"/home/user/bbs", "list.txt", "C:\\HOME\\USER\\BBS\\LIST.TXT"},
      {"/", "list.txt", "C:\\LIST.TXT"},
      {"/My Long Directory.name.x", "x", "C:\\MY LONG DIRECTORY.NAME.X\\X"},
      {"/home/user", "..\\..\\x", "C:\\X"},
      // 129 bytes at most, the working directory included.
      {bbs, "\\" + Repeat("ABCDEFGH\\", 14), "C:\\" + Repeat("ABCDEFGH\\", 14) + " dir"},
      {bbs, "\\" + Repeat("ABCDEFGH\\", 14) + "X", "64"},
      {"/" + std::string(123, 'd'), "XY", "C:\\" + std::string(123, 'D') + "\\XY"},
      {"/" + std::string(123, 'd'), "XYZ", "64"},
      {"/" + std::string(123, 'd'), "\\XYZ", "C:\\XYZ"},
      {"/" + std::string(126, 'd'), "", "64"},
  };
  for (const ResolveCase& c : cases) {
    FakeFileSystem files;
    files.SetWorkingDirectory(c.workingDirectory);
    EXPECT_EQ(Resolved(files, c.path), c.expected)
        << "path \"" << c.path << "\" in " << c.workingDirectory;
  }
}

TEST(ResolvePath, EveryRefusedByteGives64) {
  FakeFileSystem files;
  for (char refused : std::string("\"+,:;<=>[]|\x01\x09\x1F")) {
    EXPECT_EQ(Resolved(files, std::string("\\A") + refused + "B"), "64")
        << "byte " << static_cast<int>(refused);
  }
}

TEST(ResolvePath, AsksTheHostOnlyForTheWorkingDirectoryAndNeedsIt) {
  FakeFileSystem files;
  EXPECT_EQ(Resolved(files, "\\X"), "C:\\X");
  EXPECT_TRUE(files.Calls().empty());

  files.FailCall(FakeFileSystem::Operation::kWorkingDirectory, HostCondition::kNotFound);
  EXPECT_EQ(Resolved(files, "X"), "68");
  EXPECT_EQ(Resolved(files, "X"), "C:\\X");
}

// --- The existence test against the fake: the host's failures --------------------------------

TEST(FileExists, DeviceFailuresWhileSearchingAreRaisedAndRefusalsMeanNotThere) {
  const struct {
    HostCondition condition;
    std::optional<uint16_t> raised;
  } cases[] = {
      {HostCondition::kAccessDenied, std::nullopt},
      {HostCondition::kNotFound, std::nullopt},
      {HostCondition::kIoError, 57},
      {HostCondition::kNoDevice, 68},
      {HostCondition::kNoHandles, 67},
      {HostCondition::kNoMemory, 7},
  };
  for (const auto& c : cases) {
    for (const char* path : {"\\DATA\\LIST.TXT", "\\DATA\\*.TXT"}) {
      FakeFileSystem files;
      files.AddFile("/DATA/LIST.TXT", "x");
      files.FailCall(FakeFileSystem::Operation::kListDirectory, c.condition, 1);
      EXPECT_EQ(testing::RaisedNumber([&] { EXPECT_FALSE(FileExists(files, path)); }), c.raised)
          << path << " " << platform::HostConditionName(c.condition);
    }
  }
}

TEST(FileExists, APatternSearchPassesOverAnEntryTheHostWillNotDescribe) {
  FakeFileSystem files;
  files.AddFile("/DATA/A.TXT", "x");
  files.AddFile("/DATA/B.TXT", "x");
  // The first look is at DATA itself; the second at A.TXT, which the host refuses to describe.
  files.FailCall(FakeFileSystem::Operation::kStat, HostCondition::kAccessDenied, 1);
  EXPECT_TRUE(FileExists(files, "\\DATA\\*.TXT"));
}

// --- The existence test on real files ---------------------------------------------------------

class FileExistsOnDisk : public ::testing::Test {
 protected:
  FileExistsOnDisk() {
    scratch.WriteFile("list.txt", "x");
    scratch.WriteFile("longfilename", "x");
    scratch.WriteFile("index.html", "x");
    scratch.WriteFile("setup.cfg", "x");
    scratch.WriteFile("readonly.txt", "x", 0444);
    scratch.WriteFile(".hidden.txt", "x");
    scratch.MakeFifo("pipe.txt");
    scratch.MakeSymlink(scratch.Path("list.txt"), "link.txt");
    scratch.MakeSymlink(scratch.Path("nowhere.txt"), "gone.txt");
    // A dangling link is passed over for the next name that matches.
    scratch.MakeSymlink(scratch.Path("nowhere.txt"), "ALIAS.TXT");
    scratch.WriteFile("alias.txt", "x");
    scratch.MakeDirectory("sub");
    scratch.WriteFile("sub/inner.txt", "x");
    scratch.MakeDirectory("empty");
    // Nothing here is an ordinary file.
    scratch.MakeDirectory("odd");
    scratch.WriteFile("odd/.hidden.txt", "x");
    scratch.WriteFile("odd/two.dots.txt", "x");
    scratch.MakeFifo("odd/fifo");
    scratch.MakeSymlink(scratch.Path("nowhere.txt"), "odd/gone.txt");
    scratch.MakeDirectory("odd/dir");
  }

  bool Exists(const std::string& relative) {
    return FileExists(host, Text(scratch.Path() + "\\" + relative));
  }

  testing::ScratchDirectory scratch;
  platform::PosixFileSystem host;
};

TEST_F(FileExistsOnDisk, FindsOrdinaryFilesByTheirShortNamesInAnyCase) {
  const struct {
    std::string path;
    bool exists;
  } cases[] = {
      {"list.txt", true},
      {"LIST.TXT", true},
      {"LIST", false},
      {"longfilename", true},  // a long host name, found by what it folds to
      {"LONGFILE.NAM", true},
      {"index.html", true},
      {"INDEX.HTM", true},
      {"readonly.txt", true},
      {"link.txt", true},
      {"gone.txt", false},  // a dangling link is not there
      {"alias.txt", true},
      {"pipe.txt", false},  // a FIFO is a system file
      {"sub", false},       // a directory named as a file
      {"sub\\", true},
      {"sub/", true},
      {"sub\\inner.txt", true},
      {"empty\\", false},
      {"odd\\", false},
      {"TWO.DOT", false},  // "two.dots.txt" cannot be folded, so nothing names it
      {"missing\\list.txt", false},
      {"list.txt\\x", false},
      {"*.cfg", true},
      {"*.xyz", false},
      {"l?st.txt", true},
      {"*", false},  // "*" wants no extension, and here even longfilename has one: NAM
      {"odd\\*.*", false},
      {"s*\\*.*", false},  // wildcards name no directory
  };
  for (const auto& c : cases) EXPECT_EQ(Exists(c.path), c.exists) << c.path;
}

TEST_F(FileExistsOnDisk, RefusesWhatCannotBeAName) {
  EXPECT_RAISES(64, Exists(".hidden.txt"));
  EXPECT_RAISES(64, FileExists(host, "LPT1:"));
  EXPECT_RAISES(68, FileExists(host, "D:\\X"));
}

TEST_F(FileExistsOnDisk, AnEmptyPathThePointAndTheDriveNameTheWorkingDirectory) {
  testing::WorkingDirectoryChange change(scratch.Path());
  for (const char* path : {"", ".", "C:", "c:.\\"}) EXPECT_TRUE(FileExists(host, path)) << path;
  EXPECT_TRUE(FileExists(host, "list.txt"));
  EXPECT_TRUE(FileExists(host, "sub\\..\\list.txt"));
  testing::WorkingDirectoryChange into_empty(scratch.Path("empty"));
  for (const char* path : {"", ".", "C:"}) EXPECT_FALSE(FileExists(host, path)) << path;
  EXPECT_TRUE(FileExists(host, "..\\list.txt"));
}

TEST_F(FileExistsOnDisk, TheWorkingDirectoryIsTheRealOneWhateverItsCase) {
  scratch.MakeDirectory("Data");
  scratch.MakeDirectory("DATA");
  scratch.WriteFile("Data/mine.txt", "x");
  scratch.WriteFile("DATA/theirs.txt", "x");
  testing::WorkingDirectoryChange change(scratch.Path("Data"));
  EXPECT_TRUE(FileExists(host, "mine.txt"));
  EXPECT_FALSE(FileExists(host, "theirs.txt"));
}

TEST_F(FileExistsOnDisk, ADeepWorkingDirectoryLeavesNoRoomForRelativeNames) {
  // Working directory of 123 bytes: "C:\" + its 122 bytes after the root + "\" is 126 bytes.
  std::string relative;
  while (scratch.Path(relative).size() < 123) {
    const size_t room = 123 - scratch.Path(relative).size() - 1;
    const std::string name(std::min<size_t>(room, 9), 'd');
    relative += relative.empty() ? name : "/" + name;
    scratch.MakeDirectory(relative);
  }
  ASSERT_EQ(scratch.Path(relative).size(), 123u);
  scratch.WriteFile(relative + "/abc", "x");
  scratch.WriteFile(relative + "/abcd", "x");

  testing::WorkingDirectoryChange change(scratch.Path(relative));
  EXPECT_TRUE(FileExists(host, "abc"));                           // 129 bytes
  EXPECT_RAISES(64, FileExists(host, "abcd"));                    // 130
  EXPECT_TRUE(FileExists(host, Text(scratch.Path("list.txt"))));  // absolute names still work
}

TEST_F(FileExistsOnDisk, AWorkingDirectoryThatIsGoneGives68ForRelativePaths) {
  scratch.MakeDirectory("gone");
  testing::WorkingDirectoryChange change(scratch.Path("gone"));
  std::filesystem::remove(scratch.Path("gone"));
  EXPECT_RAISES(68, FileExists(host, "list.txt"));
  EXPECT_TRUE(FileExists(host, Text(scratch.Path("list.txt"))));
}

}  // namespace
}  // namespace varnox
