#include "list_maker/list_destination.h"

#include <gtest/gtest.h>

#include <string>

namespace varnox::list {
namespace {

// What tells a list that varnox-list made: its first line and its last line that is not empty.
TEST(MadeByVarnoxList, ItsFirstAndLastLines) {
  const std::string head = "The Pralund BBS - Master File Listing\r\nMade on 12-22-26\r\n";
  const std::string last = "   This list was made on 12-22-26\r\n";
  const struct {
    const char* what;
    std::string head;
    std::string tail;
    bool whole;
    bool made;
  } cases[] = {
      {"a list", head, "\xC8\xCD\xBC\r\n" + last, false, true},
      {"empty lines after it", head, "x\r\n" + last + "\r\n\r\n\n", false, true},
      {"LF line ends", "Master File Listing\n", "x\n   This list was made on\n", false, true},
      {"a list of two lines, whole", "Master File Listing\r\n", last, true, true},
      {"the last line's start out of view", head, last, false, false},
      {"another first line", "Master File Listing, the board's\r\n", "x\r\n" + last, false, false},
      {"no line end in the head", "Master File Listing", "x\r\n" + last, false, false},
      {"another last line", head, last + "A line after it\r\n", false, false},
      {"the date line indented otherwise", head, "x\r\n  This list was made on", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MadeByVarnoxList(c.head, c.tail, c.whole), c.made) << c.what;
  }
}

}  // namespace
}  // namespace varnox::list
