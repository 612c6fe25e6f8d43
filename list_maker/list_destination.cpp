#include "list_maker/list_destination.h"

#include <algorithm>
#include <utility>

#include "services/files/same_file.h"

namespace varnox::list {

namespace {

using platform::HostCondition;

constexpr std::string_view kFirstLineEnd = "Master File Listing";
constexpr std::string_view kLastLineStart = "   This list was made on";
// Enough of either end of a file for the lines that tell a list: its first line is at most 79
// bytes, its last one 33.
constexpr size_t kEndBytes = 512;

// Up to `size` bytes of the file at `offset`; fewer at its end or when the host fails.
std::string ReadSome(platform::FileSystem& files, platform::FileHandle handle, uint64_t offset,
                     size_t size) {
  std::string bytes(size, '\0');
  size_t have = 0;
  while (have < size) {
    size_t count = 0;
    if (files.ReadAt(handle, bytes.data() + have, size - have, offset + have, count) !=
            HostCondition::kNone ||
        count == 0) {
      break;
    }
    have += count;
  }
  bytes.resize(have);
  return bytes;
}

// The folder and the last name of `path`.
std::pair<std::string, std::string> FolderAndName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

bool SameName(platform::FileSystem& files, const std::string& a, const std::string& b) {
  const auto [folderA, nameA] = FolderAndName(a);
  const auto [folderB, nameB] = FolderAndName(b);
  if (nameA != nameB) return false;
  platform::FileInfo infoA, infoB;
  return files.Stat(folderA, infoA) == HostCondition::kNone &&
         files.Stat(folderB, infoB) == HostCondition::kNone && SameHostFile(infoA, infoB);
}

std::string_view WithoutCr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

bool MadeByVarnoxList(std::string_view head, std::string_view tail, bool whole) {
  const size_t firstEnd = head.find('\n');
  if (firstEnd == std::string_view::npos) return false;
  const std::string_view first = WithoutCr(head.substr(0, firstEnd));
  if (first.size() < kFirstLineEnd.size() ||
      first.substr(first.size() - kFirstLineEnd.size()) != kFirstLineEnd) {
    return false;
  }
  // The last line's end and the empty lines after it are passed by.
  while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r')) tail.remove_suffix(1);
  const size_t lastEnd = tail.rfind('\n');
  if (lastEnd == std::string_view::npos && !whole) return false;  // its start is not in view
  const std::string_view last = lastEnd == std::string_view::npos ? tail : tail.substr(lastEnd + 1);
  return last.substr(0, kLastLineStart.size()) == kLastLineStart;
}

bool FileMadeByVarnoxList(platform::FileSystem& files, platform::FileHandle handle, uint64_t size) {
  const std::string head = ReadSome(files, handle, 0, kEndBytes);
  const uint64_t tailStart = size - std::min<uint64_t>(size, kEndBytes);
  const std::string tail = ReadSome(files, handle, tailStart, kEndBytes);
  return MadeByVarnoxList(head, tail, tailStart == 0);
}

void ListDestination::SetOutput(std::string shown, const platform::FileInfo& info) {
  file_ = File{std::move(shown), info, true};
}

void ListDestination::SetStandardOutput(const platform::FileInfo& info) {
  file_ = File{"standard output", info, false};
}

ListDestination::Verdict ListDestination::Judge(const std::string& path,
                                                const platform::FileInfo& info, Part part,
                                                std::string& subject, std::string& reason) {
  if (!file_ || info.type != platform::FileType::kRegular || !SameHostFile(file_->info, info)) {
    return Verdict::kUse;
  }
  if (part == Part::kListed && file_->replaced && EarlierList(path)) return Verdict::kLeaveOut;
  std::string what;
  switch (part) {
    case Part::kRows:
      what = "the rows the run reads";
      break;
    case Part::kDescriptions:
      what = "a description file the run reads";
      break;
    case Part::kListed:
      what = file_->replaced ? "a file the run lists (not a list that varnox-list made)"
                             : "a file the run lists";
      break;
    case Part::kArchive:
      what = "an archive the run opens";
      break;
    case Part::kEarlierList:
      what = "the earlier list the run compares with";
      break;
  }
  subject = file_->shown;
  reason = "is the same file as " + path + ", " + what + ", which the list would " +
           (file_->replaced ? "replace" : "be written into");
  return Verdict::kRefuse;
}

bool ListDestination::IsEarlierList(const platform::FileInfo& info) const {
  return earlierListFile_ && info.type == platform::FileType::kRegular &&
         SameHostFile(*earlierListFile_, info);
}

bool ListDestination::EarlierList(const std::string& path) {
  if (earlierList_) return *earlierList_;
  earlierList_ = false;
  platform::FileHandle handle = -1;
  if (files_.Open(path, platform::Access::kRead, handle) != HostCondition::kNone) return false;
  platform::FileInfo info;
  if (files_.Describe(handle, info) == HostCondition::kNone && SameHostFile(file_->info, info)) {
    earlierList_ = FileMadeByVarnoxList(files_, handle, info.size);
  }
  files_.Close(handle);
  return *earlierList_;
}

}  // namespace varnox::list
