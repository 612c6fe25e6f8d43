#include "services/path_matching.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace varnox {
namespace {

std::string Folded(std::string_view name) {
  const std::optional<ShortName> folded = FoldHostName(name);
  return folded ? folded->base + "|" + folded->extension : "(none)";
}

TEST(FoldHostName, FoldsAsAPathPartWouldAndRefusesWhatAPathCannotSay) {
  const struct {
    std::string_view name;
    std::string folded;  // base|extension
  } cases[] = {
      {"list.txt", "LIST|TXT"},
      {"LIST.TXT", "LIST|TXT"},
      {"readme", "README|"},
      {"longfilename", "LONGFILE|NAM"},
      {"index.html", "INDEX|HTM"},
      {"list .txt ", "LIST|TXT"},  // padding blanks are not part of the name
      {"my file.txt", "MY FILE|TXT"},
      {"caf\x82.txt", "CAF\x82|TXT"},  // bytes above 0x7F are not upper-cased
      {".profile", "(none)"},          // hidden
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

TEST(MatchesPattern, ComparesBaseAndExtensionFieldsAsDosDoes) {
  const struct {
    std::string_view pattern;
    std::string_view name;
    bool matches;
  } cases[] = {
      {"*.*", "readme", true},
      {"*.*", "list.txt", true},
      {"*", "readme", true},
      {"*", "list.txt", false},  // "*" alone leaves the extension blank
      {"*.TXT", "list.txt", true},
      {"*.TXT", "list.doc", false},
      {"L?ST.TXT", "list.txt", true},
      {"LIST?.TXT", "list.txt", true},  // "?" also takes the padding
      {"?.TXT", "ab.txt", false},
      {"A*B.TXT", "axyz.txt", true},  // bytes after "*" in a field do not count
      {"*.T*", "a.txt", true},
      {"LONGFILE.NAM", "longfilename", true},
      {"*.*", ".hidden", false},
      {"*.CFG", "two.dots.cfg", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

TEST(MatchingNames, ExactSpellingThenOtherCaseThenLongerNamesEachInByteOrder) {
  EXPECT_EQ(MatchingNames("LONGFILE.NAM", {"longfilename2", "longfile.nam", "other",
                                           "longfilename1", "LONGFILE.NAM", "LongFile.Nam"}),
            (std::vector<std::string>{"LONGFILE.NAM", "LongFile.Nam", "longfile.nam",
                                      "longfilename1", "longfilename2"}));
  // Padding blanks of the part are ignored.
  EXPECT_EQ(MatchingNames("LIST .TXT", {"list.txt", "list"}),
            (std::vector<std::string>{"list.txt"}));
  EXPECT_EQ(MatchingNames("ABCDEFGH. ", {"abcdefgh"}), (std::vector<std::string>{"abcdefgh"}));
  // A part of padding alone names nothing.
  EXPECT_TRUE(MatchingNames("   ", {"   ", "x"}).empty());
}

}  // namespace
}  // namespace varnox
