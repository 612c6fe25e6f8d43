// The rows of a board's exported file base: good rows, the header row, escapes, and each way a
// row is malformed, with the line and field its error names.
#include "list_maker/tsv_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace varnox::list {
namespace {

// The input mixes CRLF and LF line ends. Its last row stops at a tab with no line break after it,
// so the description there is an empty eighth field and not a missing one.
TEST(TsvReader, GoodRows) {
  const TsvFile file = ReadTsv(
      "area\tname\tsize\tdate\tdownloads\trating\tuploader\tdescription\r\n"
      "Utilities\tPKZ204G.EXE\t202574\t1993-02-01\t311\t4\tAnn Other\tZip it\\nand unzip it\r\n"
      "\r\n"
      "Games\tDOOM.ZIP\t0\t2000-02-29\t\t\t\tTabs\\there, a \\\\ and \\\\n\n"
      "Utilities\tarea\t1\t1999-12-31\t0\t0\tSysop\t");
  ASSERT_EQ(file.error, "");
  ASSERT_EQ(file.rows.size(), 3u);
  const TsvRow& first = file.rows[0];
  EXPECT_EQ(first.line, 2u);
  EXPECT_EQ(first.area, "Utilities");
  EXPECT_EQ(first.name, "PKZ204G.EXE");
  EXPECT_EQ(first.size, 202574u);
  EXPECT_EQ(first.date, (platform::CalendarDate{1993, 2, 1}));
  // 1993-02-01 is day 8432 after 1970-01-01, and 8432 * 86400 = 728524800.
  EXPECT_EQ(first.dateSeconds, 728524800);
  EXPECT_EQ(first.downloads, 311u);
  EXPECT_EQ(first.rating, 4);
  EXPECT_EQ(first.uploader, "Ann Other");
  EXPECT_EQ(first.description, "Zip it\nand unzip it");
  const TsvRow& second = file.rows[1];
  EXPECT_EQ(second.line, 4u) << "the empty line counts";
  // Two tabs with nothing between them give an unset value here, while the "0" of the third row
  // must arrive as a rating of 0.
  EXPECT_EQ(second.downloads, std::nullopt);
  EXPECT_EQ(second.rating, std::nullopt);
  EXPECT_EQ(second.uploader, "");
  // The field holds an escaped backslash followed by the letter n. Undoing the escapes in one pass
  // from the left keeps the two as text; a second pass would wrongly make a line break of them.
  EXPECT_EQ(second.description, "Tabs\there, a \\ and \\n");
  EXPECT_EQ(file.rows[2].name, "area") << "only a first row is a header";
  EXPECT_EQ(file.rows[2].rating, 0);
}

TEST(TsvReader, NoHeaderAndBytesKept) {
  const TsvFile file = ReadTsv("Areas\tcaf\x82.zip\t5\t2024-01-31\t1\t5\tSysop\t\xC4\xBF drawn");
  ASSERT_EQ(file.error, "");
  ASSERT_EQ(file.rows.size(), 1u);
  EXPECT_EQ(file.rows[0].area, "Areas");
  EXPECT_EQ(file.rows[0].name, "caf\x82.zip");
  EXPECT_EQ(file.rows[0].description, "\xC4\xBF drawn");
  EXPECT_EQ(ReadTsv("A\tB\t9223372036854775807\t2024-01-31\t\t\t\t").rows.at(0).size,
            uint64_t{INT64_MAX})
      << "a file's largest size";
}

TEST(TsvReader, MalformedRows) {
  const std::string good = "A\tB.ZIP\t1\t2024-01-31\t1\t5\tSysop\tText\n";
  const struct {
    std::string row;
    std::string error;
  } cases[] = {
      {"A\tB.ZIP\t1\t2024-02-30\t1\t5\tSysop\tText",
       "line 2, field 4 (date): not a date YYYY-MM-DD: \"2024-02-30\""},
      {"A\tB.ZIP\t1\t2023-02-29\t1\t5\tSysop\tText",
       "line 2, field 4 (date): not a date YYYY-MM-DD: \"2023-02-29\""},
      {"A\tB.ZIP\t1\t31-01-2024\t1\t5\tSysop\tText",
       "line 2, field 4 (date): not a date YYYY-MM-DD: \"31-01-2024\""},
      {"A\tB.ZIP\t1\t2024-13-01\t1\t5\tSysop\tText",
       "line 2, field 4 (date): not a date YYYY-MM-DD: \"2024-13-01\""},
      {"A\tB.ZIP\t1\t2024-1-01\t1\t5\tSysop\tText",
       "line 2, field 4 (date): not a date YYYY-MM-DD: \"2024-1-01\""},
      {"A\tB.ZIP\t1\t2024-01-31\t1\t5\tSysop",
       "line 2, field 8 (description): missing: a row has 8 fields, this one 7"},
      {"A\tB.ZIP\t1\r", "line 2, field 4 (date): missing: a row has 8 fields, this one 3"},
      {"A\tB.ZIP\t1\t2024-01-31\t1\t5\tSysop\tText\tmore",
       "line 2, field 9: a row has 8 fields, this one 9"},
      {"A\tB.ZIP\t1K\t2024-01-31\t1\t5\tSysop\tText",
       "line 2, field 3 (size): not a number of bytes: \"1K\""},
      {"A\tB.ZIP\t\t2024-01-31\t1\t5\tSysop\tText",
       "line 2, field 3 (size): not a number of bytes: \"\""},
      {"A\tB.ZIP\t99999999999999999999\t2024-01-31\t1\t5\tSysop\tText",
       "line 2, field 3 (size): not a number of bytes: \"99999999999999999999\""},
      {"A\tB.ZIP\t9223372036854775808\t2024-01-31\t1\t5\tSysop\tText",
       "line 2, field 3 (size): more bytes than a file may have (at most 9223372036854775807): "
       "\"9223372036854775808\""},
      {"A\tB.ZIP\t18446744073709551615\t2024-01-31\t1\t5\tSysop\tText",
       "line 2, field 3 (size): more bytes than a file may have (at most 9223372036854775807): "
       "\"18446744073709551615\""},
      {"A\tB.ZIP\t1\x9B\t2024-01-31\t1\t5\tSysop\tText",
       "line 2, field 3 (size): not a number of bytes: \"1?\""},
      {"A\tB.ZIP\t1\t2024-01-31\t-1\t5\tSysop\tText",
       "line 2, field 5 (downloads): not a number of downloads: \"-1\""},
      {"A\tB.ZIP\t1\t2024-01-31\t1\t6\tSysop\tText",
       "line 2, field 6 (rating): not a rating from 0 to 5: \"6\""},
      {"\tB.ZIP\t1\t2024-01-31\t1\t5\tSysop\tText", "line 2, field 1 (area): empty"},
      {"A\t\t1\t2024-01-31\t1\t5\tSysop\tText", "line 2, field 2 (name): empty"},
      {"A\tB.ZIP\t1\t2024-01-31\t1\t5\tSysop\tA \\q",
       "line 2, field 8 (description): \"\\q\" "
       "is no escape (\\n, \\t and \\\\ are)"},
      {"A\tB.ZIP\t1\t2024-01-31\t1\t5\tSysop\\\tText",
       "line 2, field 7 (uploader): a backslash at its end escapes nothing (write \\\\ for one)"},
  };
  for (const auto& c : cases) {
    const TsvFile file = ReadTsv(good + c.row + "\n" + good);
    EXPECT_EQ(file.error, c.error) << c.row;
    EXPECT_TRUE(file.rows.empty()) << c.row;
  }
}

}  // namespace
}  // namespace varnox::list
