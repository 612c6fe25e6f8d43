// The entries of an earlier list, read back from the lines of its entry blocks.
#include "list_maker/earlier_list.h"

#include <gtest/gtest.h>

#include <string>

#include "list_maker/layout_writer.h"
#include "platform/fake/fake_file_system.h"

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

// A list's lines as the layout writer makes them, each with its CR LF; `between` goes in after
// the lead line of the first entry.
std::string ListText(const std::vector<AreaListing>& areas, const ListSettings& settings,
                     const std::string& between) {
  std::string text;
  const auto add = [&](const Layout& layout, const std::string& after = "") {
    for (const std::string& line : layout.lines) {
      text += line + "\r\n";
      if (&line == &layout.lines.front()) text += after;
    }
  };
  add(LayoutPreamble(settings));
  for (const AreaListing& area : areas) {
    add(LayoutAreaBox(area, settings));
    for (const FileEntry& file : area.files) {
      add(LayoutEntry(file, area, settings),
          &area == &areas.front() && &file == &area.files.front() ? between : "");
    }
  }
  add(LayoutSummary(ListTotals(), settings));
  return text;
}

// The entries of a list read back, by the titles as the box showed them with totals or
// without; a line longer than any of a list loses the rest of its area, not the list.
TEST(EarlierListEntries, TitlesAndLinesAsTheListHasThem) {
  const auto file = [](const std::string& name) {
    FileEntry entry;
    entry.name = name;
    entry.size = 4;
    entry.date = {1991, 3, 14};
    return entry;
  };
  const std::string longTitle = "A rather long area title for the board's utilities and tools";
  const std::vector<AreaListing> areas = {
      {1, "utils", "/bbs/utils", {file("a.zip"), file("b.zip")}},
      {2, longTitle, "/bbs/long", {file("c.zip")}},
      {3, "Stuff (3 files, 12K)", "/bbs/stuff", {file("d.zip")}},
  };
  const struct {
    const char* what;
    bool totals;
    std::string between;
    std::vector<std::pair<std::string, std::string>> held, notHeld;  // title, name
  } cases[] = {
      {"without totals",
       false,
       "",
       {{"utils", "a.zip"},
        {"utils", "b.zip"},
        {longTitle, "c.zip"},
        {"Stuff (3 files, 12K)", "d.zip"}},
       {{"utils", "c.zip"}, {"A rather long", "c.zip"}}},
      {"with totals",
       true,
       "",
       {{"utils", "a.zip"}, {longTitle, "c.zip"}, {"Stuff (3 files, 12K)", "d.zip"}},
       {{"Stuff", "d.zip"}, {"A rather long", "c.zip"}}},
      {"an overlong line in a.zip's block",
       false,
       std::string(13, ' ') + std::string(64 * 1024 - 12, 'x') + "\r\n",
       {{longTitle, "c.zip"}},
       {{"utils", "a.zip"}, {"utils", "b.zip"}}},
      {"a line of 64 KiB in a.zip's block",
       false,
       std::string(13, ' ') + std::string(64 * 1024 - 13, 'x') + "\r\n",
       {{"utils", "a.zip"}, {"utils", "b.zip"}, {longTitle, "c.zip"}},
       {}},
  };
  for (const auto& c : cases) {
    ListSettings settings;
    settings.areaTotals = c.totals;
    settings.today = {2026, 12, 21};
    platform::FakeFileSystem files;
    files.AddFile("/bbs/FILES.TXT", ListText(areas, settings, c.between));
    ListDestination destination(files);
    EarlierListEntries entries;
    platform::FileInfo info;
    ReadFailure failure;
    ASSERT_EQ(ReadEarlierList(files, destination, "/bbs/FILES.TXT", entries, info, failure),
              EarlierListRead::kRead)
        << c.what << ": " << failure.reason;
    for (const auto& [title, name] : c.held) {
      EXPECT_TRUE(entries.Holds(title, name, "       4")) << c.what << ": " << title << name;
    }
    for (const auto& [title, name] : c.notHeld) {
      EXPECT_FALSE(entries.Holds(title, name, "       4")) << c.what << ": " << title << name;
    }
    EXPECT_EQ(files.OpenHandles(), 0u) << c.what;
  }
}

}  // namespace
}  // namespace varnox::list
