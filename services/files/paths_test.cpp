#include "services/files/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/fake/fake_file_system.h"
#include "platform/posix/posix_file_system.h"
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
      // Names are kept as written, in their case.
      {bbs, "list.txt", "C:\\BBS\\list.txt"},
      {bbs, "LIST.TXT", "C:\\BBS\\LIST.TXT"},
      {bbs, "List.Txt", "C:\\BBS\\List.Txt"},
      {bbs, "my_file_list.txt", "C:\\BBS\\my_file_list.txt"},
      {bbs, "files.2026.txt", "C:\\BBS\\files.2026.txt"},
      {bbs, "My Header File.text", "C:\\BBS\\My Header File.text"},
      {bbs, "abcdefghi.cfg", "C:\\BBS\\abcdefghi.cfg"},
      // No 8.3 folding: no point put in, no byte dropped, any number of later points.
      {bbs, "LONGFILENAME", "C:\\BBS\\LONGFILENAME"},
      {bbs, "ABCDEFGHIJ.TXT", "C:\\BBS\\ABCDEFGHIJ.TXT"},
      {bbs, "CONFIG.CFG EXTRA", "C:\\BBS\\CONFIG.CFG EXTRA"},
      {bbs, "LIST.TXT OTHER.TXT", "C:\\BBS\\LIST.TXT OTHER.TXT"},
      {bbs, "A.B.C", "C:\\BBS\\A.B.C"},
      {bbs, "A..B", "C:\\BBS\\A..B"},
      {bbs, "A.", "C:\\BBS\\A."},
      {bbs, "A.TXTX\\B", "C:\\BBS\\A.TXTX\\B"},
      // Refused bytes count wherever they stand.
      {bbs, "A.TXT;", "64"},
      {bbs, "LONGFILENAME.TXT,X", "64"},
      // Trailing blanks of a part are padding; a part of blanks alone stays.
      {bbs, "LIST.TXT ", "C:\\BBS\\LIST.TXT"},
      {bbs, "ABCDEFGHIJ   ", "C:\\BBS\\ABCDEFGHIJ"},
      {bbs, "long name  \\x", "C:\\BBS\\long name\\x"},
      {bbs, "A B", "C:\\BBS\\A B"},
      {bbs, "A .B", "C:\\BBS\\A .B"},
      {bbs, "   ", "C:\\BBS\\   "},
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
      {bbs, ".config\\x", "64"},
      {bbs, "..X", "64"},
      // Device-style names: the colon after the fourth byte is refused.
      {bbs, "LPT1:", "64"},
      {bbs, "lpt1:", "64"},
      {bbs, "CON:", "64"},
      // Drives.
      {bbs, "c:list.txt", "C:\\BBS\\list.txt"},
      {bbs, "C:", "C:\\BBS\\ dir"},
      {bbs, "", "C:\\BBS\\ dir"},
      {bbs, "C:\\", "C:\\ dir"},
      {bbs, "D:\\X", "68"},
      {bbs, "d:x", "68"},
      {bbs, "@:X", "68"},
      {bbs, "1:X", "68"},
      // Separators are copied as written, "/" and "\" alike.
      {bbs, "C:/DATA\\list.txt", "C:/DATA\\list.txt"},
      {bbs, "/bbs/list.txt", "C:/bbs/list.txt"},
      {bbs, "data/list.txt", "C:\\BBS\\data/list.txt"},
      {bbs, "data\\", "C:\\BBS\\data\\ dir"},
      // Wildcards.
      {bbs, "*.cfg", "C:\\BBS\\*.cfg wild"},
      {bbs, "LIST?.TXT", "C:\\BBS\\LIST?.TXT wild"},
      {bbs, "A.TXT*", "C:\\BBS\\A.TXT* wild"},
      // Bytes above 0x7F, blank and DEL are ordinary.
      {bbs, "caf\x82", "C:\\BBS\\caf\x82"},
      {bbs, "A\x7F", "C:\\BBS\\A\x7F"},
      // The working directory, as the host spells it, neither checked nor folded.
      {"/home/user/bbs", "list.txt", "C:\\home\\user\\bbs\\list.txt"},
      {"/", "list.txt", "C:\\list.txt"},
      {"/My Long Directory.name.x", "x", "C:\\My Long Directory.name.x\\x"},
      {"/home/user", "..\\..\\x", "C:\\x"},
      // 129 bytes at most, the working directory included, counted as the name is kept.
      {bbs, "\\" + Repeat("ABCDEFGH\\", 14), "C:\\" + Repeat("ABCDEFGH\\", 14) + " dir"},
      {bbs, "\\" + Repeat("ABCDEFGH\\", 14) + "X", "64"},
      // A "." or ".." part counts while it is written, before it is taken out again.
      {bbs, "\\" + Repeat("ABCDEFGH\\", 14) + ".\\", "64"},
      {bbs, "\\" + Repeat("ABCDEFGH\\", 14) + "..\\X", "64"},
      {bbs, "\\" + Repeat("ABCDEFGH\\", 13) + "ABCDEFG\\..\\X", "64"},
      {bbs, "\\" + Repeat("ABCDEFGH\\", 13) + "ABCDEF\\..\\X",
       "C:\\" + Repeat("ABCDEFGH\\", 13) + "X"},
      {bbs, "\\" + std::string(126, 'n'), "C:\\" + std::string(126, 'n')},
      {bbs, "\\" + std::string(126, 'n') + "    ", "C:\\" + std::string(126, 'n')},
      {bbs, "\\" + std::string(127, 'n'), "64"},
      {bbs, "\\" + std::string(130, 'n') + "\\..\\x", "64"},
      {"/" + std::string(123, 'd'), "XY", "C:\\" + std::string(123, 'd') + "\\XY"},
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
    scratch_.WriteFile("list.txt", "x");
    scratch_.WriteFile("longfilename", "x");
    scratch_.WriteFile("index.html", "x");
    scratch_.WriteFile("LONGFILE.NAM", "x");
    scratch_.WriteFile("ABCDEFGHIJ.TXT", "x");
    scratch_.WriteFile("files.2026.txt", "x");
    scratch_.WriteFile("my_file_list.txt", "x");
    scratch_.WriteFile("My Header File.text", "x");
    scratch_.WriteFile("reportfile_a", "x");
    scratch_.WriteFile("CONFIG.CFG", "x");
    scratch_.WriteFile("files.ansi_backup", "x");
    scratch_.MakeDirectory(".config");
    scratch_.WriteFile(".config/inner.txt", "x");
    scratch_.WriteFile("setup.cfg", "x");
    scratch_.WriteFile("readonly.txt", "x", 0444);
    scratch_.WriteFile(".hidden.txt", "x");
    scratch_.MakeFifo("pipe.txt");
    scratch_.MakeSymlink(scratch_.Path("list.txt"), "link.txt");
    scratch_.MakeSymlink(scratch_.Path("nowhere.txt"), "gone.txt");
    // A dangling link is passed over for the next name that matches.
    scratch_.MakeSymlink(scratch_.Path("nowhere.txt"), "ALIAS.TXT");
    scratch_.WriteFile("alias.txt", "x");
    scratch_.MakeDirectory("sub");
    scratch_.WriteFile("sub/inner.txt", "x");
    scratch_.MakeDirectory("empty");
    // Nothing here is an ordinary file.
    scratch_.MakeDirectory("odd");
    scratch_.WriteFile("odd/.hidden.txt", "x");
    scratch_.MakeFifo("odd/fifo");
    scratch_.MakeSymlink(scratch_.Path("nowhere.txt"), "odd/gone.txt");
    scratch_.MakeDirectory("odd/dir");
  }

  bool Exists(const std::string& relative) {
    return FileExists(host_, Text(scratch_.Path() + "\\" + relative));
  }

  testing::ScratchDirectory scratch_;
  platform::PosixFileSystem host_;
};

TEST_F(FileExistsOnDisk, FindsNamesAsWrittenInAnyCaseAndByDosShortNames) {
  const struct {
    std::string path;
    bool exists;
  } cases[] = {
      {"list.txt", true},
      {"LIST.TXT", true},
      {"LIST", false},
      {"my_file_list.txt", true},
      {"files.2026.txt", true},
      {"My Header File.text", true},
      {"MY HEADER FILE.TEXT", true},
      {"ABCDEFGHIJ.TXT", true},
      {"abcdefghij.txt", true},
      {"ABCDEFGHIK.TXT", false},
      {"LIST.TXT OTHER.TXT", false},
      {"CONFIG.CFG EXTRA", true},  // its 8.3 form is CONFIG.CFG
      {"longfilename", true},
      {"LONGFILENAME", true},
      {"LONGFILE.NAM", true},
      {"INDEX.HTM", true},    // an 8.3 name finds the long name it folds from
      {"index.htmx", false},  // a long name never finds another long name
      {"reportfile_a", true},
      {"reportfile_b", false},
      {"REPORTFI.LE_", true},
      {"FILES.ANS", true},  // the short name of files.ansi_backup, when read
      {"readonly.txt", true},
      {"link.txt", true},
      {"gone.txt", false},  // a dangling link is not there
      {"alias.txt", true},
      {"pipe.txt", false},  // a FIFO is a system file
      {"sub", false},       // a directory named as a file
      {"sub\\", true},
      {"sub/", true},
      {"SUB\\INNER.TXT", true},
      {"empty\\", false},
      {"odd\\", false},
      {"missing\\list.txt", false},
      {"list.txt\\x", false},
      {"*.cfg", true},
      {"*.xyz", false},
      {"l?st.txt", true},
      {"*.text", true},
      {"*.2026.*", true},
      {"*", true},
      {"odd\\*.*", false},
      {"odd\\*", false},   // the hidden file there matches no pattern
      {"s*\\*.*", false},  // wildcards name no directory
  };
  for (const auto& c : cases) EXPECT_EQ(Exists(c.path), c.exists) << c.path;
}

TEST_F(FileExistsOnDisk, RefusesWhatCannotBeAName) {
  EXPECT_RAISES(64, Exists(".hidden.txt"));
  EXPECT_RAISES(64, Exists(".config\\inner.txt"));
  EXPECT_RAISES(64, Exists("..."));
  EXPECT_RAISES(64, Exists("list;txt"));
  EXPECT_RAISES(64, FileExists(host_, "LPT1:"));
  EXPECT_RAISES(68, FileExists(host_, "D:\\X"));
}

TEST_F(FileExistsOnDisk, AnEmptyPathThePointAndTheDriveNameTheWorkingDirectory) {
  testing::WorkingDirectoryChange change(scratch_.Path());
  for (const char* path : {"", ".", "C:", "c:.\\"}) EXPECT_TRUE(FileExists(host_, path)) << path;
  EXPECT_TRUE(FileExists(host_, "list.txt"));
  EXPECT_TRUE(FileExists(host_, "sub\\..\\list.txt"));
  testing::WorkingDirectoryChange intoEmpty(scratch_.Path("empty"));
  for (const char* path : {"", ".", "C:"}) EXPECT_FALSE(FileExists(host_, path)) << path;
  EXPECT_TRUE(FileExists(host_, "..\\list.txt"));
}

TEST_F(FileExistsOnDisk, TheWorkingDirectoryIsTheRealOneWhateverItsCase) {
  scratch_.MakeDirectory("Data");
  scratch_.MakeDirectory("DATA");
  scratch_.WriteFile("Data/mine.txt", "x");
  scratch_.WriteFile("DATA/theirs.txt", "x");
  testing::WorkingDirectoryChange change(scratch_.Path("Data"));
  EXPECT_TRUE(FileExists(host_, "mine.txt"));
  EXPECT_FALSE(FileExists(host_, "theirs.txt"));
}

TEST_F(FileExistsOnDisk, ADeepWorkingDirectoryLeavesNoRoomForRelativeNames) {
  // Working directory of 123 bytes: "C:\" + its 122 bytes after the root + "\" is 126 bytes.
  std::string relative;
  while (scratch_.Path(relative).size() < 123) {
    const size_t room = 123 - scratch_.Path(relative).size() - 1;
    const std::string name(std::min<size_t>(room, 9), 'd');
    relative += relative.empty() ? name : "/" + name;
    scratch_.MakeDirectory(relative);
  }
  ASSERT_EQ(scratch_.Path(relative).size(), 123u);
  scratch_.WriteFile(relative + "/abc", "x");
  scratch_.WriteFile(relative + "/abcd", "x");

  testing::WorkingDirectoryChange change(scratch_.Path(relative));
  EXPECT_TRUE(FileExists(host_, "abc"));                            // 129 bytes
  EXPECT_RAISES(64, FileExists(host_, "abcd"));                     // 130
  EXPECT_TRUE(FileExists(host_, Text(scratch_.Path("list.txt"))));  // absolute names still work
}

TEST_F(FileExistsOnDisk, AWorkingDirectoryThatIsGoneGives68ForRelativePaths) {
  scratch_.MakeDirectory("gone");
  testing::WorkingDirectoryChange change(scratch_.Path("gone"));
  std::filesystem::remove(scratch_.Path("gone"));
  EXPECT_RAISES(68, FileExists(host_, "list.txt"));
  EXPECT_TRUE(FileExists(host_, Text(scratch_.Path("list.txt"))));
}

}  // namespace
}  // namespace varnox
