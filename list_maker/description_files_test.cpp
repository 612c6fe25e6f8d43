#include "list_maker/description_files.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace varnox::list {
namespace {

struct Expected {
  std::string name;
  std::string description;
  std::optional<uint64_t> downloads;
  int line;
};

void ExpectEntries(const std::vector<DescriptionEntry>& entries,
                   const std::vector<Expected>& expected, const std::string& input) {
  ASSERT_EQ(entries.size(), expected.size()) << input;
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].name, expected[i].name) << input;
    EXPECT_EQ(entries[i].description, expected[i].description) << input;
    EXPECT_EQ(entries[i].downloads, expected[i].downloads) << input;
    EXPECT_EQ(entries[i].line, expected[i].line) << input;
  }
}

TEST(FilesBbs, Forms) {
  const struct {
    std::string input;
    std::vector<Expected> expected;
  } cases[] = {
      {"A.ZIP First file\r\nB.ZIP Second\r\n",
       {{"A.ZIP", "First file", std::nullopt, 1}, {"B.ZIP", "Second", std::nullopt, 2}}},
      // LF alone, a lone CR and no end on the last line.
      {"A.ZIP One\nB.ZIP Two\rC.ZIP Three",
       {{"A.ZIP", "One", {}, 1}, {"B.ZIP", "Two", {}, 2}, {"C.ZIP", "Three", {}, 3}}},
      {"A.ZIP [12] Counted\r\nB.ZIP [ 7 ] Blanks inside\r\nC.ZIP\t[0]\tTabs\r\n",
       {{"A.ZIP", "Counted", 12, 1}, {"B.ZIP", "Blanks inside", 7, 2}, {"C.ZIP", "Tabs", 0, 3}}},
      // What is not a number in brackets stays text; a count past the field is capped.
      {"A.ZIP [beta] test\r\nB.ZIP [123456789012] big\r\n",
       {{"A.ZIP", "[beta] test", {}, 1}, {"B.ZIP", "big", kMostDownloads, 2}}},
      // Continuations: blanks, "|" or "+" after blanks, one blank after them dropped; a
      // second blank is the text's own.
      {"A.ZIP First\r\n  second line\r\n |third\r\n+ fourth\r\n|  fifth\r\n",
       {{"A.ZIP", "First second line third fourth  fifth", {}, 1}}},
      // Comments anywhere, also between an entry and its continuation.
      {"- header comment\r\nA.ZIP Text\r\n-- note\r\n | more\r\n", {{"A.ZIP", "Text more", {}, 2}}},
      // A continuation before any entry, empty lines, a name alone.
      {"  orphan\r\n\r\nALONE.TXT\r\n", {{"ALONE.TXT", "", {}, 3}}},
      // Bytes stay as they are: code page 437, UTF-8 and control bytes alike.
      {"\x80X.ZIP \xC4\xBF box \x1b[31mred\x07\r\n",
       {{"\x80X.ZIP", "\xC4\xBF box \x1b[31mred\x07", {}, 1}}},
  };
  for (const auto& c : cases) ExpectEntries(ReadFilesBbs(c.input), c.expected, c.input);
}

TEST(DescriptIon, Forms) {
  const struct {
    std::string input;
    std::vector<Expected> expected;
  } cases[] = {
      {"a.zip First file\r\nb.zip  Second\n",
       {{"a.zip", "First file", {}, 1}, {"b.zip", "Second", {}, 2}}},
      {"\"name with blanks.txt\" Quoted\r\n\"unclosed name\r\n",
       {{"name with blanks.txt", "Quoted", {}, 1}, {"unclosed name", "", {}, 2}}},
      // No counters and no continuations here: every line is a file.
      {"a.zip [3] text\r\n  b.zip indented\r\n",
       {{"a.zip", "[3] text", {}, 1}, {"b.zip", "indented", {}, 2}}},
      {"\"\" nothing\r\n\r\n", {}},
  };
  for (const auto& c : cases) ExpectEntries(ReadDescriptIon(c.input), c.expected, c.input);
}

}  // namespace
}  // namespace varnox::list
