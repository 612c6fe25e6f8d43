// varnox-list on archives, the real binary on real files: the description an author put
// inside (FILE_ID.DIZ, else DESC.SDI), or the warning that names the archive and the reason,
// for each archive of a table made on the fly with libarchive's writer, and for small committed
// fixtures of the formats it cannot write. No outside program may be started, and files that
// only a lenient reader takes for an archive are none.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/child_run.h"
#include "tests/support/scratch_files.h"
#include "tests/support/varnox_run.h"
#include "tests/support/written_archive.h"

namespace varnox::testing {
namespace {

std::string Zip(const std::vector<Member>& members, const std::string& options = "") {
  return Written("zip", members, options);
}

const Member kProgram{"TOOL.EXE", std::string(3000, 'P')};

// The start of a tar compressed by lzop, as lzop writes it: libarchive with every filter on
// runs "lzop -d" on it.
std::string LzopTar() {
  std::string header("\x89LZO\x00\r\n\x1a\n", 9);
  header += std::string("\x10\x30\x20\xa0\x09\x40\x01\x05", 8);  // versions, method, level
  header += std::string(12, '\0');                               // flags, mode, time
  header += std::string("\0\0\0\0\0", 5);                        // high time, no name
  header += std::string("\x12\x34\x56\x78", 4);                  // a checksum
  return header + std::string(600, '\x5a');
}

// A ZIP whose DIZ is Deflate64, a method libarchive does not unpack: deflated, then marked
// method 9 in its local and central headers. A short text's deflated stream is a Deflate64
// stream too, the two differing only in matches of 258 bytes and matches farther than 32 KiB.
std::string Deflate64Zip(const std::string& diz) {
  std::string bytes = Zip({{"FILE_ID.DIZ", diz}});
  const size_t local = bytes.find("PK\x03\x04");
  const size_t central = bytes.find("PK\x01\x02");
  EXPECT_EQ(bytes[local + 8], 8);
  EXPECT_EQ(bytes[central + 10], 8);
  bytes[local + 8] = bytes[central + 10] = 9;
  return bytes;
}

struct ArchiveCase {
  const char* what;
  std::string name;
  std::string bytes;
  std::vector<std::string> shown;  // texts the list must hold, each on a line of its own
  std::string notShown;            // a text it must not hold
  std::string warning;             // in the warning about the file; empty: no warning at all
};

std::vector<ArchiveCase> Cases() {
  const std::string diz = "Pralund Tool 1.0\r\nA tool for the board\r\n";
  std::string bigDiz;
  while (bigDiz.size() < 10 * 1024 * 1024) bigDiz += "A line of a huge description\r\n";
  const std::string drawn =
      "\r\n\r\n \xDA\xC4\xC4\xC4\xC4\xBF  Pralund\r\n \xB3 \x1b[1;31mRED\x1b[0m \xB3  Tools\r\n"
      " \xC0\xC4\xC4\xC4\xC4\xD9\r\n\r\n";
  const std::string utf8 = "Caf\xC3\xA9 tools \xE2\x94\x80\xE2\x94\x80 drawn\n";
  std::string encryptedZip =
      Written("zip", {{"FILE_ID.DIZ", diz}, kProgram}, "zip:encryption=zipcrypt", "secret");
  std::string aesZip =
      Written("zip", {{"FILE_ID.DIZ", diz}, kProgram}, "zip:encryption=aes256", "secret");
  std::string corrupt = Zip({{"FILE_ID.DIZ", std::string(4000, 'c') + diz}, kProgram});
  // The DIZ's deflated data, past its local header, overwritten.
  for (size_t i = 60; i < 90; ++i) corrupt[i] = static_cast<char>(i * 37);
  const std::string stored =
      Zip({{"FILE_ID.DIZ", std::string(5000, 's')}}, "zip:compression=store");
  const std::string truncated = stored.substr(0, 2000);
  const std::string solidRar = SourceFile("tests/fixtures/archives/solid.rar");
  // Its first file header's name changed, which that header's CRC catches.
  std::string badHeaderRar = solidRar;
  badHeaderRar[badHeaderRar.find("TOOL.EXE") + 7] = 'F';
  const std::string cannot =
      "is listed without the description inside it: it is packed by a "
      "method libarchive cannot unpack (";
  const std::vector<std::string> none;
  return {
      {"FILE_ID.DIZ at the top",
       "top.zip",
       Zip({{"FILE_ID.DIZ", diz}, kProgram}),
       {"Pralund Tool 1.0", "A tool for the board"},
       "",
       ""},
      {"only in a subfolder", "sub.zip", Zip({kProgram, {"docs/FILE_ID.DIZ", diz}}), none,
       "Pralund", ""},
      {"in lower case",
       "lower.zip",
       Zip({kProgram, {"file_id.diz", "Lower case name"}}),
       {"Lower case name"},
       "",
       ""},
      {"DESC.SDI only",
       "desc.zip",
       Zip({{"DESC.SDI", "From DESC.SDI"}, kProgram}),
       {"From DESC.SDI"},
       "",
       ""},
      {"both, DESC.SDI first",
       "both.zip",
       Zip({{"desc.sdi", "From DESC.SDI"}, kProgram, {"FILE_ID.DIZ", "From FILE_ID.DIZ"}}),
       {"From FILE_ID.DIZ"},
       "From DESC.SDI",
       ""},
      {"encrypted with zipcrypt", "zipcrypt.zip", encryptedZip, none, "Pralund", "encrypted"},
      {"encrypted with AES", "aes.zip", aesZip, none, "Pralund", "encrypted"},
      {"empty", "empty.zip", Zip({}), none, "", ""},
      {"corrupt", "corrupt.zip", corrupt, none, "Pralund", "damaged"},
      {"truncated", "truncated.zip", truncated, none, "ssss", "damaged"},
      {"a 10 MB DIZ", "huge.zip", Zip({{"FILE_ID.DIZ", bigDiz}}), none, "huge description",
       "longer than 64 KiB"},
      {"ESC sequences and drawn lines",
       "drawn.zip",
       Zip({{"FILE_ID.DIZ", drawn}}),
       {"\xDA\xC4\xC4\xC4\xC4\xBF  Pralund", "\xB3 RED \xB3  Tools", "\xC0\xC4\xC4\xC4\xC4\xD9"},
       "[1;31m",
       "escape sequence"},
      {"UTF-8", "utf8.zip", Zip({{"FILE_ID.DIZ", utf8}}), {"Caf\x82 tools \xC4\xC4 drawn"}, "", ""},
      {"a member's name with control bytes",
       "names.zip",
       Zip({{"\x1b[2J\x07evil\r.exe", "x"}, {"FILE_ID.DIZ", "Survives odd names"}}),
       {"Survives odd names"},
       "evil",
       ""},
      {"7-Zip",
       "tool.7z",
       Written("7zip", {kProgram, {"FILE_ID.DIZ", "Packed by 7-Zip"}}),
       {"Packed by 7-Zip"},
       "",
       ""},
      {"tar in gzip, named as a ZIP",
       "targz.zip",
       Gzipped(Written("ustar", {{"./FILE_ID.DIZ", "A tar inside gzip"}})),
       {"A tar inside gzip"},
       "",
       ""},
      {"LZH",
       "tool.lzh",
       SourceFile("tests/fixtures/archives/tool.lzh"),
       {"LHA packed tool", "from an LZH file"},
       "",
       ""},
      {"CAB",
       "tool.cab",
       SourceFile("tests/fixtures/archives/tool.cab"),
       {"CAB packed tool", "from a cabinet"},
       "",
       ""},
      {"a solid RAR 2.0", "solid.rar", solidRar, none, "RAR 2.0 packed",
       cannot + "RAR unpack version 2.0, solid)"},
      {"a RAR 2.0 with a bad header", "badheader.rar", badHeaderRar, none, "RAR 2.0 packed",
       "is listed without the description inside it: it is damaged (Header CRC error)"},
      {"Deflate64", "deflate64.zip", Deflate64Zip(diz), none, "Pralund",
       "is listed without the description inside it: its \"FILE_ID.DIZ\" is packed by a method "
       "libarchive cannot unpack (Unsupported ZIP compression method (9: deflation-64-bit))"},
      {"ARJ", "tool.arj", SourceFile("tests/fixtures/archives/tool.arj"), none, "ARJ packed",
       "is listed without the description inside it: it is an ARJ archive, and its description "
       "is not read"},
      {"HA", "tool.ha",
       std::string("HA\x01\x00\x22\x2C\x00\x00\x00\x2C\x00\x00\x00", 12) + std::string(8, '\x01') +
           std::string("\0TOOL.EXE\0", 10),
       none, "", "it is an HA archive, and its description is not read"},
      {"a text named .ha", "happy.ha", "HAve a nice day, said the note, and it was a text\r\n",
       none, "", ""},
      {"a text beginning with HA", "hello.txt", "HAVE A NICE DAY\r\n", none, "", ""},
      // No signature at its start: the ZIP is found by its end record.
      {"a ZIP behind a shell script",
       "tool.run",
       "#!/bin/sh\necho unpack me\nexit 0\n" + Zip({{"FILE_ID.DIZ", "Behind a script"}}),
       {"Behind a script"},
       "",
       ""},
      {"a DIZ that is a symbolic link", "symlink.tar",
       Written("ustar", {{"README.TXT", diz}, {"FILE_ID.DIZ", "", 0, "README.TXT"}}), none,
       "Pralund",
       "is listed without the description inside it: its \"FILE_ID.DIZ\" is a symbolic link"},
      {"a DIZ that is a hard link", "hardlink.tar",
       Written("ustar", {{"README.TXT", diz}, {"FILE_ID.DIZ", "", 0, "README.TXT", true}}), none,
       "Pralund",
       "is listed without the description inside it: its \"FILE_ID.DIZ\" is a hard link"},
      {"a tar compressed by lzop, named as a ZIP", "upload.zip", LzopTar(), none, "", ""},
      {"an mtree text", "mtree.txt", "#mtree\n./FILE_ID.DIZ type=file size=10\n", none, "", ""},
      {"an empty file", "nothing.zip", "", none, "", ""},
  };
}

TEST(VarnoxListArchives, EachArchiveGivesItsDescriptionOrAWarning) {
  ScratchDirectory directory;
  directory.MakeDirectory("area");
  directory.MakeDirectory("bin");
  // A stand-in for lzop that leaves a mark, first on PATH.
  const std::string mark = directory.Path("lzop-ran");
  directory.WriteFile("bin/lzop", "#!/bin/sh\ntouch '" + mark + "'\ncat >/dev/null\n", 0755);
  const std::vector<ArchiveCase> cases = Cases();
  for (const ArchiveCase& c : cases) directory.WriteFile("area/" + c.name, c.bytes);

  ChildRun run;
  run.argv = {VARNOX_LIST_BINARY, "area"};
  run.workingDirectory = directory.Path();
  run.environment = {"PATH=" + directory.Path("bin") + ":/usr/bin:/bin", "LC_ALL=C"};
  const ChildResult result = RunChild(run);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_FALSE(directory.Exists("lzop-ran")) << "an outside program was started";
  EXPECT_EQ(directory.Names("area").size(), cases.size()) << "nothing was written beside them";
  EXPECT_EQ(result.err.find_first_of("\x1b\x07\r"), std::string::npos)
      << "no control byte of an archive reaches the terminal";

  // Each file's entry block: from its lead line to its totals line.
  for (const ArchiveCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A short name's lead line goes on with its size; a long one stands alone.
    size_t lead = result.out.find("\r\n" + c.name + " ");
    if (lead == std::string::npos) lead = result.out.find("\r\n" + c.name + "\r\n");
    ASSERT_NE(lead, std::string::npos) << result.out;
    const size_t end = result.out.find("Downloads", lead);
    const std::string block = result.out.substr(lead, end - lead);
    for (const std::string& text : c.shown) {
      EXPECT_NE(block.find(text + "\r\n"), std::string::npos) << text << "\n" << block;
    }
    if (!c.notShown.empty()) {
      EXPECT_EQ(block.find(c.notShown), std::string::npos) << block;
    }
    const std::string about = "varnox-list: area/" + c.name;
    const size_t warned = result.err.find(about);
    if (c.warning.empty()) {
      EXPECT_EQ(warned, std::string::npos) << result.err;
    } else {
      ASSERT_NE(warned, std::string::npos) << result.err;
      const std::string line = result.err.substr(warned, result.err.find('\n', warned) - warned);
      EXPECT_NE(line.find(c.warning), std::string::npos) << line;
      EXPECT_EQ(result.err.find(about + ":", warned + 1), std::string::npos)
          << "one warning about the file\n"
          << result.err;
    }
  }
}

// The bombs: a solid 7-Zip whose DIZ sits behind an entry of 260 MiB of zeros stops at the
// bound on what is unpacked; a ZIP holding the same before its DIZ costs nothing to pass by,
// but the same ZIP without its central directory does: its entries' sizes come after their
// data, and only unpacking an entry finds its end.
TEST(VarnoxListArchives, BombsStopAtTheirBoundOrArePassedBy) {
  ScratchDirectory directory;
  directory.MakeDirectory("area");
  const uint64_t huge = uint64_t{260} * 1024 * 1024;
  directory.WriteFile("area/solid.7z",
                      Written("7zip", {{"BIG.DAT", "", huge}, {"FILE_ID.DIZ", "Behind the bomb"}},
                              "7zip:compression=deflate"));
  const std::string bomb = Zip({{"BIG.DAT", "", huge}, {"FILE_ID.DIZ", "Past the bomb"}});
  directory.WriteFile("area/bomb.zip", bomb);
  const size_t lastEntry = bomb.rfind(std::string("PK\x03\x04", 4));
  directory.WriteFile("area/streamed.zip",
                      bomb.substr(0, bomb.find(std::string("PK\x01\x02", 4), lastEntry)));
  ChildRun run;
  run.argv = {VARNOX_LIST_BINARY, "area"};
  run.workingDirectory = directory.Path();
  const ChildResult result = RunChild(run);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err,
            "varnox-list: area/solid.7z: is listed without the description inside it: more than "
            "256 MiB would be unpacked to reach its description\n"
            "varnox-list: area/streamed.zip: is listed without the description inside it: more "
            "than 256 MiB would be unpacked to reach its description\n");
  EXPECT_EQ(result.out.find("Behind the bomb"), std::string::npos);
  EXPECT_NE(result.out.find("  Past the bomb\r\n"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("  Past the bomb\r\n"), result.out.rfind("  Past the bomb\r\n"))
      << "only the ZIP with its central directory is described";
  EXPECT_EQ(directory.Names("area").size(), 3u) << "nothing unpacked to disk";
}

// An archive that cannot be opened is named, not passed over without a word.
TEST(VarnoxListArchives, AnArchiveThatCannotBeOpenedIsNamed) {
  if (geteuid() == 0) GTEST_SKIP() << "root opens a file of mode 000";
  ScratchDirectory directory;
  directory.MakeDirectory("area");
  directory.WriteFile("area/locked.zip", Zip({{"FILE_ID.DIZ", "Locked away"}}), 0);
  ChildRun run;
  run.argv = {VARNOX_LIST_BINARY, "area"};
  run.workingDirectory = directory.Path();
  const ChildResult result = RunChild(run);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err,
            "varnox-list: area/locked.zip: cannot be read (permission denied); it is listed "
            "without a description from inside it\n");
  EXPECT_NE(result.out.find("\r\nlocked.zip "), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("Locked away"), std::string::npos);
}

// The lzop case above holds only if the file is one that a reader with every filter on hands
// to the outside program: it is, here, in the test's own process.
TEST(VarnoxListArchives, TheLzopCaseWouldRunAnOutsideProgramWithEveryFilterOn) {
  ScratchDirectory directory;
  directory.MakeDirectory("bin");
  const std::string mark = directory.Path("lzop-ran");
  directory.WriteFile("bin/lzop", "#!/bin/sh\ntouch '" + mark + "'\ncat >/dev/null\n", 0755);
  const std::string bytes = LzopTar();
  const char* saved = getenv("PATH");
  const std::string before = saved != nullptr ? saved : "";
  setenv("PATH", (directory.Path("bin") + ":" + before).c_str(), 1);
  archive* in = archive_read_new();
  archive_read_support_filter_all(in);
  archive_read_support_format_all(in);
  archive_read_open_memory(in, bytes.data(), bytes.size());
  archive_entry* entry = nullptr;
  archive_read_next_header(in, &entry);
  archive_read_free(in);
  setenv("PATH", before.c_str(), 1);
  EXPECT_TRUE(directory.Exists("lzop-ran"));
}

}  // namespace
}  // namespace varnox::testing
