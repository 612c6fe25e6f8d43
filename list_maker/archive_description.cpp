#include "list_maker/archive_description.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>

#include "list_maker/folded_names.h"

namespace varnox::list {

namespace {

using platform::ArchiveCondition;
using Outcome = ArchiveDescription::Outcome;

// What an entry that bears a description's name is, when it is not a regular file.
std::string KindShown(platform::EntryKind kind) {
  switch (kind) {
    case platform::EntryKind::kFolder:
      return "a folder";
    case platform::EntryKind::kSymbolicLink:
      return "a symbolic link";
    case platform::EntryKind::kHardLink:
      return "a hard link";
    case platform::EntryKind::kDevice:
      return "a device";
    case platform::EntryKind::kRegular:
    case platform::EntryKind::kOther:
      break;
  }
  return "not a regular file";
}

// One archive read under its bounds; `runLeft` is what the run's bound leaves it to unpack.
class BoundedReading {
 public:
  BoundedReading(platform::ArchiveReading& reading, const ArchiveBounds& bounds, uint64_t runLeft)
      : reading_(reading), bounds_(bounds), runLeft_(runLeft) {}

  ArchiveDescription Run() {
    std::string secondChoice;
    std::string secondName;
    std::string notAFile;  // why the first description member that is no file was passed
    for (uint64_t entries = 0;;) {
      platform::ArchiveEntry entry;
      const ArchiveCondition next = reading_.NextEntry(entry);
      if (next == ArchiveCondition::kEnd) break;
      if (next != ArchiveCondition::kNone) return Failed(next, "");
      if (++entries > bounds_.mostEntries) {
        return Failed("it has more than " + std::to_string(bounds_.mostEntries) + " entries");
      }
      // Reaching a header may itself unpack: a tar's, inside a compressed stream.
      if (ArchiveDescription stopped; Stopped(stopped)) return stopped;
      const int rank = DescriptionRank(entry.name);
      if (rank == 0 || (rank == 2 && !secondName.empty())) {
        if (!reading_.PassingUnpacks()) continue;
        std::string ignored;
        if (ArchiveDescription failed; !ReadThrough(entry.name, 0, ignored, failed)) {
          return failed;
        }
        continue;
      }
      // A description member that is no file is told only when no other describes the
      // archive: a link beside a good FILE_ID.DIZ loses nothing.
      if (entry.kind != platform::EntryKind::kRegular) {
        if (notAFile.empty())
          notAFile = "its " + Shown(entry.name) + " is " + KindShown(entry.kind);
        continue;
      }
      if (entry.encrypted) return Failed("its " + Shown(entry.name) + " is encrypted");
      std::string text;
      if (ArchiveDescription failed;
          !ReadThrough(entry.name, bounds_.mostTextBytes, text, failed)) {
        return failed;
      }
      if (rank == 1) return Found(std::move(text), entry.name);
      secondChoice = std::move(text);
      secondName = entry.name;
    }
    if (!secondName.empty()) return Found(std::move(secondChoice), secondName);
    if (!notAFile.empty()) return Failed(notAFile);
    return {};
  }

 private:
  // The entry's data, kept in `text` up to `most` bytes (0: none kept, all passed).
  bool ReadThrough(const std::string& name, size_t most, std::string& text,
                   ArchiveDescription& failed) {
    char buffer[64 * 1024];
    for (;;) {
      size_t count = 0;
      const ArchiveCondition read = reading_.ReadData(buffer, sizeof buffer, count);
      if (read != ArchiveCondition::kNone) {
        failed = Failed(read, name);
        return false;
      }
      if (count == 0) return true;
      if (most > 0) {
        if (text.size() + count > most) {
          failed = Failed("its " + Shown(name) + " is longer than " + SizeShown(most));
          return false;
        }
        text.append(buffer, count);
      }
      if (Stopped(failed)) return false;
    }
  }

  // Whether what the archive has unpacked so far passes its own bound or the run's.
  bool Stopped(ArchiveDescription& stopped) {
    const uint64_t unpacked = reading_.Unpacked();
    if (unpacked > bounds_.mostUnpackedBytes) {
      stopped = Failed("more than " + SizeShown(bounds_.mostUnpackedBytes) +
                       " would be unpacked to reach its description");
      return true;
    }
    if (unpacked > runLeft_) {
      stopped = ArchiveDescription();
      stopped.outcome = Outcome::kPassedOver;
      return true;
    }
    return false;
  }

  static std::string Shown(const std::string& name) { return "\"" + name + "\""; }

  ArchiveDescription Failed(ArchiveCondition condition, const std::string& name) {
    const std::string words = reading_.Reason();
    std::string reason;
    if (condition == ArchiveCondition::kEncrypted) {
      reason = name.empty() ? "it is encrypted" : "its " + Shown(name) + " is encrypted";
    } else if (condition == ArchiveCondition::kCannotUnpack) {
      // An entry passed by on the way to the description is named only by the method.
      reason = (DescriptionRank(name) != 0 ? "its " + Shown(name) + " is" : "it is") +
               std::string(" packed by a method libarchive cannot unpack");
    } else {
      reason = "it is damaged";
    }
    if (!words.empty()) reason += " (" + words + ")";
    return Failed(reason);
  }

  static ArchiveDescription Failed(std::string reason) {
    ArchiveDescription failed;
    failed.outcome = Outcome::kFailed;
    failed.reason = std::move(reason);
    return failed;
  }

  static ArchiveDescription Found(std::string text, std::string inside) {
    ArchiveDescription found;
    found.outcome = Outcome::kFound;
    found.text = std::move(text);
    found.inside = std::move(inside);
    return found;
  }

  platform::ArchiveReading& reading_;
  const ArchiveBounds& bounds_;
  const uint64_t runLeft_;
};

unsigned Byte(std::string_view bytes, size_t at) {
  return static_cast<unsigned char>(bytes[at]);
}
unsigned Le16(std::string_view bytes, size_t at) {
  return Byte(bytes, at) | Byte(bytes, at + 1) << 8;
}
uint32_t Le32(std::string_view bytes, size_t at) {
  return Le16(bytes, at) | static_cast<uint32_t>(Le16(bytes, at + 2)) << 16;
}

bool ExtensionIs(std::string_view fileName, std::string_view extension) {
  const size_t dot = fileName.rfind('.');
  return dot != std::string_view::npos && Folded(fileName.substr(dot + 1)) == extension;
}

bool Begins(std::string_view head, std::string_view signature) {
  return head.substr(0, signature.size()) == signature;
}

// ARJ: its main header, 0x60 0xEA, the basic header's size (at most 2600), then the size of its
// fixed part (at least 30), and the kind of header, 2 for the archive's own.
bool IsArj(std::string_view head) {
  if (head.size() < 11 || Byte(head, 0) != 0x60 || Byte(head, 1) != 0xEA) return false;
  const unsigned basic = Le16(head, 2);
  const unsigned fixed = Byte(head, 4);
  return basic <= 2600 && fixed >= 30 && fixed <= basic && Byte(head, 10) == 2;
}

// ARC (and PAK): 0x1A, a method from 1 to 11, then the first member's name in 13 bytes: a DOS
// name of 1 to 8 characters, a dot and at most 3 more, ended by a zero byte.
bool IsArc(std::string_view head) {
  if (head.size() < 15 || Byte(head, 0) != 0x1A || Byte(head, 1) < 1 || Byte(head, 1) > 11) {
    return false;
  }
  const std::string_view field = head.substr(2, 13);
  const size_t end = field.find('\0');
  if (end == 0 || end == std::string_view::npos) return false;
  const std::string_view name = field.substr(0, end);
  const size_t dot = name.find('.');
  const size_t stem = dot == std::string_view::npos ? name.size() : dot;
  if (stem == 0 || stem > 8 || (dot != std::string_view::npos && name.size() - dot - 1 > 3)) {
    return false;
  }
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned c = Byte(name, i);
    if (c <= 0x20 || c >= 0x7F || (c == '.' && i != dot)) return false;
  }
  return true;
}

// HA: two letters and the count of members, which a text may well begin with (the name must end
// in .ha too); then the first member's header: its method (copied, ASC, HSC, a folder or a
// special file) beside the version, four numbers, and its path ended by a zero byte, which no
// text holds.
bool IsHa(std::string_view head) {
  if (head.size() < 22 || head.substr(0, 2) != "HA" || Le16(head, 2) == 0) return false;
  const unsigned method = Byte(head, 4) & 0x0F;
  return (method <= 2 || method >= 14) && head.find('\0', 21) != std::string_view::npos;
}

// A tar's first block: the zero block that ends an empty tar, or a header whose checksum field
// (8 bytes at 148, an octal number padded with spaces or zero bytes) holds the sum of the
// header's bytes, the field's own counted as spaces. The sum may be of the bytes taken as
// signed too, as old tar programs made it; libarchive's tar reader takes both.
bool MayBeTar(std::string_view head) {
  constexpr size_t kBlock = 512, kChecksumAt = 148, kChecksumSize = 8;
  if (head.size() < kBlock) return false;
  const std::string_view block = head.substr(0, kBlock);
  if (block.find_first_not_of('\0') == std::string_view::npos) return true;
  const std::string_view field = block.substr(kChecksumAt, kChecksumSize);
  if (!std::all_of(field.begin(), field.end(),
                   [](char c) { return c == ' ' || c == '\0' || (c >= '0' && c <= '7'); })) {
    return false;
  }
  const size_t digits = std::min(field.find_first_not_of(' '), field.size());
  long stated = 0;
  for (size_t i = digits; i < field.size() && field[i] >= '0'; ++i) {
    stated = stated * 8 + (field[i] - '0');
  }
  long sumUnsigned = 0, sumSigned = 0;
  for (size_t i = 0; i < kBlock; ++i) {
    const bool inField = i >= kChecksumAt && i < kChecksumAt + kChecksumSize;
    const char c = inField ? ' ' : block[i];
    sumUnsigned += static_cast<unsigned char>(c);
    sumSigned += static_cast<signed char>(c);
  }
  return stated == sumUnsigned || stated == sumSigned;
}

// The formats told by a file's first bytes, in one table. Those shown as "" are the ones the
// archive reader reads: each test takes in at least every file that the library takes for that
// format or filter (some more, which the library then turns down), so that a file that none of
// them takes, and that has no ZIP end record near its end, is no archive to the library either
// and is never handed to it. The others are formats of the boards' years that the reader does
// not read, shown as a warning names them, by signatures that a text or another file does not
// begin with by chance; where a signature is short (HA's), the name must agree.
struct KnownFormat {
  std::string_view shown;
  bool (*begins)(std::string_view head, std::string_view fileName);
};

constexpr KnownFormat kKnownFormats[] = {
    // A ZIP read from its first entry: "PK" and the kind of the record.
    {"", [](std::string_view head, std::string_view) { return Begins(head, "PK"); }},
    // RAR 1.5 to 4, and RAR 5.
    {"", [](std::string_view head, std::string_view) { return Begins(head, "Rar!\x1a\x07"); }},
    {"",
     [](std::string_view head, std::string_view) { return Begins(head, "7z\xBC\xAF\x27\x1C"); }},
    {"", [](std::string_view head, std::string_view) { return Begins(head, "MSCF"); }},
    // LHA: the method, "-lh5-" or "-lzs-", after the header's size and checksum.
    {"",
     [](std::string_view head, std::string_view) {
       return head.size() >= 7 && head.substr(2, 2) == "-l" && head[6] == '-';
     }},
    // A program, DOS's or Windows' or an ELF one: the readers of RAR, 7-Zip, CAB and LHA look
    // for a self-extracting archive inside.
    {"", [](std::string_view head, std::string_view) { return Begins(head, "MZ"); }},
    {"", [](std::string_view head, std::string_view) { return Begins(head, "\x7F\x45LF"); }},
    {"", [](std::string_view head, std::string_view) { return MayBeTar(head); }},
    // The compressed streams, gzip, bzip2 and xz, whatever archive they hold.
    {"", [](std::string_view head, std::string_view) { return Begins(head, "\x1F\x8B"); }},
    {"", [](std::string_view head, std::string_view) { return Begins(head, "BZh"); }},
    {"", [](std::string_view head,
            std::string_view) { return Begins(head, std::string_view("\xFD\x37zXZ\0", 6)); }},

    {"an ARJ archive", [](std::string_view head, std::string_view) { return IsArj(head); }},
    {"an ARC archive", [](std::string_view head, std::string_view) { return IsArc(head); }},
    // ZOO: its text, then at byte 20 the number 0xFDC4A7DC.
    {"a ZOO archive",
     [](std::string_view head, std::string_view) {
       return Begins(head, "ZOO ") && head.size() >= 24 && Le32(head, 20) == 0xFDC4A7DCu;
     }},
    // ACE: its main header's type (0) and flags, then its text; a text may hold the text.
    {"an ACE archive",
     [](std::string_view head, std::string_view) {
       return head.size() >= 14 && head.substr(7, 7) == "**ACE**" && Byte(head, 4) == 0;
     }},
    {"a UC2 archive",
     [](std::string_view head, std::string_view) {
       return Begins(head, std::string_view("UC2\x1a", 4));
     }},
    // SQZ: its text, the version and the system's number, a byte no text holds.
    {"an SQZ archive",
     [](std::string_view head, std::string_view) {
       return head.size() >= 7 && Begins(head, "HLSQZ") && Byte(head, 6) < 0x20;
     }},
    {"an HA archive",
     [](std::string_view head, std::string_view fileName) {
       return IsHa(head) && ExtensionIs(fileName, "ha");
     }},
};

// Enough of a file's start for every test above; the formats not read are told by the first
// 64 bytes alone (an HA member's path must end in them).
constexpr size_t kHeadBytes = 512;
constexpr size_t kUnreadHeadBytes = 64;
// How far from a file's end the ZIP reader looks for the end record of its central directory.
constexpr size_t kEndRecordReach = 16 * 1024;

// Up to `size` bytes of the file in `handle` from `offset` into `buffer`, fewer at its end;
// false when the host fails.
bool ReadSome(platform::FileSystem& files, platform::FileHandle handle, uint64_t offset,
              char* buffer, size_t size, size_t& done) {
  done = 0;
  while (done < size) {
    size_t count = 0;
    if (files.ReadAt(handle, buffer + done, size - done, offset + done, count) !=
        platform::HostCondition::kNone) {
      return false;
    }
    if (count == 0) break;
    done += count;
  }
  return true;
}

// Whether the file in `handle`, of `size` bytes, may be an archive that the archive reader
// reads: by its first bytes `head` (all of a short file), else by a ZIP's end record in its last
// bytes, where the ZIP reader looks for it (a self-extracting ZIP is found so, or one behind
// another program's bytes). True when its end cannot be read: the reader is asked then, and
// tells the failure itself.
bool MayBeRead(platform::FileSystem& files, platform::FileHandle handle, uint64_t size,
               std::string_view head) {
  if (MayBeReadArchive(head)) return true;
  constexpr std::string_view kEndRecord("PK\x05\x06", 4);
  if (size <= head.size()) return head.find(kEndRecord) != std::string_view::npos;
  char tail[kEndRecordReach];
  const size_t reach = static_cast<size_t>(std::min<uint64_t>(size, sizeof tail));
  size_t done = 0;
  if (!ReadSome(files, handle, size - reach, tail, reach, done)) return true;
  return std::string_view(tail, done).find(kEndRecord) != std::string_view::npos;
}

}  // namespace

bool MayBeReadArchive(std::string_view head) {
  return std::any_of(std::begin(kKnownFormats), std::end(kKnownFormats),
                     [&](const KnownFormat& f) { return f.shown.empty() && f.begins(head, ""); });
}

std::string UnreadArchiveFormat(std::string_view head, std::string_view fileName) {
  for (const KnownFormat& format : kKnownFormats) {
    if (!format.shown.empty() && format.begins(head, fileName)) return std::string(format.shown);
  }
  return "";
}

std::string SizeShown(uint64_t bytes) {
  constexpr uint64_t kKiB = 1024, kMiB = kKiB * 1024, kGiB = kMiB * 1024;
  if (bytes > 0 && bytes % kGiB == 0) return std::to_string(bytes / kGiB) + " GiB";
  if (bytes > 0 && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  if (bytes > 0 && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + " bytes";
}

int DescriptionRank(std::string_view entryName) {
  // Tar archives made of a folder name their entries "./NAME"; a folder's name may end in "/".
  while (entryName.size() > 2 && entryName.substr(0, 2) == "./") entryName.remove_prefix(2);
  if (entryName.size() > 1 && entryName.back() == '/') entryName.remove_suffix(1);
  if (entryName.find_first_of("/\\") != std::string_view::npos) return 0;
  const std::string folded = Folded(entryName);
  if (folded == "file_id.diz") return 1;
  if (folded == "desc.sdi") return 2;
  return 0;
}

ArchiveDescription ReadArchiveDescription(platform::FileSystem& files,
                                          platform::ArchiveReader& archives,
                                          const std::string& path, const ArchiveBounds& bounds,
                                          uint64_t& runUnpacked) {
  ArchiveDescription result;
  platform::FileHandle handle = -1;
  if (const platform::HostCondition opened = files.Open(path, platform::Access::kRead, handle);
      opened != platform::HostCondition::kNone) {
    result.outcome = Outcome::kCannotOpen;
    result.condition = opened;
    return result;
  }
  // The open never blocks; only a regular file goes to the library, never a FIFO or a device
  // put in the file's place since the folder was listed.
  platform::FileInfo info;
  if (const platform::HostCondition described = files.Describe(handle, info);
      described != platform::HostCondition::kNone) {
    result.outcome = Outcome::kCannotOpen;
    result.condition = described;
  } else if (info.type != platform::FileType::kRegular) {
    result.outcome = Outcome::kNotArchive;
  } else {
    // The file's first bytes, read once: the library, which reads much more of a file to tell
    // whether it is an archive, sees only one that may be.
    char start[kHeadBytes];
    size_t got = 0;
    const bool readable = ReadSome(files, handle, 0, start, sizeof start, got);
    const std::string_view head(start, got);
    ArchiveCondition condition = ArchiveCondition::kNotArchive;
    std::string reason;
    std::unique_ptr<platform::ArchiveReading> reading;
    if (!readable || MayBeRead(files, handle, info.size, head)) {
      reading = archives.Open(handle, condition, reason);
    }
    if (reading) {
      // Past the run's bound an archive is still told from other files, by its first bytes,
      // but none of it is read.
      if (runUnpacked > bounds.mostRunUnpackedBytes) {
        result.outcome = Outcome::kPassedOver;
      } else {
        result = BoundedReading(*reading, bounds, bounds.mostRunUnpackedBytes - runUnpacked).Run();
      }
      runUnpacked += reading->Unpacked();
    } else if (condition == ArchiveCondition::kNotArchive) {
      result.outcome = Outcome::kNotArchive;
      // An archive of a format the reader does not read is told, not taken for another file.
      if (const std::string format = UnreadArchiveFormat(head.substr(0, kUnreadHeadBytes), path);
          !format.empty()) {
        result.outcome = Outcome::kFailed;
        result.reason = "it is " + format + ", and its description is not read";
      }
    } else {
      result.outcome = Outcome::kFailed;
      result.reason =
          condition == ArchiveCondition::kEncrypted ? "it is encrypted" : "it is damaged";
      if (!reason.empty()) result.reason += " (" + reason + ")";
    }
  }
  result.file = info;
  files.Close(handle);
  return result;
}

}  // namespace varnox::list
