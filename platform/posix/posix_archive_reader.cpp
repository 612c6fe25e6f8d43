#include "platform/posix/posix_archive_reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/posix/posix_io.h"

namespace varnox::platform {

namespace {

// The formats a board's files come in. Never the mtree, raw or empty readers: they take a text
// file, any file at all, or an empty one for an archive. A ZIP is read here by its central
// directory, which gives every entry's size and place, so that passing an entry is a seek; one
// without a central directory (a cut upload, say) is read from its entries on a second try.
void EnableFormats(archive* reading) {
  archive_read_support_format_zip_seekable(reading);
  archive_read_support_format_lha(reading);
  archive_read_support_format_rar(reading);
  archive_read_support_format_rar5(reading);
  archive_read_support_format_7zip(reading);
  archive_read_support_format_cab(reading);
  archive_read_support_format_tar(reading);
}

using FilterSupport = int (*)(archive*);

// A compression filter is enabled only where libarchive unpacks it itself: built without the
// library for it, libarchive answers ARCHIVE_WARN and would run the outside program instead
// (as its lzop filter runs "lzop -d" from PATH on any file that looks like lzop). Tried once
// on an archive object of its own, which is then thrown away, so the warning never enables it.
bool Unpacked(FilterSupport support) {
  archive* probe = archive_read_new();
  if (probe == nullptr) return false;
  const bool own = support(probe) == ARCHIVE_OK;
  archive_read_free(probe);
  return own;
}

void EnableFilters(archive* reading) {
  static const bool kGzip = Unpacked(archive_read_support_filter_gzip);
  static const bool kBzip2 = Unpacked(archive_read_support_filter_bzip2);
  static const bool kXz = Unpacked(archive_read_support_filter_xz);
  if (kGzip) archive_read_support_filter_gzip(reading);
  if (kBzip2) archive_read_support_filter_bzip2(reading);
  if (kXz) archive_read_support_filter_xz(reading);
}

std::string ErrorText(archive* reading) {
  const char* text = archive_error_string(reading);
  return text != nullptr ? text : "the archive cannot be read";
}

// The bytes of `handle` at `offset`, as many as there are up to `size`; the file position,
// which libarchive reads from, stays where it is.
std::string BytesAt(FileHandle handle, uint64_t offset, size_t size) {
  std::string bytes(size, '\0');
  size_t done = 0;
  while (done < size) {
    const ssize_t n = posix::RetryOnInterrupt([&] {
      return pread(handle, bytes.data() + done, size - done, static_cast<off_t>(offset + done));
    });
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

unsigned Byte(std::string_view bytes, size_t at) {
  return static_cast<unsigned char>(bytes[at]);
}

// What a RAR archive states of itself in its first headers: the version of the method that
// unpacks its first file (20 for RAR 2.0), and whether it is solid. Version 0 where the file
// does not begin with the marker, the main header and a file header, one after the other (a
// self-extracting archive, say). libarchive has read these headers and checked their CRCs by
// the time its unpacking fails.
struct RarStated {
  unsigned version = 0;
  bool solid = false;
};

RarStated RarHeaders(FileHandle handle) {
  constexpr std::string_view kMarker("Rar!\x1a\x07\x00", 7);
  constexpr unsigned kMainHead = 0x73, kFileHead = 0x74, kSolid = 0x0008;
  RarStated stated;
  const std::string main = BytesAt(handle, 0, kMarker.size() + 7);
  if (main.size() < kMarker.size() + 7 || std::string_view(main).substr(0, 7) != kMarker ||
      Byte(main, 9) != kMainHead) {
    return stated;
  }
  const unsigned mainSize = Byte(main, 12) | Byte(main, 13) << 8;
  // The file header's type, then its flags and sizes, host, CRC and time: the version is its
  // 25th byte.
  const std::string file = BytesAt(handle, kMarker.size() + mainSize, 25);
  if (file.size() < 25 || Byte(file, 2) != kFileHead) return stated;
  stated.version = Byte(file, 24);
  stated.solid = (Byte(main, 10) & kSolid) != 0;
  return stated;
}

// libarchive unpacks the RAR method of unpack version 29 (RAR 2.9 to 4.x) and stored entries;
// of the older methods, RAR 1.5's and 2.0's, it knows nothing, and given one it fails somewhere
// in the stream as if the data were damaged ("Prefix found"). Its other readers name a method
// they lack in words of their own ("Unsupported ZIP compression method (9: deflation-64-bit)",
// "Unsupported CAB compression : Quantum", "Unsupported lzh compression method -lhd-", "Unknown
// compression method"), which no error number tells from damage: both are
// ARCHIVE_ERRNO_FILE_FORMAT in most readers.
bool NamesAMethodItLacks(std::string_view words) {
  const bool unsupported =
      words.substr(0, 12) == "Unsupported " || words.substr(0, 8) == "Unknown ";
  return unsupported && words.find("compression") != std::string_view::npos;
}

class PosixArchiveReading : public ArchiveReading {
 public:
  // `streamed`: a ZIP read from its entries alone.
  PosixArchiveReading(archive* reading, FileHandle handle, bool streamed)
      : reading_(reading), handle_(handle), streamed_(streamed) {}
  ~PosixArchiveReading() override { archive_read_free(reading_); }
  PosixArchiveReading(const PosixArchiveReading&) = delete;
  PosixArchiveReading& operator=(const PosixArchiveReading&) = delete;

  ArchiveCondition NextEntry(ArchiveEntry& entry) override {
    archive_entry* header = nullptr;
    const int result = archive_read_next_header(reading_, &header);
    if (result == ARCHIVE_EOF) return ArchiveCondition::kEnd;
    // A warning (a name in another character set, say) still gives the entry.
    if (result < ARCHIVE_WARN) {
      reason_ = ErrorText(reading_);
      // Before the first header no format has taken the content: it is no archive.
      if (first_ && archive_format(reading_) == 0) return ArchiveCondition::kNotArchive;
      first_ = false;
      return Failure(false);
    }
    first_ = false;
    const char* name = archive_entry_pathname(header);
    entry.name = name != nullptr ? name : "";
    entry.kind = Kind(header);
    entry.encrypted = archive_entry_is_encrypted(header) != 0;
    return ArchiveCondition::kNone;
  }

  ArchiveCondition ReadData(char* buffer, size_t size, size_t& count) override {
    const la_ssize_t n = archive_read_data(reading_, buffer, size);
    if (n < 0) {
      reason_ = ErrorText(reading_);
      count = 0;
      return Failure(true);
    }
    count = static_cast<size_t>(n);
    handedOut_ += count;
    return ArchiveCondition::kNone;
  }

  bool PassingUnpacks() const override {
    // A ZIP read from its entries may keep an entry's size after its data (as a ZIP written to
    // a pipe does): libarchive finds the end of such an entry by unpacking all of it.
    if (streamed_) return true;
    // The formats whose entries may share one compressed block, and any archive inside a
    // compressed stream, which cannot be skipped but only unpacked.
    switch (archive_format(reading_) & ARCHIVE_FORMAT_BASE_MASK) {
      case ARCHIVE_FORMAT_7ZIP:
      case ARCHIVE_FORMAT_RAR:
      case ARCHIVE_FORMAT_RAR_V5:
      case ARCHIVE_FORMAT_CAB:
        return true;
      default:
        break;
    }
    return Filtered();
  }

  uint64_t Unpacked() const override {
    // Filter 0 is the one the format reads from: its count is the stream's bytes after every
    // filter, as far as the format has gone (the raw file's bytes are filter -1's).
    const int64_t stream = Filtered() ? archive_filter_bytes(reading_, 0) : 0;
    return std::max(stream > 0 ? static_cast<uint64_t>(stream) : 0, handedOut_);
  }

  std::string Reason() const override { return reason_; }

 private:
  bool Filtered() const { return archive_filter_code(reading_, 0) != ARCHIVE_FILTER_NONE; }

  // What the failure just met means, `reason_` holding the library's words on it. `unpacking`:
  // it came in an entry's data, its header read and checked.
  ArchiveCondition Failure(bool unpacking) {
    if (archive_read_has_encrypted_entries(reading_) > 0) return ArchiveCondition::kEncrypted;
    if (unpacking && (archive_format(reading_) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_RAR) {
      constexpr unsigned kFirstUnpacked = 29;
      const RarStated stated = RarHeaders(handle_);
      if (stated.version > 0 && stated.version < kFirstUnpacked) {
        reason_ = "RAR unpack version " + std::to_string(stated.version / 10) + "." +
                  std::to_string(stated.version % 10) + (stated.solid ? ", solid" : "");
        return ArchiveCondition::kCannotUnpack;
      }
    }
    return NamesAMethodItLacks(reason_) ? ArchiveCondition::kCannotUnpack
                                        : ArchiveCondition::kDamaged;
  }

  static EntryKind Kind(archive_entry* header) {
    if (archive_entry_hardlink(header) != nullptr) return EntryKind::kHardLink;
    switch (archive_entry_filetype(header)) {
      case AE_IFREG:
        return EntryKind::kRegular;
      case AE_IFDIR:
        return EntryKind::kFolder;
      case AE_IFLNK:
        return EntryKind::kSymbolicLink;
      case AE_IFCHR:
      case AE_IFBLK:
        return EntryKind::kDevice;
      default:
        return EntryKind::kOther;
    }
  }

  archive* reading_;
  const FileHandle handle_;
  const bool streamed_;
  bool first_ = true;
  uint64_t handedOut_ = 0;
  std::string reason_;
};

}  // namespace

PosixArchiveReader::PosixArchiveReader() {
  // libarchive's ZIP reader turns each entry's DOS time into seconds with mktime, and glibc's
  // mktime looks at /etc/localtime again on every call while TZ is unset: a stat for every
  // entry of every ZIP. With TZ naming that file, the zone is read once and kept. Only where TZ
  // is unset, when the C library takes its zone from that very file: no time changes.
  if (std::getenv("TZ") == nullptr) setenv("TZ", ":/etc/localtime", 0);
}

std::unique_ptr<ArchiveReading> PosixArchiveReader::Open(FileHandle handle,
                                                         ArchiveCondition& condition,
                                                         std::string& reason) {
  condition = ArchiveCondition::kNone;
  for (const bool streamed : {false, true}) {
    // From the file's start, whoever read it before.
    if (lseek(handle, 0, SEEK_SET) != 0) {
      condition = ArchiveCondition::kDamaged;
      reason = "the file cannot be read from its start";
      return nullptr;
    }
    archive* reading = archive_read_new();
    if (reading == nullptr) {
      condition = ArchiveCondition::kDamaged;
      reason = "out of memory";
      return nullptr;
    }
    if (streamed) {
      archive_read_support_format_zip_streamable(reading);
    } else {
      EnableFormats(reading);
    }
    EnableFilters(reading);
    constexpr size_t kBlock = 64 * 1024;
    if (archive_read_open_fd(reading, handle, kBlock) == ARCHIVE_OK) {
      return std::make_unique<PosixArchiveReading>(reading, handle, streamed);
    }
    reason = ErrorText(reading);
    // No filter or format took the content: the open's own test of the first bytes.
    const bool unrecognised = archive_errno(reading) == EILSEQ;
    archive_read_free(reading);
    if (!unrecognised) {
      condition = ArchiveCondition::kDamaged;
      return nullptr;
    }
  }
  condition = ArchiveCondition::kNotArchive;
  return nullptr;
}

}  // namespace varnox::platform
