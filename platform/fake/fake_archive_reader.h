// Archives for tests: a file whose whole contents are a given key holds the archive set for
// that key; any other file is no archive. The list maker hands over only a file whose first
// bytes may be an archive's, so a key begins as one does ("PK" for a ZIP). Entries come one after
// the other, their data in pieces of a set size, and what is unpacked is counted as a compressed
// stream's would be.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/archive_reader.h"
#include "platform/file_system.h"

namespace varnox::platform {

class FakeArchiveReader : public ArchiveReader {
 public:
  struct Entry {
    std::string name;
    std::string data;
    EntryKind kind = EntryKind::kRegular;
    bool encrypted = false;
    // Given once the data is asked for, in place of it (kNone: the data comes).
    ArchiveCondition dataCondition = ArchiveCondition::kNone;
  };
  struct Archive {
    std::vector<Entry> entries;
    // Entries "filler/N" of no data in front of the others.
    uint64_t fillers = 0;
    bool passingUnpacks = false;
    // What comes after the last entry: kEnd, or kDamaged for a truncated archive.
    ArchiveCondition after = ArchiveCondition::kEnd;
    size_t piece = 4096;
    // Unpacked to reach each entry, before its data: the header of a tar inside a compressed
    // stream, say.
    uint64_t headerBytes = 0;
  };

  explicit FakeArchiveReader(FileSystem& files) : files_(files) {}

  void Add(const std::string& contents, Archive archive) {
    archives_[contents] = std::move(archive);
  }
  // How many archives were begun, and how many of their data pieces read.
  int Opened() const { return opened_; }
  uint64_t Pieces() const { return pieces_; }

  std::unique_ptr<ArchiveReading> Open(FileHandle handle, ArchiveCondition& condition,
                                       std::string& reason) override;

 private:
  friend class FakeArchiveReading;
  FileSystem& files_;
  std::map<std::string, Archive> archives_;
  int opened_ = 0;
  uint64_t pieces_ = 0;
};

}  // namespace varnox::platform
