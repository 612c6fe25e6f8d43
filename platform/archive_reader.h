// Archives as the list maker sees them: the entries of an archive held in an open regular
// file, one after the other, each with its data read in pieces. The library behind it
// recognises an archive by its content, never by its name, and knows only the formats and the
// filters it unpacks itself: no outside program is ever started, and nothing goes to disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/file_system.h"

namespace varnox::platform {

enum class ArchiveCondition {
  kNone,
  kEnd,         // no entry left
  kNotArchive,  // no known format takes the content for an archive
  kEncrypted,   // the entry or the archive needs a passphrase
  // Packed by a method the library does not unpack (an old RAR's, ZIP's Deflate64): sound, as
  // far as its headers tell, but its data cannot be read here.
  kCannotUnpack,
  kDamaged,  // corrupt, truncated, or beyond what the library reads
};

// What an entry is. A hard link is an entry that names another one for its data.
enum class EntryKind { kRegular, kFolder, kSymbolicLink, kHardLink, kDevice, kOther };

struct ArchiveEntry {
  std::string name;  // the path inside the archive, as stored
  EntryKind kind = EntryKind::kOther;
  bool encrypted = false;
};

// One archive being read. `Reason` gives the library's own words on the last failure (raw
// bytes: they may name an entry); for kCannotUnpack, the format and the method as far as they
// are known.
class ArchiveReading {
 public:
  virtual ~ArchiveReading() = default;

  // The next entry, passing by what is left of the one before.
  virtual ArchiveCondition NextEntry(ArchiveEntry& entry) = 0;
  // One piece of the current entry's data: `count` 0 at its end.
  virtual ArchiveCondition ReadData(char* buffer, size_t size, size_t& count) = 0;
  // Whether passing the current entry by means unpacking it all (a solid block, an archive
  // inside a compressed stream, or an entry whose end is found only by unpacking it): then the
  // caller reads it through in pieces instead, so that its bounds hold for every byte unpacked.
  virtual bool PassingUnpacks() const = 0;
  // The bytes unpacked from this archive so far: the data handed out, or, for an archive inside
  // a compressed stream, every byte of that stream unpacked, headers and entries passed by
  // included.
  virtual uint64_t Unpacked() const = 0;
  virtual std::string Reason() const = 0;
};

class ArchiveReader {
 public:
  virtual ~ArchiveReader() = default;

  // Begins reading the archive in `handle`, a regular file opened for reading, from its start.
  // The handle stays the caller's to close, after the reading is gone. Null, with `condition`
  // and `reason`, when it cannot be begun.
  virtual std::unique_ptr<ArchiveReading> Open(FileHandle handle, ArchiveCondition& condition,
                                               std::string& reason) = 0;
};

}  // namespace varnox::platform
