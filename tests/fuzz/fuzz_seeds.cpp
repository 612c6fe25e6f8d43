#include "tests/fuzz/fuzz_seeds.h"

#include <archive.h>
#include <archive_entry.h>

#include <sstream>
#include <utility>

#include "tests/fuzz/whole_run_input.h"
#include "tests/support/small_list.h"
#include "tests/support/whole_file.h"

namespace varnox::fuzzing {

namespace {

// Splits at LF and drops one CR before it. Empty lines are kept, but a final LF adds none:
// "a\r\n\r\nb\r\n" gives "a", "" and "b".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

struct Example {
  std::string config, list, header;
};

Example Demo(const std::string& root) {
  return {testing::ReadWholeFile(root + "/examples/DEMO.CFG"),
          testing::ReadWholeFile(root + "/examples/FILES.TXT"),
          testing::ReadWholeFile(root + "/examples/HEADER.TXT")};
}

// The names in the configuration must be those of the tree that the whole-run check sets up: it
// stores the header and list as HEADER.TXT and FILES.TXT, and knows FILES.ANS as the output.
Example Small() {
  return {testing::SmallConfig("HEADER.TXT", "FILES.TXT", "FILES.ANS"), testing::kSmallList,
          testing::kSmallHeader};
}

std::vector<Seed> NumberSeeds(const Example& demo) {
  std::vector<Seed> seeds;
  const char* texts[] = {"12",     " 1.5E3", "\t-0.5",      "&HFFFF", "&hffff0", "&O777",
                         "&8",     "-&H1",   "1e400",       "1D-400", "5%",      "3.0%",
                         "40000%", "1.5&",   "3000000000&", "1 2 3",  "1.2.3",   "+-1",
                         ".%",     "E%",     "2!",          "7#",     ""};
  // The number runs on into the demo lines, so the 23 texts are number0 to number22 and the first
  // demo line is demo_line23.
  int n = 0;
  for (const char* text : texts) seeds.push_back({"number" + std::to_string(n++), text});
  // The length is given because a plain C string would end at the NUL. The literal is split
  // because "\01" would be read as a single octal escape; the seed is the three bytes 9, NUL and
  // 1.
  seeds.push_back({"nul_inside", std::string("9\0"
                                             "1",
                                             3)});
  // More than the 255 characters that take part in a conversion, so the check also compares the
  // number with its shortened form.
  seeds.push_back({"long_digits", std::string(300, '7')});
  for (const std::string& line : Lines(demo.config))
    seeds.push_back({"demo_line" + std::to_string(n++), line});
  return seeds;
}

std::vector<Seed> PathSeeds(const Example& demo) {
  std::vector<Seed> seeds;
  const char* paths[] = {"FILES.TXT",
                         "C:\\BBS\\LIST.TXT",
                         "..\\..\\X",
                         "A.B.C",
                         "d:\\x",
                         "*.*",
                         "LONGFILENAME.TEXT",
                         "sub\\..\\list.txt",
                         "/bbs/area/files.txt",
                         "area\\longer f.ile",
                         ".\\LIST.TXT",
                         "\\",
                         "C:",
                         "LPT1:",
                         "a\\.\\b\\..\\c\\",
                         "FILES.DIR\\..\\..",
                         "x.txt;",
                         "ABCDEFGHIJK.LMNOP"};
  int n = 0;
  for (const char* path : paths) {
    // Each path is tried with the leading byte 0 to 3, which picks the working directory: 18 paths
    // give path0 to path71. The count in std::string(1, directory) keeps the byte even when it is
    // NUL.
    for (char directory = 0; directory < 4; ++directory) {
      seeds.push_back({"path" + std::to_string(n++), std::string(1, directory) + path});
    }
  }
  seeds.push_back({"long_path", std::string(1, '\1') + "A\\" + std::string(140, 'B')});
  for (const std::string& line : Lines(demo.config)) {
    seeds.push_back({"demo_line" + std::to_string(n++), std::string(1, '\1') + line});
  }
  return seeds;
}

std::vector<Seed> ReaderSeeds(const Example& demo, const Example& small) {
  std::vector<Seed> seeds;
  const std::pair<const char*, std::string> files[] = {
      {"demo_list", demo.list},
      {"demo_header", demo.header},
      {"small_list", small.list},
      {"line_ends", std::string("a\r\nb\rc\nd\n\re\r\r\n\n\nf\0g\x1Ah", 20)},
      {"longest_line", std::string(32766, 'x') + "\r\nend"},
      {"too_long", std::string(32767, 'x')},
      {"lone_feeds", std::string(600, '\n') + "\r"},
  };
  // Every file is paired with each of the five settings bytes, 35 seeds in all. The char is added
  // in front of the string, where the check looks for it.
  for (const auto& [name, bytes] : files) {
    for (const char settings : {'\0', '\x01', '\x07', '\x64', '\x80'}) {
      seeds.push_back({std::string(name) + "_" + std::to_string(settings), settings + bytes});
    }
  }
  return seeds;
}

std::vector<Seed> RunSeeds(const Example& demo, const Example& small) {
  using Operation = WholeRunSettings::Operation;
  using Condition = WholeRunSettings::HostCondition;
  // Only the fault is set and the other settings keep their defaults, so such a seed differs from
  // "plain" in the failing call alone.
  auto failing = [](Operation operation, Condition condition, int callsBefore) {
    WholeRunSettings s;
    s.failingOperation = operation;
    s.condition = condition;
    s.callsBefore = callsBefore;
    return s;
  };
  WholeRunSettings littleRoom;
  littleRoom.freeSpace = 4 * WholeRunSettings::kFreeSpaceStep;
  WholeRunSettings byteReads;
  byteReads.readPiece = 1;
  WholeRunSettings terminal;
  // With the output on a terminal the check leaves out its tests of the screen and judges the
  // files alone.
  terminal.onTerminal = true;
  WholeRunSettings oldOutput;
  // The run then starts with an old FILES.ANS in place, whose contents the check compares before
  // and after.
  oldOutput.outputExists = true;
  // A close failing on a terminal where keys are typed, for the key prompt.
  WholeRunSettings keysCloseFails = failing(Operation::kClose, Condition::kNoDevice, 3);
  // This schedules twenty key presses, 1.5 seconds apart on the fake clock, so a prompt that waits
  // for a key can go on.
  keysCloseFails.keysTyped = true;
  keysCloseFails.onTerminal = true;

  const std::pair<const char*, WholeRunSettings> settings[] = {
      {"plain", WholeRunSettings()},
      {"write_full", failing(Operation::kWrite, Condition::kTooBig, 2)},
      {"close_fails", failing(Operation::kClose, Condition::kNoDevice, 3)},
      {"read_fails", failing(Operation::kRead, Condition::kNoDevice, 5)},
      {"little_room", littleRoom},
      {"byte_reads", byteReads},
      {"terminal", terminal},
      {"old_output", oldOutput},
      {"keys_close_fails", keysCloseFails},
      // The output's lock in another run's way, and a host without locks for the list
      // (ENOLCK and the like: any condition but kLocked).
      {"output_locked", failing(Operation::kLock, Condition::kLocked, 3)},
      {"no_locks", failing(Operation::kLock, Condition::kOther, 1)},
  };
  std::vector<Seed> seeds;
  // Each of the eleven settings is tried with both examples, which gives 22 seeds.
  for (const auto& [name, setting] : settings) {
    seeds.push_back({std::string("demo_") + name,
                     WholeRunInput(setting, {demo.config, demo.list, demo.header})});
    seeds.push_back({std::string("small_") + name,
                     WholeRunInput(setting, {small.config, small.list, small.header})});
  }
  return seeds;
}

// FILES.BBS and DESCRIPT.ION forms, each tried as both kinds of file (the first byte).
std::vector<Seed> DescriptionSeeds() {
  // An entry that goes on well past the 20 lines a list shows of it, its lines ending in CR.
  std::string longEntry = "LONG.ZIP Goes on\r\n";
  for (int i = 0; i < 200; ++i) longEntry += " | and on, line after line\r";
  longEntry += "\nNEXT.ZIP After it\n";
  const std::pair<const char*, std::string> files[] = {
      {"files_bbs",
       "PKARC36.ZIP [311] Archive utility\r\n |and a long list of switches\r\n"
       "- a comment\r\nGONE.ZIP Not here\r\n+ continued\r\n"},
      {"descript_ion", "\"name with blanks.txt\" Quoted\r\nplain.zip Plain text\n"},
      {"utf8", "caf\xC3\xA9.zip Caf\xC3\xA9 \xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90 \xE4\xB8\xAD\n"},
      {"cp437_pairs", "BOX.ZIP \xC4\xBF \xCD\xBB \xCD\xBC \xC4\xB3\r\n"},
      {"traps", "x\xDAy.zip " + std::string(30, '-') + " " + std::string(30, '\xC4') + "\r\n" +
                    std::string(40, '\xC4') + " \x1b[31mred\x07\x1a\r\n" + std::string(120, 'w') +
                    " \xB3 bar\r\n"},
      {"long_entry", longEntry},
      {"written_lines",
       "NURDEN.ZIP Tools by Dale Nurden\r\n | ------------------\r\n |   * a finder, util-\r\n"
       " | ities\r\n |\r\n   \r\n | the end\r\nEMPTY.ZIP [3]\r\nfiles.bbs Itself\r\n"
       " | and its line\r\n"},
      {"dialect",
       "BFDSLIST.ZIP 12/15/2010 06:50 PM 73646 Bytes Master Files Listing\r\n"
       "BFADMQA.ZIP 12/15/2010 06:51pm 2,922 bytes Q&A\r\n | continued\r\n"
       "FOO.ZIP [7] 12345 01-02-95 Foo\r\nBAR.ZIP 01-02-95 12345 Bar\r\n"
       "ALONE.ZIP 2010-12-15 23:59:59 100\r\nGAMES.ZIP 3 games in one\r\n"},
  };
  std::vector<Seed> seeds;
  for (const auto& [name, bytes] : files) {
    for (const char settings : {'\0', '\x01', '\x06', '\xFF'}) {
      seeds.push_back(
          {std::string(name) + "_" + std::to_string(settings & 0xFF), settings + bytes});
    }
  }
  return seeds;
}

// Rows of an exported file base: a header, escapes, CR LF, code page 437 and UTF-8, and a
// malformed row or two.
std::vector<Seed> TsvSeeds() {
  // A doubled backslash in these literals puts a backslash into the file, so "\\n" is an escape
  // within a field while "\n" ends the row. Only the first seed has a header row. The date
  // 2000-02-29 exists, 2023-02-29 does not, and "short" has three of the eight fields.
  return {
      {"rows",
       "area\tname\tsize\tdate\tdownloads\trating\tuploader\tdescription\r\n"
       "Utilities\tPKZ204G.EXE\t202574\t1993-02-01\t311\t4\tAnn Other\tZip it\\nand unzip it\r\n"
       "Games\tDOOM.ZIP\t2000\t1994-12-10\t\t\t\tTabs\\there \\\\ and \\x1b[31m\r\n"},
      {"drawn", "Art\tART.ZIP\t1\t2000-02-29\t0\t5\tSysop\t\xDA\xC4\xC4\xBF\\n\xB3 hi \xB3\\n" +
                    std::string(30, '-') + "\\n" + std::string(40, '\xC4') + "\n"},
      {"utf8",
       "Caf\xC3\xA9\tcaf\xC3\xA9.zip\t5\t2024-01-"
       "31\t1\t3\tJos\xC3\xA9\t\xE2\x94\x8C\xE2\x94\x80\n"},
      {"bad_date", "A\tB\t1\t2023-02-29\t1\t1\tx\ty\n"},
      {"short", "A\tB\t1\n"},
  };
}

// A small archive written by libarchive, for the seeds; empty if the writer fails here.
std::string WrittenArchive(const char* format, const char* options,
                           const std::vector<std::pair<std::string, std::string>>& members) {
  // The writer holds a pointer to this string until it is freed, so the string must outlive it.
  std::string bytes;
  archive* out = archive_write_new();
  archive_write_set_format_by_name(out, format);
  if (options != nullptr) archive_write_set_options(out, options);
  // Set for every format, but it matters only where the options ask for encryption, as in
  // "zip_zipcrypt".
  archive_write_set_passphrase(out, "secret");
  // Returning the full size tells libarchive that the whole block was taken.
  const auto write = [](archive*, void* to, const void* data, size_t size) -> la_ssize_t {
    static_cast<std::string*>(to)->append(static_cast<const char*>(data), size);
    return static_cast<la_ssize_t>(size);
  };
  // A last block of one byte means no padding, so a small tar is not filled up with zeros to a
  // full block.
  archive_write_set_bytes_in_last_block(out, 1);
  if (archive_write_open(out, &bytes, nullptr, write, nullptr) == ARCHIVE_OK) {
    for (const auto& [name, data] : members) {
      archive_entry* entry = archive_entry_new();
      archive_entry_set_pathname(entry, name.c_str());
      archive_entry_set_filetype(entry, AE_IFREG);
      archive_entry_set_perm(entry, 0644);
      // The size has to be known before the header is written, because ustar stores it there,
      // ahead of the data.
      archive_entry_set_size(entry, static_cast<la_int64_t>(data.size()));
      archive_write_header(out, entry);
      archive_write_data(out, data.data(), data.size());
      archive_entry_free(entry);
    }
    // Closing writes what comes after the members, such as a zip's central directory, so the bytes
    // are a complete archive only from here on.
    archive_write_close(out);
  }
  archive_write_free(out);
  return bytes;
}

// Archives of each kind varnox-list reads, with a description or without; the committed LZH
// and CAB fixtures.
std::vector<Seed> ArchiveSeeds(const std::string& root) {
  const std::string diz = "\r\n\xDA\xC4\xC4\xBF Tool 1.0\r\n\xB3 \x1b[1mbold\x1b[0m\r\n\x1a";
  // Put ahead of the description, so that a reader has to pass over another member to reach it.
  const std::pair<std::string, std::string> program{"TOOL.EXE", std::string(300, 'p')};
  std::vector<Seed> seeds = {
      {"zip", WrittenArchive("zip", nullptr, {program, {"FILE_ID.DIZ", diz}})},
      {"zip_stored", WrittenArchive("zip", "zip:compression=store",
                                    {{"desc.sdi", "From DESC.SDI"}, {"file_id.diz", diz}})},
      {"zip_zipcrypt", WrittenArchive("zip", "zip:encryption=zipcrypt", {{"FILE_ID.DIZ", diz}})},
      {"zip_folder", WrittenArchive("zip", nullptr, {{"docs/FILE_ID.DIZ", diz}})},
      {"7zip", WrittenArchive("7zip", nullptr, {program, {"FILE_ID.DIZ", diz}})},
      {"tar", WrittenArchive("ustar", nullptr, {{"./FILE_ID.DIZ", diz}})},
      {"lzh", testing::ReadWholeFile(root + "/tests/fixtures/archives/tool.lzh")},
      {"cab", testing::ReadWholeFile(root + "/tests/fixtures/archives/tool.cab")},
      {"text", "#mtree\n./FILE_ID.DIZ type=file\n"},
  };
  return seeds;
}

}  // namespace

// A new target needs a line here as well as in the test's table. An unknown name gives no seeds,
// which the test treats as a failure.
std::vector<Seed> FuzzSeeds(const std::string& target, const std::string& sourceDirectory) {
  const Example demo = Demo(sourceDirectory);
  const Example small = Small();
  if (target == "text_to_number") return NumberSeeds(demo);
  if (target == "resolve_path") return PathSeeds(demo);
  if (target == "line_reader") return ReaderSeeds(demo, small);
  if (target == "whole_run") return RunSeeds(demo, small);
  if (target == "description_files") return DescriptionSeeds();
  if (target == "tsv_reader") return TsvSeeds();
  if (target == "archive_description") return ArchiveSeeds(sourceDirectory);
  return {};
}

}  // namespace varnox::fuzzing
