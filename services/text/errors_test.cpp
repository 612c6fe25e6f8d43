/*
 * Checks the message lookup, the number and place a raised error carries, and the form and
 * stability of the location value.
 */
#include "services/text/errors.h"

#include <gtest/gtest.h>

#include <regex>

namespace varnox {
namespace {

TEST(ErrorMessage, RowsAndNumbersWithoutARow) {
  EXPECT_EQ(ErrorMessage(5), "Illegal function call");
  EXPECT_EQ(ErrorMessage(61), "Disk full");
  EXPECT_EQ(ErrorMessage(62), "Input past end of file");
  EXPECT_EQ(ErrorMessage(72), "Disk-media error");
  EXPECT_EQ(ErrorMessage(75), "Path/File access error");
  // 56 falls in a gap between rows, and 77 comes right after the highest number, 76.
  for (uint16_t number : {0, 1, 8, 56, 77, 254, 255, 256}) {
    EXPECT_EQ(ErrorMessage(number), "Unprintable error") << number;
  }
}

TEST(RaiseError, CarriesNumberAndRaisingPlace) {
  // The 2 counts the lines from here down to the RaiseError call, so the two must move together.
  const unsigned raisingLine = __LINE__ + 2;
  try {
    RaiseError(kDiskFull);
    FAIL() << "RaiseError returned";
  } catch (const RaisedError& error) {
    EXPECT_EQ(error.Number(), 61);
    EXPECT_EQ(error.Where().line, raisingLine);
    const std::string location = ErrorLocationValue(error.Where());
    EXPECT_TRUE(std::regex_match(location, std::regex("[0-9A-F]{4}:[0-9A-F]{4}"))) << location;
  }
}

TEST(ErrorLocationValue, SameSiteSameValueOtherLineOtherValue) {
  // The two sites must stay on separate lines: they share the file half of the value and differ
  // only in the line.
  const auto a = RaiseSite::Here();
  const auto b = RaiseSite::Here();
  EXPECT_EQ(ErrorLocationValue(a), ErrorLocationValue(a));
  EXPECT_NE(ErrorLocationValue(a), ErrorLocationValue(b));
}

}  // namespace
}  // namespace varnox
