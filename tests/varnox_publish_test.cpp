// varnox-publish on the real programs, in a scratch board: its three outputs made in order and
// each replaced only when whole, a failing step that leaves the later outputs as they were, a
// quiet run whose warnings go into their file, and a configuration read as data and refused,
// by its line, before anything runs.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_run.h"
#include "tests/support/scratch_files.h"

namespace varnox::testing {
namespace {

#define CRLF "\r\n"

const std::string kPublish = VARNOX_PUBLISH_BINARY;

// The parts of the board's configuration that every run needs, from its folder etc/; the
// first title holds "=" and begins with "-", the second area is a folder alone.
const std::vector<std::string> kCore = {
    "board = The Pralund BBS",          "area = -= Utilities =- = ../bbs/files/utils",
    "area = ../bbs/files/games",        "list = ../bbs/lists/FILES.TXT",
    "header = ../bbs/lists/HEADER.TXT", "output = ../bbs/lists/FILES.ANS",
    "colours = 9 14 15 11 7 3 10 15",   "page = ../bbs/www/files.html",
};

std::string KeyOf(const std::string& line) {
  return line.substr(0, line.find(' '));
}

class Publish : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"etc", "bbs", "bbs/files", "bbs/files/utils", "bbs/files/games",
                               "bbs/lists", "bbs/www"}) {
      dir_.MakeDirectory(folder);
    }
    dir_.WriteFile("bbs/files/utils/FILES.BBS", "A.ZIP First file" CRLF "B.ZIP Second file" CRLF);
    dir_.WriteFile("bbs/files/utils/a.zip", "a");
    dir_.WriteFile("bbs/files/utils/b.zip", "b");
    dir_.WriteFile("bbs/files/games/g.zip", "g");
    dir_.WriteFile("bbs/lists/HEADER.TXT", "The Pralund BBS" CRLF);
    root_ = std::filesystem::canonical(dir_.Path()).string();
    WriteConf({});
  }

  // BOARD.CONF: `lines` first, then the core's lines but those of a key in `dropped`.
  void WriteConf(const std::vector<std::string>& lines, const std::set<std::string>& dropped = {}) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    for (const std::string& line : kCore) {
      if (!dropped.count(KeyOf(line))) text += line + "\n";
    }
    dir_.WriteFile("etc/BOARD.CONF", text);
  }

  std::string Conf() const { return root_ + "/etc/BOARD.CONF"; }

  // A run from another working directory, as root with --as-root (CI runs as root).
  ChildResult Run(std::vector<std::string> arguments = {},
                  const std::vector<std::string>& environment = {}) {
    ChildRun run;
    run.argv = {kPublish};
    if (geteuid() == 0) run.argv.push_back("--as-root");
    if (arguments.empty()) arguments = {Conf()};
    run.argv.insert(run.argv.end(), arguments.begin(), arguments.end());
    run.workingDirectory = root_;
    run.environment = environment;
    return RunChild(run);
  }

  std::string Lists(const std::string& name) const { return dir_.ReadFile("bbs/lists/" + name); }

  ScratchDirectory dir_;
  std::string root_;  // the scratch folder's physical path, as the messages give it
};

TEST_F(Publish, MakesTheThreeOutputsAndPrintsNothing) {
  // CR LF line ends, comments, blanks around keys and values, no line end on the last line.
  std::string text = "# The Pralund BBS" CRLF CRLF;
  for (const std::string& line : kCore) text += "  " + line + " \t" CRLF;
  dir_.WriteFile("etc/BOARD.CONF", text + "sort = name");
  const ChildResult run = Run();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");

  // The list is what varnox-list makes of the areas; the title "-= Utilities =-" is whole.
  ChildRun direct;
  direct.argv = {VARNOX_LIST_BINARY,
                 "--board",
                 "The Pralund BBS",
                 "-o",
                 dir_.Path("direct.txt"),
                 "--",
                 "-= Utilities =-=" + root_ + "/bbs/files/utils",
                 root_ + "/bbs/files/games"};
  ASSERT_EQ(RunChild(direct).status, 0);
  EXPECT_EQ(Lists("FILES.TXT"), dir_.ReadFile("direct.txt"));
  EXPECT_NE(Lists("FILES.TXT").find("\xB3 -= Utilities =- "), std::string::npos);
  EXPECT_NE(Lists("FILES.TXT").find("\xB3 games "), std::string::npos);

  // The coloured list is varnox's, run in the list's folder on the configuration beside it.
  EXPECT_EQ(Lists("FILES.TXT.cfg"),
            "HEADER.TXT" CRLF "FILES.TXT" CRLF "FILES.ANS" CRLF "9" CRLF "14" CRLF "15" CRLF
            "11" CRLF "7" CRLF "3" CRLF "10" CRLF "15" CRLF);
  const std::string coloured = Lists("FILES.ANS");
  EXPECT_EQ(coloured.rfind("The Pralund BBS" CRLF, 0), 0u);
  ChildRun varnox;
  varnox.argv = {VARNOX_BINARY, "FILES.TXT.cfg"};
  varnox.workingDirectory = dir_.Path("bbs/lists");
  ASSERT_EQ(RunChild(varnox).status, 0);
  EXPECT_EQ(Lists("FILES.ANS"), coloured);

  const std::string page = dir_.ReadFile("bbs/www/files.html");
  EXPECT_NE(page.find("<pre>"), std::string::npos);
  EXPECT_NE(page.find("First file"), std::string::npos);
  EXPECT_EQ(Lists("FILES.TXT.warnings"), "");
  // Nothing else was written: no file of the run is left behind.
  EXPECT_EQ(dir_.Names("bbs/lists"),
            (std::vector<std::string>{"FILES.ANS", "FILES.TXT", "FILES.TXT.cfg",
                                      "FILES.TXT.warnings", "HEADER.TXT"}));
  EXPECT_EQ(dir_.Names("bbs/www"), std::vector<std::string>{"files.html"});
  EXPECT_EQ(dir_.Names("etc"), std::vector<std::string>{"BOARD.CONF"});
}

TEST_F(Publish, WarningsGoIntoTheirFileAndVerboseCountsThem) {
  dir_.WriteFile("bbs/files/utils/FILES.BBS", "A.ZIP First \x01 file" CRLF);
  const std::string warning =
      "varnox-list: " + root_ + "/bbs/files/utils/FILES.BBS, line 1: 1 control byte left out\n";
  ChildResult run = Run();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out + run.err, "");
  EXPECT_EQ(Lists("FILES.TXT.warnings"), warning);

  run = Run({"--verbose", Conf()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "varnox-publish: all written; 1 line of warnings, in " + root_ +
                         "/bbs/lists/FILES.TXT.warnings\n");
  EXPECT_EQ(run.err, "");

  // Each run replaces the file: a run without a warning leaves it empty.
  dir_.WriteFile("bbs/files/utils/FILES.BBS", "A.ZIP First file" CRLF);
  run = Run({"--verbose", Conf()});
  EXPECT_EQ(run.out, "varnox-publish: all written; no warnings\n");
  EXPECT_EQ(Lists("FILES.TXT.warnings"), "");
}

// A PATH of every program on the test's own but aha: links to them in `folder`.
std::string PathWithoutAha(ScratchDirectory& dir, const std::string& folder) {
  dir.MakeDirectory(folder);
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  for (size_t start = 0; start <= path.size();) {
    const size_t end = std::min(path.find(':', start), path.size());
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(path.substr(start, end - start), error)) {
      const std::string name = entry.path().filename().string();
      if (name != "aha" && !dir.Exists(folder + "/" + name)) {
        dir.MakeSymlink(entry.path().string(), folder + "/" + name);
      }
    }
    start = end + 1;
  }
  return "PATH=" + dir.Path(folder);
}

TEST_F(Publish, AFailingStepLeavesTheLaterOutputsAsTheyWere) {
  enum class Fault { kNewListArea, kArea, kHeader, kAha };
  const struct {
    Fault fault;
    int status;
    std::string line;  // the one that names the step
    size_t replaced;   // how many of the outputs, in their order, the run replaced
  } cases[] = {
      {Fault::kNewListArea, 1,
       "making the new-files list failed (varnox-list, status 1); ../bbs/lists/NEWFILES.TXT, "
       "../bbs/lists/FILES.TXT, ../bbs/lists/FILES.ANS and ../bbs/www/files.html are as they "
       "were",
       0},
      {Fault::kArea, 1,
       "making the list failed (varnox-list, status 1); ../bbs/lists/FILES.TXT, "
       "../bbs/lists/FILES.ANS and ../bbs/www/files.html are as they were",
       0},
      {Fault::kHeader, 53,
       "colouring the list failed (varnox, status 53); ../bbs/lists/FILES.ANS and "
       "../bbs/www/files.html are as they were",
       1},
      {Fault::kAha, 1,
       "making the page failed (ansi_to_html.sh, status 1); ../bbs/www/files.html is as it was", 2},
  };
  const std::string aha = PathWithoutAha(dir_, "bin");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string> outputs = {"bbs/lists/FILES.TXT", "bbs/lists/FILES.ANS",
                                        "bbs/www/files.html"};
    if (c.fault == Fault::kNewListArea) {
      WriteConf({"new-list = ../bbs/lists/NEWFILES.TXT"});
      outputs.insert(outputs.begin(), "bbs/lists/NEWFILES.TXT");
    } else {
      WriteConf({});
    }
    for (const std::string& output : outputs) dir_.WriteFile(output, "old " + output);
    std::vector<std::string> environment;
    if (c.fault == Fault::kNewListArea || c.fault == Fault::kArea) {
      std::filesystem::rename(dir_.Path("bbs/files/games"), dir_.Path("games"));
    } else if (c.fault == Fault::kHeader) {
      dir_.Remove("bbs/lists/HEADER.TXT");
    } else {
      environment.push_back(aha);
    }

    const ChildResult run = Run({}, environment);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    // The failing step's own messages (the board has no other warnings), which the warnings
    // file holds too, the line naming the step, and the count.
    const std::string warnings = Lists("FILES.TXT.warnings");
    EXPECT_NE(warnings, "");
    const auto lines = std::count(warnings.begin(), warnings.end(), '\n');
    EXPECT_EQ(run.err, warnings + "varnox-publish: " + c.line + "\nvarnox-publish: " +
                           (lines == 1 ? "1 line" : std::to_string(lines) + " lines") +
                           " of warnings, in " + root_ + "/bbs/lists/FILES.TXT.warnings\n");
    for (size_t i = 0; i < outputs.size(); ++i) {
      if (i < c.replaced) {
        EXPECT_NE(dir_.ReadFile(outputs[i]), "old " + outputs[i]) << outputs[i];
      } else {
        EXPECT_EQ(dir_.ReadFile(outputs[i]), "old " + outputs[i]) << outputs[i];
      }
    }
    EXPECT_EQ(dir_.Names("bbs/www"), std::vector<std::string>{"files.html"});

    if (dir_.Exists("games"))
      std::filesystem::rename(dir_.Path("games"), dir_.Path("bbs/files/games"));
    dir_.WriteFile("bbs/lists/HEADER.TXT", "The Pralund BBS" CRLF);
  }
}

// Where no file may grow (as on a full disk), the failing step's messages still reach standard
// error, and the warnings file that could not be written is told.
TEST_F(Publish, OnAFullDiskNoMessageIsLost) {
  dir_.WriteFile("bbs/lists/FILES.TXT.warnings", "last night's warnings\n");
  ChildRun run;
  // No file of the run may grow (the shell's own streams go through cat, which may), and a
  // write past that fails instead of ending the program.
  run.argv = {"/bin/sh",
              "-c",
              "status=$1; shift; trap '' XFSZ; { (ulimit -f 0 && exec \"$@\"); echo \"$?\" "
              ">\"$status\"; } 2>&1 | cat >&2; exit \"$(cat \"$status\")\"",
              "sh",
              dir_.Path("status"),
              kPublish};
  if (geteuid() == 0) run.argv.push_back("--as-root");
  run.argv.push_back(Conf());
  const ChildResult result = RunChild(run);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "varnox-list: " + root_ +
                "/bbs/lists/FILES.TXT: the file size limit is reached; no list was made\n"
                "varnox-publish: making the list failed (varnox-list, status 1); "
                "../bbs/lists/FILES.TXT, ../bbs/lists/FILES.ANS and ../bbs/www/files.html are as "
                "they were\nvarnox-publish: the warnings could not be written to " +
                root_ + "/bbs/lists/FILES.TXT.warnings, which is left as it was\n");
  EXPECT_EQ(Lists("FILES.TXT.warnings"), "last night's warnings\n");
  EXPECT_EQ(dir_.Names("bbs/lists"),
            (std::vector<std::string>{"FILES.TXT.warnings", "HEADER.TXT"}));
}

// A signal to the run, or to its process group as systemctl stop sends it, ends the step that
// runs, and the run ends with a line that names it; the warnings gathered so far are kept.
TEST_F(Publish, ASignalCutsTheStepShortAndSaysSo) {
  // The page step held: the stand-in aha says a word, tells the test, and waits.
  const std::string path = PathWithoutAha(dir_, "bin");
  dir_.WriteFile(
      "bin/aha",
      "#!/bin/sh\necho 'aha: drawing the page' >&2\n: >" + dir_.Path("held") + "\nexec sleep 60\n",
      0755);
  const struct {
    int signalNumber;
    bool toGroup;
    int status;
    std::string name;
  } cases[] = {
      {SIGTERM, true, 143, "SIGTERM"},
      {SIGTERM, false, 143, "SIGTERM"},
      {SIGINT, false, 130, "SIGINT"},
      {SIGHUP, true, 129, "SIGHUP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + (c.toGroup ? " to the group" : " to the run alone"));
    dir_.WriteFile("bbs/www/files.html", "last night's page");
    dir_.Remove("held");
    ChildRun run;
    run.argv = {kPublish};
    if (geteuid() == 0) run.argv.push_back("--as-root");
    run.argv.push_back(Conf());
    run.environment = {path};
    run.ownProcessGroup = true;
    RunningChild child(run);
    for (int tries = 0; !dir_.Exists("held") && tries < 2000; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(dir_.Exists("held"));
    kill(c.toGroup ? -child.Pid() : child.Pid(), c.signalNumber);
    const ChildResult result = child.Finish();

    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, "");
    // The step's own messages, which the warnings file holds too.
    const std::string warnings = Lists("FILES.TXT.warnings");
    EXPECT_EQ(warnings.rfind("aha: drawing the page\n", 0), 0u);
    const auto lines = std::count(warnings.begin(), warnings.end(), '\n');
    EXPECT_EQ(result.err,
              warnings + "varnox-publish: making the page was cut short by " + c.name +
                  "; ../bbs/www/files.html is as it was\nvarnox-publish: " + std::to_string(lines) +
                  " lines of warnings, in " + root_ + "/bbs/lists/FILES.TXT.warnings\n");
    EXPECT_EQ(dir_.ReadFile("bbs/www/files.html"), "last night's page");
    EXPECT_EQ(dir_.Names("bbs/www"), std::vector<std::string>{"files.html"});
    EXPECT_EQ(dir_.Names("bbs/lists"),
              (std::vector<std::string>{"FILES.ANS", "FILES.TXT", "FILES.TXT.cfg",
                                        "FILES.TXT.warnings", "HEADER.TXT"}));
  }
}

// Two runs of one board at once (the timer, and a file that lands): the second waits for the
// first to end, and both succeed.
TEST_F(Publish, TwoRunsAtOnceRunOneAfterTheOther) {
  WriteConf({"new-list = ../bbs/lists/NEWFILES.TXT", "new-days = 7"});
  // Last night's outputs, which each run replaces, holding them meanwhile.
  ASSERT_EQ(Run().status, 0);
  ChildRun run;
  run.argv = {kPublish};
  if (geteuid() == 0) run.argv.push_back("--as-root");
  run.argv.push_back(Conf());
  // A few times, so that the runs meet whatever the machine's pace.
  for (int round = 0; round < 3; ++round) {
    RunningChild first(run), second(run);
    for (RunningChild* child : {&first, &second}) {
      const ChildResult result = child->Finish();
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(result.out + result.err, "");
    }
  }
  // Each output whole: what one run alone makes of it.
  const std::vector<std::string> outputs = {"bbs/lists/NEWFILES.TXT", "bbs/lists/FILES.TXT",
                                            "bbs/lists/FILES.ANS", "bbs/www/files.html"};
  std::vector<std::string> made;
  for (const std::string& output : outputs) made.push_back(dir_.ReadFile(output));
  ASSERT_EQ(Run().status, 0);
  for (size_t i = 0; i < outputs.size(); ++i) {
    EXPECT_EQ(made[i], dir_.ReadFile(outputs[i])) << outputs[i];
  }
  EXPECT_EQ(Lists("FILES.TXT.warnings"), "");
}

TEST_F(Publish, TheNewFilesListHoldsWhatTheListOfTheRunBeforeDidNot) {
  WriteConf({"new-list = ../bbs/lists/NEWFILES.TXT"});
  ASSERT_EQ(Run().status, 0);
  // The first run has no list before it: every file is new, and a warning says so.
  EXPECT_NE(Lists("NEWFILES.TXT").find("g.zip"), std::string::npos);
  EXPECT_NE(Lists("FILES.TXT.warnings").find("every file is taken as new"), std::string::npos);

  dir_.WriteFile("bbs/files/games/h.zip", "h");
  const ChildResult run = Run();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Lists("NEWFILES.TXT").find("g.zip"), std::string::npos);
  EXPECT_NE(Lists("NEWFILES.TXT").find("h.zip"), std::string::npos);
  EXPECT_NE(Lists("FILES.TXT").find("h.zip"), std::string::npos);
  EXPECT_EQ(Lists("FILES.TXT.warnings"), "");
}

TEST_F(Publish, ABadConfigurationIsNamedByItsLineAndNothingRuns) {
  const std::string longName(120, 'h');
  const struct {
    std::vector<std::string> lines;
    std::set<std::string> dropped;  // keys of the core left out
    std::string error;              // after "varnox-publish: "; "{line} N:" stands for the file's
  } cases[] = {
      {{"# a comment", "", "sort = colour"},
       {},
       "{line} 3: \"sort\" takes name, date, size or downloads, not \"colour\""},
      {{"colour = 9"}, {}, "{line} 1: unknown key \"colour\" (the keys are in varnox-publish(1))"},
      {{"touch HACKED"}, {}, "{line} 1: not a \"key = value\" line: \"touch HACKED\""},
      {{"$(touch HACKED) = x"},
       {},
       "{line} 1: unknown key \"$(touch HACKED)\" (the keys are in varnox-publish(1))"},
      {{"= x"}, {}, "{line} 1: no key before the \"=\""},
      // Bytes below the blank, shown escaped.
      {{"sort = na\x01me\rs\t"},
       {},
       "{line} 1: \"sort\" takes name, date, size or downloads, not \"na\\x01me\\rs\""},
      {{"\xEF\xBB\xBF# The Pralund BBS"},
       {},
       "{line} 1: it begins with the UTF-8 byte order mark (the bytes EF BB BF, which Notepad "
       "writes at the start of a file saved as UTF-8): save the configuration without the mark "
       "(as ANSI, or as UTF-8 without BOM), or remove it with sed -i '1s/^\\xEF\\xBB\\xBF//' "
       "{conf}"},
      // A comment after a path's value.
      {{"list = ../bbs/lists/FILES.TXT   # the plain list"},
       {"list"},
       "{line} 1: \"list\" = \"../bbs/lists/FILES.TXT   # the plain list\": a \"#\" after a blank "
       "is part of the path, as written; comments stand on lines of their own"},
      {{"area = Top #10 = ../bbs/files/games\t# the games"},
       {},
       "{line} 1: \"area\" = \"../bbs/files/games\\t# the games\": a \"#\" after a blank is part "
       "of the path, as written; comments stand on lines of their own"},
      {{"note ="}, {}, "{line} 1: \"note\" has no value"},
      {{"sort = name", "sort = date"}, {}, "{line} 2: \"sort\" was given on line 1 already"},
      {{"skip-missing = true"}, {}, "{line} 1: \"skip-missing\" takes yes or no, not \"true\""},
      {{"colours = 9 14 15"},
       {"colours"},
       "{line} 1: \"colours\" takes eight colours from 0 to 15, not 3"},
      {{"colours = 9 14 15 11 7 3 10 16"},
       {"colours"},
       "{line} 1: \"colours\" takes eight colours from 0 to 15, not \"16\""},
      {{"new-days = 7"},
       {},
       "{line} 1: \"new-days\" is for the new-files list, and there is no \"new-list\" line"},
      {{"area = ../bbs/files/games", "areas-from = ../bbs/files"},
       {},
       "{line} 2: \"areas-from\" comes before the \"area\" lines (the area of line 1): varnox-list "
       "lists its folders first"},
      {{}, {"list"}, "{conf}: no \"list\" line: the plain list's file"},
      {{}, {"area"}, "{conf}: no \"area\" or \"areas-from\" line: the list needs an area"},
      // Paths that varnox would refuse, as it is given them.
      {{"list = ../bbs/lists/FILES+.TXT"},
       {"list"},
       "{line} 1: the list FILES+.TXT holds a byte that varnox refuses in a path (one of \" + , ; "
       ": "
       "< = > [ ] | \\ * ? or a control byte)"},
      {{"output = ../bbs/lists/.FILES.ANS"},
       {"output"},
       "{line} 1: the coloured list .FILES.ANS has a name that begins with a point, which varnox "
       "refuses: \".FILES.ANS\""},
      {{"header = ../bbs/" + longName},
       {"header"},
       "{line} 1: the header {root}/bbs/" + longName + " is too long for varnox: C:{root}/bbs/" +
           longName + " is {length} bytes, and it takes 129 at most"},
      {{"list = ../bbs/nowhere/FILES.TXT"},
       {"list"},
       "{line} 1: the folder of the list {root}/etc/../bbs/nowhere/FILES.TXT is not there"},
      // Outputs that are one file, or that lie in an area folder.
      {{"page = ../bbs/lists/FILES.TXT"},
       {"page"},
       "{line} 1: the page {root}/bbs/lists/FILES.TXT is another output of the run as well"},
      {{"list = BOARD.CONF"},
       {"list"},
       "{line} 1: the list {root}/etc/BOARD.CONF is the board configuration itself"},
      {{"list = ../bbs/files/utils/FILES.TXT"},
       {"list"},
       "{line} 1: the list {root}/bbs/files/utils/FILES.TXT lies in the area folder "
       "{root}/bbs/files/utils (line 3): it would be listed, and a path unit that watches the area "
       "would start again on every run"},
      {{"areas-from = ../bbs"},
       {},
       "{line} 5: the list {root}/bbs/lists/FILES.TXT lies in the area folder {root}/bbs/lists "
       "(line 1): it would be listed, and a path unit that watches the area would start again on "
       "every run"},
      {{"page = ../bbs/files/utils/www/files.html"},
       {"page"},
       "{line} 1: the page {root}/bbs/files/utils/www/files.html lies in a folder inside the area "
       "folder {root}/bbs/files/utils (line 3): varnox-list does not list it, but warns on every "
       "run about such a folder; keep the outputs out of the areas"},
      {{"page = ../bbs/lists/HEADER.TXT"},
       {"page"},
       "{line} 1: the page {root}/bbs/lists/HEADER.TXT is the header"},
      {{"list = ../bbs/lists/HEADER.TXT"},
       {"list"},
       "{line} 1: the list {root}/bbs/lists/HEADER.TXT is the header"},
  };
  dir_.MakeDirectory("bbs/files/utils/www");
  for (const auto& c : cases) {
    std::string error = c.error;
    // Each mark replaced, the text put in its place not read again.
    const auto put = [&](const std::string& mark, const std::string& text) {
      for (size_t at = 0; (at = error.find(mark, at)) != std::string::npos; at += text.size()) {
        error.replace(at, mark.size(), text);
      }
    };
    put("{line} ", Conf() + ", line ");
    put("{conf}", Conf());
    put("{root}", root_);
    put("{length}", std::to_string(2 + root_.size() + 5 + longName.size()));
    SCOPED_TRACE(error);
    WriteConf(c.lines, c.dropped);
    const ChildResult run = Run();
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "varnox-publish: " + error + "\n");
    EXPECT_EQ(dir_.Names("bbs/lists"), std::vector<std::string>{"HEADER.TXT"});
    EXPECT_EQ(dir_.Names("bbs/www"), std::vector<std::string>{});
    EXPECT_FALSE(dir_.Exists("etc/HACKED"));
  }
}

// An output reached through a symbolic link is the file the link leads to: refused, before
// anything runs, where that file is, or would be.
TEST_F(Publish, AnOutputIsTheFileItsLinksLeadTo) {
  const struct {
    std::string name;
    std::vector<std::string> links;  // pairs: the link's target, then the link
    std::vector<std::string> folders;
    std::vector<std::string> lines;
    std::string error;  // after "varnox-publish: {conf}, line "
  } cases[] = {
      {"a page that leads into an area",
       {"../files/utils/files.html", "bbs/www/files.html"},
       {},
       {},
       "8: the page {root}/bbs/www/files.html (a link to {root}/bbs/files/utils/files.html) lies "
       "in the area folder {root}/bbs/files/utils (line 2): it would be listed, and a path unit "
       "that watches the area would start again on every run"},
      {"a folder of an areas-from directory that leads to the lists",
       {"../lists", "bbs/boards/lists"},
       {"bbs/boards", "bbs/boards/files"},
       {"areas-from = ../bbs/boards"},
       "5: the list {root}/bbs/lists/FILES.TXT lies in the area folder {root}/bbs/lists (line 1): "
       "it would be listed, and a path unit that watches the area would start again on every "
       "run"},
      {"a coloured list that leads to the list",
       {"FILES.TXT", "bbs/lists/FILES.ANS"},
       {},
       {},
       "6: the coloured list {root}/bbs/lists/FILES.ANS (a link to {root}/bbs/lists/FILES.TXT) is "
       "another output of the run as well"},
      {"a page that leads to the header",
       {"../lists/HEADER.TXT", "bbs/www/files.html"},
       {},
       {},
       "8: the page {root}/bbs/www/files.html (a link to {root}/bbs/lists/HEADER.TXT) is the "
       "header"},
      {"varnox's configuration a folder",
       {},
       {"bbs/lists/FILES.TXT.cfg"},
       {},
       "4: the varnox configuration {root}/bbs/lists/FILES.TXT.cfg is a folder"},
      {"the warnings a link to a folder",
       {"../www", "bbs/lists/FILES.TXT.warnings"},
       {},
       {},
       "4: the list's warnings {root}/bbs/lists/FILES.TXT.warnings (a link to {root}/bbs/www) is a "
       "folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& folder : c.folders) dir_.MakeDirectory(folder);
    for (size_t i = 0; i + 1 < c.links.size(); i += 2) dir_.MakeSymlink(c.links[i], c.links[i + 1]);
    WriteConf(c.lines);
    const std::vector<std::string> lists = dir_.Names("bbs/lists"), www = dir_.Names("bbs/www");
    std::string error = "varnox-publish: " + Conf() + ", line " + c.error + "\n";
    for (size_t at; (at = error.find("{root}")) != std::string::npos;) error.replace(at, 6, root_);

    const ChildResult run = Run();
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, error);
    EXPECT_EQ(dir_.Names("bbs/lists"), lists);
    EXPECT_EQ(dir_.Names("bbs/www"), www);
    EXPECT_EQ(dir_.Names("bbs/files/utils"),
              (std::vector<std::string>{"FILES.BBS", "a.zip", "b.zip"}));
    for (size_t i = 1; i < c.links.size(); i += 2) dir_.Remove(c.links[i]);
    for (auto folder = c.folders.rbegin(); folder != c.folders.rend(); ++folder) {
      std::filesystem::remove(dir_.Path(*folder));
    }
  }
}

TEST_F(Publish, ShellCodeInTheConfigurationIsText) {
  const std::string board = "$(touch HACKED) `touch HACKED` ; touch HACKED";
  // In the working directory, a name the pattern would match were it expanded there.
  dir_.WriteFile("other.nfo", "");
  dir_.WriteFile("bbs/files/games/read.nfo", "");
  WriteConf({"board = " + board, "note = ${HOME:?} $0 \"quoted\" 'q' \\n", "exclude = *.nfo"},
            {"board"});
  const ChildResult run = Run();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Lists("FILES.TXT").rfind(board + " - Master File Listing" CRLF, 0), 0u);
  EXPECT_NE(Lists("FILES.TXT").find("${HOME:?} $0 \"quoted\" 'q' \\n"), std::string::npos);
  EXPECT_EQ(Lists("FILES.TXT").find("read.nfo"), std::string::npos);
  EXPECT_NE(Lists("FILES.TXT").find("g.zip"), std::string::npos);
  for (const char* folder : {"", "etc", "bbs/lists"}) {
    EXPECT_FALSE(dir_.Exists(std::string(folder) + (*folder ? "/" : "") + "HACKED")) << folder;
  }
}

TEST_F(Publish, RootIsRefusedWithoutAsRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "not run as root";
  ChildRun run;
  run.argv = {kPublish, Conf()};
  const ChildResult result = RunChild(run);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "varnox-publish: refusing to run as root: a board's files belong to its account, and "
            "what root writes there that account cannot replace; run it as that account (User= "
            "in the service), or give --as-root\n");
  EXPECT_EQ(dir_.Names("bbs/lists"), std::vector<std::string>{"HEADER.TXT"});
}

// Started through a link (~/bin/varnox-publish to /usr/bin's), it runs the programs beside the
// script itself.
TEST_F(Publish, StartedThroughALinkItRunsTheProgramsBesideTheScript) {
  dir_.MakeDirectory("bin");
  dir_.MakeSymlink(kPublish, "bin/varnox-publish");
  ChildRun run;
  run.argv = {dir_.Path("bin/varnox-publish")};
  if (geteuid() == 0) run.argv.push_back("--as-root");
  run.argv.push_back(Conf());
  const ChildResult result = RunChild(run);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_NE(dir_.ReadFile("bbs/www/files.html").find("First file"), std::string::npos);
}

TEST_F(Publish, ItsCommandLine) {
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string out;  // the start of standard output
    std::string err;
  } cases[] = {
      {{"--version"}, 0, "varnox-publish 1.00\n", ""},
      {{"--help"}, 0, "Usage: varnox-publish [--verbose] [--as-root] [--] BOARD.CONF\n", ""},
      {{"--frobnicate", "x"},
       2,
       "",
       "varnox-publish: unknown option --frobnicate (try varnox-publish --help)\n"},
      {{"a", "b"},
       2,
       "",
       "varnox-publish: give one board configuration (try varnox-publish --help)\n"},
      {{"--", "-x"}, 2, "", "varnox-publish: -x: there is no such file\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    ChildRun run;
    run.argv = {kPublish, "--as-root"};
    run.argv.insert(run.argv.end(), c.arguments.begin(), c.arguments.end());
    run.workingDirectory = root_;
    const ChildResult result = RunChild(run);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out.substr(0, c.out.size()), c.out);
    EXPECT_EQ(result.err, c.err);
    // The help reads on an 80-column terminal without a line wrapped.
    for (size_t start = 0, end; (end = result.out.find('\n', start)) != std::string::npos;
         start = end + 1) {
      EXPECT_LE(end - start, 79u) << result.out.substr(start, end - start);
    }
  }
}

}  // namespace
}  // namespace varnox::testing
