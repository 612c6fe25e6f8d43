// docs/ansi_to_html.sh on real files: given the page, it replaces the page whole (a new page
// readable as the umask allows, an old one's mode, owner and group kept, a symbolic link kept and
// the file it leads to replaced), or leaves it exactly as it was when aha is missing or fails or
// the page is the list itself, and never leaves its new file behind; given the output file alone,
// it writes the page to standard output. The runs find their tools in a folder of the test's own,
// the only one on PATH, where a stand-in aha passes its input through or fails: the tests need no
// aha installed and never use one that is.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_run.h"
#include "tests/support/scratch_files.h"

namespace varnox::testing {
namespace {

const std::string kScript = std::string(VARNOX_SOURCE_DIR) + "/docs/ansi_to_html.sh";

// A coloured line with box glyphs, and how it reaches the page through the stand-in aha: as
// UTF-8.
const std::string kList = "\x1b[1;33mFILES \xb3\xc4\x1b[0m\r\n";
const std::string kListAsUtf8 = "\x1b[1;33mFILES \xe2\x94\x82\xe2\x94\x80\x1b[0m\r\n";
const std::string kOldPage = "<html>last night's page</html>\n";

// The stand-ins for aha.
const std::string kPassingAha = "#!/bin/sh\nexec cat\n";
const std::string kFailingAha = "#!/bin/sh\nexit 1\n";
const std::string kAhaFailingPartWay = "#!/bin/sh\nhead -c 5\nexit 1\n";

// What the script runs besides aha, linked into the folder that is the runs' PATH.
const char* const kTools[] = {"iconv", "sed",   "cat",  "head", "realpath", "mktemp", "chown",
                              "chgrp", "chmod", "sync", "mv",   "rm",       "stat"};

// A scratch folder with the list FILES.ANS, the folder site/ for the page and the folder tools/
// that is the runs' PATH, with `aha` in it unless it is empty.
class Board {
 public:
  explicit Board(const std::string& aha = kPassingAha) {
    directory_.WriteFile("FILES.ANS", kList);
    directory_.MakeDirectory("site");
    directory_.MakeDirectory("tools");
    for (const char* tool : kTools) {
      for (const char* folder : {"/usr/bin/", "/bin/"}) {
        const std::string path = std::string(folder) + tool;
        if (access(path.c_str(), X_OK) == 0) {
          directory_.MakeSymlink(path, std::string("tools/") + tool);
          break;
        }
      }
    }
    if (!aha.empty()) directory_.WriteFile("tools/aha", aha, 0755);
  }

  ScratchDirectory& Directory() { return directory_; }

  // The script on FILES.ANS in the board's folder, with `arguments` after it, under `umask`.
  ChildResult Run(const std::vector<std::string>& arguments, int umask = 022) const {
    ChildRun run;
    run.argv = {"/bin/sh", "-c", "umask " + Octal(umask) + " && exec \"$0\" \"$@\"", kScript,
                "FILES.ANS"};
    run.argv.insert(run.argv.end(), arguments.begin(), arguments.end());
    run.workingDirectory = directory_.Path();
    run.environment = {"PATH=" + directory_.Path("tools"), "LC_ALL=C"};
    return RunChild(run);
  }

  // The page that the form writing to standard output makes.
  std::string PageOnStandardOutput() const {
    const ChildResult result = Run({});
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out;
  }

  static std::string Octal(int mode) {
    char text[8];
    snprintf(text, sizeof text, "%03o", mode);
    return text;
  }

 private:
  ScratchDirectory directory_;
};

bool IsSymlink(const std::string& path) {
  return std::filesystem::is_symlink(std::filesystem::symlink_status(path));
}

TEST(AnsiToHtml, WritesThePageToStandardOutputGivenTheOutputFileAlone) {
  Board board;
  board.Directory().WriteFile("a&<b>.ANS", kList);
  ChildRun run;
  run.argv = {kScript, "a&<b>.ANS"};
  run.workingDirectory = board.Directory().Path();
  run.environment = {"PATH=" + board.Directory().Path("tools"), "LC_ALL=C"};
  const ChildResult result = RunChild(run);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out.rfind("<!DOCTYPE html>\n", 0), 0u) << result.out;
  EXPECT_NE(result.out.find("\n<title>a&amp;&lt;b&gt;.ANS</title>\n"), std::string::npos)
      << result.out;
  const std::string end = "\n<pre>\n" + kListAsUtf8 + "</pre>\n</body>\n</html>\n";
  ASSERT_GE(result.out.size(), end.size());
  EXPECT_EQ(result.out.substr(result.out.size() - end.size()), end);
  EXPECT_EQ(board.Directory().Names(),
            (std::vector<std::string>{"FILES.ANS", "a&<b>.ANS", "site", "tools"}));
}

// A new page can be read by everyone the umask lets read, as a web server must; the page in the
// working directory itself and one named by its whole path are made beside themselves too.
TEST(AnsiToHtml, ANewPageGetsReadAndWriteLessTheUmask) {
  const struct {
    int umask;
    const char* page;  // from the board's folder; "/" first: inside it by its whole path
    const char* folder;
  } cases[] = {
      {022, "site/files.html", "site"},
      {027, "files.html", ""},
      {077, "/site/files.html", "site"},
      {002, "site/files.html", "site"},
  };
  for (const auto& c : cases) {
    Board board;
    const std::string relative = c.page[0] == '/' ? c.page + 1 : c.page;
    const std::string page = c.page[0] == '/' ? board.Directory().Path(relative) : c.page;
    const ChildResult result = board.Run({page}, c.umask);
    const std::string what = Board::Octal(c.umask) + " " + c.page;
    EXPECT_EQ(result.status, 0) << what << ": " << result.err;
    EXPECT_EQ(result.err, "") << what;
    EXPECT_EQ(result.out, "") << what;
    EXPECT_EQ(board.Directory().ModeOf(relative), 0666 & ~c.umask) << what;
    EXPECT_EQ(board.Directory().ReadFile(relative), board.PageOnStandardOutput()) << what;
    const std::vector<std::string> expected =
        *c.folder ? std::vector<std::string>{"files.html"}
                  : std::vector<std::string>{"FILES.ANS", "files.html", "site", "tools"};
    EXPECT_EQ(board.Directory().Names(c.folder), expected) << what;
  }
}

TEST(AnsiToHtml, AnOldPageIsReplacedAndKeepsItsMode) {
  for (const int mode : {0644, 0640, 0600, 0604, 0444}) {
    Board board;
    board.Directory().WriteFile("site/files.html", kOldPage, mode);
    const ChildResult result = board.Run({"site/files.html"}, 077);
    EXPECT_EQ(result.status, 0) << Board::Octal(mode) << ": " << result.err;
    EXPECT_EQ(result.err, "") << Board::Octal(mode);
    EXPECT_EQ(board.Directory().ModeOf("site/files.html"), mode) << Board::Octal(mode);
    EXPECT_EQ(board.Directory().ReadFile("site/files.html"), board.PageOnStandardOutput())
        << Board::Octal(mode);
    EXPECT_EQ(board.Directory().Names("site"), (std::vector<std::string>{"files.html"}))
        << Board::Octal(mode);
  }
}

// The owner and group, which only root may give a file that is not its own.
TEST(AnsiToHtml, AnOldPageKeepsItsOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a page to another account";
  Board board;
  board.Directory().WriteFile("site/files.html", kOldPage);
  const std::string page = board.Directory().Path("site/files.html");
  ASSERT_EQ(chown(page.c_str(), 65534, 65534), 0);
  const ChildResult result = board.Run({"site/files.html"});
  EXPECT_EQ(result.status, 0) << result.err;
  struct stat st {};
  ASSERT_EQ(stat(page.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(board.Directory().ReadFile("site/files.html"), board.PageOnStandardOutput());
}

// The page's name is a link into another folder, as a web server's tree often is: the link
// stays as it was, and the file it leads to is replaced, or made where it leads to nothing yet.
TEST(AnsiToHtml, APageThatIsASymbolicLinkStaysOneAndItsFileIsReplaced) {
  for (const bool fileThere : {true, false}) {
    Board board;
    board.Directory().MakeDirectory("www");
    if (fileThere) board.Directory().WriteFile("www/list.html", kOldPage, 0640);
    board.Directory().MakeSymlink("../www/list.html", "site/files.html");
    const ChildResult result = board.Run({"site/files.html"}, 027);
    const char* what = fileThere ? "to a page" : "to nothing yet";
    EXPECT_EQ(result.status, 0) << what << ": " << result.err;
    EXPECT_EQ(result.err, "") << what;
    EXPECT_TRUE(IsSymlink(board.Directory().Path("site/files.html"))) << what;
    EXPECT_EQ(std::filesystem::read_symlink(board.Directory().Path("site/files.html")),
              "../www/list.html")
        << what;
    EXPECT_EQ(board.Directory().ReadFile("www/list.html"), board.PageOnStandardOutput()) << what;
    EXPECT_EQ(board.Directory().ModeOf("www/list.html"), 0640) << what;
    EXPECT_EQ(board.Directory().Names("site"), (std::vector<std::string>{"files.html"})) << what;
    EXPECT_EQ(board.Directory().Names("www"), (std::vector<std::string>{"list.html"})) << what;
  }
}

// aha missing from PATH, ending in failure at once or after part of a page: the old page stays
// byte for byte with its mode, a page that was not there is not made, nothing is left beside
// it, and one line says why.
TEST(AnsiToHtml, AnOldPageStaysAsItWasWhenAhaIsMissingOrFails) {
  const struct {
    const char* what;
    std::string aha;  // empty: none on PATH
    bool pageThere;
    std::string error;
  } cases[] = {
      {"aha missing", "", true, "aha is missing (Debian: apt-get install aha)"},
      {"aha failing", kFailingAha, true, "aha failed on FILES.ANS"},
      {"aha failing part way", kAhaFailingPartWay, true, "aha failed on FILES.ANS"},
      {"aha failing, no page yet", kFailingAha, false, "aha failed on FILES.ANS"},
  };
  for (const auto& c : cases) {
    Board board(c.aha);
    if (c.pageThere) board.Directory().WriteFile("site/files.html", kOldPage, 0640);
    const ChildResult result = board.Run({"site/files.html"});
    EXPECT_EQ(result.status, 1) << c.what;
    EXPECT_EQ(result.err, kScript + ": " + c.error + "; site/files.html is left as it was\n")
        << c.what;
    EXPECT_EQ(result.out, "") << c.what;
    if (c.pageThere) {
      EXPECT_EQ(board.Directory().ReadFile("site/files.html"), kOldPage) << c.what;
      EXPECT_EQ(board.Directory().ModeOf("site/files.html"), 0640) << c.what;
      EXPECT_EQ(board.Directory().Names("site"), (std::vector<std::string>{"files.html"}))
          << c.what;
    } else {
      EXPECT_EQ(board.Directory().Names("site"), (std::vector<std::string>{})) << c.what;
    }
  }
}

// The list named as the page, by any name that leads to it, would be replaced by its page.
TEST(AnsiToHtml, APageThatIsTheListIsRefused) {
  for (const char* page : {"FILES.ANS", "./FILES.ANS", "site/hard.ANS", "site/link.ANS"}) {
    Board board;
    board.Directory().MakeHardLink("FILES.ANS", "site/hard.ANS");
    board.Directory().MakeSymlink("../FILES.ANS", "site/link.ANS");
    const ChildResult result = board.Run({page});
    EXPECT_EQ(result.status, 1) << page;
    EXPECT_EQ(result.err, kScript + ": " + page + " is the same file as FILES.ANS; " + page +
                              " is left as it was\n")
        << page;
    EXPECT_EQ(board.Directory().ReadFile("FILES.ANS"), kList) << page;
    EXPECT_EQ(board.Directory().Names(), (std::vector<std::string>{"FILES.ANS", "site", "tools"}))
        << page;
    EXPECT_EQ(board.Directory().Names("site"), (std::vector<std::string>{"hard.ANS", "link.ANS"}))
        << page;
  }
}

}  // namespace
}  // namespace varnox::testing
