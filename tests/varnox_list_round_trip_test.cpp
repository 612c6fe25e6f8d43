// The two programs together, as a sysop runs them: area folders on disk with the traps a board's
// files hold -> varnox-list -> varnox with a header and an eleven-line configuration. varnox
// must take every part of the list for what it is: it finishes without a word on standard
// error, shows each area once and in order, and every file's name and the words of its
// description come out in the coloured list.
#include <gtest/gtest.h>
#include <utime.h>

#include <algorithm>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "services/console/cp437.h"
#include "tests/support/child_run.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_files.h"
#include "tests/support/utf16_text.h"
#include "tests/support/varnox_run.h"
#include "tests/support/whole_file.h"
#include "tests/support/written_archive.h"

namespace varnox::testing {
namespace {

using std::chrono::milliseconds;

// A file of an area: its name on disk, as varnox-list lists it (code page 437), and its
// description as code page 437 words.
struct Trap {
  std::string diskName;
  std::string listedName;
  std::vector<std::string> words;
  bool AsciiName() const { return diskName == listedName; }
};

const std::string kBox30(30, '\xC4');

const std::vector<Trap> kTraps = {
    {"PKARC36.ZIP", "PKARC36.ZIP", {"Archive", "utility", "with", "self-extracting", "support"}},
    {"UPPER.ZIP", "UPPER.ZIP", {"Described", "in", "lower", "case"}},
    {"hyphens.arj", "hyphens.arj", {"Rule:", std::string(30, '-'), "not", "a", "block", "rule"}},
    {"lines.lzh", "lines.lzh", {kBox30, "nor", "a", "summary", "rule"}},
    {"empty.txt", "empty.txt", {}},
    {"a_very_long_file_name_for_the_board.tar.gz",
     "a_very_long_file_name_for_the_board.tar.gz",
     {"Long", "names", "are", "written", "whole"}},
    {"boxes.zip", "boxes.zip", {"\xC4\xBF", "\xCD\xBB", "\xCD\xBC", "\xC4\xB3", "pairs"}},
    {"wrap.doc", "wrap.doc", {"A",       "description", "long",    "enough", "to",    "be",
                              "wrapped", "over",        "several", "lines",  "of",    "the",
                              "entry",   "block,",      "each",    "word",   "kept",  "whole",
                              "by",      "the",         "writer",  "and",    "every", "one",
                              "of",      "them",        "shown",   "again",  "after", "colouring"}},
    // Names that are not ASCII, or hold a control byte: listed converted or cleaned.
    {"caf\xC3\xA9.zip", "caf\x82.zip", {"Caf\x82", "menu", "\xDA\xC4\xBF"}},
    {"x\xE2\x94\x8Cy.zip", "x+y.zip", {"Corner", "second"}},
    {"ctrl\x01name.zip", "ctrlname.zip", {"Control", "byte", "in", "the", "name"}},
};

// How an area's descriptions are kept.
enum class Form { kFilesBbsCrLf, kFilesBbsLf, kDescriptIonUtf8, kNone };

std::string Utf8(const std::string& cp437) {
  std::string out;
  for (char c : cp437) AppendUtf8(out, Cp437Glyph(static_cast<uint8_t>(c)));
  return out;
}

// Words joined, with a control byte and an escape sequence between some of them that the
// clean-up must take out.
std::string Text(const std::vector<std::string>& words, size_t seed) {
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += (i + seed) % 5 == 0 ? "\x1b[1;31m " : (i + seed) % 7 == 0 ? " \x07" : " ";
    text += words[i];
  }
  return text;
}

struct Area {
  std::string title;  // as given on the command line, UTF-8
  std::string shown;  // as varnox shows it, code page 437
  std::string folder;
  std::vector<Trap> files;
  Form form;
};

// One generated tree: areas of traps, some empty, each described in one of the forms.
std::vector<Area> MakeTree(ScratchDirectory& directory, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<Area> areas;
  const int count = 3 + static_cast<int>(random() % 4);
  for (int a = 0; a < count; ++a) {
    Area area;
    area.folder = "area" + std::to_string(a);
    area.title = a % 3 == 1 ? "Games \xE2\x94\x82 fun " + std::to_string(a)
                            : "Files of area " + std::to_string(a);
    area.shown = a % 3 == 1 ? "Games | fun " + std::to_string(a) : area.title;
    area.form = static_cast<Form>(random() % 4);
    directory.MakeDirectory(area.folder);
    const bool empty = random() % 3 == 0;
    for (const Trap& trap : kTraps) {
      if (!empty && random() % 2 == 0) area.files.push_back(trap);
    }
    std::string descriptions;
    const std::string end = area.form == Form::kFilesBbsCrLf ? "\r\n" : "\n";
    if (area.form == Form::kFilesBbsCrLf || area.form == Form::kFilesBbsLf) {
      descriptions = "-- The file area's descriptions" + end;
    }
    for (size_t i = 0; i < area.files.size(); ++i) {
      const Trap& trap = area.files[i];
      directory.WriteFile(area.folder + "/" + trap.diskName, std::string(100 * i + 7, 'x'));
      std::string name = trap.diskName == "UPPER.ZIP" ? "upper.zip" : trap.diskName;
      switch (area.form) {
        case Form::kFilesBbsCrLf:
        case Form::kFilesBbsLf: {
          if (!trap.AsciiName()) break;  // such a name has no code page 437 spelling here
          // The words after the fourth go on continuation lines.
          std::vector<std::string> first(
              trap.words.begin(), trap.words.begin() + std::min<size_t>(4, trap.words.size()));
          std::vector<std::string> rest(trap.words.begin() + first.size(), trap.words.end());
          descriptions += name + " [" + std::to_string(i) + "] " + Text(first, i) + end;
          if (!rest.empty()) descriptions += (i % 2 ? " | " : "+ ") + Text(rest, i) + end;
          break;
        }
        case Form::kDescriptIonUtf8:
          descriptions += "\"" + name + "\" " + Utf8(Text(trap.words, i)) + end;
          break;
        case Form::kNone:
          break;
      }
    }
    if (area.form == Form::kFilesBbsCrLf) {
      descriptions += "GONE.ZIP This file is offline" + end;
      directory.WriteFile(area.folder + "/FILES.BBS", descriptions);
    } else if (area.form == Form::kFilesBbsLf) {
      directory.WriteFile(area.folder + "/files.bbs", descriptions);
    } else if (area.form == Form::kDescriptIonUtf8) {
      // A 3-byte character at least, so the file is taken for UTF-8 whatever it describes.
      descriptions += "\"gone with blanks.zip\" Offline \xE2\x94\x80" + end;
      directory.WriteFile(area.folder + "/descript.ion", descriptions);
    }
    areas.push_back(std::move(area));
  }
  return areas;
}

struct ProgramRun {
  ExitStatus status;
  std::string out;
  std::string err;
};

ProgramRun RunList(const ScratchDirectory& directory, const std::vector<std::string>& arguments) {
  ScratchDirectory outside;
  PtyOptions options;
  options.argv.push_back(VARNOX_LIST_BINARY);
  options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
  options.workingDirectory = directory.Path();
  options.output = PtyOptions::Output::kFile;
  options.outputPath = outside.Path("stdout");
  options.errorPath = outside.Path("stderr");
  PtySession session(options);
  ProgramRun run;
  const std::optional<ExitStatus> status = session.WaitForExit(milliseconds(20000));
  if (!status) {
    ADD_FAILURE() << "varnox-list did not end";
    return run;
  }
  run.status = *status;
  run.out = ReadWholeFile(options.outputPath);
  run.err = ReadWholeFile(options.errorPath);
  return run;
}

// The coloured list with its colour sequences taken out.
std::string WithoutColours(std::string text) {
  for (size_t at = text.find('\x1b'); at != std::string::npos; at = text.find('\x1b', at)) {
    const size_t end = text.find('m', at);
    text.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
  }
  return text;
}

std::string Trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

constexpr char kConfiguration[] =
    "HEADER.TXT\r\nFILES.TXT\r\nFILES.ANS\r\n9\r\n14\r\n15\r\n11\r\n7\r\n3\r\n10\r\n15\r\n";

TEST(VarnoxListRoundTrip, GeneratedTreesThroughBothPrograms) {
  for (unsigned seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE("tree " + std::to_string(seed));
    ScratchDirectory directory;
    const std::vector<Area> areas = MakeTree(directory, seed);
    std::vector<std::string> arguments = {"--board", "The Pralund BBS", "-o", "FILES.TXT"};
    for (const Area& area : areas) arguments.push_back(area.title + "=" + area.folder);
    const ProgramRun list = RunList(directory, arguments);
    ASSERT_EQ(list.status, ExitStatus::Code(0)) << list.err;
    EXPECT_EQ(list.out, "");

    directory.WriteFile("HEADER.TXT", "The Pralund BBS\r\n");
    directory.WriteFile("RUN.CFG", kConfiguration);
    VarnoxRun run;
    run.arguments = {"RUN.CFG"};
    const VarnoxResult result = RunVarnox(directory, run);
    EXPECT_EQ(result.status, ExitStatus::Code(0)) << result.out;
    EXPECT_EQ(result.err, "");

    std::vector<std::string> shownAreas;
    const std::string notice = "Current Area: ";
    for (size_t at = result.out.find(notice); at != std::string::npos;
         at = result.out.find(notice, at + 1)) {
      const size_t end = result.out.find("\r\n", at);
      shownAreas.push_back(
          Trimmed(result.out.substr(at + notice.size(), end - at - notice.size())));
    }
    std::vector<std::string> expectedAreas;
    for (const Area& area : areas) expectedAreas.push_back(area.shown);
    EXPECT_EQ(shownAreas, expectedAreas);

    const std::string coloured = WithoutColours(directory.ReadFile("FILES.ANS"));
    for (const Area& area : areas) {
      for (const Trap& trap : area.files) {
        EXPECT_NE(coloured.find(trap.listedName), std::string::npos)
            << area.folder << ": " << trap.diskName;
        const bool described =
            area.form == Form::kDescriptIonUtf8 ||
            ((area.form == Form::kFilesBbsCrLf || area.form == Form::kFilesBbsLf) &&
             trap.AsciiName());
        if (!described) continue;
        for (const std::string& word : trap.words) {
          EXPECT_NE(coloured.find(word), std::string::npos)
              << area.folder << ": " << trap.diskName << ": " << word;
        }
      }
      if (area.form == Form::kFilesBbsCrLf) {
        EXPECT_NE(coloured.find("GONE.ZIP      offline"), std::string::npos) << area.folder;
      }
    }
  }
}

// varnox's run on the list in `directory`/FILES.TXT: status 0, nothing on standard error, the
// areas shown in order; gives the coloured list without its colour sequences.
std::string Coloured(ScratchDirectory& directory, const std::vector<std::string>& areas) {
  directory.WriteFile("HEADER.TXT", "The Pralund BBS\r\n");
  directory.WriteFile("RUN.CFG", kConfiguration);
  VarnoxRun run;
  run.arguments = {"RUN.CFG"};
  const VarnoxResult result = RunVarnox(directory, run);
  EXPECT_EQ(result.status, ExitStatus::Code(0)) << result.out;
  EXPECT_EQ(result.err, "");
  std::vector<std::string> shown;
  const std::string notice = "Current Area: ";
  for (size_t at = result.out.find(notice); at != std::string::npos;
       at = result.out.find(notice, at + 1)) {
    const size_t end = result.out.find("\r\n", at);
    shown.push_back(Trimmed(result.out.substr(at + notice.size(), end - at - notice.size())));
  }
  EXPECT_EQ(shown, areas);
  return WithoutColours(directory.ReadFile("FILES.ANS"));
}

// Rows with no uploader, under an empty --uploader, and sizes that add up past what 64 bits
// hold: every totals line is the labels alone and the summary tells the total in 1024s.
TEST(VarnoxListRoundTrip, NoUploaderAndAHugeTotalThroughBothPrograms) {
  ScratchDirectory directory;
  directory.WriteFile("rows.tsv",
                      "Isos\tBIG1.ISO\t9223372036854775807\t2024-01-31\t1\t\t\tOne\n"
                      "Isos\tBIG2.ISO\t9223372036854775807\t2024-01-31\t2\t\t \tTwo\n"
                      "Isos\tTWO.TXT\t2\t2024-01-31\t3\t\t\\t\tThree\n");
  const ProgramRun list =
      RunList(directory, {"--uploader", "", "--from-tsv", "rows.tsv", "-o", "FILES.TXT"});
  ASSERT_EQ(list.status, ExitStatus::Code(0)) << list.err;
  EXPECT_EQ(list.err, "");

  const std::string coloured = Coloured(directory, {"Isos"});
  for (const char* text :
       {"       1  Rated:           Uploader : \r\n", "       2  Rated:           Uploader : \r\n",
        "       3  Rated:           Uploader : \r\n",
        "Total files: 3        Total bytes: 17,592,186,044,416M\r\n"}) {
    EXPECT_NE(coloured.find(text), std::string::npos) << text << "\n" << coloured;
  }
}

// A description inside an archive, with the words (code page 437) it must show in the list.
struct Inside {
  std::string archive;  // its file name
  std::string format;   // for the writer; empty: a committed fixture of that name
  std::string member;   // FILE_ID.DIZ, DESC.SDI, ...
  std::string text;
  std::vector<std::string> words;
  std::string absent;  // a text it must not show
};

std::vector<Inside> InsideTraps() {
  const std::string top = "\xDA" + std::string(43, '\xC4') + "\xBF";
  const std::string bottom = "\xC0" + std::string(43, '\xC4') + "\xD9";
  std::string many;
  for (int i = 1; i <= 25; ++i) many += "Line" + std::to_string(i) + " of many\r\n";
  std::string wide;
  for (int i = 0; i < 20; ++i) wide += "word" + std::to_string(i) + " ";
  return {
      {"drawn.zip",
       "zip",
       "FILE_ID.DIZ",
       "\r\n\r\n" + top + "\r\n\xB3  PRALUND TOOLS v2.1 for the board         \xB3\r\n" + bottom +
           "\r\n\r\n",
       {top, "PRALUND", "TOOLS", "v2.1", bottom},
       ""},
      {"rules.zip",
       "zip",
       "file_id.diz",
       "Rules in a DIZ\n" + std::string(40, '-') + "\n" + std::string(40, '\xC4') + "\nend\n",
       {"Rules", std::string(40, '-'), std::string(40, '\xC4'), "end"},
       ""},
      {"escapes.zip",
       "zip",
       "FILE_ID.DIZ",
       "\x1b[1;33mBright\x1b[0m words\r\n\x1a",
       {"Bright", "words"},
       "[1;33m"},
      {"wide.zip", "zip", "FILE_ID.DIZ", wide, {"word0", "word10", "word19"}, ""},
      {"many.zip", "zip", "FILE_ID.DIZ", many, {"Line1 ", "Line20 "}, "Line21 "},
      {"sdi.zip", "zip", "DESC.SDI", "Only a DESC.SDI here", {"Only", "DESC.SDI"}, ""},
      {"utf8.zip",
       "zip",
       "FILE_ID.DIZ",
       "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90 Caf\xC3\xA9 tools\n",
       {"\xDA\xC4\xBF", "Caf\x82"},
       ""},
      {"solid.7z", "7zip", "FILE_ID.DIZ", "Seven Zip description", {"Seven", "Zip"}, ""},
      {"tool.lzh", "", "", "", {"LHA", "packed", "LZH"}, ""},
      {"tool.cab", "", "", "", {"CAB", "packed", "cabinet"}, ""},
  };
}

TEST(VarnoxListRoundTrip, ArchiveAreasThroughBothPrograms) {
  ScratchDirectory directory;
  directory.MakeDirectory("uploads");
  directory.MakeDirectory("described");
  directory.MakeDirectory("empty");
  const std::vector<Inside> traps = InsideTraps();
  for (const Inside& trap : traps) {
    const std::string bytes = trap.format.empty()
                                  ? SourceFile("tests/fixtures/archives/" + trap.archive)
                                  : Written(trap.format, {{"PROGRAM.EXE", std::string(5000, 'p')},
                                                          {trap.member, trap.text}});
    directory.WriteFile("uploads/" + trap.archive, bytes);
    directory.WriteFile("described/" + trap.archive, bytes);
  }
  // The folder's description of one archive counts before the one inside it.
  directory.WriteFile("described/FILES.BBS", "DRAWN.ZIP [9] The sysop's own words\r\n");
  const ProgramRun list = RunList(directory, {"--board", "The Pralund BBS", "-o", "FILES.TXT",
                                              "uploads", "Described=described", "empty"});
  ASSERT_EQ(list.status, ExitStatus::Code(0)) << list.err;

  const std::string coloured = Coloured(directory, {"uploads", "Described", "empty"});
  const size_t second = coloured.find("Described");
  ASSERT_NE(second, std::string::npos);
  const std::string uploads = coloured.substr(0, second), described = coloured.substr(second);
  for (const Inside& trap : traps) {
    SCOPED_TRACE(trap.archive);
    // In the second area, the folder's description of drawn.zip counts before its DIZ.
    const bool inBoth = trap.archive != "drawn.zip";
    for (const std::string* part : {&uploads, inBoth ? &described : &uploads}) {
      EXPECT_NE(part->find(trap.archive), std::string::npos);
      for (const std::string& word : trap.words) {
        EXPECT_NE(part->find(word), std::string::npos) << word;
      }
      if (!trap.absent.empty()) {
        EXPECT_EQ(part->find(trap.absent), std::string::npos) << trap.absent;
      }
    }
  }
  EXPECT_NE(described.find("The sysop's own words"), std::string::npos);
  EXPECT_EQ(described.find("PRALUND"), std::string::npos)
      << "--diz fallback: the folder's description first";
}

// The coloured list's lines, without their CR LF.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// Archives of a Linux board, with long names and drawn FILE_ID.DIZ files: every line of every
// DIZ comes out of varnox in one column, and no line passes column 79 but a name of 80 bytes
// or more.
TEST(VarnoxListRoundTrip, DrawnDescriptionsAndLongNamesThroughBothPrograms) {
  const auto box = [](size_t inside, const std::string& middle) {
    return std::vector<std::string>{
        "\xDA" + std::string(inside, '\xC4') + "\xBF",
        "\xB3" + middle + std::string(inside - middle.size(), ' ') + "\xB3",
        "\xC0" + std::string(inside, '\xC4') + "\xD9"};
  };
  const auto lines = [](std::vector<std::string> first, const std::vector<std::string>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
  };
  struct Upload {
    std::string name;
    std::vector<std::string> lines;  // code page 437, as the DIZ draws them
    std::string utf8 = "";           // the DIZ in UTF-8 instead
  };
  const std::string longest = std::string(86, 'n') + ".zip";
  const std::vector<Upload> uploads = {
      {"ART.ZIP", box(8, " BOXART ")},
      {"util-00-linux-x86_64.zip", lines(box(43, "  PRALUND TOOLS v2.1"), {"  for Linux, x86_64"})},
      {"Commander Keen Episode 1.zip",
       lines({"A line of 48 columns, too wide for column 33:..."}, box(60, " KEEN "))},
      {longest,
       {"  _    _   ___   __ _  ___",
        " | |  | | / _ \\ / _` |/ _ \\     logo  of  64  columns  ---",
        " |_|__|_| \\___/ \\__, |\\___/", "                 |___/"}},
      {"hyphens_and_lines.zip", {"Rules:", std::string(47, '-'), std::string(47, '\xC4')}},
      {"a_name_with_rules_at_16.tar.gz",
       {"Rules at 16:", std::string(64, '-'), std::string(64, '\xC4'), "", "end"}},
      {"ABCDEFGHI.ZIP",
       {"\xDA\xC4\xC4\xBF caf\x82", "\xC0\xC4\xC4\xD9"},
       "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x80\xE2\x94\x90 caf\xC3\xA9\n"
       "\xE2\x94\x94\xE2\x94\x80\xE2\x94\x80\xE2\x94\x98\n"},
      {"PADDED.ZIP", {std::string(47, 'p'), "  short"}},
  };
  ScratchDirectory directory;
  directory.MakeDirectory("uploads");
  for (const Upload& upload : uploads) {
    std::string diz = upload.utf8;
    for (size_t i = 0; upload.utf8.empty() && i < upload.lines.size(); ++i) {
      // Padded with blanks, as editors of the time left them, which count for nothing.
      diz += upload.lines[i] + (upload.name == "PADDED.ZIP" ? "      " : "");
      if (i + 1 < upload.lines.size()) diz += "\r\n";
    }
    directory.WriteFile(
        "uploads/" + upload.name,
        Written("zip", {{"PROGRAM.EXE", std::string(3000, 'p')}, {"FILE_ID.DIZ", diz}}));
  }
  const ProgramRun list =
      RunList(directory, {"--board", "The Pralund BBS", "-o", "FILES.TXT", "uploads"});
  ASSERT_EQ(list.status, ExitStatus::Code(0)) << list.err;
  EXPECT_EQ(list.err, "");

  const std::vector<std::string> coloured = LinesOf(Coloured(directory, {"uploads"}));
  const auto isRule = [](const std::string& line) {
    return line.size() > 34 && line.substr(13, 20) == std::string(20, '-');
  };
  for (const Upload& upload : uploads) {
    SCOPED_TRACE(upload.name);
    const bool longName = upload.name.size() > 12;
    const auto lead = std::find_if(coloured.begin(), coloured.end(), [&](const std::string& line) {
      return longName ? line == upload.name : line.rfind(upload.name + " ", 0) == 0;
    });
    ASSERT_NE(lead, coloured.end());
    const auto rule = std::find_if(lead, coloured.end(), isRule);
    const std::vector<std::string> block(lead, rule);
    // The line that ends with the DIZ's first line, and each after it in the same column.
    size_t first = 0;
    while (first < block.size() && !block[first].ends_with(upload.lines[0])) ++first;
    ASSERT_LT(first, block.size()) << upload.lines[0];
    ASSERT_EQ(block.size(), first + upload.lines.size()) << ::testing::PrintToString(block);
    const size_t column = block[first].size() - upload.lines[0].size() + 1;
    EXPECT_TRUE(column == 33 || column == 16) << column;
    for (size_t i = 0; i < upload.lines.size(); ++i) {
      const std::string& line = block[first + i];
      if (upload.lines[i].empty()) {
        EXPECT_EQ(line, std::string(13, ' ') + "\xB3");
        continue;
      }
      EXPECT_EQ(line.size(), column - 1 + upload.lines[i].size()) << line;
      EXPECT_TRUE(line.ends_with(upload.lines[i])) << line;
    }
  }
  for (const std::string& line : coloured) {
    if (line != longest) {
      EXPECT_LE(line.size(), 79u) << line;
    }
  }
  EXPECT_NE(std::find(coloured.begin(), coloured.end(), longest), coloured.end());
}

// A folder always makes its area, even an empty one alone: the list has the box varnox needs.
TEST(VarnoxListRoundTrip, AnEmptyFolderAloneMakesAListThatVarnoxColours) {
  ScratchDirectory directory;
  directory.MakeDirectory("empty");
  const ProgramRun list = RunList(directory, {"-o", "FILES.TXT", "empty"});
  ASSERT_EQ(list.status, ExitStatus::Code(0)) << list.err;
  EXPECT_EQ(list.err, "");
  const std::string coloured = Coloured(directory, {"empty"});
  EXPECT_NE(coloured.find("Total areas: 1"), std::string::npos) << coloured;
}

// The local date, as a list writes it, `days` before today.
std::string LocalDateText(int days) {
  const time_t now = time(nullptr);
  struct tm day {};
  localtime_r(&now, &day);
  // Noon, so that no change of summer time moves the day.
  day.tm_hour = 12;
  day.tm_min = day.tm_sec = 0;
  day.tm_isdst = -1;
  day.tm_mday -= days;
  mktime(&day);
  char text[16];
  strftime(text, sizeof text, "%m-%d-%y", &day);
  return text;
}

// The lists of new files a board makes each night beside its full list: the files of the last
// seven days, the files that last night's full list does not hold, and a list without a new
// file, each coloured by varnox without a word.
TEST(VarnoxListRoundTrip, NewFilesListsThroughBothPrograms) {
  ScratchDirectory directory;
  const time_t monthAgo = time(nullptr) - 30 * 86400;
  const std::string longName = "a_long_name_for_the_board.zip";
  directory.MakeDirectory("utils");
  directory.MakeDirectory("games");
  directory.MakeDirectory("old");
  directory.WriteFile("utils/FILES.BBS", "new.zip A new file\r\nold.zip An old one\r\n");
  directory.WriteFile("utils/new.zip", "new");
  for (const std::string& name :
       {std::string("utils/old.zip"), "games/" + longName, std::string("old/old.zip")}) {
    directory.WriteFile(name, "old");
    directory.SetModificationTime(name, monthAgo);
  }
  const auto list = [&](std::vector<std::string> arguments, const std::vector<std::string>& areas) {
    arguments.insert(arguments.end(), areas.begin(), areas.end());
    const ProgramRun run = RunList(directory, arguments);
    EXPECT_EQ(run.status, ExitStatus::Code(0)) << run.err;
    EXPECT_EQ(run.err, "");
  };
  const std::vector<std::string> areas = {"Utilities=utils", "Games=games"};

  list({"--new", "7", "-o", "FILES.TXT"}, areas);
  EXPECT_EQ(directory.ReadFile("FILES.TXT")
                .find("Master File Listing\r\nMade on " + LocalDateText(0) +
                      ": files of the last 7 days, since " + LocalDateText(6) + "\r\n"),
            0u);
  std::string coloured = Coloured(directory, {"Utilities"});
  for (const char* text : {"new.zip", "A new file", "Total files: 1"}) {
    EXPECT_NE(coloured.find(text), std::string::npos) << text << "\n" << coloured;
  }
  EXPECT_EQ(coloured.find("old.zip"), std::string::npos) << coloured;
  // The areas found by themselves, as a board keeps them: only the one with a new file.
  list({"--areas-from", ".", "--new", "7", "-o", "FILES.TXT"}, {});
  EXPECT_NE(Coloured(directory, {"utils"}).find("new.zip"), std::string::npos);

  // Last night's full list, then tonight's files that it does not hold.
  list({"-o", "ALL.TXT"}, areas);
  directory.WriteFile("games/added.zip", "added");
  list({"--new-since-list", "ALL.TXT", "-o", "FILES.TXT"}, areas);
  coloured = Coloured(directory, {"Games"});
  EXPECT_NE(coloured.find("added.zip"), std::string::npos) << coloured;
  EXPECT_EQ(coloured.find(longName), std::string::npos) << coloured;

  // No file new: the list's one area says so, and holds no entry.
  list({"--new", "7", "-o", "FILES.TXT"}, {"old"});
  coloured = Coloured(directory, {"No new files since " + LocalDateText(6)});
  EXPECT_NE(coloured.find("Total files: 0"), std::string::npos) << coloured;
  list({"-o", "ALL.TXT"}, areas);
  list({"--new-since-list", "ALL.TXT", "-o", "FILES.TXT"}, areas);
  Coloured(directory, {"No new files since " + LocalDateText(0)});
}

// Description files in UTF-16, in both byte orders: each file listed once, with its words.
TEST(VarnoxListRoundTrip, Utf16DescriptionFilesThroughBothPrograms) {
  ScratchDirectory directory;
  directory.MakeDirectory("little");
  directory.MakeDirectory("big");
  directory.WriteFile("little/caf.zip", "zip");
  directory.WriteFile("little/long name.txt", "text");
  directory.WriteFile("little/DESCRIPT.ION", Utf16File(u"caf.zip Caf\u00e9 au lait \u2500\r\n"
                                                       u"\"long name.txt\" Blanks in the name\r\n",
                                                       false));
  directory.WriteFile("big/TOOL.ZIP", "zip");
  directory.WriteFile(
      "big/FILES.BBS",
      Utf16File(u"TOOL.ZIP [7] Tools f\u00fcr the board\r\n | and more words\r\n", true));
  const ProgramRun list = RunList(directory, {"-o", "FILES.TXT", "little", "big"});
  ASSERT_EQ(list.status, ExitStatus::Code(0)) << list.err;
  EXPECT_EQ(list.err, "");

  const std::string coloured = Coloured(directory, {"little", "big"});
  for (const char* text :
       {"caf.zip", "Caf\x82 au lait \xC4", "long name.txt", "Blanks in the name", "TOOL.ZIP",
        "Tools f\x81r the board", "and more words", "Total files: 3"}) {
    EXPECT_NE(coloured.find(text), std::string::npos) << text << "\n" << coloured;
  }
  EXPECT_EQ(coloured.find("offline"), std::string::npos) << coloured;
}

// The README's recipe from an SQLite file base, on a small one made here: sqlite3 -> varnox-list
// --from-tsv - -> varnox.
TEST(VarnoxListRoundTrip, RowsFromAnSqliteFileBaseThroughBothPrograms) {
  const std::string readme = SourceFile("README.md");
  const size_t begin = readme.find("    sqlite3 filebase.db <<'SQL'");
  ASSERT_NE(begin, std::string::npos) << "the recipe in README.md";
  const size_t end = readme.find("\n    SQL\n", begin);
  ASSERT_NE(end, std::string::npos);
  std::string recipe;
  size_t at = readme.find('\n', begin) + 1;
  const std::string command = readme.substr(begin + 4, at - 1 - begin - 4);
  for (; at <= end; at = readme.find('\n', at) + 1) {
    const size_t lineEnd = readme.find('\n', at);
    recipe += readme.substr(at + 4, lineEnd - at - 4) + "\n";
  }

  ScratchDirectory directory;
  // Descriptions with what sqlite3 writes raw: tabs, line breaks (LF and CR LF), backslashes.
  directory.WriteFile("make.sql",
                      "CREATE TABLE areas (id INTEGER PRIMARY KEY, title TEXT);\n"
                      "CREATE TABLE files (area INTEGER, name TEXT, size INTEGER, uploaded TEXT,\n"
                      "  downloads INTEGER, rating INTEGER, uploader TEXT, description TEXT);\n"
                      "INSERT INTO areas VALUES (2, 'Utilities'), (1, 'Games of the night');\n"
                      "INSERT INTO files VALUES\n"
                      " (2, 'PKZ204G.EXE', 202574, '1993-02-01 10:00:00', 311, 4, 'Ann Other',\n"
                      "  'Zip it' || char(10) || 'and unzip it'),\n"
                      " (2, 'PATHS.ZIP', 1000, '1995-06-30', NULL, NULL, NULL,\n"
                      "  'Backslashes C:\\DOS\\UTIL' || char(9) || 'tabbed'),\n"
                      " (1, 'DOOM.ZIP', 2000000, '1994-12-10', 99, 5, 'Sysop',\n"
                      "  'Rip' || char(13) || char(10) || 'and' || char(10) || 'tear');\n");
  ChildRun make;
  make.argv = {"/bin/sh", "-c", "sqlite3 filebase.db < make.sql"};
  make.workingDirectory = directory.Path();
  const ChildResult made = RunChild(make);
  ASSERT_EQ(made.status, 0) << made.err;
  directory.WriteFile("recipe.sh", command + "\n" + recipe + "SQL\n");
  ChildRun run;
  run.argv = {
      "/bin/sh", "-c",
      "PATH=\"" +
          std::string(VARNOX_LIST_BINARY).substr(0, std::string(VARNOX_LIST_BINARY).rfind('/')) +
          ":$PATH\" sh recipe.sh"};
  run.workingDirectory = directory.Path();
  const ChildResult result = RunChild(run);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");

  const std::string coloured = Coloured(directory, {"Games of the night", "Utilities"});
  for (const char* text :
       {"PKZ204G.EXE", "202574", "02-01-93", "Zip it", "and unzip it", "Ann Other", "****",
        "PATHS.ZIP", "Backslashes C:\\DOS\\UTIL tabbed", "DOOM.ZIP", "2000000", "Rip", "and",
        "tear", "*****", "Total files: 3"}) {
    EXPECT_NE(coloured.find(text), std::string::npos) << text << "\n" << coloured;
  }
}

// A board's areas found as the folders of one directory, as a sysop runs it: varnox-list
// --areas-from DIR -o FILES.TXT, in name order ignoring case, a link to a folder elsewhere
// followed, a folder beginning with a point and the files at the top level left out.
TEST(VarnoxListRoundTrip, AreasFromADirectoryThroughBothPrograms) {
  ScratchDirectory directory;
  directory.MakeDirectory("files");
  directory.MakeDirectory("files/Utils");
  directory.WriteFile("files/Utils/PKARC36.ZIP", "zip");
  directory.WriteFile("files/Utils/FILES.BBS", "PKARC36.ZIP [3] Archive utility\r\n");
  directory.MakeDirectory("files/games");
  directory.WriteFile("files/games/doom.zip", "doom");
  directory.MakeDirectory("files/.upload");
  directory.WriteFile("files/.upload/hidden.zip", "not listed");
  directory.MakeDirectory("elsewhere");
  directory.MakeDirectory("elsewhere/zeta");
  directory.WriteFile("elsewhere/zeta/last.txt", "z");
  directory.MakeSymlink(directory.Path("elsewhere/zeta"), "files/Zeta");
  directory.WriteFile("files/README.TXT", "not an area");
  const ProgramRun list = RunList(directory, {"--areas-from", "files", "-o", "FILES.TXT"});
  ASSERT_EQ(list.status, ExitStatus::Code(0)) << list.err;
  EXPECT_EQ(list.err, "");
  EXPECT_EQ(list.out, "");

  const std::string coloured = Coloured(directory, {"games", "Utils", "Zeta"});
  for (const char* text :
       {"doom.zip", "PKARC36.ZIP", "Archive utility", "last.txt", "Total areas: 3"}) {
    EXPECT_NE(coloured.find(text), std::string::npos) << text << "\n" << coloured;
  }
  for (const char* text : {"hidden.zip", "README.TXT", ".upload"}) {
    EXPECT_EQ(coloured.find(text), std::string::npos) << text << "\n" << coloured;
  }
}

// The choices of what a list holds, all at once: each area's totals in its title (a title that
// fills its box cut for them), every date YY-MM-DD, the files by downloads the other way round
// and the .NFO files left out, described or not.
TEST(VarnoxListRoundTrip, ChoicesOfWhatAListHoldsThroughBothPrograms) {
  const auto ymd = [](time_t when) {
    struct tm local {};
    localtime_r(&when, &local);
    char text[16];
    strftime(text, sizeof text, "%y-%m-%d", &local);
    return std::string(text);
  };
  struct tm noon {};
  noon.tm_year = 2024 - 1900;
  noon.tm_mon = 0;
  noon.tm_mday = 31;
  noon.tm_hour = 12;
  noon.tm_isdst = -1;
  const time_t uploaded = mktime(&noon);
  ScratchDirectory directory;
  const std::string fullTitle = "Files of the night, from the board's own uploaders, all of them";
  ASSERT_EQ(fullTitle.size(), 63u);
  for (const char* folder : {"utils", "night", "empty"}) directory.MakeDirectory(folder);
  directory.WriteFile("utils/FILES.BBS",
                      "MOST.ZIP [90] Downloaded most\r\nLEAST.ZIP [2] Downloaded least\r\n"
                      "README.NFO [50] Left out\r\nGONE.ZIP [7] Offline\r\n");
  const struct {
    const char* path;
    size_t size;
  } files[] = {{"utils/most.zip", 3000},  {"utils/least.zip", 2000}, {"utils/unknown.txt", 1},
               {"utils/readme.nfo", 100}, {"night/INFO.NFO", 10},    {"night/night.zip", 4096}};
  for (const auto& file : files) {
    directory.WriteFile(file.path, std::string(file.size, 'x'));
    const struct utimbuf times = {uploaded, uploaded};
    ASSERT_EQ(utime(directory.Path(file.path).c_str(), &times), 0) << file.path;
  }
  const time_t before = time(nullptr);
  const ProgramRun list =
      RunList(directory, {"--area-totals", "--date-format", "ymd", "--sort", "downloads",
                          "--reverse", "--exclude", "*.nfo", "-o", "FILES.TXT", "Utilities=utils",
                          fullTitle + "=night", "empty"});
  const time_t after = time(nullptr);
  ASSERT_EQ(list.status, ExitStatus::Code(0)) << list.err;
  EXPECT_EQ(list.err, "");

  const std::string coloured = Coloured(
      directory, {"Utilities (3 files, 5001 bytes)",
                  fullTitle.substr(0, 42) + " (1 file, 4096 bytes)", "empty (0 files, 0 bytes)"});
  for (const char* text : {"README", "readme", "INFO.NFO", "Left out"}) {
    EXPECT_EQ(coloured.find(text), std::string::npos) << text << "\n" << coloured;
  }
  // Known counts from the fewest, the offline entry's among them; an unknown count last.
  size_t at = 0;
  for (const std::string lead :
       {"least.zip        2000 24-01-31  Downloaded least",
        "GONE.ZIP      offline           Offline",
        "most.zip         3000 24-01-31  Downloaded most", "unknown.txt         1 24-01-31",
        "night.zip        4096 24-01-31"}) {
    const size_t found = coloured.find(lead + "\r\n", at);
    ASSERT_NE(found, std::string::npos) << lead << "\n" << coloured;
    at = found + lead.size();
  }
  EXPECT_TRUE(coloured.find("   This list was made on " + ymd(before) + "\r\n") !=
                  std::string::npos ||
              coloured.find("   This list was made on " + ymd(after) + "\r\n") != std::string::npos)
      << coloured;
  EXPECT_NE(coloured.find("Total files: 4 "), std::string::npos) << coloured;
}

}  // namespace
}  // namespace varnox::testing
