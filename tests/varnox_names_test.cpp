// The real program and the file names Linux users give: names are used as written in any
// case, DOS short names still find their files, and a near miss never stands in for the name
// written, least of all for the output.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/scratch_files.h"
#include "tests/support/small_list.h"
#include "tests/support/varnox_run.h"
#include "tests/support/varnox_texts.h"

namespace varnox::testing {
namespace {

// Walks the tree recursively, so a file made inside a folder shows up as well as one at the top.
// Folders are entries of their own, without a trailing slash: "Ansi/Files.ans" gives both "Ansi"
// and "Ansi/Files.ans". A set makes two listings comparable, since directory iteration has no
// fixed order.
std::set<std::string> Entries(const ScratchDirectory& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory.Path())) {
    // Relative paths let a listing be compared with the names a case writes, whatever the scratch
    // directory is called.
    names.insert(std::filesystem::relative(entry.path(), directory.Path()).string());
  }
  return names;
}

// Rows fill this by position, so the order of the fields matters. The last two have defaults: a
// row that expects a failure can stop after the screen, but one that sets its own arguments must
// state the written file too, if only as "".
struct NameCase {
  std::string row;
  // A path ending in '/' is a folder, and its contents are ignored. Entries are created in order,
  // and the rows name a folder before the files in it.
  std::vector<std::pair<std::string, std::string>> files;  // besides the configuration
  std::string header;
  // Goes into the generated configuration and also into the expected screen of a complete run, so
  // a row that brings its own configuration must still give the list path here.
  std::string list;
  std::string output;
  // When empty, the screen is worked out from the list path and exit status 0 is required as well.
  std::string screen;        // the whole redirected standard output
  // The spelling on disk, which may differ from the output field: "out.ans" over an existing
  // "OUT.ANS" is written to "OUT.ANS".
  std::string written = "";  // the file that must hold the coloured list; "" for none
  // The generated file is RUN.CFG, so a row that keeps this default also relies on the
  // configuration being found in another case.
  std::vector<std::string> arguments = {"run.cfg"};
};

// The screen of a complete run, worked out from the list path.
const std::string kCompleteRun = "";

// Runs each case in a fresh directory. Every file there keeps its bytes, but the one the output
// goes to; no file appears but that one.
void RunCases(const std::vector<NameCase>& cases) {
  for (const NameCase& c : cases) {
    // All rows share the same checks below, so a failure can be told apart only by this row name.
    SCOPED_TRACE(c.row);
    ScratchDirectory dir;
    for (const auto& [path, contents] : c.files) {
      if (path.back() == '/') {
        // Drops the slash that marks a folder: "Ansi/" becomes "Ansi".
        dir.MakeDirectory(path.substr(0, path.size() - 1));
      } else {
        dir.WriteFile(path, contents);
      }
    }
    // A row that supplies its own "run.cfg" gets no generated one, which would otherwise be a
    // second file differing only in case.
    if (!dir.Exists("run.cfg")) dir.WriteFile("RUN.CFG", SmallConfig(c.header, c.list, c.output));
    // Taken after the setup and before the run, so the configuration counts as already there and
    // whatever the run adds stands out.
    std::set<std::string> expected = Entries(dir);
    // Inserting a name already present changes nothing. Where an old output exists under that
    // spelling, the listing must therefore stay the same, and a second file beside it fails the
    // comparison.
    if (!c.written.empty()) expected.insert(c.written);

    VarnoxRun run;
    run.arguments = c.arguments;
    const VarnoxResult result = RunVarnox(dir, run);

    EXPECT_EQ(result.out, c.screen.empty() ? SmallRunStdout(c.list) : c.screen);
    // A row with its own screen is judged by that text and the files, not by the exit status.
    if (c.screen.empty()) {
      EXPECT_EQ(result.status, ExitStatus::Code(0));
    }
    EXPECT_EQ(Entries(dir), expected);
    for (const auto& [path, contents] : c.files) {
      // The output is meant to change and is checked below; folders have no bytes to compare.
      if (path != c.written && path.back() != '/') {
        EXPECT_EQ(dir.ReadFile(path), contents) << path << " was changed";
      }
    }
    if (!c.written.empty()) {
      // The whole content is compared, so nothing of an earlier file such as "old" may remain.
      EXPECT_EQ(dir.ReadFile(c.written), kSmallOutput);
    }
  }
}

const std::pair<std::string, std::string> kList{"LIST.TXT", kSmallList};
const std::pair<std::string, std::string> kHeader{"HEAD.TXT", kSmallHeader};

// The 8.3 form takes eight characters, then three: LONGFILENAME gives LONGFILE.NAM, and either
// spelling finds the other as an input. Two long names sharing a form do not match: reportfile_a
// and reportfile_b both give REPORTFI.LE_, yet asking for one must not open the other. A tail
// after a blank is dropped in "LIST.TXT EXTRA", but "LIST.TXT OTHER.TXT" is not found although
// LIST.TXT is there.
TEST(NamesAsWritten, InputsAreFoundAsWrittenOrByTheirDosShortNames) {
  RunCases({
      {"a long base with an extension",
       {{"ABCDEFGHIJ.TXT", kSmallList}, kHeader},
       "HEAD.TXT",
       "ABCDEFGHIJ.TXT",
       "OUT.ANS",
       kCompleteRun,
       "OUT.ANS"},
      {"a long base with an extension, not there",
       {kList, kHeader},
       "HEAD.TXT",
       "ABCDEFGHIJ.TXT",
       "OUT.ANS",
       NotFound(kReading, "ABCDEFGHIJ.TXT")},
      {"two words, not there",
       {kList, kHeader},
       "HEAD.TXT",
       "LIST.TXT OTHER.TXT",
       "OUT.ANS",
       NotFound(kReading, "LIST.TXT OTHER.TXT")},
      {"two words, there",
       {{"LIST.TXT OTHER.TXT", kSmallList}, kHeader},
       "HEAD.TXT",
       "LIST.TXT OTHER.TXT",
       "OUT.ANS",
       kCompleteRun,
       "OUT.ANS"},
      {"a DOS tail after an 8.3 name",
       {kList, kHeader},
       "HEAD.TXT",
       "LIST.TXT EXTRA",
       "OUT.ANS",
       kCompleteRun,
       "OUT.ANS"},
      {"a long name in another case",
       {{"longfilename", kSmallList}, kHeader},
       "HEAD.TXT",
       "LONGFILENAME",
       "OUT.ANS",
       kCompleteRun,
       "OUT.ANS"},
      {"a long name whose 8.3 form is there",
       {{"LONGFILE.NAM", kSmallList}, kHeader},
       "HEAD.TXT",
       "LONGFILENAME",
       "OUT.ANS",
       kCompleteRun,
       "OUT.ANS"},
      {"an 8.3 name whose long name is there",
       {{"longfilename", kSmallList}, kHeader},
       "HEAD.TXT",
       "LONGFILE.NAM",
       "OUT.ANS",
       kCompleteRun,
       "OUT.ANS"},
      {"Linux names",
       {{"files.2026.txt", kSmallList}, {"My Header File.text", kSmallHeader}},
       "My Header File.text",
       "files.2026.txt",
       "OUT.ANS",
       kCompleteRun,
       "OUT.ANS"},
      {"an underscore and a trailing blank",
       {{"my_file_list.txt", kSmallList}, kHeader},
       "HEAD.TXT",
       "my_file_list.txt ",
       "OUT.ANS",
       kCompleteRun,
       "OUT.ANS"},
      {"a long name never finds another",
       {{"reportfile_a", kSmallList}, kList, kHeader},
       "HEAD.TXT",
       "reportfile_b",
       "OUT.ANS",
       NotFound(kReading, "reportfile_b")},
      {"a pattern never matches a dot file",
       {kList, {".secret.hdr", kSmallHeader}},
       "*.hdr",
       "LIST.TXT",
       "OUT.ANS",
       NotFound(kReading, "*.hdr")},
  });
}

// Outputs are matched more strictly than inputs: LONGFILENAME makes a new file even beside
// LONGFILE.NAM, which an input would have accepted. For "out.ans" an exact match wins, then a
// single name in another case; with both OUT.ANS and Out.ans there, neither is chosen and a new
// file is made. The bytes "keep" mark files that must survive, "old" those to be replaced.
TEST(NamesAsWritten, TheOutputIsTheFileNamedOrANewOne) {
  RunCases({
      {"a long output name",
       {kList, kHeader},
       "HEAD.TXT",
       "LIST.TXT",
       "nightowl_list.ans",
       kCompleteRun,
       "nightowl_list.ans"},
      {"a long output name with a trailing blank",
       {kList, kHeader},
       "HEAD.TXT",
       "LIST.TXT",
       "nightowl_list.ans ",
       kCompleteRun,
       "nightowl_list.ans"},
      {"a long output name where nothing is",
       {kList, kHeader},
       "HEAD.TXT",
       "LIST.TXT",
       "LONGFILENAME",
       kCompleteRun,
       "LONGFILENAME"},
      {"never the 8.3 form of a long output name",
       {kList, kHeader, {"LONGFILE.NAM", "keep"}},
       "HEAD.TXT",
       "LIST.TXT",
       "LONGFILENAME",
       kCompleteRun,
       "LONGFILENAME"},
      {"beside a name that folds alike",
       {kList, kHeader, {"reportfile_a", "keep"}},
       "HEAD.TXT",
       "LIST.TXT",
       "reportfile_b",
       kCompleteRun,
       "reportfile_b"},
      {"beside a long name of that 8.3 form",
       {kList, kHeader, {"files.ansi_backup", "keep"}},
       "HEAD.TXT",
       "LIST.TXT",
       "FILES.ANS",
       kCompleteRun,
       "FILES.ANS"},
      {"the one name in another case",
       {kList, kHeader, {"OUT.ANS", "old"}},
       "HEAD.TXT",
       "LIST.TXT",
       "out.ans",
       kCompleteRun,
       "OUT.ANS"},
      {"the exact name among others in other cases",
       {kList, kHeader, {"OUT.ANS", "keep"}, {"out.ans", "old"}},
       "HEAD.TXT",
       "LIST.TXT",
       "out.ans",
       kCompleteRun,
       "out.ans"},
      {"two in other cases: a new file",
       {kList, kHeader, {"OUT.ANS", "keep"}, {"Out.ans", "keep"}},
       "HEAD.TXT",
       "LIST.TXT",
       "out.ans",
       kCompleteRun,
       "out.ans"},
      {"two folders that fold alike",
       {kList,
        kHeader,
        {"reportdir_a/", ""},
        {"reportdir_a/OUT.ANS", "keep"},
        {"reportdir_b/", ""}},
       "HEAD.TXT",
       "LIST.TXT",
       "reportdir_b/OUT.ANS",
       kCompleteRun,
       "reportdir_b/OUT.ANS"},
      {"a folder that only folds like one there",
       {kList, kHeader, {"reportdir_a/", ""}, {"reportdir_a/OUT.ANS", "keep"}},
       "HEAD.TXT",
       "LIST.TXT",
       "reportdir_b/OUT.ANS",
       Report(kReading + Colorizing("LIST.TXT"), 76)},
      {"a folder by another case",
       {kList, kHeader, {"Ansi/", ""}},
       "HEAD.TXT",
       "LIST.TXT",
       "ansi/Files.ans",
       kCompleteRun,
       "Ansi/Files.ans"},
  });
}

TEST(NamesAsWritten, TheConfigurationOnTheCommandLine) {
  const std::string config = SmallConfig("HEAD.TXT", "LIST.TXT", "OUT.ANS");
  const std::string wrong = SmallConfig("HEAD.TXT", "WRONG.TXT", "WRONG.ANS");
  RunCases({
      {"a long name",
       {kList, kHeader, {"abcdefghi.cfg", config}},
       "",
       "LIST.TXT",
       "",
       kCompleteRun,
       "OUT.ANS",
       {"abcdefghi.cfg"}},
      {"the exact spelling first",
       {kList, kHeader, {"my.cfg", config}, {"MY.CFG", wrong}},
       "",
       "LIST.TXT",
       "",
       kCompleteRun,
       "OUT.ANS",
       {"my.cfg"}},
      // The path rules drop what follows the first blank, and the run is what it was.
      {"a second word",
       {kList, kHeader, {"run.cfg", config}},
       "",
       "LIST.TXT",
       "",
       kCompleteRun,
       "OUT.ANS",
       {"run.cfg", "--dry-run"}},
      {"an option after the path",
       {kList, kHeader, {"run.cfg", config}},
       "",
       "LIST.TXT",
       "",
       kCompleteRun,
       "OUT.ANS",
       {"run.cfg", "--help"}},
      {"not there, shown in capitals",
       {kList, kHeader, {"run.cfg", config}},
       "",
       "",
       "",
       NotFound("", "MISSING_LONG.CFG"),
       "",
       {"missing_long.cfg"}},
  });
}

// Apart from the 129-byte row, the rows end with the same report, 64, and must leave the directory
// unchanged, even where the named file exists. The length limit is tested on both sides: 16 + 113
// = 129 bytes completes, and one more "n" makes 130 and is refused.
TEST(NamesAsWritten, WhatIsStillRefused) {
  // The scratch directory is /tmp/vxXXXXXX: "C:\tmp\vxXXXXXX\" takes 16 of the 129 bytes.
  const std::string longest(113, 'n');
  RunCases({
      {"a dot file",
       {kList, kHeader, {".list.txt", kSmallList}},
       "HEAD.TXT",
       ".list.txt",
       "OUT.ANS",
       Report(kReading, 64)},
      {"a dot folder",
       {kList, kHeader, {".bbs/", ""}, {".bbs/LIST.TXT", kSmallList}},
       "HEAD.TXT",
       ".bbs/LIST.TXT",
       "OUT.ANS",
       Report(kReading, 64)},
      {"three points", {kList, kHeader}, "HEAD.TXT", "...", "OUT.ANS", Report(kReading, 64)},
      {"a refused byte", {kList, kHeader}, "HEAD.TXT", "LIST;TXT", "OUT.ANS", Report(kReading, 64)},
      {"129 bytes with the working directory",
       {{longest, kSmallList}, kHeader},
       "HEAD.TXT",
       longest,
       "OUT.ANS",
       kCompleteRun,
       "OUT.ANS"},
      {"130 bytes",
       {{longest + "n", kSmallList}, kHeader},
       "HEAD.TXT",
       longest + "n",
       "OUT.ANS",
       Report(kReading, 64)},
  });
}

}  // namespace
}  // namespace varnox::testing
