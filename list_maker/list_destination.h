// The file a run's list goes to (the -o file, or a standard output that is a file), and the
// rule that the run reads or lists nothing that is that file: by file identity, the same-file
// rule of services/files/same_file.h, whatever path or link leads to it. A FILES.BBS that the
// list made from it replaces, or is appended to, is read back as descriptions the next night.
// The one file that may be both is an earlier list that varnox-list made, as the -o file in an
// area it lists: it is replaced, and left out of the area.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace varnox::list {

// A line of a list without the CR of its CR LF end.
std::string_view WithoutCr(std::string_view line);

// Whether a file's first bytes (`head`, from its start) and last bytes (`tail`, to its end;
// `whole` when they begin at its start) are those of a list that varnox-list made: the first
// line ends with "Master File Listing", and the last line that is not empty, without its
// CR LF, begins "   This list was made on".
bool MadeByVarnoxList(std::string_view head, std::string_view tail, bool whole);
// The same of the open file `handle`, of `size` bytes, by its first and last bytes; false
// when they cannot be read.
bool FileMadeByVarnoxList(platform::FileSystem& files, platform::FileHandle handle, uint64_t size);

// Whether `a` and `b` name one entry, there or not: their folders the same folder, by
// identity, and their last names the same. False when a folder cannot be told.
bool SameName(platform::FileSystem& files, const std::string& a, const std::string& b);

class ListDestination {
 public:
  explicit ListDestination(platform::FileSystem& files) : files_(files) {}

  // The list replaces the -o file `shown` (as given), which stands as `info` before the run.
  void SetOutput(std::string shown, const platform::FileInfo& info);
  // The list is written into standard output, a regular file as `info`.
  void SetStandardOutput(const platform::FileInfo& info);
  bool IsStandardOutput() const { return file_ && !file_->replaced; }

  // What the run does with a file it meets.
  enum class Part { kRows, kDescriptions, kListed, kArchive, kEarlierList };
  enum class Verdict { kUse, kLeaveOut, kRefuse };
  // Whether the file at `path` (or "standard input"), whose facts (symbolic links followed)
  // are `info`, may be read or listed as `part`; kLeaveOut for an earlier list that the -o
  // file is, among an area's files (read from `path` to be told). kRefuse sets `subject` (the
  // output as given) and `reason` for the run's failure.
  Verdict Judge(const std::string& path, const platform::FileInfo& info, Part part,
                std::string& subject, std::string& reason);
  // The earlier list that the run compares with, as `info`: a file the run does not list,
  // wherever it stands.
  void SetEarlierList(const platform::FileInfo& info) { earlierListFile_ = info; }
  // Whether the file of `info` is that earlier list.
  bool IsEarlierList(const platform::FileInfo& info) const;
  // Whether the file of `info` has the inode of the file the list goes to, or of the earlier
  // list: only then can it be either.
  bool SharesInode(const platform::FileInfo& info) const {
    return (file_ && info.inode == file_->info.inode) ||
           (earlierListFile_ && info.inode == earlierListFile_->inode);
  }

 private:
  struct File {
    std::string shown;
    platform::FileInfo info;
    bool replaced = false;  // the -o file; else standard output
  };
  bool EarlierList(const std::string& path);

  platform::FileSystem& files_;
  std::optional<File> file_;
  std::optional<bool> earlierList_;  // once read
  std::optional<platform::FileInfo> earlierListFile_;
};

}  // namespace varnox::list
