#include "list_maker/area_reader.h"

// fnmatch touches only its arguments.
#include <fnmatch.h>

#include <algorithm>
#include <numeric>
#include <optional>
#include <tuple>

#include "list_maker/folded_names.h"

namespace varnox::list {

namespace {

using platform::FileInfo;
using platform::FileType;
using platform::HostCondition;

bool IsDescriptionFile(std::string_view name) {
  return FoldedEqual(name, "files.bbs") || FoldedEqual(name, "descript.ion");
}

// An empty folder gives the bare name, and a folder that ends in a slash gets no second one.
std::string Joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The last name of a folder's path: "games" for "/bbs/files/games/".
std::string LastName(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Before(const FileEntry& a, const FileEntry& b, SortOrder order, bool reverse) {
  const auto byName = [](const FileEntry& e) { return std::tie(e.name, e.hostName); };
  switch (order) {
    case SortOrder::kName:
      if (reverse) return Before(b, a, order, false);
      break;
    case SortOrder::kDate:
      // Newest first; entries with no file have no date and go last.
      if (a.offline != b.offline) return b.offline;
      if (a.modifiedSeconds != b.modifiedSeconds) {
        return (a.modifiedSeconds > b.modifiedSeconds) != reverse;
      }
      break;
    case SortOrder::kSize:
      if (a.offline != b.offline) return b.offline;
      if (a.size != b.size) return (a.size < b.size) != reverse;
      break;
    case SortOrder::kDownloads:
      // An offline entry's count is its description's, as good as a file's.
      if (a.downloads.has_value() != b.downloads.has_value()) return a.downloads.has_value();
      if (a.downloads != b.downloads) return (*a.downloads > *b.downloads) != reverse;
      break;
  }
  const std::string nameA = Folded(a.name), nameB = Folded(b.name);
  if (nameA != nameB) return nameA < nameB;
  return byName(a) < byName(b);
}

}  // namespace

HostCondition OpenRegularFile(platform::FileSystem& files, const std::string& path,
                              platform::FileHandle& handle, FileInfo& info) {
  if (HostCondition opened = files.Open(path, platform::Access::kRead, handle);
      opened != HostCondition::kNone) {
    return opened;
  }
  HostCondition condition = files.Describe(handle, info);
  if (condition == HostCondition::kNone && info.type != FileType::kRegular) {
    condition =
        info.type == FileType::kDirectory ? HostCondition::kIsDirectory : HostCondition::kOther;
  }
  if (condition != HostCondition::kNone) files.Close(handle);
  return condition;
}

// The words are lower case without a full stop because callers set them inside a longer message,
// such as "cannot be read (permission denied)". The last return serves kOther and any value
// without a case.
std::string HostReason(HostCondition condition) {
  switch (condition) {
    case HostCondition::kNone:
      return "no failure";
    case HostCondition::kNotFound:
      return "no such file or folder";
    case HostCondition::kNotDirectory:
      return "not a folder";
    case HostCondition::kIsDirectory:
      return "a folder";
    case HostCondition::kAccessDenied:
      return "permission denied";
    case HostCondition::kExists:
      return "the name is taken";
    case HostCondition::kNoHandles:
      return "too many open files";
    case HostCondition::kNoSpace:
      return "no space left on the device";
    case HostCondition::kTooBig:
      return "the file size limit is reached";
    case HostCondition::kLocked:
      return "the file is busy";
    case HostCondition::kReadOnlyMedium:
      return "the file system is read-only";
    case HostCondition::kIoError:
      return "input/output error";
    case HostCondition::kNoDevice:
      return "no such device";
    case HostCondition::kNoMemory:
      return "out of memory";
    case HostCondition::kOther:
      break;
  }
  return "the host refused";
}

HostCondition ReadWholeFile(platform::FileSystem& files, const std::string& path,
                            std::string& bytes, FileInfo* facts) {
  bytes.clear();
  platform::FileHandle handle = -1;
  FileInfo info;
  if (HostCondition opened = OpenRegularFile(files, path, handle, info);
      opened != HostCondition::kNone) {
    return opened;
  }
  HostCondition condition = HostCondition::kNone;
  char buffer[65536];
  while (condition == HostCondition::kNone) {
    size_t count = 0;
    condition = files.ReadAt(handle, buffer, sizeof buffer, bytes.size(), count);
    if (condition != HostCondition::kNone || count == 0) break;
    bytes.append(buffer, count);
  }
  files.Close(handle);
  if (condition != HostCondition::kNone) bytes.clear();
  if (condition == HostCondition::kNone && facts) *facts = info;
  return condition;
}

std::string ReadDescriptionFile(platform::FileSystem& files, const std::string& path,
                                DescriptionKind kind, TextCleaner& cleaner, DescriptionFile& file,
                                FileInfo* facts) {
  file = DescriptionFile();
  platform::FileHandle handle = -1;
  FileInfo info;
  if (HostCondition opened = OpenRegularFile(files, path, handle, info);
      opened != HostCondition::kNone) {
    return HostReason(opened);
  }
  HostCondition condition = HostCondition::kNone;
  DescriptionReader reader(kind, cleaner.EachByteShowsAGlyph());
  std::string start;  // the first bytes, until there are enough to tell a UTF-16 file
  bool told = false;
  std::optional<Utf16Decoder> utf16;
  std::string utf8;
  std::string failed;
  char buffer[65536];
  uint64_t offset = 0;
  while (condition == HostCondition::kNone) {
    size_t count = 0;
    condition = files.ReadAt(handle, buffer, sizeof buffer, offset, count);
    if (condition != HostCondition::kNone) break;
    offset += count;
    const bool last = count == 0;
    std::string_view bytes(buffer, count);
    if (!told) {
      start.append(bytes);
      if (start.size() < kByteOrderMarkSize && !last) continue;
      told = true;
      bytes = start;
      if (const ByteOrderMark mark = LeadingByteOrderMark(bytes); mark != ByteOrderMark::kNone) {
        utf16.emplace(cleaner.Converter(), mark);
        bytes.remove_prefix(kByteOrderMarkSize);
      }
    }
    if (utf16) {
      utf8.clear();
      if (!utf16->Decode(bytes, last, utf8)) {
        failed = "UTF-16 cannot be converted here";
        break;
      }
      bytes = utf8;
    }
    reader.Feed(bytes);
    if (last) break;
  }
  files.Close(handle);
  if (condition != HostCondition::kNone) return HostReason(condition);
  if (!failed.empty()) return failed;
  reader.Finish();
  file.entries = std::move(reader.Entries());
  // A UTF-16 file is Unicode whatever its characters: its UTF-8 is not told by the rule.
  file.encoding = utf16 || reader.IsUtf8() ? Encoding::kUtf8 : Encoding::kCodePage;
  if (facts) *facts = info;
  return "";
}

bool AreaReader::CanList(const std::string& folder, ReadFailure& failure) {
  FileInfo info;
  HostCondition condition = files_.Stat(folder, info);
  if (condition == HostCondition::kNone && info.type != FileType::kDirectory) {
    condition = HostCondition::kNotDirectory;
  }
  if (condition == HostCondition::kNone && destination_.IsStandardOutput()) {
    // The list goes out as each area is read: a file of a later area that is standard
    // output must be found before the first byte.
    std::vector<platform::FileSystem::EntryFacts> entries;
    condition = files_.ListDirectoryFacts(folder, entries);
    if (condition == HostCondition::kNone) return KeepOutputApart(folder, entries, failure);
  } else if (condition == HostCondition::kNone) {
    // The folder is read once, when its area is: here it is only opened.
    condition = files_.CanListDirectory(folder);
  }
  if (condition == HostCondition::kNone) return true;
  failure = {folder, HostReason(condition)};
  return false;
}

bool AreaReader::FindAreas(const std::string& directory, std::vector<std::string>& folders,
                           ReadFailure& failure) {
  folders.clear();
  std::vector<platform::FileSystem::EntryFacts> entries;
  if (HostCondition listed = files_.ListDirectoryFacts(directory, entries);
      listed != HostCondition::kNone) {
    failure = {directory, HostReason(listed)};
    return false;
  }
  std::vector<std::string> names;
  for (const auto& entry : entries) {
    if (entry.name.empty() || entry.name[0] == '.') continue;
    if (entry.condition != HostCondition::kNone) {
      // A link that leads nowhere, most likely: an area the sysop meant to be there.
      warnings_.Warn(
          Joined(directory, entry.name),
          "cannot be read (" + HostReason(entry.condition) + "); it is not listed as an area");
      continue;
    }
    if (entry.info.type == FileType::kDirectory) names.push_back(entry.name);
  }
  // Ignoring case as an area's files are sorted; names that fold alike in byte order.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    if (FoldedLess(a, b)) return true;
    return !FoldedLess(b, a) && a < b;
  });
  for (const std::string& name : names) folders.push_back(Joined(directory, name));
  return true;
}

bool AreaReader::KeepOutputApart(const std::string& folder,
                                 std::vector<platform::FileSystem::EntryFacts>& entries,
                                 ReadFailure& failure, std::vector<std::string>* apart) {
  bool refused = false;
  const auto leftOut = [&](const platform::FileSystem::EntryFacts& entry) {
    if (refused || entry.name.empty() || entry.name[0] == '.' ||
        entry.condition != HostCondition::kNone || !destination_.SharesInode(entry.info)) {
      return false;
    }
    // A listing does not say whether a file lies on an overlay mount, which the rule needs.
    const std::string path = Joined(folder, entry.name);
    FileInfo info = entry.info;
    (void)files_.Stat(path, info);
    // The earlier list that --new-since-list compares with is no file of the board's.
    if (destination_.IsEarlierList(info)) {
      if (apart != nullptr) apart->push_back(entry.name);
      return true;
    }
    const auto part = IsDescriptionFile(entry.name) ? ListDestination::Part::kDescriptions
                                                    : ListDestination::Part::kListed;
    switch (destination_.Judge(path, info, part, failure.subject, failure.reason)) {
      case ListDestination::Verdict::kUse:
        return false;
      case ListDestination::Verdict::kLeaveOut:
        if (apart != nullptr) apart->push_back(entry.name);
        return true;
      case ListDestination::Verdict::kRefuse:
        refused = true;
        return false;
    }
    return false;
  };
  entries.erase(std::remove_if(entries.begin(), entries.end(), leftOut), entries.end());
  return !refused;
}

bool AreaReader::Read(const AreaRequest& request, AreaListing& area, ReadFailure& failure) {
  area = AreaListing();
  area.number = request.number;
  area.folder = request.folder;
  std::vector<platform::FileSystem::EntryFacts> entries;
  if (HostCondition listed = files_.ListDirectoryFacts(request.folder, entries);
      listed != HostCondition::kNone) {
    failure = {request.folder, HostReason(listed)};
    return false;
  }
  std::vector<std::string> apart;  // in the folder, but no file of the list
  if (!KeepOutputApart(request.folder, entries, failure, &apart)) return false;
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });

  std::string rawTitle = request.title;
  if (rawTitle.empty()) {
    rawTitle = LastName(request.folder);
    std::string working;
    if ((rawTitle == "." || rawTitle.empty()) &&
        files_.WorkingDirectory(working) == HostCondition::kNone) {
      rawTitle = LastName(working);
    }
  }
  const std::string titleSubject = "the title of area " + std::to_string(request.number);
  // An area that keeps only some files may list none, and is then left out.
  area.title = (request.keep ? quietCleaner_ : cleaner_)
                   .CleanTitle(rawTitle, TextEncoding(rawTitle), titleSubject);

  // The description files, found ignoring case: the lowest name in byte order when several
  // spellings are there.
  std::string filesBbs, descriptIon;
  for (const auto& entry : entries) {
    const std::string& name = entry.name;
    if (filesBbs.empty() && FoldedEqual(name, "files.bbs")) filesBbs = name;
    if (descriptIon.empty() && FoldedEqual(name, "descript.ion")) descriptIon = name;
  }

  DescriptionFile descriptions;
  std::string descriptionPath;  // DESCRIPT.ION only where there is no FILES.BBS
  if (const std::string& name = filesBbs.empty() ? descriptIon : filesBbs; !name.empty()) {
    descriptionPath = Joined(request.folder, name);
    const DescriptionKind kind =
        name == filesBbs ? DescriptionKind::kFilesBbs : DescriptionKind::kDescriptIon;
    FileInfo opened;
    if (const std::string failed =
            ReadDescriptionFile(files_, descriptionPath, kind, cleaner_, descriptions, &opened);
        !failed.empty()) {
      warnings_.Warn(descriptionPath, "cannot be read (" + failed +
                                          "); the area is listed without its descriptions");
      descriptions = DescriptionFile();
    } else if (destination_.Judge(descriptionPath, opened, ListDestination::Part::kDescriptions,
                                  failure.subject,
                                  failure.reason) != ListDestination::Verdict::kUse) {
      // The folder's listing was held to the rule; this is the file that was read.
      return false;
    }
  }
  std::vector<DescriptionEntry>& described = descriptions.entries;
  const auto source = [&](const DescriptionEntry& entry) {
    return descriptionPath + ", line " + std::to_string(entry.line);
  };
  // The paths of the files are made in one string for the area, not one for every file.
  std::string path = Joined(request.folder, "");
  const size_t pathStart = path.size();

  // The entries by the name they describe, ignoring case; the first entry for a name counts.
  std::vector<size_t> byName(described.size());
  std::iota(byName.begin(), byName.end(), size_t{0});
  std::stable_sort(byName.begin(), byName.end(), [&](size_t a, size_t b) {
    return FoldedLess(described[a].name, described[b].name);
  });
  std::vector<bool> leftOut(described.size()), matched(described.size());
  for (size_t i = 1; i < byName.size(); ++i) {
    if (FoldedEqual(described[byName[i]].name, described[byName[i - 1]].name)) {
      leftOut[byName[i]] = true;
    }
  }
  for (size_t i = 0; i < described.size(); ++i) {
    if (!leftOut[i]) continue;
    warnings_.Warn(descriptionPath,
                   "line " + std::to_string(described[i].line) + ": a second entry for " +
                       cleaner_.ForTerminal(described[i].name, descriptions.encoding) +
                       " is left out");
    described[i] = DescriptionEntry();
  }
  std::erase_if(byName, [&](size_t i) { return leftOut[i]; });
  const auto describing = [&](std::string_view name) -> std::optional<size_t> {
    const auto at = std::lower_bound(
        byName.begin(), byName.end(), name,
        [&](size_t i, std::string_view sought) { return FoldedLess(described[i].name, sought); });
    if (at == byName.end() || !FoldedEqual(described[*at].name, name)) return std::nullopt;
    return *at;
  };
  // An entry describes one file: the file of exactly its name where there is one, else the
  // first whose name is the same ignoring case. Twins that differ only in case are told apart
  // here, over the whole folder, before any file is left out.
  std::vector<std::string> owner(described.size());
  std::vector<bool> exact(described.size());
  const auto own = [&](const std::string& name) {
    const std::optional<size_t> d = describing(name);
    if (!d || exact[*d]) return;
    exact[*d] = described[*d].name == name;
    if (exact[*d] || owner[*d].empty()) owner[*d] = name;
  };
  for (const auto& entry : entries) {
    if (entry.condition == HostCondition::kNone && entry.info.type == FileType::kRegular) {
      own(entry.name);
    }
  }
  for (const std::string& name : apart) own(name);
  const auto describedAs = [&](const std::string& name) -> std::optional<size_t> {
    const std::optional<size_t> d = describing(name);
    if (d && owner[*d] != name) return std::nullopt;
    return d;
  };

  // Room for every file the area can list, so that the entries are never moved to grow.
  area.files.reserve(entries.size() + (request.skipMissing ? 0 : byName.size()));
  size_t folders = 0;  // inside the area, which lists only its own files
  for (const auto& entry : entries) {
    const std::string& name = entry.name;
    if (name.empty() || name[0] == '.') continue;
    if (IsDescriptionFile(name)) {
      apart.push_back(name);
      continue;
    }
    path.resize(pathStart);
    path += name;
    if (entry.condition != HostCondition::kNone) {
      warnings_.Warn(path,
                     "cannot be read (" + HostReason(entry.condition) + "); it is not listed");
      continue;
    }
    const FileInfo& info = entry.info;
    if (info.type == FileType::kDirectory) ++folders;
    if (info.type != FileType::kRegular) continue;
    // The patterns choose files: a folder inside the area is told of whatever its name.
    if (Excluded(request.exclude, name)) {
      apart.push_back(name);
      continue;
    }
    FileEntry file;
    file.hostName = name;
    file.size = info.size;
    file.modifiedSeconds = info.modifiedSeconds;
    file.date = clock_.LocalDate(info.modifiedSeconds);
    const std::optional<size_t> describes = describedAs(name);
    // A file the area leaves out is not described, nor opened, nor warned of; nor is its entry
    // offline.
    if (request.keep) {
      file.name = quietCleaner_.Clean(name, TextEncoding(name), path);
      if (!request.keep(file, area)) {
        if (describes) matched[*describes] = true;
        continue;
      }
    }
    file.name = cleaner_.Clean(name, TextEncoding(name), path);
    // A name that code page 437 spells letter for letter is the file's own name, in the list's
    // bytes: only one that reads otherwise is told.
    if (const std::string listed = cleaner_.ForTerminal(file.name, Encoding::kCp437);
        listed != name) {
      warnings_.Warn(path, "is listed as \"" + listed +
                               "\" in code page 437, which is not the file's own name");
    }
    if (describes) {
      DescriptionEntry& d = described[*describes];
      matched[*describes] = true;
      file.downloads = d.downloads;
      DescribeFile(d, descriptions.encoding, cleaner_, descriptionPath, file);
      std::vector<std::string>().swap(d.lines);
      std::vector<int64_t>().swap(d.lineNumbers);
    }
    // An entry without text describes the file no more than a missing entry would.
    if (request.diz == DizUse::kPrefer ||
        (request.diz == DizUse::kFallback && file.lines.empty())) {
      if (!ReadInside(path, file, failure)) return false;
    }
    area.files.push_back(std::move(file));
  }
  // The title's warnings, once the area is listed.
  if (request.keep && !area.files.empty()) {
    area.title = cleaner_.CleanTitle(rawTitle, TextEncoding(rawTitle), titleSubject);
  }
  // A board that keeps an area's files in folders of their own must hear that they are not in
  // the list.
  if (folders == 1) {
    warnings_.Warn("1 folder inside " + request.folder +
                   " is not listed; give it as an area or use --areas-from");
  } else if (folders > 1) {
    warnings_.Warn(std::to_string(folders) + " folders inside " + request.folder +
                   " are not listed; give them as areas or use --areas-from");
  }

  // An entry for a file that is there but no file of the list (the other description file, an
  // earlier list that this one replaces, a file that --exclude leaves out) is passed by: it is
  // not missing.
  for (const std::string& name : apart) {
    if (const std::optional<size_t> describes = describedAs(name)) matched[*describes] = true;
  }
  if (!request.skipMissing) {
    // Described, but not in the folder: listed in the order of the file.
    for (size_t i = 0; i < described.size(); ++i) {
      if (leftOut[i] || matched[i]) continue;
      DescriptionEntry& d = described[i];
      FileEntry file;
      file.offline = true;
      // Its subject in the warnings, and the name the patterns are matched on: the description
      // file's spelling, shown as UTF-8.
      file.hostName = cleaner_.ForTerminal(d.name, descriptions.encoding);
      if (Excluded(request.exclude, file.hostName)) continue;
      file.name = cleaner_.Clean(d.name, descriptions.encoding, source(d));
      file.downloads = d.downloads;
      DescribeFile(d, descriptions.encoding, cleaner_, descriptionPath, file);
      std::vector<std::string>().swap(d.lines);
      std::vector<int64_t>().swap(d.lineNumbers);
      area.files.push_back(std::move(file));
    }
  }
  descriptions = DescriptionFile();

  SortEntries(area.files, request.sort, request.reverse);
  return true;
}

bool AreaReader::ReadInside(const std::string& path, FileEntry& file, ReadFailure& failure) {
  const ArchiveDescription inside =
      ReadArchiveDescription(files_, archives_, path, bounds_, runUnpacked_);
  // The folder's listing was held to the rule; this is the file that was opened.
  if (destination_.Judge(path, inside.file, ListDestination::Part::kArchive, failure.subject,
                         failure.reason) != ListDestination::Verdict::kUse) {
    return false;
  }
  switch (inside.outcome) {
    case ArchiveDescription::Outcome::kNone:
    case ArchiveDescription::Outcome::kNotArchive:
      return true;
    case ArchiveDescription::Outcome::kFailed:
      warnings_.Warn(path, "is listed without the description inside it: " + inside.reason);
      return true;
    case ArchiveDescription::Outcome::kCannotOpen:
      warnings_.Warn(path, "cannot be read (" + HostReason(inside.condition) +
                               "); it is listed without a description from inside it");
      return true;
    case ArchiveDescription::Outcome::kPassedOver:
      if (passedOver_++ == 0) firstPassedOver_ = path;
      return true;
    case ArchiveDescription::Outcome::kFound:
      break;
  }
  std::vector<std::string> lines =
      cleaner_.CleanLines(inside.text, DescriptionFileEncoding(inside.text),
                          path + " (" + Printable(inside.inside) + ")");
  if (lines.empty()) return true;
  file.lines = std::move(lines);
  file.form = TextForm::kDrawn;
  return true;
}

void AreaReader::WarnPassedOver() {
  if (passedOver_ == 0) return;
  const std::string why = "the run's archives may unpack at most " +
                          SizeShown(bounds_.mostRunUnpackedBytes) +
                          " on the way to their descriptions";
  if (passedOver_ == 1) {
    warnings_.Warn(firstPassedOver_, "is listed without the description inside it: " + why);
  } else {
    warnings_.Warn(firstPassedOver_, std::to_string(passedOver_) +
                                         " archives, from this one on, are listed without the "
                                         "descriptions inside them: " +
                                         why);
  }
}

void SortEntries(std::vector<FileEntry>& files, SortOrder order, bool reverse) {
  std::stable_sort(files.begin(), files.end(), [&](const FileEntry& a, const FileEntry& b) {
    return Before(a, b, order, reverse);
  });
}

bool Excluded(const std::vector<std::string>& patterns, const std::string& name) {
  // Case is ignored as everywhere else in the list maker, ASCII letters only: FNM_CASEFOLD
  // would follow the locale, which the host sets for its text converter.
  const std::string folded = Folded(name);
  return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& pattern) {
    return fnmatch(Folded(pattern).c_str(), folded.c_str(), 0) == 0;
  });
}

}  // namespace varnox::list
