// The published list on the real program: a run replaces its output only when it finishes, so
// that every other end (a list error, a full disk, a signal, a kill) leaves the folder exactly
// as it was; a finished run keeps what the user set on the old file; standard output and error
// never mix with the run's files.
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_run.h"
#include "tests/support/held_run.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_files.h"
#include "tests/support/small_list.h"
#include "tests/support/varnox_run.h"
#include "tests/support/varnox_texts.h"

namespace varnox::testing {
namespace {

#define CRLF "\r\n"

const std::string kLastNight = "last night's list" CRLF;

using Folder = std::map<std::string, std::string>;

Folder Snapshot(const ScratchDirectory& directory) {
  Folder files;
  for (const std::string& name : directory.Names()) files[name] = directory.ReadFile(name);
  return files;
}

// Whether the file system of `directory` makes files without a name (O_TMPFILE), so that a
// killed run leaves nothing behind.
bool MakesUnnamedFiles(const ScratchDirectory& directory) {
  const int fd = open(directory.Path().c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (fd < 0) return false;
  close(fd);
  return true;
}

constexpr char kAccessList[] = "system.posix_acl_access";
constexpr char kDefaultAccessList[] = "system.posix_acl_default";

// An access control list as the host keeps it in an extended attribute: each entry its tag,
// its permissions (rwx as 421) and the user or group it names.
struct AccessEntry {
  uint16_t tag;
  uint16_t permissions;
  uint32_t id = static_cast<uint32_t>(ACL_UNDEFINED_ID);
};

std::string AccessListBytes(std::initializer_list<AccessEntry> entries) {
  const posix_acl_xattr_header header{POSIX_ACL_XATTR_VERSION};
  std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
  for (const AccessEntry& entry : entries) {
    const posix_acl_xattr_entry raw{entry.tag, entry.permissions, entry.id};
    bytes.append(reinterpret_cast<const char*>(&raw), sizeof raw);
  }
  return bytes;
}

// What getfacl shows of a file: its permission bits, and the access control list beyond them
// (empty where it has none).
std::pair<int, std::string> AccessOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  std::string list(1024, '\0');
  const ssize_t size = getxattr(path.c_str(), kAccessList, list.data(), list.size());
  if (size < 0) {
    EXPECT_EQ(errno, ENODATA) << path;
  }
  list.resize(size < 0 ? 0 : static_cast<size_t>(size));
  return {static_cast<int>(st.st_mode & 07777), list};
}

// The inode flags of the file at `path` (lsattr's), or nothing where its file system keeps none.
std::optional<int> InodeFlagsOf(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  int flags = 0;
  const bool got = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (fd >= 0) close(fd);
  return got ? std::optional<int>(flags) : std::nullopt;
}

bool SetInodeFlags(const std::string& path, int flags) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool set = fd >= 0 && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  if (fd >= 0) close(fd);
  return set;
}

class PublishedList : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.WriteFile("HEAD.TXT", kSmallHeader);
    dir_.WriteFile("LIST.TXT", kSmallList);
    dir_.WriteFile("BIG.TXT", LongList());
    dir_.WriteFile("RUN.CFG", SmallConfig("HEAD.TXT", "LIST.TXT", "OUT.ANS"));
    dir_.WriteFile("BIG.CFG", SmallConfig("HEAD.TXT", "BIG.TXT", "OUT.ANS"));
    dir_.WriteFile("CUT.TXT", kSmallList.substr(0, kSmallList.find("SHORT")));
    dir_.WriteFile("CUT.CFG", SmallConfig("HEAD.TXT", "CUT.TXT", "OUT.ANS"));
  }

  VarnoxResult Run(VarnoxRun run = {}) {
    if (run.arguments.empty()) run.arguments = {"RUN.CFG"};
    run.output = VarnoxRun::Output::kPipe;
    return RunVarnox(dir_, run);
  }

  // Either program writing its list to web/OUT.ANS: varnox colouring the small list, or
  // varnox-list making one of the folder area/.
  VarnoxResult RunIntoWeb(bool listMaker) {
    if (!dir_.Exists("area")) {
      dir_.MakeDirectory("area");
      dir_.WriteFile("area/NOTES.TXT", "notes");
    }
    if (!listMaker) {
      dir_.WriteFile("WEB.CFG", SmallConfig("HEAD.TXT", "LIST.TXT", "web\\OUT.ANS"));
      VarnoxRun run;
      run.arguments = {"WEB.CFG"};
      return Run(run);
    }
    ChildRun run;
    run.argv = {VARNOX_LIST_BINARY, "-o", "web/OUT.ANS", "area"};
    run.workingDirectory = dir_.Path();
    const ChildResult result = RunChild(run);
    return {ExitStatus::Code(result.status), result.out, result.err};
  }

  ScratchDirectory dir_;
};

// Every way a run can end without "Done!", over last night's list and where there is none: the
// folder afterwards holds exactly what it held before, byte for byte.
TEST_F(PublishedList, ARunThatDoesNotFinishLeavesTheFolderAsItWas) {
  const bool unnamed = MakesUnnamedFiles(dir_);
  const struct {
    const char* name;
    std::function<ExitStatus()> run;
    bool leavesHiddenName;  // only a kill where the file system has no unnamed files
  } cases[] = {
      {"a list cut short",
       [&] {
         VarnoxRun run;
         run.arguments = {"CUT.CFG"};
         return Run(run).status;
       },
       false},
      {"a full disk",
       [&] {
         VarnoxRun run;
         run.fileSizeLimit = 600;
         return Run(run).status;
       },
       false},
      {"SIGTERM half way through a long list",
       [&] {
         HeldRun held(dir_, "BIG.CFG");
         EXPECT_TRUE(held.Held());
         return held.Kill(SIGTERM);
       },
       false},
      {"SIGTERM half way, the new file under a hidden name",
       [&] {
         HeldRun held(dir_, "BIG.CFG", true);
         EXPECT_TRUE(held.Held());
         return held.Kill(SIGTERM);
       },
       false},
      {"SIGKILL half way through a long list",
       [&] {
         HeldRun held(dir_, "BIG.CFG");
         EXPECT_TRUE(held.Held());
         return held.Kill(SIGKILL);
       },
       !unnamed},
  };
  const ExitStatus expected[] = {ExitStatus::Code(62), ExitStatus::Code(61),
                                 ExitStatus::Signal(SIGTERM), ExitStatus::Signal(SIGTERM),
                                 ExitStatus::Signal(SIGKILL)};
  for (bool existing : {true, false}) {
    for (size_t i = 0; i < std::size(cases); ++i) {
      const auto& c = cases[i];
      SCOPED_TRACE(std::string(c.name) + (existing ? ", over last night's list" : ", no output"));
      for (const std::string& name : dir_.Names()) {
        if (name.starts_with(".")) dir_.Remove(name);
      }
      if (existing) {
        dir_.WriteFile("OUT.ANS", kLastNight);
      } else {
        dir_.Remove("OUT.ANS");
      }
      const Folder before = Snapshot(dir_);
      EXPECT_EQ(c.run(), expected[i]);
      Folder after = Snapshot(dir_);
      if (c.leavesHiddenName) {
        size_t hidden = 0;
        for (auto it = after.begin(); it != after.end();) {
          if (it->first.starts_with(".OUT.ANS.")) {
            ++hidden;
            it = after.erase(it);
          } else {
            ++it;
          }
        }
        EXPECT_LE(hidden, 1u);
      }
      EXPECT_EQ(after, before);
    }
  }
}

TEST_F(PublishedList, AFailedRunSaysTheOutputWasLeftAsItWas) {
  dir_.WriteFile("OUT.ANS", kLastNight);
  dir_.WriteFile("LIST.TXT", kSmallList.substr(0, kSmallList.find("SHORT")));
  EXPECT_TRUE(Run().err.ends_with("varnox: output file \"OUT.ANS\" was left as it was\n"));
  dir_.Remove("OUT.ANS");
  EXPECT_TRUE(Run().err.ends_with("varnox: no output file \"OUT.ANS\" was made\n"));
}

// A finished run gives the new list the old file's permission bits, leaves a symbolic link a
// link, and writes a file with a second name in place, so that both names show the new list.
TEST_F(PublishedList, AFinishedRunKeepsWhatTheUserSetOnTheOldFile) {
  dir_.WriteFile("OUT.ANS", kLastNight, 0640);
  VarnoxResult result = Run();
  EXPECT_EQ(result.status, ExitStatus::Code(0));
  EXPECT_EQ(dir_.ReadFile("OUT.ANS"), kSmallOutput);
  EXPECT_EQ(dir_.ModeOf("OUT.ANS"), 0640);
  EXPECT_EQ(result.err, "");

  dir_.Remove("OUT.ANS");
  dir_.MakeDirectory("web");
  dir_.WriteFile("web/files.ans", kLastNight, 0604);
  dir_.MakeSymlink("web/files.ans", "OUT.ANS");
  result = Run();
  EXPECT_EQ(result.status, ExitStatus::Code(0));
  EXPECT_EQ(std::filesystem::read_symlink(dir_.Path("OUT.ANS")), "web/files.ans");
  EXPECT_EQ(dir_.ReadFile("web/files.ans"), kSmallOutput);
  EXPECT_EQ(dir_.ModeOf("web/files.ans"), 0604);
  EXPECT_EQ(dir_.Names("web"), std::vector<std::string>{"files.ans"});

  dir_.Remove("OUT.ANS");
  dir_.WriteFile("OUT.ANS", kLastNight);
  dir_.MakeHardLink("OUT.ANS", "web/mirror.ans");
  result = Run();
  EXPECT_EQ(result.status, ExitStatus::Code(0));
  EXPECT_EQ(dir_.ReadFile("OUT.ANS"), kSmallOutput);
  EXPECT_EQ(dir_.ReadFile("web/mirror.ans"), kSmallOutput);
  EXPECT_EQ(result.err,
            "varnox: warning: output file \"OUT.ANS\" (host file " + dir_.Path("OUT.ANS") +
                ") was written in place, not replaced whole: it has more than one name (hard "
                "links), and they must stay one file; a run that fails will leave it "
                "part-written\n");
}

// Where the output's folder gives new files a default access control list (setfacl -d), the new
// list has the old file's list all the same, or none where the old file had none: getfacl shows
// the same before and after a run of either program. A new output has the list that any new
// file there is given.
TEST_F(PublishedList, TheNewListHasTheOldOnesAccessControlList) {
  dir_.MakeDirectory("web");
  const std::string folderDefault = AccessListBytes(
      {{ACL_USER_OBJ, 7}, {ACL_USER, 7, 65534}, {ACL_GROUP_OBJ, 5}, {ACL_MASK, 7}, {ACL_OTHER, 5}});
  if (setxattr(dir_.Path("web").c_str(), kDefaultAccessList, folderDefault.data(),
               folderDefault.size(), 0) != 0) {
    GTEST_SKIP() << "the file system of " << dir_.Path() << " keeps no access control lists";
  }
  const std::string own = AccessListBytes(
      {{ACL_USER_OBJ, 6}, {ACL_USER, 4, 65534}, {ACL_GROUP_OBJ, 6}, {ACL_MASK, 6}, {ACL_OTHER, 4}});
  const struct {
    const char* name;
    std::optional<std::string> list;  // nothing: no old list; empty: no access control list
  } cases[] = {
      {"an old list without an access control list", ""},
      {"an old list with one of its own", own},
      {"no old list", std::nullopt},
  };
  const std::string out = dir_.Path("web/OUT.ANS");
  for (bool listMaker : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (listMaker ? ", varnox-list" : ", varnox"));
      dir_.Remove("web/OUT.ANS");
      std::pair<int, std::string> expected;
      if (c.list) {
        dir_.WriteFile("web/OUT.ANS", kLastNight, 0664);  // given the folder's list
        if (c.list->empty()) {
          ASSERT_EQ(removexattr(out.c_str(), kAccessList), 0);
        } else {
          ASSERT_EQ(setxattr(out.c_str(), kAccessList, c.list->data(), c.list->size(), 0), 0);
        }
        expected = AccessOf(out);
      } else {
        const std::string probe = dir_.Path("web/PROBE");
        const int fd = open(probe.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        ASSERT_GE(fd, 0);
        close(fd);
        expected = AccessOf(probe);
        dir_.Remove("web/PROBE");
        EXPECT_NE(expected.second, "") << "a new file takes the folder's default list";
      }
      const VarnoxResult result = RunIntoWeb(listMaker);
      EXPECT_EQ(result.status, ExitStatus::Code(0)) << result.err;
      EXPECT_EQ(result.err.find("in place"), std::string::npos) << result.err;
      EXPECT_EQ(AccessOf(out), expected);
      EXPECT_EQ(dir_.Names("web"), std::vector<std::string>{"OUT.ANS"});
    }
  }
}

// The inode flags that chattr sets and a user may set (+d +A) stay on the new list. An
// append-only or immutable output, which only root can make, is refused with nothing changed.
TEST_F(PublishedList, TheNewListKeepsTheOldOnesInodeFlags) {
  dir_.MakeDirectory("web");
  const std::string out = dir_.Path("web/OUT.ANS");
  constexpr int kKept = FS_NODUMP_FL | FS_NOATIME_FL;
  for (bool listMaker : {false, true}) {
    SCOPED_TRACE(listMaker ? "varnox-list" : "varnox");
    dir_.WriteFile("web/OUT.ANS", kLastNight);
    const std::optional<int> flags = InodeFlagsOf(out);
    if (!flags || !SetInodeFlags(out, *flags | kKept)) {
      GTEST_SKIP() << "the file system of " << dir_.Path()
                   << " keeps no no-dump and no-atime flags (chattr +d +A)";
    }
    const VarnoxResult result = RunIntoWeb(listMaker);
    EXPECT_EQ(result.status, ExitStatus::Code(0)) << result.err;
    EXPECT_EQ(result.err.find("in place"), std::string::npos) << result.err;
    EXPECT_NE(dir_.ReadFile("web/OUT.ANS"), kLastNight);
    EXPECT_EQ(InodeFlagsOf(out).value_or(0) & kKept, kKept);
  }

  if (geteuid() != 0) GTEST_SKIP() << "only root may make a file append-only or immutable";
  for (int refused : {FS_APPEND_FL, FS_IMMUTABLE_FL}) {
    for (bool listMaker : {false, true}) {
      SCOPED_TRACE(std::string(refused == FS_APPEND_FL ? "append-only" : "immutable") +
                   (listMaker ? ", varnox-list" : ", varnox"));
      dir_.WriteFile("web/OUT.ANS", kLastNight);
      const int flags = InodeFlagsOf(out).value_or(0);
      ASSERT_TRUE(SetInodeFlags(out, flags | refused));
      const VarnoxResult result = RunIntoWeb(listMaker);
      EXPECT_TRUE(SetInodeFlags(out, flags));  // so that the scratch folder can go
      EXPECT_EQ(result.status, ExitStatus::Code(listMaker ? 1 : 75)) << result.err;
      EXPECT_EQ(dir_.ReadFile("web/OUT.ANS"), kLastNight);
      EXPECT_EQ(dir_.Names("web"), std::vector<std::string>{"OUT.ANS"});
    }
  }
}

// Run as a user who may not give a new file the old one's owner, or whose directory takes no new
// file: the output is written in place, and the warning says why. Root (as CI runs) sets the
// scene and runs varnox under setpriv as "nobody".
TEST_F(PublishedList, WhereTheUserCannotReplaceTheOutputItIsWrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run varnox as another user (CI runs as root)";
  // A copy of the program where the other user may run it, wherever the build lies: a clone
  // in a folder closed to others (under /root, or in a mktemp -d folder) keeps them out of the
  // build tree. A build with shared floors loads the build's own libraries, which lie beside
  // the program: they are copied with it and found through LD_LIBRARY_PATH.
  ScratchDirectory bin;
  std::filesystem::permissions(bin.Path(), std::filesystem::perms(0755));
  const std::filesystem::path program(VARNOX_BINARY);
  std::vector<std::filesystem::path> copies = {program};
  for (const auto& entry : std::filesystem::directory_iterator(program.parent_path())) {
    if (entry.is_regular_file() && entry.path().extension() == ".so") {
      copies.push_back(entry.path());
    }
  }
  for (const std::filesystem::path& from : copies) {
    const std::string to = bin.Path(from.filename().string());
    std::filesystem::copy_file(from, to);
    std::filesystem::permissions(to, std::filesystem::perms(0755));
  }
  auto runAsNobody = [&] {
    ScratchDirectory outside;
    PtyOptions options;
    options.argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                    "--clear-groups",   "/usr/bin/env",  "LD_LIBRARY_PATH=" + bin.Path(),
                    bin.Path("varnox"), "RUN.CFG"};
    options.workingDirectory = dir_.Path();
    options.output = PtyOptions::Output::kPipe;
    options.errorPath = outside.Path("stderr");
    PtySession session(options);
    session.ReadPipe(HeldRun::kTimeout);
    const auto status = session.WaitForExit(HeldRun::kTimeout);
    EXPECT_EQ(status, std::optional<ExitStatus>(ExitStatus::Code(0)));
    return outside.ReadFile("stderr");
  };
  std::filesystem::permissions(dir_.Path(), std::filesystem::perms(0777));
  dir_.WriteFile("OUT.ANS", kLastNight, 0666);  // root's, but anyone may write it
  std::string err = runAsNobody();
  EXPECT_EQ(dir_.ReadFile("OUT.ANS"), kSmallOutput);
  EXPECT_NE(err.find("was written in place, not replaced whole: its owner, group or permissions "
                     "could not be given to a new file"),
            std::string::npos)
      << err;

  std::filesystem::permissions(dir_.Path(), std::filesystem::perms(0755));
  dir_.WriteFile("OUT.ANS", kLastNight, 0666);
  err = runAsNobody();
  EXPECT_EQ(dir_.ReadFile("OUT.ANS"), kSmallOutput);
  EXPECT_NE(err.find("its directory does not take a new file beside it"), std::string::npos) << err;
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"BIG.CFG", "BIG.TXT", "CUT.CFG", "CUT.TXT",
                                                    "HEAD.TXT", "LIST.TXT", "OUT.ANS", "RUN.CFG"}));
}

// The shell's >> keeps what a file holds; its > would have emptied the file before the run.
TEST_F(PublishedList, StandardStreamsNeverMixWithTheRunsFiles) {
  for (const char* input : {"LIST.TXT", "HEAD.TXT", "RUN.CFG"}) {
    SCOPED_TRACE(input);
    const Folder before = Snapshot(dir_);
    VarnoxRun run;
    run.appendOutputTo = input;
    EXPECT_EQ(Run(run).status, ExitStatus::Code(55));
    EXPECT_EQ(Snapshot(dir_), before);

    VarnoxRun error;
    error.appendErrorTo = input;
    EXPECT_EQ(Run(error).status, ExitStatus::Code(55));
    EXPECT_EQ(Snapshot(dir_), before);
  }

  // Standard output and error into the output: the old file gets them, the new list replaces
  // it whole. A palette value out of range makes a warning after "Done!".
  const std::string config = "HEAD.TXT" CRLF "LIST.TXT" CRLF "OUT.ANS" CRLF "9" CRLF "14" CRLF
                             "15" CRLF "20" CRLF "7" CRLF "1" CRLF "10" CRLF "15" CRLF;
  dir_.WriteFile("WARN.CFG", config);
  dir_.WriteFile("ALONE.CFG", [&] {
    std::string alone = config;
    return alone.replace(alone.find("OUT.ANS"), 7, "REF.ANS");
  }());
  VarnoxRun reference;
  reference.arguments = {"ALONE.CFG"};
  const VarnoxResult alone = Run(reference);
  ASSERT_NE(alone.err, "");
  for (bool toError : {false, true}) {
    SCOPED_TRACE(toError ? "standard error" : "standard output");
    dir_.WriteFile("OUT.ANS", kLastNight);
    VarnoxRun run;
    run.arguments = {"WARN.CFG"};
    (toError ? run.appendErrorTo : run.appendOutputTo) = "OUT.ANS";
    EXPECT_EQ(Run(run).status, ExitStatus::Code(0));
    EXPECT_TRUE(dir_.ReadFile("OUT.ANS") == dir_.ReadFile("REF.ANS"));
  }
}

// An overlay mount shows one file under two device numbers: the lower layer's list and the
// merged view's are one file.
TEST_F(PublishedList, AnOverlayViewOfAnInputIsTheSameFile) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting an overlay needs root (CI runs as root)";
  for (const char* folder : {"lower", "upper", "work", "merged"}) dir_.MakeDirectory(folder);
  dir_.WriteFile("lower/LIST.TXT", kSmallList);
  const std::string mount = "mount -t overlay overlay -o lowerdir=" + dir_.Path("lower") +
                            ",upperdir=" + dir_.Path("upper") + ",workdir=" + dir_.Path("work") +
                            " " + dir_.Path("merged");
  ASSERT_EQ(std::system(mount.c_str()), 0) << mount;
  dir_.WriteFile("OV.CFG", SmallConfig("HEAD.TXT", "merged\\LIST.TXT", "lower\\LIST.TXT"));
  VarnoxRun run;
  run.arguments = {"OV.CFG"};
  const VarnoxResult result = Run(run);
  std::system(("umount " + dir_.Path("merged")).c_str());
  EXPECT_EQ(result.status, ExitStatus::Code(55));
  EXPECT_EQ(dir_.ReadFile("lower/LIST.TXT"), kSmallList);
}

// A DOS short name on an output's path finds the one folder it folds from, and a name that
// two folders fold to names neither: the run says which they are.
TEST_F(PublishedList, AnOutputFolderThatTwoFoldersFoldToIsRefused) {
  dir_.MakeDirectory("reportdirectory_a");
  dir_.WriteFile("DOS.CFG", SmallConfig("HEAD.TXT", "LIST.TXT", "REPORTDI.REC\\out.ans"));
  VarnoxRun run;
  run.arguments = {"DOS.CFG"};
  EXPECT_EQ(Run(run).status, ExitStatus::Code(0));
  EXPECT_EQ(dir_.ReadFile("reportdirectory_a/out.ans"), kSmallOutput);

  dir_.MakeDirectory("reportdirectory_b");
  const VarnoxResult result = Run(run);
  EXPECT_EQ(result.status, ExitStatus::Code(76));
  EXPECT_TRUE(result.err.ends_with(
      "varnox: the output cannot be written: the directory \"REPORTDI.REC\" of its path may "
      "be any of " +
      dir_.Path("reportdirectory_a") + " and " + dir_.Path("reportdirectory_b") +
      "; write its name as the host spells it\n"))
      << result.err;
  EXPECT_EQ(dir_.Names("reportdirectory_b"), std::vector<std::string>{});
}

#undef CRLF

}  // namespace
}  // namespace varnox::testing
