// The reading of an archive's description against the in-memory host: which entry is taken,
// each bound that stops a hostile archive, with the reason it gives, and the run's bound on
// what all its archives unpack.
#include "list_maker/archive_description.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/fake_archive_reader.h"
#include "platform/fake/fake_file_system.h"

namespace varnox::list {
namespace {

using platform::ArchiveCondition;
using platform::EntryKind;
using platform::FakeArchiveReader;
using Outcome = ArchiveDescription::Outcome;

TEST(DescriptionRank, NamesAtTheTopIgnoringCase) {
  const struct {
    const char* name;
    int rank;
  } cases[] = {
      {"FILE_ID.DIZ", 1},       {"file_id.diz", 1},     {"./File_Id.Diz", 1},
      {"DESC.SDI", 2},          {"desc.sdi", 2},        {"docs/FILE_ID.DIZ", 0},
      {"docs\\FILE_ID.DIZ", 0}, {"FILE_ID.DIZ.bak", 0}, {"", 0},
      {"FILE_ID", 0},           {"FILE_ID.DIZ/", 1},    {"docs/", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(DescriptionRank(c.name), c.rank) << c.name;
}

// The formats the reader does not read are told by signatures that a text or another file does
// not begin with by chance; where a signature is short (HA's), the name must agree.
TEST(UnreadArchiveFormat, StrongSignaturesOrTheNameAgreeing) {
  using std::string_literals::operator""s;
  // The first bytes of tool.arj, the fixture Debian's arj made.
  const std::string arj = "\x60\xEA\x2C\x00\x22\x0B\x01\x02\x10\x00\x02\x19\x63\xA2"s;
  const std::string arc = "\x1A\x08TOOL.EXE\0\0\0\0\0\x2A\x01\0\0"s;
  const std::string zoo = "ZOO 2.10 Archive.\x1A\0\0\xDC\xA7\xC4\xFD\x22\0\0\0"s;
  // Two members; the first packed by HSC, its sizes, CRC and time, no path, TOOL.EXE.
  const std::string ha =
      "HA\x02\x00\x22\x2A\x01\0\0\x2C\x01\0\0\x11\x22\x33\x44\x10\x5E\xC1\x22\0TOOL.EXE\0"s;
  const struct {
    std::string head;
    const char* name;
    const char* format;
  } cases[] = {
      {arj, "tool.arj", "an ARJ archive"},
      {arj, "TOOL.ZIP", "an ARJ archive"},  // a strong signature, whatever the name
      {"\x60\xEA"s + "2C is not a header", "odd.arj", ""},
      {arj.substr(0, 10), "short.arj", ""},
      {arc, "tool.arc", "an ARC archive"},
      {"\x1A\x08"s + "no name here, only a long text", "odd.arc", ""},
      {"\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01\x42\xF7\x81\x01\x42\xF2"s, "film.mkv", ""},
      {zoo, "tool.zoo", "a ZOO archive"},
      {"ZOO keepers of the world, unite: a text", "zoo.txt", ""},
      {"\x4E\x93\x31\x00\x00\x00\x90**ACE**\x14\x14"s, "tool.ace", "an ACE archive"},
      {"UC2\x1A\x0A\x00\x00\x00"s, "tool.uc2", "a UC2 archive"},
      {"HLSQZ1\x00\x00"s, "tool.sqz", "an SQZ archive"},
      {"HLSQZ1 notes\r\n", "notes.txt", ""},
      {"Winner **ACE** of the 1995 contest\r\n", "winners.txt", ""},
      {ha, "tool.ha", "an HA archive"},
      {ha, "TOOL.HA", "an HA archive"},
      {ha, "tool.zip", ""},  // two letters are no signature alone
      {"HAVE A NICE DAY\r\n", "notes.txt", ""},
      {"HA\x00\x00"s, "empty.ha", ""},
      {"HAve a nice day, said the note, and it was a text file\r\n", "happy.ha", ""},
      {"HA" + ha.substr(2, 2) + "\x27" + ha.substr(5), "method7.ha", ""},
      {"", "empty.arj", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UnreadArchiveFormat(c.head, c.name), c.format) << c.name;
  }
}

// A file goes to the archive reader only where its first bytes may be those of a format or a
// compressed stream that the reader reads; a tar is told by its first block's checksum.
TEST(MayBeReadArchive, TheSignaturesOfTheFormatsRead) {
  using std::string_literals::operator""s;
  // A tar's first block, zero bytes but for a checksum field; 0400 is its 8 spaces alone.
  const auto block = [](std::string field, char first = '\0') {
    std::string bytes(512, '\0');
    bytes[0] = first;
    bytes.replace(148, 8, field);
    return bytes;
  };
  const struct {
    const char* what;
    std::string head;
    bool read;
  } cases[] = {
      {"ZIP", "PK\x03\x04\x14\x00"s, true},
      {"empty ZIP", "PK\x05\x06"s + std::string(18, '\0'), true},
      {"RAR", "Rar!\x1a\x07\x00"s, true},
      {"RAR 5", "Rar!\x1a\x07\x01\x00"s, true},
      {"7-Zip", "7z\xBC\xAF\x27\x1C\x00\x04"s, true},
      {"CAB", "MSCF\0\0\0\0"s, true},
      {"LHA", "\x25\x9A-lh5-\x10\x00"s, true},
      {"LArc", "\x25\x9A-lzs-\x10\x00"s, true},
      {"DOS program", "MZ\x90\x00"s, true},
      {"ELF program",
       "\x7F"
       "ELF\x02\x01"s,
       true},
      {"gzip", "\x1F\x8B\x08\x00"s, true},
      {"bzip2", "BZh91AY&SY"s, true},
      {"xz",
       "\xFD"
       "7zXZ\0\0"s,
       true},
      {"tar's end block", std::string(512, '\0'), true},
      {"tar header", block("0000400\0"s), true},
      {"tar header, spaces first", block("   400 \0"s), true},
      {"tar header, a name", block("0000501\0"s, 'A'), true},
      {"tar header, signed sum", block("0000377\0"s, '\xFF'), true},
      {"tar header, unsigned sum", block("0000777\0"s, '\xFF'), true},
      {"wrong checksum", block("0000401\0"s), false},
      {"zero checksum", block(std::string(8, '\0'), 'A'), false},
      {"short zero block", std::string(511, '\0'), false},
      {"text", "HAVE A NICE DAY\r\n", false},
      {"text of a block", std::string(512, 'x'), false},
      {"ARJ", "\x60\xEA\x2C\x00\x22\x0B\x01\x02\x10\x00\x02"s, false},
      {"one letter", "P", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MayBeReadArchive(c.head), c.read) << c.what;
}

class ArchiveDescriptionRead : public ::testing::Test {
 protected:
  ArchiveDescriptionRead() { files_.AddDirectory("/area"); }

  // Each archive read as the first of its run.
  ArchiveDescription Read(FakeArchiveReader::Archive archive) {
    files_.AddFile("/area/a.zip", "PK archive");
    archives_.Add("PK archive", std::move(archive));
    uint64_t runUnpacked = 0;
    return ReadArchiveDescription(files_, archives_, "/area/a.zip", bounds_, runUnpacked);
  }

  platform::FakeFileSystem files_;
  FakeArchiveReader archives_{files_};
  ArchiveBounds bounds_;
};

// Leaves the entry's other fields at their defaults; tests that need a folder, encryption or
// unreadable data set those themselves.
FakeArchiveReader::Entry File(std::string name, std::string data) {
  FakeArchiveReader::Entry entry;
  entry.name = std::move(name);
  entry.data = std::move(data);
  return entry;
}

TEST_F(ArchiveDescriptionRead, WhichEntryIsTaken) {
  const struct {
    const char* what;
    std::vector<FakeArchiveReader::Entry> entries;
    Outcome outcome;
    std::string text;
  } cases[] = {
      {"FILE_ID.DIZ after a program",
       {File("TOOL.EXE", "x"), File("FILE_ID.DIZ", "diz")},
       Outcome::kFound,
       "diz"},
      {"DESC.SDI, then FILE_ID.DIZ",
       {File("DESC.SDI", "sdi"), File("file_id.diz", "diz")},
       Outcome::kFound,
       "diz"},
      {"DESC.SDI alone", {File("TOOL.EXE", "x"), File("Desc.Sdi", "sdi")}, Outcome::kFound, "sdi"},
      {"only in a folder", {File("docs/FILE_ID.DIZ", "diz")}, Outcome::kNone, ""},
      {"nothing", {}, Outcome::kNone, ""},
  };
  for (const auto& c : cases) {
    FakeArchiveReader::Archive archive;
    archive.entries = c.entries;
    const ArchiveDescription read = Read(archive);
    EXPECT_EQ(read.outcome, c.outcome) << c.what << ": " << read.reason;
    EXPECT_EQ(read.text, c.text) << c.what;
  }
}

TEST_F(ArchiveDescriptionRead, NotAnArchiveOrNotOpened) {
  files_.AddFile("/area/notes.txt", "plain text");
  uint64_t runUnpacked = 0;
  EXPECT_EQ(
      ReadArchiveDescription(files_, archives_, "/area/notes.txt", bounds_, runUnpacked).outcome,
      Outcome::kNotArchive);
  const ArchiveDescription gone =
      ReadArchiveDescription(files_, archives_, "/area/gone.zip", bounds_, runUnpacked);
  EXPECT_EQ(gone.outcome, Outcome::kCannotOpen);
  EXPECT_EQ(gone.condition, platform::HostCondition::kNotFound);
  files_.FailCall(platform::FakeFileSystem::Operation::kOpen,
                  platform::HostCondition::kAccessDenied);
  const ArchiveDescription locked =
      ReadArchiveDescription(files_, archives_, "/area/notes.txt", bounds_, runUnpacked);
  EXPECT_EQ(locked.outcome, Outcome::kCannotOpen);
  EXPECT_EQ(locked.condition, platform::HostCondition::kAccessDenied);
  EXPECT_EQ(files_.OpenHandles(), 0u);
}

// An archive of a format the reader does not read is told by its first bytes, read through
// the host; the name counts only where the signature is weak.
TEST_F(ArchiveDescriptionRead, AFormatTheReaderDoesNotRead) {
  files_.AddFile("/area/tool.arj", std::string("\x60\xEA\x2C\x00\x22\x0B\x01\x02\x10\x00\x02", 11));
  files_.AddFile("/area/tool.ha", std::string("HA\x01\x00\x20", 5) + std::string(16, '\x01') +
                                      std::string("\0TOOL.EXE\0", 10));
  files_.AddFile("/area/hello.txt", "HA\x02\x00 is not an archive here");
  uint64_t runUnpacked = 0;
  const ArchiveDescription arj =
      ReadArchiveDescription(files_, archives_, "/area/tool.arj", bounds_, runUnpacked);
  EXPECT_EQ(arj.outcome, Outcome::kFailed);
  EXPECT_EQ(arj.reason, "it is an ARJ archive, and its description is not read");
  const ArchiveDescription ha =
      ReadArchiveDescription(files_, archives_, "/area/tool.ha", bounds_, runUnpacked);
  EXPECT_EQ(ha.reason, "it is an HA archive, and its description is not read");
  EXPECT_EQ(
      ReadArchiveDescription(files_, archives_, "/area/hello.txt", bounds_, runUnpacked).outcome,
      Outcome::kNotArchive);
  EXPECT_EQ(files_.OpenHandles(), 0u);
}

// Each hostile archive stops at its bound, with a reason, and the reading goes no further.
TEST_F(ArchiveDescriptionRead, BoundsAndFailures) {
  bounds_.mostEntries = 1000;
  bounds_.mostUnpackedBytes = 100000;
  FakeArchiveReader::Entry encrypted = File("FILE_ID.DIZ", "diz");
  encrypted.encrypted = true;
  FakeArchiveReader::Entry unreadable = File("FILE_ID.DIZ", "diz");
  unreadable.dataCondition = ArchiveCondition::kDamaged;
  FakeArchiveReader::Entry unknownMethod = File("FILE_ID.DIZ", "diz");
  unknownMethod.dataCondition = ArchiveCondition::kCannotUnpack;
  // A solid archive of a method the reader lacks: the entry in front of the DIZ fails.
  FakeArchiveReader::Archive oldSolid;
  oldSolid.passingUnpacks = true;
  oldSolid.entries = {File("TOOL.EXE", "x"), File("FILE_ID.DIZ", "diz")};
  oldSolid.entries[0].dataCondition = ArchiveCondition::kCannotUnpack;
  const auto kind = [](const char* name, EntryKind kind) {
    FakeArchiveReader::Entry entry = File(name, "");
    entry.kind = kind;
    return entry;
  };

  const auto only = [](FakeArchiveReader::Entry entry) {
    FakeArchiveReader::Archive archive;
    archive.entries = {std::move(entry)};
    return archive;
  };
  FakeArchiveReader::Archive many;
  many.fillers = 5000;
  many.entries = {File("FILE_ID.DIZ", "diz")};
  FakeArchiveReader::Archive solid;  // the DIZ behind a huge entry in one block
  solid.passingUnpacks = true;
  solid.entries = {File("BIG.DAT", std::string(1000000, 'b')), File("FILE_ID.DIZ", "diz")};
  FakeArchiveReader::Archive skipped = solid;  // the same, where passing costs nothing
  skipped.passingUnpacks = false;
  FakeArchiveReader::Archive headers;  // a compressed tar of empty files: only headers unpacked
  headers.fillers = 900;
  headers.headerBytes = 512;
  headers.entries = {File("FILE_ID.DIZ", "diz")};
  FakeArchiveReader::Archive truncated;
  truncated.entries = {File("TOOL.EXE", "x")};
  truncated.after = ArchiveCondition::kDamaged;
  FakeArchiveReader::Archive huge;
  huge.entries = {File("FILE_ID.DIZ", std::string(64 * 1024 + 1, 'd'))};
  FakeArchiveReader::Archive full;
  full.entries = {File("FILE_ID.DIZ", std::string(64 * 1024, 'd'))};
  // A member that is no file is passed: a good description after it describes the archive.
  FakeArchiveReader::Archive linkThenDiz;
  linkThenDiz.entries = {kind("DESC.SDI", EntryKind::kSymbolicLink), File("FILE_ID.DIZ", "diz")};
  FakeArchiveReader::Archive folderThenSdi;
  folderThenSdi.entries = {kind("FILE_ID.DIZ/", EntryKind::kFolder), File("DESC.SDI", "sdi")};

  const struct {
    const char* what;
    FakeArchiveReader::Archive archive;
    Outcome outcome;
    std::string reason;
  } cases[] = {
      {"encrypted DIZ", only(encrypted), Outcome::kFailed, "its \"FILE_ID.DIZ\" is encrypted"},
      {"unreadable DIZ", only(unreadable), Outcome::kFailed,
       "it is damaged (the data cannot be read)"},
      {"a DIZ of a method not unpacked", only(unknownMethod), Outcome::kFailed,
       "its \"FILE_ID.DIZ\" is packed by a method libarchive cannot unpack (the data cannot be "
       "read)"},
      {"a solid archive of a method not unpacked", oldSolid, Outcome::kFailed,
       "it is packed by a method libarchive cannot unpack (the data cannot be read)"},
      {"too many entries", many, Outcome::kFailed, "it has more than 1000 entries"},
      {"too much unpacked", solid, Outcome::kFailed,
       "more than 100000 bytes would be unpacked to reach its description"},
      {"a huge entry passed by", skipped, Outcome::kFound, ""},
      {"headers unpacked to reach it", headers, Outcome::kFailed,
       "more than 100000 bytes would be unpacked to reach its description"},
      {"truncated", truncated, Outcome::kFailed, "it is damaged (truncated)"},
      {"a DIZ past 64 KiB", huge, Outcome::kFailed, "its \"FILE_ID.DIZ\" is longer than 64 KiB"},
      {"a DIZ of 64 KiB", full, Outcome::kFound, ""},
      {"a DIZ that is a folder", only(kind("FILE_ID.DIZ/", EntryKind::kFolder)), Outcome::kFailed,
       "its \"FILE_ID.DIZ/\" is a folder"},
      {"a DIZ that is a symbolic link", only(kind("file_id.diz", EntryKind::kSymbolicLink)),
       Outcome::kFailed, "its \"file_id.diz\" is a symbolic link"},
      {"a DIZ that is a hard link", only(kind("FILE_ID.DIZ", EntryKind::kHardLink)),
       Outcome::kFailed, "its \"FILE_ID.DIZ\" is a hard link"},
      {"a DIZ that is a device", only(kind("FILE_ID.DIZ", EntryKind::kDevice)), Outcome::kFailed,
       "its \"FILE_ID.DIZ\" is a device"},
      {"a DIZ that is a FIFO", only(kind("FILE_ID.DIZ", EntryKind::kOther)), Outcome::kFailed,
       "its \"FILE_ID.DIZ\" is not a regular file"},
      {"a DESC.SDI link before a DIZ", linkThenDiz, Outcome::kFound, ""},
      {"a DIZ folder before a DESC.SDI", folderThenSdi, Outcome::kFound, ""},
      {"a folder of another name", only(kind("docs/", EntryKind::kFolder)), Outcome::kNone, ""},
  };
  for (const auto& c : cases) {
    const uint64_t piecesBefore = archives_.Pieces();
    const ArchiveDescription read = Read(c.archive);
    EXPECT_EQ(read.outcome, c.outcome) << c.what << ": " << read.reason;
    EXPECT_EQ(read.reason, c.reason) << c.what;
    // Nothing is unpacked far past a bound: a piece is 4096 bytes.
    EXPECT_LE(archives_.Pieces() - piecesBefore, 64u) << c.what;
  }
  EXPECT_EQ(files_.OpenHandles(), 0u) << "every archive closed";
}

// The run's bound, small here: archives are read until what they unpacked in all passes it;
// the one it stops, and every archive after it, are passed over, the later ones told from other
// files but not read at all. What passing by costs nothing is not counted.
TEST_F(ArchiveDescriptionRead, TheRunsBoundOnWhatAllItsArchivesUnpack) {
  bounds_.mostRunUnpackedBytes = 10000;
  FakeArchiveReader::Archive solid;  // 6000 bytes unpacked to reach a DIZ of 3
  solid.passingUnpacks = true;
  solid.entries = {File("BIG.DAT", std::string(6000, 'b')), File("FILE_ID.DIZ", "diz")};
  FakeArchiveReader::Archive skipped = solid;  // 3 bytes: the DIZ alone
  skipped.passingUnpacks = false;
  skipped.entries[0].data = std::string(1000000, 'b');
  archives_.Add("PK solid", solid);
  archives_.Add("PK skipped", skipped);
  const struct {
    const char* name;
    const char* contents;
    Outcome outcome;
    uint64_t unpackedAfter;  // by the run so far
    bool read;               // whether any of its data was unpacked
  } cases[] = {
      {"1.zip", "PK skipped", Outcome::kFound, 3, true},
      {"2.zip", "PK solid", Outcome::kFound, 6006, true},
      {"3.zip", "PK skipped", Outcome::kFound, 6009, true},
      {"4.zip", "PK solid", Outcome::kPassedOver, 6009 + 4096, true},  // stopped past 10000
      {"5.zip", "PK skipped", Outcome::kPassedOver, 6009 + 4096, false},
      {"6.txt", "plain text", Outcome::kNotArchive, 6009 + 4096, false},
      {"7.zip", "PK solid", Outcome::kPassedOver, 6009 + 4096, false},
  };
  uint64_t runUnpacked = 0;
  for (const auto& c : cases) {
    files_.AddFile(std::string("/area/") + c.name, c.contents);
    const uint64_t piecesBefore = archives_.Pieces();
    const ArchiveDescription read = ReadArchiveDescription(
        files_, archives_, std::string("/area/") + c.name, bounds_, runUnpacked);
    EXPECT_EQ(read.outcome, c.outcome) << c.name << ": " << read.reason;
    EXPECT_EQ(read.text, c.outcome == Outcome::kFound ? "diz" : "") << c.name;
    EXPECT_EQ(runUnpacked, c.unpackedAfter) << c.name;
    EXPECT_EQ(archives_.Pieces() > piecesBefore, c.read) << c.name;
  }
  EXPECT_EQ(archives_.Opened(), 6) << "every archive told from other files";
}

}  // namespace
}  // namespace varnox::list
