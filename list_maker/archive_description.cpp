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

std::string Size(uint64_t bytes) {
  if (bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MiB";
  if (bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
  return std::to_string(bytes) + " bytes";
}

// One archive read under its bounds.
class BoundedReading {
 public:
  BoundedReading(platform::ArchiveReading& reading, platform::Clock& clock,
                 const ArchiveBounds& bounds)
      : reading_(reading),
        clock_(clock),
        bounds_(bounds),
        deadline_(clock.Now() + bounds.mostTime) {}

  ArchiveDescription Run() {
    std::string secondChoice;
    std::string secondName;
    for (uint64_t entries = 0;;) {
      platform::ArchiveEntry entry;
      const ArchiveCondition next = reading_.NextEntry(entry);
      if (next == ArchiveCondition::kEnd) break;
      if (next != ArchiveCondition::kNone) return Failed(next, "");
      if (++entries > bounds_.mostEntries) {
        return Failed("it has more than " + std::to_string(bounds_.mostEntries) + " entries");
      }
      if (Late()) return TooLong();
      const int rank = entry.regular ? DescriptionRank(entry.name) : 0;
      if (rank == 0 || (rank == 2 && !secondName.empty())) {
        if (!reading_.PassingUnpacks()) continue;
        std::string ignored;
        if (ArchiveDescription failed; !ReadThrough(entry.name, 0, ignored, failed)) {
          return failed;
        }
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
      unpacked_ += count;
      if (most > 0) {
        if (text.size() + count > most) {
          failed = Failed("its " + Shown(name) + " is longer than " + Size(most));
          return false;
        }
        text.append(buffer, count);
      }
      if (unpacked_ > bounds_.mostUnpackedBytes) {
        failed = Failed("more than " + Size(bounds_.mostUnpackedBytes) +
                        " would be unpacked to reach its description");
        return false;
      }
      if (Late()) {
        failed = TooLong();
        return false;
      }
    }
  }

  bool Late() { return clock_.Now() > deadline_; }

  ArchiveDescription TooLong() {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(bounds_.mostTime);
    return Failed("reading it took longer than " + std::to_string(seconds.count()) + " seconds");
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
  platform::Clock& clock_;
  const ArchiveBounds& bounds_;
  const std::chrono::nanoseconds deadline_;
  uint64_t unpacked_ = 0;
};

}  // namespace

int DescriptionRank(std::string_view entryName) {
  // Tar archives made of a folder name their entries "./NAME".
  while (entryName.size() > 2 && entryName.substr(0, 2) == "./") entryName.remove_prefix(2);
  if (entryName.find_first_of("/\\") != std::string_view::npos) return 0;
  const std::string folded = Folded(entryName);
  if (folded == "file_id.diz") return 1;
  if (folded == "desc.sdi") return 2;
  return 0;
}

ArchiveDescription ReadArchiveDescription(platform::FileSystem& files,
                                          platform::ArchiveReader& archives, platform::Clock& clock,
                                          const std::string& path, const ArchiveBounds& bounds) {
  ArchiveDescription none;
  platform::FileHandle handle = -1;
  // A file that cannot be opened here was already listed with its facts: it has no archive's
  // description to give, and its reading elsewhere says why.
  if (files.Open(path, platform::Access::kRead, handle) != platform::HostCondition::kNone) {
    none.outcome = Outcome::kNotArchive;
    return none;
  }
  // The open never blocks; only a regular file goes to the library, never a FIFO or a device
  // put in the file's place since the folder was listed.
  platform::FileInfo info;
  if (files.Describe(handle, info) != platform::HostCondition::kNone ||
      info.type != platform::FileType::kRegular) {
    files.Close(handle);
    none.outcome = Outcome::kNotArchive;
    return none;
  }
  ArchiveDescription result;
  {
    ArchiveCondition condition = ArchiveCondition::kNone;
    std::string reason;
    std::unique_ptr<platform::ArchiveReading> reading = archives.Open(handle, condition, reason);
    if (reading) {
      result = BoundedReading(*reading, clock, bounds).Run();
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
