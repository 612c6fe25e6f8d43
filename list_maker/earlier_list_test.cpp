// The entries of an earlier list, read back from the lines of its entry blocks.
#include "list_maker/earlier_list.h"

#include <gtest/gtest.h>

#include <string>

namespace varnox::list {
namespace {

// The name and size field of an entry block in each layout a list has had.
TEST(ListedEntry, TheNameAndSizeOfEachLayout) {
  const std::string bar = "\xB3";
  const std::string rule = "";  // the block has no line before its rule
  const struct {
    const char* what;
    std::string lead;
    std::string next;
    bool entry;
    std::string name;
    std::string size;
  } cases[] = {
      {"a short name", "a.zip               4 03-14-91  Text", rule, true, "a.zip", "       4"},
      {"a short name's description line", "a.zip               4 03-14-91  Text",
       "             " + bar + "                  more", true, "a.zip", "       4"},
      {"twelve bytes, no text", "ABCDEFGHIJKL      10K 01-02-03", rule, true, "ABCDEFGHIJKL",
       "     10K"},
      {"offline", "gone.zip      offline           Gone", rule, true, "gone.zip", " offline"},
      {"a long name alone", "a_long_name_for_the_board.zip", "                 1234 03-14-91", true,
       "a_long_name_for_the_board.zip", "    1234"},
      {"a long name alone, its text after the date", "a_long_name_for_the_board.zip",
       "                 1234 03-14-91  Text", true, "a_long_name_for_the_board.zip", "    1234"},
      {"a long name before: its size and date after it",
       "a_long_name_for_the_board.zip     1234 03-14-91", rule, true,
       "a_long_name_for_the_board.zip", "    1234"},
      {"a long name before, offline", "a_long_name_for_the_board.zip  offline", rule, true,
       "a_long_name_for_the_board.zip", " offline"},
      {"a long name before, a blank as its 13th byte", "Some program name.zip      99M 01-01-99",
       "             " + bar + " Text", true, "Some program name.zip", "     99M"},
      {"a long name before, with text", "Some program name.zip      99M 01-01-99  Text", rule, true,
       "Some program name.zip", "     99M"},
      {"a line that is no entry's", "Some words of a hand-made list", rule, false, "", ""},
      {"a size field that is not one", "a.zip        1 2 3 4 03-14-91", rule, false, "", ""},
  };
  for (const auto& c : cases) {
    std::string name, size;
    EXPECT_EQ(ListedEntry(c.lead, c.next, name, size), c.entry) << c.what;
    if (!c.entry) continue;
    EXPECT_EQ(name, c.name) << c.what;
    EXPECT_EQ(size, c.size) << c.what;
  }
}

TEST(ComparedTitle, BlanksAtEitherEndAndThePartPastTheField) {
  EXPECT_EQ(ComparedTitle("  Games  "), "Games");
  EXPECT_EQ(ComparedTitle(std::string(63, 'x') + "cut"), std::string(63, 'x'));
  EXPECT_EQ(ComparedTitle(" Games (3 files, 10K)   "), "Games");
  EXPECT_EQ(ComparedTitle("Games (three files)"), "Games (three files)");
}

}  // namespace
}  // namespace varnox::list
