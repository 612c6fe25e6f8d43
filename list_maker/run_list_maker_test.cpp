// Whole runs of varnox-list against the in-memory host: what an area holds, the exit statuses,
// and the output file replaced only by a complete list.
#include "list_maker/run_list_maker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "list_maker/command_line.h"
#include "platform/fake/fake_archive_reader.h"
#include "platform/fake/fake_file_system.h"
#include "platform/fake/fake_standard_streams.h"
#include "platform/fake/fake_wall_clock.h"
#include "platform/posix/posix_text_locale.h"
#include "tests/support/utf16_text.h"

namespace varnox::list {
namespace {

using platform::FakeFileSystem;
using platform::HostCondition;
using Operation = FakeFileSystem::Operation;

// The title test prints this day as the date the list was made, so a change here has to be carried
// into that expected text.
constexpr int64_t kDec22Of2026 = 1797897600;  // 2026-12-22 00:00 UTC
// Also midnight UTC: 668908800 is exactly 7742 days of 86400 seconds. Multiples of 86400 added to
// it therefore move a file by whole days.
constexpr int64_t kMar14Of1991 = 668908800;

class ListMakerRun : public ::testing::Test {
 protected:
  ListMakerRun() {
    platform::posix::UseUtf8CharacterTypes();
    files_.AddDirectory("/bbs/utils");
    files_.AddDirectory("/bbs/empty");
  }

  // `when` is in seconds since 1970 UTC. The time is set after the file is added, because
  // SetModificationTime works on a path that has to exist by then.
  void AddFile(const std::string& path, const std::string& contents, int64_t when = kMar14Of1991) {
    files_.AddFile(path, contents);
    files_.SetModificationTime(path, when);
  }

  // `outputFailure`: standard output takes nothing, for that reason.
  int Run(std::vector<std::string> arguments, const std::string& outputFailure = "") {
    streams_ = platform::FakeStandardStreams();
    if (!outputFailure.empty()) streams_.FailOutput(outputFailure);
    streams_.SetInput(input_);
    arguments.insert(arguments.begin(), "varnox-list");
    ListMakerHost host{files_, clock_, streams_, archives_};
    return RunListMaker(host, arguments);
  }

  // The lines of what went to standard output, without their CR LF.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    const std::string& out = streams_.Output();
    size_t start = 0;
    // The search resumes two bytes after each CR LF, so an empty line comes out as an empty
    // string: "a\r\n\r\nb\r\n" gives "a", "" and "b".
    for (size_t end; (end = out.find("\r\n", start)) != std::string::npos; start = end + 2) {
      lines.push_back(out.substr(start, end - start));
    }
    // `start` stands just past the last CR LF. It equals the size only if no text follows that CR
    // LF; empty output passes too, with 0 on both sides.
    EXPECT_EQ(start, out.size()) << "every line ends with CR LF";
    return lines;
  }

  // The entry lead lines, in order: the lines after a gap that are not box tops. A long name's
  // lead line holds the name alone, and is followed by the line of its size and date.
  std::vector<std::string> LeadLines() const {
    std::vector<std::string> leads;
    const std::vector<std::string> lines = Lines();
    for (size_t i = 1; i < lines.size(); ++i) {
      if (lines[i - 1].empty() && !lines[i].empty() && lines[i][1] != '\xDA' &&
          lines[i][2] != '\xC4') {
        leads.push_back(lines[i]);
        if (i + 1 < lines.size() && lines[i + 1].rfind(std::string(13, ' '), 0) == 0 &&
            lines[i + 1].size() > 13 && lines[i + 1][13] != '\xB3' && lines[i + 1][13] != '-') {
          leads.push_back(lines[i + 1]);
        }
      }
    }
    return leads;
  }

  FakeFileSystem files_;
  platform::FakeWallClock clock_{kDec22Of2026};
  platform::FakeStandardStreams streams_;
  platform::FakeArchiveReader archives_{files_};
  std::string input_;  // standard input of the next run
};

TEST_F(ListMakerRun, WhatAnAreaHolds) {
  // The file's entry for itself is no file of the area, offline or not.
  AddFile(
      "/bbs/utils/files.bbs",
      "PKARC36.ZIP [311] Archive utility\r\nmissing.zip Gone for good\r\nFILES.BBS This list\r\n");
  AddFile("/bbs/utils/pkarc36.zip", std::string(1000, 'z'));
  AddFile("/bbs/utils/undescribed.txt", "x");
  AddFile("/bbs/utils/.hidden", "x");
  AddFile("/bbs/utils/DESCRIPT.ION", "undescribed.txt Only read without a FILES.BBS\r\n");
  files_.AddDirectory("/bbs/utils/subfolder");
  ASSERT_EQ(Run({"/bbs/utils"}), kListWritten) << streams_.Error();
  EXPECT_EQ(streams_.Error(),
            "varnox-list: 1 folder inside /bbs/utils is not listed; give it as an area or use "
            "--areas-from\n");
  EXPECT_EQ(LeadLines(), (std::vector<std::string>{
                             "missing.zip   offline           Gone for good",
                             "pkarc36.zip      1000 03-14-91  Archive utility",
                             "undescribed.txt",
                             "                    1 03-14-91",
                         }));
  const std::vector<std::string> lines = Lines();
  EXPECT_EQ(lines[0], "Master File Listing");
  EXPECT_NE(streams_.Output().find("\xB3 utils "), std::string::npos);
  EXPECT_NE(streams_.Output().find("Downloads . . :     311"), std::string::npos);
  // The offline entry is not a file of the totals.
  EXPECT_NE(streams_.Output().find("Total files: 2        Total bytes: 1,001"), std::string::npos);

  ASSERT_EQ(Run({"--skip-missing", "/bbs/utils"}), kListWritten);
  EXPECT_EQ(LeadLines().size(), 3u) << "two files, one of a long name";
}

TEST_F(ListMakerRun, SortOrders) {
  AddFile("/bbs/utils/b.zip", std::string(30, 'b'), kMar14Of1991 + 2 * 86400);
  AddFile("/bbs/utils/A.zip", std::string(20, 'a'), kMar14Of1991);
  AddFile("/bbs/utils/c.zip", std::string(10, 'c'), kMar14Of1991 + 86400);
  AddFile("/bbs/utils/FILES.BBS", "b.zip [5] Five\r\nc.zip [9] Nine\r\n");  // A.zip: unknown
  const struct {
    const char* sort;
    std::string first3;  // the first bytes of each lead line in order
    bool reverse = false;
  } cases[] = {{"name", "Abc"},       {"date", "bcA"},           {"size", "cAb"},
               {"downloads", "cbA"},  {"name", "cbA", true},     {"date", "Acb", true},
               {"size", "bAc", true}, {"downloads", "bcA", true}};
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"--sort", c.sort, "/bbs/utils"};
    if (c.reverse) arguments.insert(arguments.begin(), "--reverse");
    ASSERT_EQ(Run(arguments), kListWritten) << c.sort;
    std::string order;
    for (const std::string& lead : LeadLines()) order += lead[0];
    EXPECT_EQ(order, c.first3) << c.sort << (c.reverse ? " reversed" : "");
  }
  // The rows of a file base are sorted the same way.
  AddFile("/bbs/rows.tsv",
          "A\tb.zip\t30\t1991-03-16\t5\t\t\t\nA\tA.zip\t20\t1991-03-14\t\t\t\t\n"
          "A\tc.zip\t10\t1991-03-15\t9\t\t\t\n");
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"--sort", c.sort, "--from-tsv", "/bbs/rows.tsv"};
    if (c.reverse) arguments.push_back("--reverse");
    ASSERT_EQ(Run(arguments), kListWritten) << c.sort;
    std::string order;
    for (const std::string& lead : LeadLines()) order += lead[0];
    EXPECT_EQ(order, c.first3) << "rows, " << c.sort << (c.reverse ? " reversed" : "");
  }
}

TEST_F(ListMakerRun, UnreadableFilesAreWarningsAndTheListIsStillMade) {
  AddFile("/bbs/utils/FILES.BBS", "A.ZIP Text\r\n");
  AddFile("/bbs/utils/a.zip", "a");
  AddFile("/bbs/utils/b.zip", "b");
  // The first file opened is FILES.BBS, so the failure hits the descriptions and not the files
  // they describe.
  files_.FailCall(Operation::kOpen, HostCondition::kAccessDenied);
  ASSERT_EQ(Run({"/bbs/utils"}), kListWritten);
  EXPECT_EQ(streams_.Error(),
            "varnox-list: /bbs/utils/FILES.BBS: cannot be read (permission denied); the area is "
            "listed without its descriptions\n");
  EXPECT_EQ(LeadLines().size(), 2u);

  // The folder's own facts come first, then its entries' in the host's order (b.zip first).
  files_.FailCall(Operation::kStat, HostCondition::kIoError, 1);
  ASSERT_EQ(Run({"/bbs/utils"}), kListWritten);
  EXPECT_EQ(streams_.Error(),
            "varnox-list: /bbs/utils/b.zip: cannot be read (input/output error); "
            "it is not listed\n");
  EXPECT_EQ(LeadLines(), std::vector<std::string>{"a.zip               1 03-14-91  Text"});
}

// A warning about a description's text names the line of the file it is on, a continuation
// line's own, after the dialect's fields are left out of the lead line.
TEST_F(ListMakerRun, AWarningNamesTheLineItIsAbout) {
  AddFile("/bbs/utils/FILES.BBS",
          "A.ZIP 123 01-02-95 \x01first\r\n  second\r\n\r\n  | fourth \x02 here\r\n"
          "  +\r\n  fifth\x1B[1m\r\nB.ZIP 9 01-02-95 tab\x7F\r\n");
  AddFile("/bbs/utils/a.zip", "a");
  AddFile("/bbs/utils/b.zip", "b");
  ASSERT_EQ(Run({"/bbs/utils"}), kListWritten);
  const std::string file = "varnox-list: /bbs/utils/FILES.BBS, line ";
  EXPECT_EQ(streams_.Error(),
            file + "1: 1 control byte left out\n" + file + "4: 1 control byte left out\n" + file +
                "6: 1 escape sequence left out\n" + file + "7: 1 control byte left out\n");
}

TEST_F(ListMakerRun, ExitStatuses) {
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string error;  // the start of standard error
  } cases[] = {
      {{}, kBadUsage, "varnox-list: no area folder given"},
      {{"--frobnicate", "/bbs/utils"}, kBadUsage, "varnox-list: unknown option --frobnicate\n"},
      {{"/bbs/utils", "--board"}, kBadUsage, "varnox-list: option --board needs a value\n"},
      {{"-o"}, kBadUsage, "varnox-list: option -o needs a value\n"},
      {{"-x", "/bbs/utils"}, kBadUsage, "varnox-list: unknown option -x\n"},
      {{"--sort", "colour", "/bbs/utils"}, kBadUsage, "varnox-list: option --sort takes"},
      // An abbreviation is the first option it begins, unless they differ in taking a value.
      {{"--ne", "x", "/bbs/utils"}, kBadUsage, "varnox-list: option --new takes a whole number"},
      {{"--s", "name", "/bbs/utils"}, kBadUsage, "varnox-list: unknown option --s\n"},
      // An unknown option is said before any wrong value, and a wrong value before --help.
      {{"--sort", "colour", "--help", "--frobnicate"},
       kBadUsage,
       "varnox-list: unknown option --frobnicate\n"},
      {{"--sort", "colour", "--help"}, kBadUsage, "varnox-list: option --sort takes"},
      // What was typed is shown without its terminal controls: no title set, no colour.
      {{"--sort", "\x1b]0;X\x07", "/bbs/utils"},
       kBadUsage,
       "varnox-list: option --sort takes name, date, size or downloads, not \"?]0;X?\"\n"},
      {{"--\x1b[31m\xC2\x9B", "/bbs/utils"}, kBadUsage, "varnox-list: unknown option --?[31m?\n"},
      {{"/bbs/gone\x9BJ"},
       kListNotMade,
       "varnox-list: /bbs/gone?J: no such file or folder; no list was made\n"},
      {{"Title="}, kBadUsage, "varnox-list: the area \"Title=\" names no folder\n"},
      // A title may hold a "=": the split is at the last one. One that begins with "-" is an
      // area only after "--".
      {{"-= Games =-=/bbs/utils"}, kBadUsage, "varnox-list: unknown option -=\n"},
      {{"--", "-= Games =-=/bbs/gone"},
       kListNotMade,
       "varnox-list: /bbs/gone: no such file or folder; no list was made\n"},
      {{"Games=/bbs/a=b"}, kListNotMade, "varnox-list: b: no such file or folder"},
      {{"Games=a="}, kBadUsage, "varnox-list: the area \"Games=a=\" names no folder\n"},
      // A path from the root or the working directory is a folder alone, "=" and all.
      {{"/bbs/gone=b"},
       kListNotMade,
       "varnox-list: /bbs/gone=b: no such file or folder; no list was made\n"},
      {{"./gone=b"}, kListNotMade, "varnox-list: ./gone=b: no such file or folder"},
      {{"../gone=b"}, kListNotMade, "varnox-list: ../gone=b: no such file or folder"},
      {{"--exclude", "", "/bbs/utils"},
       kBadUsage,
       "varnox-list: option --exclude needs a pattern\n"},
      {{"--date-format", "iso", "/bbs/utils"},
       kBadUsage,
       "varnox-list: option --date-format takes mdy, dmy or ymd, not \"iso\"\n"},
      {{"--sort", "Downloads", "/bbs/utils"}, kBadUsage, "varnox-list: option --sort takes"},
      {{"--code-page", "CP-NONE", "/bbs/utils"},
       kBadUsage,
       "varnox-list: option --code-page takes a code page that iconv knows, of one byte a "
       "character and with ASCII as ASCII (such as CP850 or CP866), not \"CP-NONE\"\n"},
      // Known, but not one byte a character: what the list shows would not be what was read.
      {{"--code-page", "CP932", "/bbs/utils"},
       kBadUsage,
       "varnox-list: option --code-page takes a code page that iconv knows, of one byte a "
       "character and with ASCII as ASCII (such as CP850 or CP866), not \"CP932\"\n"},
      {{"--code-page", "CP1258", "/bbs/utils"}, kBadUsage, "varnox-list: option --code-page takes"},
      // Tried before any folder: bad usage comes first.
      {{"--code-page", "UTF-16", "/bbs/nowhere"}, kBadUsage, "varnox-list: option --code-page"},
      {{"--code-page=", "/bbs/utils"}, kBadUsage, "varnox-list: option --code-page takes"},
      {{"--code-page", "CP-NONE", "--version"}, kListWritten, ""},
      {{"/bbs/utils", "/bbs/nowhere"},
       kListNotMade,
       "varnox-list: /bbs/nowhere: no such file or folder; no list was made\n"},
      {{"/bbs/utils", "--", "--help"}, kListNotMade, "varnox-list: --help: no such file"},
      {{"--version", "/bbs/nowhere"}, kListWritten, ""},
  };
  for (const auto& c : cases) {
    const std::string shown = c.arguments.empty() ? "(none)" : c.arguments[0];
    EXPECT_EQ(Run(c.arguments), c.status) << shown;
    EXPECT_EQ(streams_.Error().substr(0, c.error.size()), c.error) << shown;
    if (c.error.empty()) {
      EXPECT_EQ(streams_.Error(), "") << shown;
    }
    if (c.status != kListWritten) {
      EXPECT_EQ(streams_.Output(), "") << shown;
    }
    if (c.status == kBadUsage) {
      EXPECT_EQ(streams_.Error().find('\n'), streams_.Error().size() - 1) << "one line: " << shown;
    }
  }
  EXPECT_EQ(Run({"--version"}), kListWritten);
  EXPECT_EQ(streams_.Output(), "varnox-list 1.00\n");
  EXPECT_EQ(Run({"--help"}), kListWritten);
  EXPECT_EQ(streams_.Output().rfind("Usage: varnox-list [OPTIONS] AREA...\n", 0), 0u);
  // It reads on an 80-column terminal without a line wrapped.
  std::istringstream help(streams_.Output());
  for (std::string line; std::getline(help, line);) EXPECT_LE(line.size(), 79u) << line;
}

// A list, a help or a version text that standard output does not take was not given.
TEST_F(ListMakerRun, StandardOutputThatTakesNothingEndsWithStatus1) {
  // A failed list names standard output and says that no list was made; help and version promise
  // no list, so their message is a plain write error. The folder is empty here, but its list still
  // has a heading to write.
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"/bbs/utils"}, "varnox-list: standard output: No space left on device; no list was made\n"},
      {{"--help"}, "varnox-list: write error: No space left on device\n"},
      {{"--version"}, "varnox-list: write error: No space left on device\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.arguments, "No space left on device"), kListNotMade) << c.arguments[0];
    EXPECT_EQ(streams_.Error(), c.error) << c.arguments[0];
  }
}

TEST_F(ListMakerRun, TitlesAndTheirNumbers) {
  AddFile("/bbs/utils/a.zip", "a");
  files_.AddDirectory("/bbs/a=b");
  ASSERT_EQ(Run({"Tools=/bbs/utils", "/bbs/empty/", "--board", "Night Owl", "--",
                 "-= Games =-=/bbs/utils", "/bbs/a=b"}),
            kListWritten);
  const std::string& out = streams_.Output();
  EXPECT_NE(out.find("\xB3 Area 1   \xB3 Tools "), std::string::npos);
  EXPECT_NE(out.find("\xB3 Area 2   \xB3 empty "), std::string::npos);
  EXPECT_NE(out.find("\xB3 Area 3   \xB3 -= Games =- "), std::string::npos);
  EXPECT_NE(out.find("\xB3 Area 4   \xB3 a=b "), std::string::npos);
  EXPECT_EQ(Lines()[0], "Night Owl - Master File Listing");
  EXPECT_NE(out.find("Call Night Owl again soon"), std::string::npos);
  EXPECT_NE(out.find("   This list was made on 12-22-26\r\n"), std::string::npos);
}

TEST_F(ListMakerRun, TheOutputFileIsReplacedOnlyByACompleteList) {
  AddFile("/bbs/utils/a.zip", "a");
  files_.AddFile("/bbs/FILES.TXT", "the old list", 0640);
  ASSERT_EQ(Run({"-o", "/bbs/FILES.TXT", "/bbs/utils"}), kListWritten) << streams_.Error();
  const std::string list = files_.Contents("/bbs/FILES.TXT");
  EXPECT_NE(list.find("a.zip"), std::string::npos);
  EXPECT_EQ(streams_.Output(), "");
  platform::FileInfo info;
  ASSERT_EQ(files_.Stat("/bbs/FILES.TXT", info), HostCondition::kNone);
  EXPECT_EQ(info.mode, 0640u);
  std::vector<std::string> names;
  files_.ListDirectory("/bbs", names);
  EXPECT_EQ(names.size(), 3u) << "no hidden file is left beside it";

  // Each failure, and what the output holds after it, as standard error says.
  struct Failure {
    Operation operation;
    HostCondition condition;
    int skip = 0;
  };
  enum class Holds { kTheOldList, kTheList, kAPartOfIt };
  // The writes of a run, all into the new file: the next one is the copy's after a refused rename.
  const int writes = static_cast<int>(files_.CountCalls(Operation::kWrite));
  const std::string subject = "varnox-list: /bbs/FILES.TXT: ";
  const struct {
    std::vector<Failure> failures;
    int status;
    Holds holds;
    std::string error;  // all of standard error, after the subject
  } cases[] = {
      {{{Operation::kWrite, HostCondition::kNoSpace}},
       kListNotMade,
       Holds::kTheOldList,
       "no space left on the device; no list was made\n"},
      {{{Operation::kSync, HostCondition::kIoError}},
       kListNotMade,
       Holds::kTheOldList,
       "input/output error; no list was made\n"},
      {{{Operation::kLinkHidden, HostCondition::kNoSpace}},
       kListNotMade,
       Holds::kTheOldList,
       "no space left on the device; no list was made\n"},
      {{{Operation::kRename, HostCondition::kIoError}},
       kListNotMade,
       Holds::kTheOldList,
       "input/output error; no list was made\n"},
      {{{Operation::kSyncDirectory, HostCondition::kIoError}},
       kListNotMade,
       Holds::kTheList,
       "input/output error; the new list took the file's place, but the disk may not hold it "
       "yet\n"},
      // A folder whose sticky bit keeps another's file from being replaced, and the like.
      {{{Operation::kRename, HostCondition::kAccessDenied}},
       kListWritten,
       Holds::kTheList,
       "was written in place, not replaced: the file system refused to put a new file in its "
       "place\n"},
      {{{Operation::kRename, HostCondition::kAccessDenied},
        {Operation::kWrite, HostCondition::kNoSpace, writes}},
       kListNotMade,
       Holds::kAPartOfIt,
       "no space left on the device; the file was written in place and holds a part of the "
       "list\n"},
      {{{Operation::kRename, HostCondition::kAccessDenied},
        {Operation::kTruncate, HostCondition::kIoError}},
       kListNotMade,
       Holds::kTheOldList,
       "input/output error; no list was made\n"},
      {{{Operation::kRename, HostCondition::kAccessDenied},
        {Operation::kSync, HostCondition::kIoError, 1}},
       kListNotMade,
       Holds::kTheList,
       "input/output error; the list was written in place, but the disk may not hold it yet\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    files_.AddFile("/bbs/FILES.TXT", "the old list");
    for (const Failure& failure : c.failures) {
      files_.FailCall(failure.operation, failure.condition, failure.skip);
    }
    EXPECT_EQ(Run({"-o", "/bbs/FILES.TXT", "/bbs/utils"}), c.status);
    EXPECT_EQ(streams_.Error(), subject + c.error);
    const std::string holds = files_.Contents("/bbs/FILES.TXT");
    switch (c.holds) {
      case Holds::kTheOldList:
        EXPECT_EQ(holds, "the old list");
        break;
      case Holds::kTheList:
        EXPECT_EQ(holds, list);
        break;
      case Holds::kAPartOfIt:
        EXPECT_LT(holds.size(), list.size());
        EXPECT_EQ(list.substr(0, holds.size()), holds);
        break;
    }
    files_.ListDirectory("/bbs", names);
    EXPECT_EQ(names.size(), 3u) << "no hidden file is left beside it";
  }

  // An area that cannot be read: nothing is begun.
  files_.AddFile("/bbs/FILES.TXT", "the old list");
  files_.ClearCalls();
  files_.FailCall(Operation::kListDirectory, HostCondition::kAccessDenied);
  EXPECT_EQ(Run({"-o", "/bbs/FILES.TXT", "/bbs/utils"}), kListNotMade);
  EXPECT_EQ(files_.CountCalls(Operation::kCreateHidden), 0u);
  EXPECT_EQ(files_.Contents("/bbs/FILES.TXT"), "the old list");

  // Writes that a network file system cuts short, each taking a part: the list is whole.
  files_.SetShortWrites(5);
  ASSERT_EQ(Run({"-o", "/bbs/FILES.TXT", "/bbs/utils"}), kListWritten) << streams_.Error();
  EXPECT_EQ(files_.Contents("/bbs/FILES.TXT"), list);
}

// A kernel's pseudo file system holds the kernel's settings: an output there, of a file or of a
// new name, is refused before anything is opened or made; the rows read from there are fine.
TEST_F(ListMakerRun, AnOutputOnAKernelsPseudoFileSystemIsRefused) {
  AddFile("/bbs/utils/a.zip", "a");
  files_.SetFileSystem("/proc", platform::FileSystemKind::kProc);
  files_.AddFile("/proc/sys/kernel/hostname", "nightowl\n");
  files_.SetFileSystem("/sys", platform::FileSystemKind::kSysfs);
  files_.AddDirectory("/sys/kernel");
  for (const std::string path : {"/proc/sys/kernel/hostname", "/sys/kernel/NEW.TXT"}) {
    files_.ClearCalls();
    EXPECT_EQ(Run({"-o", path, "/bbs/utils"}), kListNotMade) << path;
    const std::string kind = path.starts_with("/proc") ? "proc" : "sysfs";
    EXPECT_EQ(streams_.Error(), "varnox-list: " + path + ": the output is on " + kind +
                                    ", a kernel's pseudo file system; no list was made\n");
    // Looked at, never opened nor made.
    for (const auto& call : files_.Calls()) {
      if (!call.path.starts_with("/proc") && !call.path.starts_with("/sys")) continue;
      for (Operation touch : {Operation::kOpen, Operation::kCreate, Operation::kCreateUnnamed,
                              Operation::kCreateHidden}) {
        EXPECT_NE(call.operation, touch) << call.path;
      }
    }
  }
  EXPECT_EQ(files_.Contents("/proc/sys/kernel/hostname"), "nightowl\n");
  EXPECT_EQ(files_.NamesIn("/sys/kernel"), std::vector<std::string>{});
  AddFile("/proc/rows.tsv", "Games\tDOOM.ZIP\t2000\t1994-12-10\t\t\t\tRip and tear\n");
  EXPECT_EQ(Run({"--from-tsv", "/proc/rows.tsv"}), kListWritten) << streams_.Error();

  // Standard output redirected there, as `varnox-list area > /proc/sys/kernel/hostname`.
  files_.SetStandardStream(platform::StandardStream::kOutput, "/proc/sys/kernel/hostname");
  EXPECT_EQ(Run({"/bbs/utils"}), kListNotMade);
  EXPECT_EQ(streams_.Output(), "");
  EXPECT_EQ(streams_.Error(),
            "varnox-list: standard output: the output is on proc, a kernel's pseudo file system; "
            "no list was made\n");
  EXPECT_EQ(files_.Contents("/proc/sys/kernel/hostname"), "nightowl\n");
}

TEST_F(ListMakerRun, AnOutputWithHardLinksIsWrittenInPlaceWithAWarning) {
  AddFile("/bbs/utils/a.zip", "a");
  files_.AddFile("/bbs/FILES.TXT", "the old list");
  files_.AddHardLink("/bbs/FILES.TXT", "/bbs/web/FILES.TXT");
  ASSERT_EQ(Run({"-o", "/bbs/FILES.TXT", "/bbs/utils"}), kListWritten);
  EXPECT_NE(files_.Contents("/bbs/web/FILES.TXT").find("a.zip"), std::string::npos);
  EXPECT_EQ(streams_.Error(),
            "varnox-list: /bbs/FILES.TXT: was written in place, not replaced: it has more than one "
            "name (hard links), which must stay one file\n");
  // A folder that cannot be read is found before the file is touched.
  EXPECT_EQ(Run({"-o", "/bbs/FILES.TXT", "/bbs/utils", "/bbs/nowhere"}), kListNotMade);
  EXPECT_NE(files_.Contents("/bbs/FILES.TXT").find("a.zip"), std::string::npos);
  EXPECT_EQ(streams_.Error().find("written in place"), std::string::npos) << streams_.Error();
}

// "LIST.TXT" has no folder part, so both the list and the hidden file it starts as belong in the
// working directory, not in the area's folder.
TEST_F(ListMakerRun, ARelativeOutputIsReplacedInTheWorkingDirectory) {
  AddFile("/bbs/utils/a.zip", "a");
  files_.SetWorkingDirectory("/bbs");
  ASSERT_EQ(Run({"-o", "LIST.TXT", "/bbs/utils"}), kListWritten) << streams_.Error();
  EXPECT_NE(files_.Contents("/bbs/LIST.TXT").find("a.zip"), std::string::npos);
}

// An earlier list that varnox-list made, as the -o file in its own area, is replaced and not
// listed, nor its entry in the description file (as the other description file's is not); any
// other file there is refused.
TEST_F(ListMakerRun, TheOutputFileIsNotListedInItsOwnArea) {
  AddFile("/bbs/utils/a.zip", "a");
  AddFile("/bbs/utils/FILES.BBS", "LIST.TXT All files\r\nDESCRIPT.ION Notes\r\n");
  AddFile("/bbs/utils/DESCRIPT.ION", "a.zip Not read: FILES.BBS comes first\r\n");
  ASSERT_EQ(Run({"--board", std::string(100, 'B'), "/bbs/utils"}), kListWritten);
  AddFile("/bbs/utils/LIST.TXT", streams_.Output());
  ASSERT_EQ(Run({"-o", "/bbs/utils/LIST.TXT", "/bbs/utils"}), kListWritten) << streams_.Error();
  const std::string list = files_.Contents("/bbs/utils/LIST.TXT");
  EXPECT_NE(list.find("a.zip"), std::string::npos);
  EXPECT_EQ(list.find("LIST.TXT"), std::string::npos);
  EXPECT_EQ(list.find("DESCRIPT.ION"), std::string::npos);
  EXPECT_EQ(streams_.Error(), "");
  files_.Remove("/bbs/utils/FILES.BBS");
  files_.Remove("/bbs/utils/DESCRIPT.ION");

  AddFile("/bbs/utils/LIST.TXT", "the sysop's own notes");
  EXPECT_EQ(Run({"-o", "/bbs/utils/LIST.TXT", "/bbs/utils"}), kListNotMade);
  EXPECT_EQ(streams_.Error(),
            "varnox-list: /bbs/utils/LIST.TXT: is the same file as /bbs/utils/LIST.TXT, a file "
            "the run lists (not a list that varnox-list made), which the list would replace; no "
            "list was made\n");
  EXPECT_EQ(files_.Contents("/bbs/utils/LIST.TXT"), "the sysop's own notes");
}

// A description file or rows in UTF-16 are read as their characters: each file is listed
// once, with its description.
TEST_F(ListMakerRun, Utf16FilesAreReadAsTheirCharacters) {
  AddFile("/bbs/utils/pkarc36.zip", "zip");
  AddFile("/bbs/utils/long name.txt", "text");
  const std::string bar = "             \xB3 ";
  const std::string sizeLine = "                    4 03-14-91";
  const struct {
    const char* file;
    std::string bytes;
    std::vector<std::string> lines;  // the entries' lead and description lines, in order
    std::string error;
  } cases[] = {
      {"DESCRIPT.ION",
       testing::Utf16File(
           u"pkarc36.zip Caf\u00e9 tools \u2500\r\n\"long name.txt\" \U0001F600 x\r\n", false),
       {"long name.txt", sizeLine + "  ? x", "pkarc36.zip         3 03-14-91  Caf\x82 tools \xC4"},
       "varnox-list: /bbs/utils/DESCRIPT.ION, line 2: 1 character has no form in code page 437 "
       "and is listed as \"?\"\n"},
      {"FILES.BBS",
       testing::Utf16File(u"PKARC36.ZIP [3] \u00c4rger\r\n | \u00f0 \u00f6\r\n", true),
       {"long name.txt", sizeLine, "pkarc36.zip         3 03-14-91  \x8Erger",
        bar + std::string(17, ' ') + "d \x94"},
       ""},
      // Read in pieces: a character's two halves, and a CR LF, cut by a piece's end.
      {"FILES.BBS",
       testing::Utf16File(
           u"-" + std::u16string(32751, u'x') + u"\r\nPKARC36.ZIP \U0001F600 cut\r\n", false),
       {"long name.txt", sizeLine, "pkarc36.zip         3 03-14-91  ? cut"},
       "varnox-list: /bbs/utils/FILES.BBS, line 2: 1 character has no form in code page 437 "
       "and is listed as \"?\"\n"},
      {"FILES.BBS",
       "-" + std::string(65534, 'x') + "\r\nPKARC36.ZIP One\r\npkarc36.zip Two\r\n",
       {"long name.txt", sizeLine, "pkarc36.zip         3 03-14-91  One"},
       "varnox-list: /bbs/utils/FILES.BBS: line 3: a second entry for pkarc36.zip is left out\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines.back());
    AddFile(std::string("/bbs/utils/") + c.file, c.bytes);
    ASSERT_EQ(Run({"/bbs/utils"}), kListWritten);
    files_.Remove(std::string("/bbs/utils/") + c.file);
    EXPECT_EQ(streams_.Error(), c.error);
    std::vector<std::string> lines;
    for (const std::string& line : Lines()) {
      if (line.rfind("long", 0) == 0 || line.rfind("pkarc", 0) == 0 || line.rfind(bar, 0) == 0 ||
          line.rfind(sizeLine, 0) == 0) {
        lines.push_back(line);
      }
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(streams_.Output().find("offline"), std::string::npos);
  }

  const std::string rows = testing::Utf16File(
      u"area\tname\tsize\tdate\tdownloads\trating\tuploader\tdescription\n"
      u"Utilities\tPKZ204G.EXE\t202574\t1993-02-01\t311\t4\tAnn\tCaf\u00e9 \u00f0\n",
      false);
  AddFile("/bbs/rows.tsv", rows);
  input_ = rows;
  for (const char* source : {"/bbs/rows.tsv", "-"}) {
    ASSERT_EQ(Run({"--from-tsv", source}), kListWritten) << source;
    EXPECT_EQ(streams_.Error(), "") << source;
    EXPECT_EQ(LeadLines(), std::vector<std::string>{"PKZ204G.EXE    202574 02-01-93  Caf\x82 d"})
        << source;
  }
}

// A description that is not UTF-8 is read in the code page named, from each of its sources
// alike; a UTF-8 one stays UTF-8.
TEST_F(ListMakerRun, DescriptionsInTheCodePageNamed) {
  // Code page 866: Cyrillic, which code page 437 lacks, then box glyphs and a degree sign that
  // both place alike.
  const std::string cp866 = "\x8F\xE0\xA8\xA2\xA5\xE2 \xC4\xB3 \xF8";
  // Code page 850: e acute and u umlaut where code page 437 has them, a cent and a yen where it
  // does not, and an A acute that it lacks but for its accent.
  const std::string cp850 =
      "caf\x82 \x81"
      "ber \xBD\xBE \xB5";
  const std::string lost6 = "6 characters have no form in code page 437 and are listed as \"?\"\n";
  enum class Source { kFilesBbs, kDiz, kRows };
  const struct {
    Source source;
    const char* codePage;  // empty: none named
    std::string text;
    std::string description;
    std::string error;
  } cases[] = {
      {Source::kFilesBbs, "", cp866, cp866, ""},
      {Source::kFilesBbs, "CP866", cp866, "?????? \xC4\xB3 \xF8",
       "varnox-list: /bbs/utils/FILES.BBS, line 1: " + lost6},
      {Source::kFilesBbs, "CP850", cp850,
       "caf\x82 \x81"
       "ber \x9B\x9D A",
       ""},
      {Source::kFilesBbs, "CP437", cp850, cp850, ""},
      {Source::kFilesBbs, "CP866", "caf\xC3\xA9 \xE2\x94\x80", "caf\x82 \xC4", ""},
      {Source::kDiz, "CP866", cp866, "?????? \xC4\xB3 \xF8",
       "varnox-list: /bbs/utils/a.zip (FILE_ID.DIZ): " + lost6},
      {Source::kDiz, "CP850", cp850,
       "caf\x82 \x81"
       "ber \x9B\x9D A",
       ""},
      {Source::kDiz, "", cp850, cp850, ""},
      {Source::kRows, "CP866", cp866, "?????? \xC4\xB3 \xF8",
       "varnox-list: /bbs/rows.tsv, line 1: " + lost6},
      {Source::kRows, "CP850", cp850,
       "caf\x82 \x81"
       "ber \x9B\x9D A",
       ""},
      {Source::kRows, "CP850", "caf\xC3\xA9", "caf\x82", ""},
  };
  int archive = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.codePage) + ": " + c.description);
    files_.Remove("/bbs/utils/FILES.BBS");
    std::vector<std::string> arguments;
    if (*c.codePage) arguments = {"--code-page", c.codePage};
    if (c.source == Source::kRows) {
      AddFile("/bbs/rows.tsv", "Files\tA.ZIP\t1\t1993-02-01\t\t\t\t" + c.text + "\n");
      arguments.insert(arguments.end(), {"--from-tsv", "/bbs/rows.tsv"});
    } else {
      if (c.source == Source::kFilesBbs)
        AddFile("/bbs/utils/FILES.BBS", "A.ZIP " + c.text + "\r\n");
      // An archive of its own for each case: the fake knows an archive by its bytes.
      const std::string zip = "PK " + std::to_string(++archive);
      AddFile("/bbs/utils/a.zip", zip);
      platform::FakeArchiveReader::Archive inside;
      inside.entries = {{"FILE_ID.DIZ", c.text + "\r\n"}};
      archives_.Add(zip, inside);
      arguments.push_back("/bbs/utils");
    }
    ASSERT_EQ(Run(arguments), kListWritten) << streams_.Error();
    const std::vector<std::string> leads = LeadLines();
    ASSERT_EQ(leads.size(), 1u);
    EXPECT_EQ(leads[0].size() > 32 ? leads[0].substr(32) : "", c.description);
    EXPECT_EQ(streams_.Error(), c.error);
  }
}

// A title too long for its box is cut, with one warning, whether the area is a folder or rows.
TEST_F(ListMakerRun, ATitleTooLongIsCutWithAWarning) {
  const std::string title = std::string(60, 't') + " and more";
  AddFile("/bbs/utils/a.zip", "a");
  AddFile("/bbs/rows.tsv", title + "\tB.ZIP\t1\t2024-01-31\t\t\t\tRow\n");
  const std::string cut = "the title is cut to 63 bytes\n";
  ASSERT_EQ(Run({title + "=/bbs/utils"}), kListWritten);
  EXPECT_EQ(streams_.Error(), "varnox-list: area 1 (/bbs/utils): " + cut);
  ASSERT_EQ(Run({"--from-tsv", "/bbs/rows.tsv"}), kListWritten);
  EXPECT_EQ(streams_.Error(), "varnox-list: area 1 (/bbs/rows.tsv (" + title + ")): " + cut);
  EXPECT_NE(streams_.Output().find(" " + std::string(60, 't') + " an\xB3"), std::string::npos);
}

TEST_F(ListMakerRun, NamesThatAreNotAscii) {
  AddFile("/bbs/utils/caf\xC3\xA9.zip", "a");
  AddFile("/bbs/utils/line\nbreak.zip", "b");
  ASSERT_EQ(Run({"/bbs/utils"}), kListWritten);
  EXPECT_EQ(LeadLines(),
            (std::vector<std::string>{"caf\x82.zip            1 03-14-91", "linebreak.zip",
                                      "                    1 03-14-91"}));
  // Code page 437 spells the first name letter for letter: it is its own name, not told.
  EXPECT_EQ(streams_.Error().find("caf\xC3\xA9.zip: is listed as"), std::string::npos)
      << streams_.Error();
  EXPECT_NE(streams_.Error().find("1 control byte left out"), std::string::npos);

  // A name and a title of code page 437 rows are no host's names: shown as UTF-8 too.
  std::string words;
  for (int i = 0; i < 400; ++i) words += "word ";
  AddFile("/bbs/rows.tsv", "Caf\x82s\tCAF\x82.ZIP\t1\t1993-02-01\t\t\t\t" + words + "\n");
  ASSERT_EQ(Run({"--from-tsv", "/bbs/rows.tsv"}), kListWritten);
  EXPECT_EQ(streams_.Error(),
            "varnox-list: /bbs/rows.tsv (Caf\xC3\xA9s)/CAF\xC3\xA9.ZIP: the description is cut to "
            "20 lines\n");
}

}  // namespace
}  // namespace varnox::list

namespace varnox::list {
namespace {

TEST_F(ListMakerRun, DescriptionsInsideArchivesByTheDizOption) {
  // C.ZIP is named with its count and no text: described no more than B.ZIP, which is not named.
  AddFile("/bbs/utils/FILES.BBS", "A.ZIP From the folder\r\nC.ZIP [5]\r\n");
  AddFile("/bbs/utils/a.zip", "PK a");
  AddFile("/bbs/utils/b.zip", "PK b");
  AddFile("/bbs/utils/c.zip", "PK c");
  platform::FakeArchiveReader::Archive a, b, c;
  a.entries = {{"FILE_ID.DIZ", "Inside A\r\n"}};
  b.entries = {{"file_id.diz", "\r\nInside B\r\n   drawn line\r\n\r\n"}};
  c.entries = {{"FILE_ID.DIZ", "Inside C\r\n"}};
  archives_.Add("PK a", a);
  archives_.Add("PK b", b);
  archives_.Add("PK c", c);
  const struct {
    const char* option;
    std::string a, b, c;
    bool opened;
  } cases[] = {
      {"--diz=fallback", "From the folder", "Inside B", "Inside C", true},
      {"--diz=prefer", "Inside A", "Inside B", "Inside C", true},
      {"--diz=never", "From the folder", "", "", false},
  };
  for (const auto& c : cases) {
    const int openedBefore = archives_.Opened();
    ASSERT_EQ(Run({c.option, "/bbs/utils"}), kListWritten) << c.option << streams_.Error();
    const std::vector<std::string> leads = LeadLines();
    ASSERT_EQ(leads.size(), 3u) << c.option;
    EXPECT_EQ(leads[0].substr(0, 13), "a.zip        ") << c.option;
    EXPECT_EQ(leads[0].size() > 32 ? leads[0].substr(32) : "", c.a) << c.option;
    EXPECT_EQ(leads[1].size() > 32 ? leads[1].substr(32) : "", c.b) << c.option;
    EXPECT_EQ(leads[2].size() > 32 ? leads[2].substr(32) : "", c.c) << c.option;
    EXPECT_NE(streams_.Output().find("Downloads . . :       5"), std::string::npos) << c.option;
    // In the column of the line above it, with its own blanks in front.
    const bool drawn = streams_.Output().find("\xB3" + std::string(18 + 3, ' ') +
                                              "drawn line\r\n") != std::string::npos;
    EXPECT_EQ(drawn, !c.b.empty()) << c.option << ": a drawn line kept with its blanks";
    EXPECT_EQ(archives_.Opened() > openedBefore, c.opened) << c.option;
    EXPECT_EQ(streams_.Error(), "") << c.option;
  }
  EXPECT_EQ(Run({"--diz=sometimes", "/bbs/utils"}), kBadUsage);
  EXPECT_EQ(streams_.Error(),
            "varnox-list: option --diz takes fallback, prefer or never, not \"sometimes\"\n");
}

}  // namespace
}  // namespace varnox::list

namespace varnox::list {
namespace {

// The backslash and n in the first description are two characters of the field, standing for a
// line break inside it. The rows of Utilities are split by one of Games, and some fields are
// empty, to show grouping and defaults.
const char kRows[] =
    "area\tname\tsize\tdate\tdownloads\trating\tuploader\tdescription\n"
    "Utilities\tPKZ204G.EXE\t202574\t1993-02-01\t311\t4\tAnn Other\tZip it\\nand unzip it\n"
    "Games\tDOOM.ZIP\t2000\t1994-12-10\t\t\t\tRip and tear\n"
    "Utilities\tARJ.EXE\t100\t1992-05-05\t7\t0\tSysop\t\n";

TEST_F(ListMakerRun, RowsOfABoardsFileBase) {
  AddFile("/bbs/rows.tsv", kRows);
  ASSERT_EQ(Run({"--from-tsv", "/bbs/rows.tsv", "--uploader", "The Sysop"}), kListWritten)
      << streams_.Error();
  const std::string from = streams_.Output();
  input_ = kRows;
  ASSERT_EQ(Run({"--from-tsv", "-", "--uploader", "The Sysop"}), kListWritten);
  EXPECT_EQ(streams_.Output(), from) << "standard input gives the same list";
  EXPECT_EQ(streams_.Error(), "");

  const std::vector<std::string> lines = Lines();
  const auto has = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  const std::string bar = "\xB3";
  EXPECT_TRUE(has(" " + bar + " Area 1   " + bar + " Utilities" + std::string(54, ' ') + bar));
  EXPECT_TRUE(has(" " + bar + " Area 2   " + bar + " Games" + std::string(58, ' ') + bar));
  const std::vector<std::string> leads = LeadLines();
  ASSERT_EQ(leads.size(), 3u);
  EXPECT_EQ(leads[0], "ARJ.EXE           100 05-05-92");
  EXPECT_EQ(leads[1], "PKZ204G.EXE    202574 02-01-93  Zip it");
  EXPECT_EQ(leads[2], "DOOM.ZIP         2000 12-10-94  Rip and tear");
  EXPECT_TRUE(has("             " + bar + std::string(18, ' ') + "and unzip it"));
  EXPECT_TRUE(has("   Downloads . . :     311  Rated:     ****  Uploader : Ann Other"));
  EXPECT_TRUE(has("   Downloads . . :       0  Rated:           Uploader : The Sysop"));
  EXPECT_TRUE(has("   Downloads . . :       7  Rated:           Uploader : Sysop"));
  EXPECT_TRUE(has("   Total areas: 2        Total files: 3        Total bytes: 204,674"));
}

// --exclude leaves out the files whose names match a pattern, ignoring case: described or not,
// offline entries too, and rows of a file base; the area stays, and the totals count what is
// listed.
TEST_F(ListMakerRun, FilesLeftOutByPattern) {
  AddFile("/bbs/utils/FILES.BBS",
          "README.NFO [3] Info\r\ntool.zip Tool\r\ngone.bak [1] Offline backup\r\n"
          "GONE.ZIP Offline\r\n");
  AddFile("/bbs/utils/readme.nfo", "12345");
  AddFile("/bbs/utils/tool.zip", "1234");
  AddFile("/bbs/utils/Tool.BAK", "123");
  AddFile("/bbs/utils/x[1].zip", "12");
  AddFile("/bbs/utils/x1.zip", "1");
  const struct {
    std::vector<std::string> patterns;
    std::vector<std::string> names;  // listed, in order
    std::string totals;              // files and bytes
  } cases[] = {
      {{},
       {"gone.bak", "GONE.ZIP", "readme.nfo", "Tool.BAK", "tool.zip", "x1.zip", "x[1].zip"},
       "5        Total bytes: 15"},
      {{"*.nfo"},
       {"gone.bak", "GONE.ZIP", "Tool.BAK", "tool.zip", "x1.zip", "x[1].zip"},
       "4        Total bytes: 10"},
      {{"*.NFO"},
       {"gone.bak", "GONE.ZIP", "Tool.BAK", "tool.zip", "x1.zip", "x[1].zip"},
       "4        Total bytes: 10"},
      {{"*.nfo", "*.bak"},
       {"GONE.ZIP", "tool.zip", "x1.zip", "x[1].zip"},
       "3        Total bytes: 7"},
      {{"gone*"},
       {"readme.nfo", "Tool.BAK", "tool.zip", "x1.zip", "x[1].zip"},
       "5        Total bytes: 15"},
      // A bracket is a set of characters; one of its own is matched by a set that holds it.
      {{"x[1].zip"},
       {"gone.bak", "GONE.ZIP", "readme.nfo", "Tool.BAK", "tool.zip", "x[1].zip"},
       "4        Total bytes: 14"},
      {{"x[[]1].zip"},
       {"gone.bak", "GONE.ZIP", "readme.nfo", "Tool.BAK", "tool.zip", "x1.zip"},
       "4        Total bytes: 13"},
      {{"*"}, {}, "0        Total bytes: 0"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"/bbs/utils"};
    for (const std::string& pattern : c.patterns) {
      arguments.insert(arguments.begin(), {"--exclude", pattern});
    }
    const std::string shown = ::testing::PrintToString(c.patterns);
    ASSERT_EQ(Run(arguments), kListWritten) << shown;
    EXPECT_EQ(streams_.Error(), "") << shown;
    std::vector<std::string> names;
    for (const std::string& lead : LeadLines()) {
      if (lead[0] != ' ') names.push_back(lead.substr(0, lead.find(' ')));
    }
    EXPECT_EQ(names, c.names) << shown;
    EXPECT_NE(streams_.Output().find("\xB3 Area 1   \xB3 utils "), std::string::npos) << shown;
    EXPECT_NE(streams_.Output().find("Total files: " + c.totals + "\r\n"), std::string::npos)
        << shown;
  }
  // Case is ignored for ASCII letters only, as in every other name the list maker compares,
  // whatever the host's locale.
  AddFile("/bbs/utils/\xC3\x89lan.zip", "1");
  ASSERT_EQ(Run({"--exclude", "\xC3\xA9*", "--exclude", "TOOL.Z[I]P", "/bbs/utils"}), kListWritten);
  EXPECT_NE(streams_.Output().find("\x90lan.zip"), std::string::npos);
  EXPECT_EQ(streams_.Output().find("tool.zip"), std::string::npos);
  files_.Remove("/bbs/utils/\xC3\x89lan.zip");

  // The patterns choose files: a folder inside the area is still told of.
  files_.AddDirectory("/bbs/utils/old.nfo");
  ASSERT_EQ(Run({"--exclude", "*.nfo", "/bbs/utils"}), kListWritten);
  EXPECT_EQ(streams_.Error(),
            "varnox-list: 1 folder inside /bbs/utils is not listed; give it as an area or use "
            "--areas-from\n");

  // A row left out is not cleaned either: its name's control byte gives no warning. An area all
  // of whose rows are left out is still listed, empty.
  AddFile("/bbs/rows.tsv", std::string(kRows) + "Games\tBAD\x01NAME.EXE\t1\t1994-12-10\t\t\t\t\n");
  ASSERT_EQ(Run({"--from-tsv", "/bbs/rows.tsv", "--exclude", "*.exe"}), kListWritten);
  EXPECT_EQ(streams_.Error(), "");
  EXPECT_EQ(LeadLines(),
            (std::vector<std::string>{"DOOM.ZIP         2000 12-10-94  Rip and tear"}));
  EXPECT_NE(streams_.Output().find("\xB3 Area 1   \xB3 Utilities "), std::string::npos);
  EXPECT_NE(streams_.Output().find("Total areas: 2        Total files: 1 "), std::string::npos);
}

// --area-totals counts what each area lists (not its offline entries, nor the files left
// out), and --date-format reaches every date.
TEST_F(ListMakerRun, AreaTotalsAndADateFormatInARun) {
  AddFile("/bbs/utils/FILES.BBS", "GONE.ZIP [4] Offline\r\n");
  AddFile("/bbs/utils/a.zip", std::string(6000, 'a'));
  AddFile("/bbs/utils/b.zip", std::string(5000, 'b'));
  AddFile("/bbs/utils/c.nfo", "c");
  ASSERT_EQ(Run({"--area-totals", "--date-format", "ymd", "--exclude", "*.nfo", "/bbs/utils",
                 "/bbs/empty"}),
            kListWritten);
  EXPECT_EQ(streams_.Error(), "");
  const std::vector<std::string> lines = Lines();
  const std::string bar = "\xB3";
  EXPECT_EQ(lines[1], "Made on 26-12-22");
  EXPECT_EQ(lines[4],
            " " + bar + " Area 1   " + bar + " utils (2 files, 11K)" + std::string(43, ' ') + bar);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      " " + bar + " Area 2   " + bar + " empty (0 files, 0 bytes)" +
                          std::string(39, ' ') + bar),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "a.zip            6000 91-03-14"), lines.end());
  EXPECT_EQ(lines.back(), "   This list was made on 26-12-22");
}

// No uploader, from the command line or a row, leaves the totals line's label alone; the sizes
// of the rows add up past what 64 bits hold.
TEST_F(ListMakerRun, AnEmptyUploaderAndTotalsPast64Bits) {
  AddFile("/bbs/utils/a.zip", "a");
  const std::string labelAlone = "   Downloads . . :       0  Rated:           Uploader : ";
  const struct {
    std::string uploader;
    std::string error;
  } cases[] = {
      {"", ""},
      {" ", ""},
      {"\t", ""},
      {"\x1b[1m", "varnox-list: the uploader (--uploader): 1 escape sequence left out\n"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Run({"--uploader", c.uploader, "/bbs/utils"}), kListWritten) << c.uploader;
    EXPECT_EQ(streams_.Error(), c.error) << c.uploader;
    const std::vector<std::string> lines = Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), labelAlone), lines.end()) << c.uploader;
  }

  AddFile("/bbs/rows.tsv",
          "A\tBIG1.ISO\t9223372036854775807\t2024-01-31\t\t\t\t\n"
          "A\tBIG2.ISO\t9223372036854775807\t2024-01-31\t\t\t \t\n"
          "A\tTWO.TXT\t2\t2024-01-31\t\t\t\\t\t\n");
  ASSERT_EQ(Run({"--from-tsv", "/bbs/rows.tsv", "--uploader", ""}), kListWritten);
  EXPECT_EQ(streams_.Error(), "");
  const std::vector<std::string> lines = Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), labelAlone), 3);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "   Total areas: 1        Total files: 3        "
                      "Total bytes: 17,592,186,044,416M"),
            lines.end());
}

TEST_F(ListMakerRun, AMalformedRowLeavesTheOutputAlone) {
  AddFile("/bbs/rows.tsv", std::string(kRows) + "Games\tQUAKE.ZIP\t1\t1996-06-31\t1\t1\tx\ty\n");
  AddFile("/bbs/FILES.TXT", "the old list");
  EXPECT_EQ(Run({"--from-tsv", "/bbs/rows.tsv", "-o", "/bbs/FILES.TXT"}), kListNotMade);
  EXPECT_EQ(streams_.Error(),
            "varnox-list: /bbs/rows.tsv: line 5, field 4 (date): not a date YYYY-MM-DD: "
            "\"1996-06-31\"; no list was made\n");
  EXPECT_EQ(files_.Contents("/bbs/FILES.TXT"), "the old list");
  EXPECT_EQ(Run({"--from-tsv", "/bbs/none.tsv"}), kListNotMade);
  EXPECT_EQ(streams_.Error(),
            "varnox-list: /bbs/none.tsv: no such file or folder; no list was made\n");
  // Rows and area folders exclude each other, and an empty file name is refused as bad usage
  // before anything is opened.
  EXPECT_EQ(Run({"--from-tsv", "/bbs/rows.tsv", "/bbs/utils"}), kBadUsage);
  EXPECT_EQ(Run({"--from-tsv", ""}), kBadUsage);
}

// An output that is a file the run reads or lists, by any name that leads to it, is refused
// before anything is written, and every file stays as it was, no new one beside them.
TEST_F(ListMakerRun, AnOutputThatIsAFileTheRunReadsOrListsIsRefused) {
  AddFile("/bbs/utils/FILES.BBS", "A.ZIP Described\r\n");
  AddFile("/bbs/utils/DESCRIPT.ION", "a.zip Not read beside a FILES.BBS\r\n");
  AddFile("/bbs/utils/a.zip", "PK a");
  AddFile("/bbs/rows.tsv", kRows);
  files_.AddHardLink("/bbs/rows.tsv", "/bbs/web/rows.tsv");
  files_.SetOverlay();
  files_.AddOverlayView("/bbs/utils/a.zip", "/lower/utils/a.zip");
  const std::string tail = ", which the list would replace; no list was made\n";
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"-o", "/bbs/utils/FILES.BBS", "/bbs/utils"},
       "/bbs/utils/FILES.BBS: is the same file as /bbs/utils/FILES.BBS, a description file the "
       "run reads"},
      {{"-o", "/bbs/utils/DESCRIPT.ION", "/bbs/utils"},
       "/bbs/utils/DESCRIPT.ION: is the same file as /bbs/utils/DESCRIPT.ION, a description "
       "file the run reads"},
      {{"-o", "/bbs/utils/a.zip", "/bbs/empty", "/bbs/utils"},
       "/bbs/utils/a.zip: is the same file as /bbs/utils/a.zip, a file the run lists (not a "
       "list that varnox-list made)"},
      {{"-o", "/lower/utils/a.zip", "/bbs/utils"},
       "/lower/utils/a.zip: is the same file as /bbs/utils/a.zip, a file the run lists (not a "
       "list that varnox-list made)"},
      {{"--from-tsv", "/bbs/rows.tsv", "-o", "/bbs/rows.tsv"},
       "/bbs/rows.tsv: is the same file as /bbs/rows.tsv, the rows the run reads"},
      {{"--from-tsv", "/bbs/rows.tsv", "-o", "/bbs/web/rows.tsv"},
       "/bbs/web/rows.tsv: is the same file as /bbs/rows.tsv, the rows the run reads"},
  };
  const std::map<std::string, std::string> before = files_.AllFiles();
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.arguments), kListNotMade) << c.error;
    EXPECT_EQ(streams_.Error(), "varnox-list: " + c.error + tail);
    EXPECT_EQ(files_.AllFiles(), before) << c.error;
    EXPECT_EQ(files_.OpenHandles(), 0u) << c.error;
  }
}

// Standard output that is a file the run reads or lists takes nothing; nor does standard
// input as the -o file.
TEST_F(ListMakerRun, StandardStreamsThatAreFilesTheRunReadsAreRefused) {
  AddFile("/bbs/utils/FILES.BBS", "A.ZIP Described\r\n");
  AddFile("/bbs/utils/a.zip", "PK a");
  AddFile("/bbs/rows.tsv", kRows);
  files_.SetStandardStream(platform::StandardStream::kInput, "/bbs/rows.tsv");
  input_ = kRows;
  const std::map<std::string, std::string> before = files_.AllFiles();
  EXPECT_EQ(Run({"--from-tsv", "-", "-o", "/bbs/rows.tsv"}), kListNotMade);
  EXPECT_EQ(streams_.Error(),
            "varnox-list: /bbs/rows.tsv: is the same file as standard input, the rows the run "
            "reads, which the list would replace; no list was made\n");
  EXPECT_EQ(files_.AllFiles(), before);

  files_.SetStandardStream(platform::StandardStream::kOutput, "/bbs/utils/FILES.BBS");
  EXPECT_EQ(Run({"/bbs/empty", "/bbs/utils"}), kListNotMade);
  EXPECT_EQ(streams_.Error(),
            "varnox-list: standard output: is the same file as /bbs/utils/FILES.BBS, a "
            "description file the run reads, which the list would be written into; no list was "
            "made\n");
  EXPECT_EQ(streams_.Output(), "");
  files_.SetStandardStream(platform::StandardStream::kOutput, "/bbs/utils/a.zip");
  EXPECT_EQ(Run({"/bbs/utils"}), kListNotMade);
  EXPECT_NE(streams_.Error().find("/bbs/utils/a.zip, a file the run lists, which the list would "
                                  "be written into"),
            std::string::npos)
      << streams_.Error();
  EXPECT_EQ(streams_.Output(), "");
  EXPECT_EQ(files_.AllFiles(), before);
}

// A list without an area is one varnox cannot colour: rows that make none (an empty export, a
// failed query upstream) end the run with the output untouched; a folder, even an empty one,
// always makes its area.
TEST_F(ListMakerRun, RowsThatMakeNoAreaLeaveTheOutputAlone) {
  AddFile("/bbs/FILES.TXT", "the old list");
  AddFile("/bbs/header.tsv",
          "area\tname\tsize\tdate\tdownloads\trating\tuploader\tdescription\r\n");
  const struct {
    std::string input;  // standard input; empty for the header-only file
    std::string shown;
  } cases[] = {
      {"", "standard input"},
      {"\n\r\n", "standard input"},
      {"-", "/bbs/header.tsv"},
  };
  for (const auto& c : cases) {
    input_ = c.input == "-" ? "" : c.input;
    const std::string source = c.input == "-" ? "/bbs/header.tsv" : "-";
    EXPECT_EQ(Run({"--from-tsv", source, "-o", "/bbs/FILES.TXT"}), kListNotMade) << c.shown;
    EXPECT_EQ(streams_.Error(), "varnox-list: " + c.shown +
                                    ": holds no row, and a list needs at least one area; no list "
                                    "was made\n");
    EXPECT_EQ(files_.Contents("/bbs/FILES.TXT"), "the old list");
    EXPECT_EQ(files_.NamesIn("/bbs").size(), 4u) << "nothing left beside it";
  }
  ASSERT_EQ(Run({"/bbs/empty"}), kListWritten);
  EXPECT_NE(streams_.Output().find("\xB3 Area 1   \xB3 empty "), std::string::npos);
  EXPECT_NE(streams_.Output().find("   Total areas: 1        Total files: 0"), std::string::npos);
}

// The names and area titles of a list, in order: a long name's size line is no name.
std::vector<std::string> ListedNames(const std::vector<std::string>& leads) {
  std::vector<std::string> names;
  for (const std::string& lead : leads) {
    if (lead[0] != ' ') names.push_back(lead.substr(0, lead.find(' ')));
  }
  return names;
}

std::vector<std::string> AreaTitles(const std::vector<std::string>& lines) {
  std::vector<std::string> titles;
  for (size_t i = 1; i < lines.size(); ++i) {
    if (lines[i - 1].size() > 1 && lines[i - 1][1] == '\xDA' && lines[i].size() > 15) {
      std::string title = lines[i].substr(14, lines[i].size() - 15);
      title.erase(title.find_last_not_of(' ') + 1);
      titles.push_back(title);
    }
  }
  return titles;
}

// A list of new files by their dates, from the folders and from the rows: the first day is in,
// the day before it out, an offline entry has no date and an area without a new file goes; the
// second line says which files the list holds, and a list without one has an empty area.
TEST_F(ListMakerRun, NewFilesByTheirDates) {
  constexpr int64_t kDay = 86400;
  AddFile("/bbs/utils/FILES.BBS", "gone.zip Described, and not there\r\n");
  AddFile("/bbs/utils/today.zip", "t", kDec22Of2026 + kDay - 1);
  AddFile("/bbs/utils/dec16.zip", "16", kDec22Of2026 - 6 * kDay);
  AddFile("/bbs/utils/dec15.zip", "15", kDec22Of2026 - 6 * kDay - 1);
  // Old files whose names, and an area whose title, are warned of where they are listed.
  AddFile("/bbs/\x1b[1mold/old.zip", "1991");
  AddFile("/bbs/utils/esc\x1b[1m.zip", "1991");
  AddFile("/bbs/utils/caf\xE9.zip", "1991");
  AddFile("/bbs/utils/bar\x7F.zip", "1991");
  const std::string rows =
      "Games\tdec16.arj\t5\t2026-12-16\t\t\t\t\nGames\tdec15.arj\t5\t2026-12-15\t\t\t\t\n"
      "Old\told.arj\t5\t1991-03-14\t\t\t\t\n";
  const std::vector<std::string> folders = {"/bbs/utils", "/bbs/\x1b[1mold"};
  const std::vector<std::string> tsv = {"--from-tsv", "-"};
  const struct {
    std::vector<std::string> options;
    std::vector<std::string> from;  // the areas: the folders, or the rows
    std::vector<std::string> names;
    std::vector<std::string> titles;
    std::string second;  // the list's second line
  } cases[] = {
      {{"--new", "7"},
       folders,
       {"dec16.zip", "today.zip"},
       {"utils"},
       "Made on 12-22-26: files of the last 7 days, since 12-16-26"},
      {{"--new", "1"}, folders, {"today.zip"}, {"utils"}, "Made on 12-22-26: today's files"},
      {{"--new=8"},
       folders,
       {"dec15.zip", "dec16.zip", "today.zip"},
       {"utils"},
       "Made on 12-22-26: files of the last 8 days, since 12-15-26"},
      {{"--since", "2026-12-16"},
       folders,
       {"dec16.zip", "today.zip"},
       {"utils"},
       "Made on 12-22-26: files since 12-16-26"},
      {{"--since", "2026-12-15"},
       folders,
       {"dec15.zip", "dec16.zip", "today.zip"},
       {"utils"},
       "Made on 12-22-26: files since 12-15-26"},
      {{"--new", "7"},
       tsv,
       {"dec16.arj"},
       {"Games"},
       "Made on 12-22-26: files of the last 7 days, since 12-16-26"},
      {{"--since", "2026-12-15"},
       tsv,
       {"dec15.arj", "dec16.arj"},
       {"Games"},
       "Made on 12-22-26: files since 12-15-26"},
      {{"--since", "2027-01-01"},
       folders,
       {},
       {"No new files since 01-01-27"},
       "Made on 12-22-26: files since 01-01-27"},
      {{"--date-format=ymd", "--since", "2027-01-01"},
       folders,
       {},
       {"No new files since 27-01-01"},
       "Made on 26-12-22: files since 27-01-01"},
      {{"--since", "2027-01-01"},
       tsv,
       {},
       {"No new files since 01-01-27"},
       "Made on 12-22-26: files since 01-01-27"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), c.from.begin(), c.from.end());
    const std::string shown = c.options[0] + (c.options.size() > 1 ? " " + c.options[1] : "") +
                              (c.from == tsv ? " (rows)" : "");
    input_ = rows;
    ASSERT_EQ(Run(arguments), kListWritten) << shown << "\n" << streams_.Error();
    EXPECT_EQ(streams_.Error(), "") << shown;
    const std::vector<std::string> lines = Lines();
    EXPECT_EQ(ListedNames(LeadLines()), c.names) << shown;
    EXPECT_EQ(AreaTitles(lines), c.titles) << shown;
    ASSERT_GT(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Master File Listing") << shown;
    EXPECT_EQ(lines[1], c.second) << shown;
    if (c.names.empty()) {
      // The area holds no entry: its box and gap line, then the summary.
      EXPECT_EQ(lines[7].substr(0, 4), "  \xC4\xC4") << shown;
      EXPECT_NE(streams_.Output().find("Total areas: 0        Total files: 0"), std::string::npos)
          << shown;
    }
  }
  // Without a choice of files the second line is the date alone, and the old files and area
  // are warned of.
  ASSERT_EQ(Run(folders), kListWritten);
  EXPECT_EQ(Lines()[1], "Made on 12-22-26");
  EXPECT_NE(streams_.Error().find("esc?[1m.zip"), std::string::npos) << streams_.Error();
  EXPECT_NE(streams_.Error().find("the title of area 2"), std::string::npos) << streams_.Error();
}

TEST_F(ListMakerRun, TheChoiceOfNewFilesIsBadUsageWhereItIsNotOne) {
  const struct {
    std::vector<std::string> options;
    std::string error;
  } cases[] = {
      {{"--new", "7", "--since", "2026-12-01"},
       "options --new and --since cannot be given together"},
      {{"--since", "2026-12-01", "--new", "7"},
       "options --new and --since cannot be given together"},
      {{"--new", "0"}, "option --new takes a whole number of days from 1 to 99999, not \"0\""},
      {{"--new", "-3"}, "option --new takes a whole number of days from 1 to 99999, not \"-3\""},
      {{"--new", "7days"},
       "option --new takes a whole number of days from 1 to 99999, not \"7days\""},
      {{"--new", "100000"},
       "option --new takes a whole number of days from 1 to 99999, not \"100000\""},
      {{"--new="}, "option --new takes a whole number of days from 1 to 99999, not \"\""},
      {{"--since", "2026-02-29"}, "option --since takes a date YYYY-MM-DD, not \"2026-02-29\""},
      {{"--since", "12-22-26"}, "option --since takes a date YYYY-MM-DD, not \"12-22-26\""},
      {{"--new-since-list="}, "option --new-since-list needs a file name"},
      {{"--new-since-list", "-"},
       "option --new-since-list takes the file of an earlier list, not standard input"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = c.options;
    arguments.push_back("/bbs/utils");
    EXPECT_EQ(Run(arguments), kBadUsage) << c.error;
    EXPECT_EQ(streams_.Error(), "varnox-list: " + c.error + "\n");
    EXPECT_EQ(streams_.Output(), "");
  }
}

// A list of the files that an earlier full list does not hold, night after night: by area
// title, name and size field, whatever their dates, read from either layout of a long name.
TEST_F(ListMakerRun, NewFilesSinceAnEarlierList) {
  constexpr int64_t kDay = 86400;
  const std::string longName = "a_long_name_for_the_board.zip";
  const auto board = [&] {
    files_ = FakeFileSystem();
    AddFile("/bbs/utils/FILES.BBS", "a.zip Kept\r\nb.zip Kept too\r\ngone.zip Offline\r\n");
    AddFile("/bbs/utils/a.zip", "aaaa");
    AddFile("/bbs/utils/b.zip", "bbbb");
    AddFile("/bbs/utils/" + longName, "long");
    AddFile("/bbs/games/doom.zip", "doom");
  };
  // The list the run before made, as a sysop's nightly run makes it.
  const auto lastNight = [&](const std::vector<std::string>& given) {
    std::vector<std::string> arguments = {"-o", "/bbs/FILES.TXT"};
    arguments.insert(arguments.end(), given.begin(), given.end());
    ASSERT_EQ(Run(arguments), kListWritten) << streams_.Error();
    files_.SetModificationTime("/bbs/FILES.TXT", kDec22Of2026 - kDay);
  };
  // The same list in the layout before a long name stood alone on its lead line.
  const std::string bar = "\xB3";
  const auto box = [&](const std::string& number, const std::string& title) {
    return " \xDA" + std::string(10, '\xC4') + "\xC2" + std::string(64, '\xC4') + "\xBF\r\n " +
           bar + " Area " + number + "   " + bar + " " + title +
           std::string(63 - title.size(), ' ') + bar + "\r\n \xC0" + std::string(10, '\xC4') +
           "\xC1" + std::string(64, '\xC4') + "\xD9\r\n\r\n";
  };
  const std::string block =
      "             " + std::string(50, '-') +
      "\r\n   Downloads . . :       0  Rated:           Uploader : Sysop\r\n\r\n";
  const auto lead = [](const std::string& name, const std::string& size, const std::string& date,
                       const std::string& text) {
    std::string line = name.size() > 12 ? name : name + std::string(12 - name.size(), ' ');
    line += " " + std::string(8 - size.size(), ' ') + size + " " + date;
    if (!text.empty())
      line += std::string(std::max<size_t>(32, line.size() + 2) - line.size(), ' ') + text;
    return line + "\r\n";
  };
  const std::string before =
      "Master File Listing\r\nMade on 12-21-26\r\n\r\n" + box("1", "utils") +
      lead("a.zip", "4", "03-14-91", "Kept") + block + lead(longName, "4", "03-14-91", "Its text") +
      "             " + bar + " more of it\r\n" + block +
      lead("b.zip", "4", "03-14-91", "Kept too") + block +
      lead("gone.zip", "offline", std::string(8, ' '), "Offline") + block + box("2", "Games") +
      lead("doom.zip", "4", "03-14-91", "") + block + "  " + std::string(76, '\xC4') +
      "\r\n   Total areas: 2\r\n \xC9\xCD\xBB\r\n \xBA x \xBA\r\n \xC8\xCD\xBC\r\n"
      "   This list was made on 12-21-26\r\n";

  const std::vector<std::string> areas = {"/bbs/utils", "Games=/bbs/games"};
  const std::string longTitle =
      "A rather long area title for the board's utilities and tools=/bbs/games";
  const std::string newList = "--new-since-list=/bbs/FILES.TXT";
  const struct {
    const char* what;
    std::function<void()> change;  // after last night's list
    std::vector<std::string> options;
    std::vector<std::string> names;
    std::vector<std::string> titles;
  } cases[] = {
      {"nothing new", [] {}, {}, {}, {"No new files since 12-21-26"}},
      {"a file added and one renamed",
       [&] {
         AddFile("/bbs/utils/new.zip", "n");
         files_.Remove("/bbs/utils/b.zip");
         AddFile("/bbs/utils/b2.zip", "bbbb");
       },
       {},
       {"b2.zip", "new.zip"},
       {"utils"}},
      {"files resized, a long name among them",
       [&] {
         AddFile("/bbs/utils/a.zip", "aaaaa");
         AddFile("/bbs/utils/" + longName, "longer");
       },
       {},
       {"a.zip", longName},
       {"utils"}},
      {"a file touched, its size the same: dates are not compared",
       [&] { files_.SetModificationTime("/bbs/utils/a.zip", kDec22Of2026); },
       {},
       {},
       {"No new files since 12-21-26"}},
      {"an area renamed: all its files are new",
       [&] {},
       {"/bbs/utils", "Doom=/bbs/games"},
       {"doom.zip"},
       {"Doom"}},
      {"the layout before, unchanged",
       [&] { AddFile("/bbs/FILES.TXT", before); },
       {},
       {},
       {"No new files since 03-14-91"}},
      {"the layout before, a long name resized",
       [&] {
         AddFile("/bbs/FILES.TXT", before);
         AddFile("/bbs/utils/" + longName, "longer");
       },
       {},
       {longName},
       {"utils"}},
      {"last night's list with each area's totals in its title",
       [&] {
         lastNight({"--area-totals", "/bbs/utils", "Games=/bbs/games"});
         AddFile("/bbs/games/quake.zip", "q");
       },
       {},
       {"quake.zip"},
       {"Games"}},
      {"a long title cut for last night's totals, totals tonight",
       [&] {
         lastNight({"--area-totals", "/bbs/utils", longTitle});
       },
       {"--area-totals", "/bbs/utils", longTitle},
       {},
       {"No new files since 12-21-26"}},
      {"a long title cut for last night's totals, none tonight",
       [&] {
         lastNight({"--area-totals", "/bbs/utils", longTitle});
       },
       {"/bbs/utils", longTitle},
       {},
       {"No new files since 12-21-26"}},
      {"a long title cut to the box last night, totals tonight",
       [&] {
         lastNight({"/bbs/utils", longTitle});
       },
       {"--area-totals", "/bbs/utils", longTitle},
       {},
       {"No new files since 12-21-26"}},
      {"a long title cut for totals, a file added to it",
       [&] {
         lastNight({"--area-totals", "/bbs/utils", longTitle});
         AddFile("/bbs/games/quake.zip", "q");
       },
       {"--area-totals", "/bbs/utils", longTitle},
       {"quake.zip"},
       {"A rather long area title for the board's util (1 file, 1 bytes)"}},
      {"the earlier list in an area, described there",
       [&] {
         AddFile("/bbs/utils/FILES.BBS",
                 "a.zip Kept\r\nb.zip Kept too\r\ngone.zip Offline\r\nFILES.TXT The list\r\n");
         ASSERT_EQ(Run({"-o", "/bbs/utils/FILES.TXT", "/bbs/utils", "Games=/bbs/games"}),
                   kListWritten);
         files_.SetModificationTime("/bbs/utils/FILES.TXT", kDec22Of2026 - kDay);
       },
       {"--new-since-list=/bbs/utils/FILES.TXT", "/bbs/utils", "Games=/bbs/games"},
       {},
       {"No new files since 12-21-26"}},
      {"a folder whose name ends like totals, with totals",
       [&] {
         AddFile("/bbs/Stuff (3 files, 12K)/doom.zip", "doom");
         lastNight({"--area-totals", "/bbs/Stuff (3 files, 12K)"});
       },
       {"--area-totals", "/bbs/Stuff (3 files, 12K)"},
       {},
       {"No new files since 12-21-26"}},
      {"a folder whose name ends like totals, without them",
       [&] {
         AddFile("/bbs/Stuff (3 files, 12K)/doom.zip", "doom");
         lastNight({"/bbs/Stuff (3 files, 12K)"});
       },
       {"/bbs/Stuff (3 files, 12K)"},
       {},
       {"No new files since 12-21-26"}},
      {"with --new: files new by both",
       [&] {
         AddFile("/bbs/utils/new.zip", "n", kDec22Of2026);
         AddFile("/bbs/utils/older.zip", "o", kDec22Of2026 - 7 * kDay);
       },
       {"--new", "7"},
       {"new.zip"},
       {"utils"}},
  };
  for (const auto& c : cases) {
    board();
    lastNight(areas);
    c.change();
    std::vector<std::string> arguments = {newList};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    if (c.options.empty() || c.options[0] == "--new") {
      arguments.insert(arguments.end(), areas.begin(), areas.end());
    }
    ASSERT_EQ(Run(arguments), kListWritten) << c.what << "\n" << streams_.Error();
    EXPECT_EQ(streams_.Error(), "") << c.what;
    EXPECT_EQ(ListedNames(LeadLines()), c.names) << c.what;
    EXPECT_EQ(AreaTitles(Lines()), c.titles) << c.what;
    EXPECT_EQ(Lines()[1], c.options.empty() || c.options[0] != "--new"
                              ? "Made on 12-22-26: files not in FILES.TXT"
                              : "Made on 12-22-26: files of the last 7 days, since 12-16-26, not "
                                "in FILES.TXT")
        << c.what;
  }
}

// Twins whose names differ only in case: an entry describes the one of exactly its name, and
// the other is undescribed, in the full list and in a list of new files alike.
TEST_F(ListMakerRun, AnEntryDescribesOneOfTwinsByCase) {
  platform::FakeArchiveReader::Archive withDiz;
  withDiz.entries = {{"FILE_ID.DIZ", "From its DIZ"}};
  archives_.Add("PK twin", withDiz);
  AddFile("/bbs/twins/FILES.BBS", "FOO.ZIP [42] From FILES.BBS\r\n");
  AddFile("/bbs/twins/FOO.ZIP", "FOO");
  ASSERT_EQ(Run({"-o", "/bbs/FILES.TXT", "/bbs/twins"}), kListWritten) << streams_.Error();
  AddFile("/bbs/twins/foo.zip", "PK twin");
  const std::string foo = "FOO.ZIP             3 03-14-91  From FILES.BBS";
  const std::string twin = "foo.zip             7 03-14-91  From its DIZ";
  const struct {
    std::vector<std::string> options;
    std::vector<std::string> leads;
    std::vector<std::string> downloads;
  } cases[] = {
      {{}, {foo, twin}, {"42", "0"}},
      {{"--new-since-list", "/bbs/FILES.TXT"}, {twin}, {"0"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = c.options;
    arguments.push_back("/bbs/twins");
    ASSERT_EQ(Run(arguments), kListWritten) << streams_.Error();
    EXPECT_EQ(streams_.Error(), "");
    EXPECT_EQ(LeadLines(), c.leads);
    std::vector<std::string> downloads;
    for (const std::string& line : Lines()) {
      if (line.rfind("   Downloads . . :", 0) != 0) continue;
      const std::string count = line.substr(18, 8);
      downloads.push_back(count.substr(count.find_first_not_of(' ')));
    }
    EXPECT_EQ(downloads, c.downloads);
  }
}

// The earlier list must be one of varnox-list's, and no file the list replaces; a missing one
// is the first night's, when every file is new.
TEST_F(ListMakerRun, AnEarlierListThatIsNotOneIsRefused) {
  AddFile("/bbs/utils/a.zip", "a");
  AddFile("/bbs/NEWFILES.TXT", "the new files of last night");
  AddFile("/bbs/OTHER.TXT", "Master File Listing\r\nof another program\r\n");
  files_.AddDirectory("/bbs/FOLDER.TXT");
  files_.AddSpecial("/bbs/FIFO.TXT");
  files_.SetWorkingDirectory("/bbs");
  ASSERT_EQ(Run({"-o", "/bbs/FILES.TXT", "/bbs/utils"}), kListWritten);
  const std::string notOne =
      "is not a list that varnox-list made: its first line does not end with \"Master File "
      "Listing\", or its last does not begin with \"   This list was made on\"";
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"--new-since-list", "/bbs/OTHER.TXT"}, "/bbs/OTHER.TXT: " + notOne},
      {{"--new-since-list", "/bbs/utils/a.zip"}, "/bbs/utils/a.zip: " + notOne},
      {{"--new-since-list", "/bbs/FOLDER.TXT"}, "/bbs/FOLDER.TXT: a folder"},
      {{"--new-since-list", "/bbs/FILES.TXT", "-o", "/bbs/FILES.TXT"},
       "/bbs/FILES.TXT: is the same file as /bbs/FILES.TXT, the earlier list the run compares "
       "with, which the list would replace"},
      {{"--new-since-list", "/bbs/NEWFILES.TXT", "-o", "/bbs/NEWFILES.TXT"},
       "/bbs/NEWFILES.TXT: is the same file as /bbs/NEWFILES.TXT, the earlier list the run "
       "compares with, which the list would replace"},
      {{"--new-since-list", "/bbs/FIFO.TXT"},
       "/bbs/FIFO.TXT: is not a regular file, as a list that varnox-list made is"},
      {{"--new-since-list", "/bbs/MISS.TXT", "-o", "/bbs/MISS.TXT"},
       "/bbs/MISS.TXT: is the same file as /bbs/MISS.TXT, the earlier list the run compares "
       "with, which the list would replace"},
      {{"--new-since-list", "/bbs/MISS.TXT", "-o", "MISS.TXT"},
       "MISS.TXT: is the same file as /bbs/MISS.TXT, the earlier list the run compares with, "
       "which the list would replace"},
  };
  const std::map<std::string, std::string> before = files_.AllFiles();
  for (const auto& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    if (arguments.size() == 2) arguments.insert(arguments.end(), {"-o", "/bbs/NEWFILES.TXT"});
    arguments.push_back("/bbs/utils");
    EXPECT_EQ(Run(arguments), kListNotMade) << c.error;
    EXPECT_EQ(streams_.Error(), "varnox-list: " + c.error + "; no list was made\n");
    EXPECT_EQ(files_.AllFiles(), before) << c.error;
    EXPECT_EQ(files_.OpenHandles(), 0u) << c.error;
  }

  ASSERT_EQ(Run({"--new-since-list", "/bbs/NONE.TXT", "/bbs/utils"}), kListWritten);
  EXPECT_EQ(streams_.Error(),
            "varnox-list: /bbs/NONE.TXT: no such file; every file is taken as new, as on a first "
            "run\n");
  EXPECT_EQ(ListedNames(LeadLines()), std::vector<std::string>{"a.zip"});
  EXPECT_EQ(Lines()[1], "Made on 12-22-26: files not in NONE.TXT");
}

}  // namespace
}  // namespace varnox::list

namespace varnox::list {
namespace {

// A board that keeps its areas as the folders of one directory, /srv/files: in mixed case, one
// a symbolic link to a folder elsewhere (the fake has no links: a second name for the folder
// is what a followed link shows), one beginning with a point, and files at the top level.
class AreasFromRun : public ListMakerRun {
 protected:
  AreasFromRun() {
    AddFile("/srv/files/Utils/a.zip", "a");
    AddFile("/srv/files/games/b.zip", "b");
    files_.AddDirectory("/srv/files/apps");
    files_.AddDirectory("/elsewhere/zeta");
    files_.AddHardLink("/elsewhere/zeta", "/srv/files/Zeta");
    AddFile("/srv/files/.hidden/c.zip", "c");
    AddFile("/srv/files/README", "not an area");
    files_.AddDirectory("/srv/more/Extra");
    files_.AddDirectory("/srv/none");
    AddFile("/srv/onlyfiles/FILES.TXT", "an old list");
  }

  // "NUMBER TITLE" of each area box, in order.
  std::vector<std::string> Titles() const {
    std::vector<std::string> titles;
    const std::string tag = " \xB3 Area ";
    for (const std::string& line : Lines()) {
      if (line.rfind(tag, 0) != 0) continue;
      const size_t bar = line.find('\xB3', tag.size());
      const std::string number = line.substr(tag.size(), line.find(' ', tag.size()) - tag.size());
      std::string title = line.substr(bar + 2, line.rfind('\xB3') - bar - 2);
      title.erase(title.find_last_not_of(' ') + 1);
      titles.push_back(number + " " + title);
    }
    return titles;
  }
};

TEST_F(AreasFromRun, TheFoldersOfADirectoryAreAreasInOrder) {
  const std::vector<std::string> board = {"apps", "games", "Utils", "Zeta"};
  const auto numbered = [](std::vector<std::string> titles) {
    for (size_t i = 0; i < titles.size(); ++i) titles[i] = std::to_string(i + 1) + " " + titles[i];
    return titles;
  };
  const auto with = [&](std::vector<std::string> before, std::vector<std::string> after) {
    before.insert(before.end(), board.begin(), board.end());
    before.insert(before.end(), after.begin(), after.end());
    return numbered(before);
  };
  const std::string noArea = ", and a list needs at least one area; no list was made\n";
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::vector<std::string> titles;
    std::string error;    // all of standard error
    bool denied = false;  // the first listing of a folder is refused
  } cases[] = {
      {{"--areas-from", "/srv/files"}, kListWritten, numbered(board), ""},
      {{"--areas-from=/srv/files/"}, kListWritten, numbered(board), ""},
      // In command-line order, mixed with the areas given one by one, options among them.
      {{"Tools=/bbs/utils", "--areas-from", "/srv/files", "--sort", "size", "/bbs/empty"},
       kListWritten,
       with({"Tools"}, {"empty"}),
       ""},
      {{"--areas-from", "/srv/files", "/bbs/empty", "--areas-from", "/srv/more"},
       kListWritten,
       with({}, {"empty", "Extra"}),
       ""},
      {{"/bbs/empty", "--", "--areas-from"},
       kListNotMade,
       {},
       "varnox-list: --areas-from: no such file or folder; no list was made\n"},
      // A directory without a folder adds no area; alone, it makes no list.
      {{"--areas-from", "/srv/none", "/bbs/empty", "--areas-from", "/srv/onlyfiles"},
       kListWritten,
       numbered({"empty"}),
       ""},
      {{"--areas-from", "/srv/none"},
       kListNotMade,
       {},
       "varnox-list: /srv/none: holds no folder" + noArea},
      {{"--areas-from", "/srv/none", "--areas-from", "/srv/onlyfiles"},
       kListNotMade,
       {},
       "varnox-list: /srv/none and /srv/onlyfiles: hold no folder" + noArea},
      {{"--areas-from", "/srv/gone", "/bbs/empty"},
       kListNotMade,
       {},
       "varnox-list: /srv/gone: no such file or folder; no list was made\n"},
      {{"/bbs/empty", "--areas-from", "/srv/files/README"},
       kListNotMade,
       {},
       "varnox-list: /srv/files/README: not a folder; no list was made\n"},
      {{"--areas-from", "/srv/files", "/bbs/empty"},
       kListNotMade,
       {},
       "varnox-list: /srv/files: permission denied; no list was made\n",
       true},
      {{"--areas-from="}, kBadUsage, {}, "varnox-list: option --areas-from needs a folder name\n"},
      {{"/bbs/empty", "--areas-from"},
       kBadUsage,
       {},
       "varnox-list: option --areas-from needs a value\n"},
      {{"--from-tsv", "-", "--areas-from", "/srv/files", "/bbs/empty"},
       kBadUsage,
       {},
       "varnox-list: --from-tsv takes its areas from the file, not \"--areas-from /srv/files\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    if (c.denied) files_.FailCall(Operation::kListDirectory, HostCondition::kAccessDenied);
    EXPECT_EQ(Run(c.arguments), c.status);
    EXPECT_EQ(streams_.Error(), c.error);
    EXPECT_EQ(Titles(), c.titles);
  }

  // A folder's entry whose facts cannot be had (a link that leads nowhere) is named: the
  // fake lists in reverse name order, so the first entry looked up is "lost".
  files_.AddDirectory("/srv/odd/found");
  files_.AddDirectory("/srv/odd/lost");
  files_.FailCall(Operation::kStat, HostCondition::kNotFound);
  ASSERT_EQ(Run({"--areas-from", "/srv/odd"}), kListWritten);
  EXPECT_EQ(streams_.Error(),
            "varnox-list: /srv/odd/lost: cannot be read (no such file or folder); it is not "
            "listed as an area\n");
  EXPECT_EQ(Titles(), numbered({"found"}));

  // The areas found count toward the most a list may have.
  std::vector<std::string> arguments(kMostAreas - 1, "/bbs/empty");
  arguments.insert(arguments.end(), {"--areas-from", "/srv/files"});
  EXPECT_EQ(Run(arguments), kListNotMade);
  EXPECT_EQ(streams_.Error(),
            "varnox-list: /srv/files: brings the list past 9999 areas; no list was made\n");
}

// The areas found are areas like any other: the -o file may not be one of their files, an
// earlier list in one of them is replaced and left out, and a list at the top level of the
// directory is in no area.
TEST_F(AreasFromRun, TheOutputRulesHoldForTheAreasFound) {
  const std::map<std::string, std::string> before = files_.AllFiles();
  EXPECT_EQ(Run({"-o", "/srv/files/games/b.zip", "--areas-from", "/srv/files"}), kListNotMade);
  EXPECT_EQ(streams_.Error(),
            "varnox-list: /srv/files/games/b.zip: is the same file as /srv/files/games/b.zip, a "
            "file the run lists (not a list that varnox-list made), which the list would replace; "
            "no list was made\n");
  EXPECT_EQ(files_.AllFiles(), before);

  files_.SetStandardStream(platform::StandardStream::kOutput, "/srv/files/Utils/a.zip");
  EXPECT_EQ(Run({"--areas-from", "/srv/files"}), kListNotMade);
  EXPECT_NE(streams_.Error().find("/srv/files/Utils/a.zip, a file the run lists, which the list "
                                  "would be written into"),
            std::string::npos)
      << streams_.Error();
  EXPECT_EQ(streams_.Output(), "");
  EXPECT_EQ(files_.AllFiles(), before);

  for (const std::string output : {"/srv/files/FILES.TXT", "/srv/files/games/FILES.TXT"}) {
    SCOPED_TRACE(output);
    for (int night = 1; night <= 2; ++night) {
      ASSERT_EQ(Run({"--areas-from", "/srv/files", "-o", output}), kListWritten);
      EXPECT_EQ(streams_.Error(), "");
    }
    const std::string list = files_.Contents(output);
    EXPECT_NE(list.find("b.zip"), std::string::npos);
    EXPECT_EQ(list.find("FILES.TXT"), std::string::npos);
    EXPECT_NE(list.find("Total areas: 4        Total files: 2"), std::string::npos);
  }
}

// A folder inside an area is not listed, and never passed by without a word: one warning an
// area names how many there are, those beginning with a point not counted.
TEST_F(ListMakerRun, FoldersInsideAnAreaAreNamed) {
  const std::string hint = "; give them as areas or use --areas-from\n";
  const struct {
    std::vector<std::string> folders;
    std::string area;  // as given
    std::string error;
  } cases[] = {
      {{}, "/bbs/a0", ""},
      {{".git"}, "/bbs/a1", ""},
      {{"old"},
       "Tools=/bbs/a2/",
       "varnox-list: 1 folder inside /bbs/a2/ is not listed; give it as an area or use "
       "--areas-from\n"},
      {{"one", "Two", ".svn", "three"},
       "/bbs/a3",
       "varnox-list: 3 folders inside /bbs/a3 are not listed" + hint},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.area);
    const std::string folder = c.area.substr(c.area.find('/'));
    AddFile(folder + "/a.zip", "a");
    for (const std::string& inside : c.folders) AddFile(folder + "/" + inside + "/b.zip", "b");
    ASSERT_EQ(Run({c.area}), kListWritten);
    EXPECT_EQ(streams_.Error(), c.error);
    EXPECT_EQ(LeadLines().size(), 1u) << "only the area's own file";
  }
  // Each area its own warning, a linked folder counted; its areas' inner folders by
  // --areas-from too.
  files_.AddHardLink("/bbs/a2/old", "/bbs/a0/linked");
  ASSERT_EQ(Run({"/bbs/a0", "--areas-from", "/bbs", "/bbs/empty"}), kListWritten);
  EXPECT_EQ(streams_.Error(),
            "varnox-list: 1 folder inside /bbs/a0 is not listed; give it as an area or use "
            "--areas-from\n"
            "varnox-list: 1 folder inside /bbs/a0 is not listed; give it as an area or use "
            "--areas-from\n"
            "varnox-list: 1 folder inside /bbs/a2 is not listed; give it as an area or use "
            "--areas-from\n"
            "varnox-list: 3 folders inside /bbs/a3 are not listed" +
                hint);
}

}  // namespace
}  // namespace varnox::list
