#include "list_maker/archive_description.h"

#include <memory>

namespace varnox::list {

namespace {

using platform::ArchiveCondition;
using Outcome = ArchiveDescription::Outcome;

std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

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

}  // namespace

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
    ArchiveCondition condition = ArchiveCondition::kNone;
    std::string reason;
    std::unique_ptr<platform::ArchiveReading> reading = archives.Open(handle, condition, reason);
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
