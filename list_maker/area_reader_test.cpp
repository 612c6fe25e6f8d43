// The archives of an area's files against the in-memory host, as the warnings tell of them:
// the run's bound on what they unpack in all (small here), which gives one warning for the
// run, and the archives that cannot be opened or whose description is no regular file.
#include "list_maker/area_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake_archive_reader.h"
#include "platform/fake/fake_file_system.h"
#include "platform/fake/fake_standard_streams.h"
#include "platform/fake/fake_wall_clock.h"
#include "platform/posix/posix_text_locale.h"

namespace varnox::list {
namespace {

using platform::FakeArchiveReader;

ArchiveBounds SmallRunBound() {
  ArchiveBounds bounds;
  bounds.mostRunUnpackedBytes = 10000;
  return bounds;
}

class AreaReaderArchives : public ::testing::Test {
 protected:
  AreaReaderArchives() {
    platform::posix::UseUtf8CharacterTypes();
    // 6000 bytes unpacked to reach the DIZ, or only the DIZ where passing costs nothing.
    FakeArchiveReader::Archive solid;
    solid.passingUnpacks = true;
    solid.entries = {{"BIG.DAT", std::string(6000, 'b')}, {"FILE_ID.DIZ", "Inside"}};
    FakeArchiveReader::Archive skipped = solid;
    skipped.passingUnpacks = false;
    FakeArchiveReader::Archive link;
    link.entries = {{"README.TXT", "Inside"}, {"FILE_ID.DIZ", ""}};
    link.entries[1].kind = platform::EntryKind::kSymbolicLink;
    archives_.Add("PK solid", solid);
    archives_.Add("PK skipped", skipped);
    archives_.Add("PK link", link);
  }

  // The area's files by name, with their description lines.
  std::vector<std::pair<std::string, std::vector<std::string>>> Read(const std::string& folder) {
    AreaRequest request;
    request.folder = folder;
    AreaListing area;
    ReadFailure failure;
    EXPECT_TRUE(reader_.Read(request, area, failure)) << failure.reason;
    std::vector<std::pair<std::string, std::vector<std::string>>> files;
    for (const FileEntry& file : area.files) files.emplace_back(file.name, file.lines);
    return files;
  }

  platform::FakeFileSystem files_;
  platform::FakeWallClock clock_;
  FakeArchiveReader archives_{files_};
  TextConverter converter_;
  platform::FakeStandardStreams streams_;
  Warnings warnings_{streams_};
  TextCleaner cleaner_{converter_, warnings_};
  ListDestination destination_{files_};
  AreaReader reader_{files_, clock_, archives_, cleaner_, warnings_, destination_, SmallRunBound()};
};

using Lines = std::vector<std::string>;
using Files = std::vector<std::pair<std::string, Lines>>;

TEST_F(AreaReaderArchives, TheRunsBoundGivesOneWarningNamingHowMany) {
  files_.AddFile("/bbs/a/a1.zip", "PK solid");
  files_.AddFile("/bbs/a/a2.zip", "PK skipped");
  files_.AddFile("/bbs/a/a3.zip", "PK solid");  // passes the bound on its way to the DIZ
  files_.AddFile("/bbs/a/a4.zip", "PK skipped");
  files_.AddFile("/bbs/b/b1.zip", "PK solid");
  files_.AddFile("/bbs/b/b2.txt", "plain text");
  EXPECT_EQ(
      Read("/bbs/a"),
      (Files{{"a1.zip", {"Inside"}}, {"a2.zip", {"Inside"}}, {"a3.zip", {}}, {"a4.zip", {}}}));
  EXPECT_EQ(Read("/bbs/b"), (Files{{"b1.zip", {}}, {"b2.txt", {}}}));
  EXPECT_EQ(streams_.Error(), "") << "the warning waits for the run's end";
  reader_.WarnPassedOver();
  EXPECT_EQ(streams_.Error(),
            "varnox-list: /bbs/a/a3.zip: 3 archives, from this one on, are listed without the "
            "descriptions inside them: the run's archives may unpack at most 10000 bytes on the "
            "way to their descriptions\n");
}

TEST_F(AreaReaderArchives, OneArchivePassedOver) {
  files_.AddFile("/bbs/a/a1.zip", "PK solid");
  files_.AddFile("/bbs/a/a2.zip", "PK solid");
  EXPECT_EQ(Read("/bbs/a"), (Files{{"a1.zip", {"Inside"}}, {"a2.zip", {}}}));
  reader_.WarnPassedOver();
  EXPECT_EQ(streams_.Error(),
            "varnox-list: /bbs/a/a2.zip: is listed without the description inside it: the run's "
            "archives may unpack at most 10000 bytes on the way to their descriptions\n");
}

TEST_F(AreaReaderArchives, ArchivesThatCannotBeOpenedOrWhoseDizIsALinkAreNamed) {
  files_.AddFile("/bbs/a/link.tar", "PK link");
  files_.AddFile("/bbs/a/locked.zip", "PK skipped");
  files_.AddFile("/bbs/a/open.zip", "PK skipped");
  files_.FailCall(platform::FakeFileSystem::Operation::kOpen,
                  platform::HostCondition::kAccessDenied, 1);
  EXPECT_EQ(Read("/bbs/a"),
            (Files{{"link.tar", {}}, {"locked.zip", {}}, {"open.zip", {"Inside"}}}));
  reader_.WarnPassedOver();
  EXPECT_EQ(streams_.Error(),
            "varnox-list: /bbs/a/link.tar: is listed without the description inside it: its "
            "\"FILE_ID.DIZ\" is a symbolic link\n"
            "varnox-list: /bbs/a/locked.zip: cannot be read (permission denied); it is listed "
            "without a description from inside it\n");
  EXPECT_EQ(files_.OpenHandles(), 0u);
}

FileEntry Entry(std::string name, uint64_t size, int64_t seconds, std::optional<uint64_t> downloads,
                bool offline = false) {
  FileEntry file;
  file.name = name;
  file.hostName = std::move(name);
  file.size = size;
  file.modifiedSeconds = seconds;
  file.downloads = downloads;
  file.offline = offline;
  return file;
}

// Each order and its reverse: entries without the key last either way, equal keys by name.
TEST(SortEntries, EachOrderAndItsReverse) {
  const std::vector<FileEntry> files = {
      Entry("d.zip", 30, 300, 5),       Entry("B.zip", 10, 100, std::nullopt),
      Entry("a.zip", 10, 300, 9),       Entry("c.zip", 20, 200, std::nullopt),
      Entry("gone.zip", 0, 0, 7, true),  // an offline entry: its count is its description's
      Entry("e.zip", 40, 400, 5),
  };
  const struct {
    SortOrder order;
    bool reverse;
    std::vector<std::string> names;
  } cases[] = {
      {SortOrder::kName, false, {"a.zip", "B.zip", "c.zip", "d.zip", "e.zip", "gone.zip"}},
      {SortOrder::kName, true, {"gone.zip", "e.zip", "d.zip", "c.zip", "B.zip", "a.zip"}},
      {SortOrder::kDate, false, {"e.zip", "a.zip", "d.zip", "c.zip", "B.zip", "gone.zip"}},
      {SortOrder::kDate, true, {"B.zip", "c.zip", "a.zip", "d.zip", "e.zip", "gone.zip"}},
      {SortOrder::kSize, false, {"a.zip", "B.zip", "c.zip", "d.zip", "e.zip", "gone.zip"}},
      {SortOrder::kSize, true, {"e.zip", "d.zip", "c.zip", "a.zip", "B.zip", "gone.zip"}},
      {SortOrder::kDownloads, false, {"a.zip", "gone.zip", "d.zip", "e.zip", "B.zip", "c.zip"}},
      {SortOrder::kDownloads, true, {"d.zip", "e.zip", "gone.zip", "a.zip", "B.zip", "c.zip"}},
  };
  for (const auto& c : cases) {
    std::vector<FileEntry> sorted = files;
    SortEntries(sorted, c.order, c.reverse);
    std::vector<std::string> names;
    for (const FileEntry& file : sorted) names.push_back(file.name);
    EXPECT_EQ(names, c.names) << static_cast<int>(c.order) << (c.reverse ? " reversed" : "");
  }
}

}  // namespace
}  // namespace varnox::list
