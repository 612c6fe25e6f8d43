// The reading of an archive's description against the in-memory host: which entry is taken,
// and each bound that stops a hostile archive, with the reason it gives.
#include "list_maker/archive_description.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/fake_archive_reader.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_file_system.h"

namespace varnox::list {
namespace {

using platform::ArchiveCondition;
using platform::FakeArchiveReader;
using Outcome = ArchiveDescription::Outcome;

// The whole name has to match, so an added ".bak" or a missing extension gives 0, and either kind
// of slash marks a folder.
TEST(DescriptionRank, NamesAtTheTopIgnoringCase) {
  const struct {
    const char* name;
    int rank;
  } cases[] = {
      {"FILE_ID.DIZ", 1},       {"file_id.diz", 1},     {"./File_Id.Diz", 1},
      {"DESC.SDI", 2},          {"desc.sdi", 2},        {"docs/FILE_ID.DIZ", 0},
      {"docs\\FILE_ID.DIZ", 0}, {"FILE_ID.DIZ.bak", 0}, {"", 0},
      {"FILE_ID", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(DescriptionRank(c.name), c.rank) << c.name;
}

// Each test gets a fresh fixture, so changes to the bounds or the clock do not reach the next
// test.
class ArchiveDescriptionRead : public ::testing::Test {
 protected:
  ArchiveDescriptionRead() { files_.AddDirectory("/area"); }

  // The file's content and the string the archive is added under are the same. The table tests
  // call this again and again with one path, so each case relies on its archive taking the place
  // of the one before. The bounds are read at the call, so a test sets them first.
  ArchiveDescription Read(FakeArchiveReader::Archive archive) {
    files_.AddFile("/area/a.zip", "archive");
    archives_.Add("archive", std::move(archive));
    return ReadArchiveDescription(files_, archives_, clock_, "/area/a.zip", bounds_);
  }

  platform::FakeFileSystem files_;
  // Built from files_, so it has to stay declared after it: members are constructed in the order
  // of declaration.
  FakeArchiveReader archives_{files_};
  platform::FakeClock clock_;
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

// The case with DESC.SDI in front shows that a rank 2 entry is held and not returned at once,
// since the later FILE_ID.DIZ still wins.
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
  FakeArchiveReader::Entry folder = File("FILE_ID.DIZ", "");
  // The name alone would give rank 1; an entry that is not regular is passed whatever it is
  // called.
  folder.regular = false;
  FakeArchiveReader::Archive archive;
  archive.entries = {folder};
  EXPECT_EQ(Read(archive).outcome, Outcome::kNone) << "a folder of that name";
}

// The two files reach the same outcome by different ways: notes.txt opens but is no archive to the
// reader, while gone.zip was never added and already fails to open.
TEST_F(ArchiveDescriptionRead, NotAnArchive) {
  files_.AddFile("/area/notes.txt", "plain text");
  EXPECT_EQ(ReadArchiveDescription(files_, archives_, clock_, "/area/notes.txt", bounds_).outcome,
            Outcome::kNotArchive);
  EXPECT_EQ(ReadArchiveDescription(files_, archives_, clock_, "/area/gone.zip", bounds_).outcome,
            Outcome::kNotArchive);
}

// Each hostile archive stops at its bound, with a reason, and the reading goes no further.
TEST_F(ArchiveDescriptionRead, BoundsAndFailures) {
  // Low bounds let small archives cross them. The text bound keeps its default of 64 KiB, which
  // the last two cases test.
  bounds_.mostEntries = 1000;
  bounds_.mostUnpackedBytes = 100000;
  bounds_.mostTime = std::chrono::seconds(10);
  FakeArchiveReader::Entry encrypted = File("FILE_ID.DIZ", "diz");
  encrypted.encrypted = true;
  FakeArchiveReader::Entry unreadable = File("FILE_ID.DIZ", "diz");
  // The entry itself is found; the failure comes only when its data is read.
  unreadable.dataCondition = ArchiveCondition::kDamaged;

  const auto only = [](FakeArchiveReader::Entry entry) {
    FakeArchiveReader::Archive archive;
    archive.entries = {std::move(entry)};
    return archive;
  };
  FakeArchiveReader::Archive many;
  // The fillers have to come before the DIZ for this case to fail, because a rank 1 entry would
  // end the walk first.
  many.fillers = 5000;
  many.entries = {File("FILE_ID.DIZ", "diz")};
  FakeArchiveReader::Archive solid;  // the DIZ behind a huge entry in one block
  solid.passingUnpacks = true;
  // The million bytes are ten times the unpacking bound, so the reading must fail before it gets
  // to the DIZ.
  solid.entries = {File("BIG.DAT", std::string(1000000, 'b')), File("FILE_ID.DIZ", "diz")};
  FakeArchiveReader::Archive skipped = solid;  // the same, where passing costs nothing
  skipped.passingUnpacks = false;
  FakeArchiveReader::Archive slow;
  slow.passingUnpacks = true;
  // 50000 bytes stay under the unpacking bound, so only time can stop this one. At 4096 bytes a
  // piece they make 13 pieces, and with one second passing before each, the eleventh is past the
  // 10 second deadline.
  slow.entries = {File("A.DAT", std::string(50000, 'a')), File("FILE_ID.DIZ", "diz")};
  slow.beforePiece = [this] { clock_.Advance(std::chrono::seconds(1)); };
  FakeArchiveReader::Archive truncated;
  // A program and no description, so the walk goes on to the condition that follows the last
  // entry.
  truncated.entries = {File("TOOL.EXE", "x")};
  truncated.after = ArchiveCondition::kDamaged;
  FakeArchiveReader::Archive huge;
  // One byte over the text bound, while the case below is exactly at it and has to be found.
  huge.entries = {File("FILE_ID.DIZ", std::string(64 * 1024 + 1, 'd'))};
  FakeArchiveReader::Archive full;
  full.entries = {File("FILE_ID.DIZ", std::string(64 * 1024, 'd'))};

  const struct {
    const char* what;
    FakeArchiveReader::Archive archive;
    Outcome outcome;
    std::string reason;
  } cases[] = {
      {"encrypted DIZ", only(encrypted), Outcome::kFailed, "its \"FILE_ID.DIZ\" is encrypted"},
      {"unreadable DIZ", only(unreadable), Outcome::kFailed,
       "it is damaged (the data cannot be read)"},
      {"too many entries", many, Outcome::kFailed, "it has more than 1000 entries"},
      {"too much unpacked", solid, Outcome::kFailed,
       "more than 100000 bytes would be unpacked to reach its description"},
      {"a huge entry passed by", skipped, Outcome::kFound, ""},
      {"too slow", slow, Outcome::kFailed, "reading it took longer than 10 seconds"},
      {"truncated", truncated, Outcome::kFailed, "it is damaged (truncated)"},
      {"a DIZ past 64 KiB", huge, Outcome::kFailed, "its \"FILE_ID.DIZ\" is longer than 64 KiB"},
      {"a DIZ of 64 KiB", full, Outcome::kFound, ""},
  };
  for (const auto& c : cases) {
    // The count of pieces runs on across the cases, so only the difference belongs to this one.
    const uint64_t piecesBefore = archives_.Pieces();
    const ArchiveDescription read = Read(c.archive);
    EXPECT_EQ(read.outcome, c.outcome) << c.what << ": " << read.reason;
    EXPECT_EQ(read.reason, c.reason) << c.what;
    // Nothing is unpacked far past a bound: a piece is 4096 bytes.
    EXPECT_LE(archives_.Pieces() - piecesBefore, 64u) << c.what;
  }
  // Checked after all the cases, so it covers the failing readings as well as those that found a
  // text.
  EXPECT_EQ(files_.OpenHandles(), 0u) << "every archive closed";
}

}  // namespace
}  // namespace varnox::list
