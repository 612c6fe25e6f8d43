#include "services/files/path_matching.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace varnox {
namespace {

using Names = std::vector<std::string>;

std::string Folded(std::string_view name) {
  const std::optional<FoldedName> folded = FoldName(name);
  if (!folded) return "(none)";
  return folded->name.base + "|" + folded->name.extension + (folded->alreadyShort ? " short" : "");
}

TEST(FoldName, FoldsAsDosWouldAndRefusesWhatDosCannotSay) {
  const struct {
    std::string_view name;
    std::string folded;  // base|extension, " short" when it was 8.3 already
  } cases[] = {
      {"list.txt", "LIST|TXT short"},
      {"LIST.TXT", "LIST|TXT short"},
      {"readme", "README| short"},
      {"longfilename", "LONGFILE|NAM"},
      {"index.html", "INDEX|HTM"},
      {"CONFIG.CFG EXTRA", "CONFIG|CFG"},
      {"list .txt ", "LIST|TXT"},  // padding blanks are not part of the name
      {"my file.txt", "MY FILE|TXT short"},
      {"caf\x82.txt", "CAF\x82|TXT short"},  // bytes above 0x7F are not upper-cased
      {".profile", "(none)"},                // hidden
      {"two.dots.txt", "(none)"},
      {"abcdefghij.txt", "(none)"},  // the point put in after 8 bytes makes the second
      {"a:b", "(none)"},
      {"a;b", "(none)"},
      {"tab\there", "(none)"},
      {"star*", "(none)"},
      {"back\\slash", "(none)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Folded(c.name), c.folded) << c.name;
}

TEST(MatchesPattern, WholeNamesIgnoringCaseOrDosFields) {
  const struct {
    std::string_view pattern;
    std::string_view name;
    bool matches;
  } cases[] = {
      {"*.*", "readme", true},
      {"*.*", "list.txt", true},
      {"*", "readme", true},
      {"*", "list.txt", true},  // the whole name; on DOS alone "*" leaves the extension blank
      {"*.TXT", "list.txt", true},
      {"*.txt", "LIST.TXT", true},
      {"*.TXT", "list.doc", false},
      {"L?ST.TXT", "list.txt", true},
      {"LIST?.TXT", "list.txt", true},  // on DOS "?" also takes the padding
      {"?.TXT", "ab.txt", false},
      {"A*B.TXT", "axyz.txt", true},  // on DOS bytes after "*" in a field do not count
      {"A*B.TXT", "axyzb.txt", true},
      {"*.T*", "a.txt", true},
      {"LONGFILE.NAM", "longfilename", true},
      {"*.text", "My Header File.text", true},
      {"*.2026.*", "files.2026.txt", true},
      {"*.CFG", "two.dots.cfg", true},
      {"*_b", "reportfile_a", false},
      {"report*", "reportfile_a", true},
      // Hidden names match no pattern.
      {"*.*", ".hidden", false},
      {"*", ".hidden", false},
      {".*", ".hidden", false},
      {"?hidden", ".hidden", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

TEST(NamesForReading, ExactThenCaseThenShortFormsEachInByteOrder) {
  const struct {
    std::string part;
    Names host;
    Names found;
  } cases[] = {
      {"LONGFILE.NAM",
       {"longfilename2", "longfile.nam", "other", "longfilename1", "LONGFILE.NAM", "LongFile.Nam"},
       {"LONGFILE.NAM", "LongFile.Nam", "longfile.nam", "longfilename1", "longfilename2"}},
      {"my.cfg", {"MY.CFG", "my.cfg"}, {"my.cfg", "MY.CFG"}},
      {"my_file_list.txt", {"my_file_list.txt"}, {"my_file_list.txt"}},
      {"files.2026.txt", {"FILES.2026.TXT"}, {"FILES.2026.TXT"}},
      // A long name written finds an 8.3 host name that it folds to...
      {"LONGFILENAME", {"LONGFILE.NAM"}, {"LONGFILE.NAM"}},
      {"longfilename", {"longfilename", "LONGFILE.NAM"}, {"longfilename", "LONGFILE.NAM"}},
      {"CONFIG.CFG EXTRA", {"CONFIG.CFG"}, {"CONFIG.CFG"}},
      // ...but never another long name.
      {"reportfile_b", {"reportfile_a"}, {}},
      {"LONGFILENAME", {"longfilenamex"}, {}},
      {"ABCDEFGHIJ.TXT", {"ABCDEFGH.TXT", "abcdefghij.txt"}, {"abcdefghij.txt"}},
      {"LIST.TXT OTHER.TXT", {"LIST.TXT"}, {}},
      // A part of padding alone names nothing.
      {"   ", {"   ", "x"}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(NamesForReading(c.part, c.host), c.found) << c.part;
}

TEST(NamesForWriting, ExactOrTheOneNameInAnotherCaseNeverAShortForm) {
  const struct {
    std::string part;
    Names host;
    Names found;
  } cases[] = {
      {"out.ans", {"OUT.ANS", "out.ans"}, {"out.ans"}},
      {"out.ans", {"OUT.ANS"}, {"OUT.ANS"}},
      {"out.ans", {"OUT.ANS", "Out.ans"}, {}},  // which one? neither: a new file
      {"FILES.ANS", {"files.ansi_backup"}, {}},
      {"reportfile_b", {"reportfile_a"}, {}},
      {"LONGFILENAME", {"LONGFILE.NAM"}, {}},
      {"LONGFILE.NAM", {"longfilename"}, {}},
      {"   ", {"   "}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(NamesForWriting(c.part, c.host), c.found) << c.part;
}

}  // namespace
}  // namespace varnox
