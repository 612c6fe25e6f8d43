// varnox-list's output on the real binary, where a typo would destroy what the run reads: an -o
// file or a standard output that is a file the run reads or lists, by any name that leads to
// it, and a list that would have no area, are refused with status 1, the file and the reason
// on standard error, and every file left as it was. An earlier list in its own area is replaced.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/child_run.h"
#include "tests/support/scratch_files.h"
#include "tests/support/whole_file.h"
#include "tests/support/written_archive.h"

namespace varnox::testing {
namespace {

// Every entry under `root` by its path: a file's bytes, a link's target, a folder.
std::map<std::string, std::string> Tree(const std::string& root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> tree;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const std::string path = entry.path().string().substr(root.size());
    if (entry.is_symlink()) {
      tree[path] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      tree[path] = "folder";
    } else {
      tree[path] = ReadWholeFile(entry.path().string());
    }
  }
  return tree;
}

ChildResult Shell(const ScratchDirectory& directory, const std::string& command) {
  ChildRun run;
  run.argv = {"/bin/sh", "-c", command};
  run.workingDirectory = directory.Path();
  return RunChild(run);
}

TEST(VarnoxListRefusals, AnOutputThatIsAFileTheRunReadsOrListsChangesNothing) {
  ScratchDirectory directory;
  for (const char* folder : {"area", "uploads", "descript"}) directory.MakeDirectory(folder);
  directory.WriteFile("area/FILES.BBS", "A.ZIP An upload described by the sysop\r\n");
  directory.WriteFile("area/A.ZIP", "an upload");
  directory.WriteFile("uploads/B.ZIP", Written("zip", {{"FILE_ID.DIZ", "Inside B\r\n"}}));
  directory.WriteFile("descript/DESCRIPT.ION", "C.ZIP From DESCRIPT.ION\r\n");
  directory.WriteFile("descript/C.ZIP", "c");
  directory.WriteFile("rows.tsv", "Utilities\tPKZ204G.EXE\t202574\t1993-02-01\t1\t4\t\tZip it\n");
  directory.MakeHardLink("rows.tsv", "rows-link.tsv");
  directory.WriteFile("header.tsv",
                      "area\tname\tsize\tdate\tdownloads\trating\tuploader\tdescription\n");
  directory.WriteFile("OLD.TXT", "the old list\r\n");
  directory.MakeSymlink(directory.Path("uploads/B.ZIP"), "B-LINK.ZIP");
  directory.MakeSymlink(directory.Path("nowhere"), "gone.txt");

  const std::string list = std::string("'") + VARNOX_LIST_BINARY + "' ";
  const std::string replace = ", which the list would replace; no list was made\n";
  const struct {
    const char* what;
    std::string command;
    std::string error;
  } cases[] = {
      {"a FILES.BBS", list + "-o area/FILES.BBS area",
       "area/FILES.BBS: is the same file as area/FILES.BBS, a description file the run reads" +
           replace},
      {"a DESCRIPT.ION", list + "-o descript/DESCRIPT.ION descript",
       "descript/DESCRIPT.ION: is the same file as descript/DESCRIPT.ION, a description file "
       "the run reads" +
           replace},
      {"the rows", list + "--from-tsv rows.tsv -o rows.tsv",
       "rows.tsv: is the same file as rows.tsv, the rows the run reads" + replace},
      {"the rows through a hard link", list + "--from-tsv rows.tsv -o rows-link.tsv",
       "rows-link.tsv: is the same file as rows.tsv, the rows the run reads" + replace},
      {"the rows on standard input", list + "--from-tsv - -o rows.tsv < rows.tsv",
       "rows.tsv: is the same file as standard input, the rows the run reads" + replace},
      {"an archive it opens, through a link from outside", list + "-o B-LINK.ZIP uploads",
       "B-LINK.ZIP: is the same file as uploads/B.ZIP, a file the run lists (not a list that "
       "varnox-list made)" +
           replace},
      {"an upload in an area", list + "-o area/A.ZIP area",
       "area/A.ZIP: is the same file as area/A.ZIP, a file the run lists (not a list that "
       "varnox-list made)" +
           replace},
      {"a dangling link", list + "-o gone.txt area",
       "gone.txt: is a symbolic link that leads nowhere, and no file is made through one; no "
       "list was made\n"},
      {"standard output appended to a FILES.BBS", list + "area >> area/FILES.BBS",
       "standard output: is the same file as area/FILES.BBS, a description file the run "
       "reads, which the list would be written into; no list was made\n"},
      {"standard output appended to a file of a later area", list + "area uploads >> uploads/B.ZIP",
       "standard output: is the same file as uploads/B.ZIP, a file the run lists, which the "
       "list would be written into; no list was made\n"},
      {"no row: a failed query upstream", "false | " + list + "--from-tsv - -o OLD.TXT",
       "standard input: holds no row, and a list needs at least one area; no list was made\n"},
      {"no row: a header alone", list + "--from-tsv header.tsv -o OLD.TXT",
       "header.tsv: holds no row, and a list needs at least one area; no list was made\n"},
  };
  const std::map<std::string, std::string> before = Tree(directory.Path());
  for (const auto& c : cases) {
    const ChildResult result = Shell(directory, c.command);
    EXPECT_EQ(result.status, 1) << c.what;
    EXPECT_EQ(result.err, "varnox-list: " + c.error) << c.what;
    EXPECT_EQ(result.out, "") << c.what;
    EXPECT_EQ(Tree(directory.Path()), before) << c.what;
  }
}

// The list that varnox-list made the night before, in an area it lists, is replaced by the new
// one, and not listed in it.
TEST(VarnoxListRefusals, AnEarlierListInItsOwnAreaIsReplaced) {
  ScratchDirectory directory;
  directory.MakeDirectory("area");
  directory.WriteFile("area/A.ZIP", "an upload");
  const std::vector<std::string> command = {
      VARNOX_LIST_BINARY, "--board", std::string(90, 'B'), "-o", "area/FILES.TXT", "area"};
  ChildRun run;
  run.argv = command;
  run.workingDirectory = directory.Path();
  ChildResult result = RunChild(run);
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string first = directory.ReadFile("area/FILES.TXT");
  ASSERT_EQ(first.rfind(std::string(57, 'B') + " - Master File Listing\r\n", 0), 0u) << first;
  result = RunChild(run);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const std::string second = directory.ReadFile("area/FILES.TXT");
  EXPECT_EQ(second.find("FILES.TXT"), std::string::npos) << second;
  EXPECT_EQ(second.size(), first.size());
  EXPECT_EQ(directory.Names("area"), (std::vector<std::string>{"A.ZIP", "FILES.TXT"}));
}

}  // namespace
}  // namespace varnox::testing
