// An area folder read into its listing: the folder's regular files, their facts, and their
// descriptions from the folder's FILES.BBS, else its DESCRIPT.ION. Everything goes through the
// host layer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "list_maker/archive_description.h"
#include "list_maker/description_files.h"
#include "list_maker/list_destination.h"
#include "list_maker/records.h"
#include "list_maker/text_cleanup.h"
#include "list_maker/warnings.h"
#include "platform/archive_reader.h"
#include "platform/file_system.h"
#include "platform/wall_clock.h"

namespace varnox::list {

enum class SortOrder { kName, kDate, kSize, kDownloads };

// When the description inside an archive is used: for a file that its folder's description
// file does not describe, or names without a text (kFallback), in place of that description
// (kPrefer), or never.
enum class DizUse { kFallback, kPrefer, kNever };

struct AreaRequest {
  std::string folder;  // as given
  std::string title;   // as given; empty: the folder's own name
  int number = 1;
  SortOrder sort = SortOrder::kName;
  bool reverse = false;
  bool skipMissing = false;
  DizUse diz = DizUse::kFallback;
  std::vector<std::string> exclude;  // patterns of the names of files left out
  // Which files the area lists, told before an archive is opened; none: every file.
  std::function<bool(const FileEntry&, const AreaListing&)> keep;
};

// Why an area cannot be listed, or why the run may not go on: the file or folder, and the
// reason.
struct ReadFailure {
  std::string subject;
  std::string reason;
};

// Why a host call failed, in a few plain words.
std::string HostReason(platform::HostCondition condition);

// The files in the order asked for, the names ignoring case: by date newest first, by size
// smallest first, by downloads most first, each reversed by `reverse`. Entries without the key
// go last either way (offline entries by date and size, unknown counts by downloads), and
// files of the same date, size or count stay in name order, A to Z.
void SortEntries(std::vector<FileEntry>& files, SortOrder order, bool reverse = false);

// Whether `name` matches one of `patterns`, shell patterns (fnmatch) ignoring case.
bool Excluded(const std::vector<std::string>& patterns, const std::string& name);

// Opens the file at `path` for reading, where it is a regular file (the open never blocks, so a
// FIFO or a device put there is told before a byte is read); `info` its facts. Holds nothing
// open on a failure.
platform::HostCondition OpenRegularFile(platform::FileSystem& files, const std::string& path,
                                        platform::FileHandle& handle, platform::FileInfo& info);

// Reads all of a file into `bytes`; `facts`, when given, takes those of the file opened.
platform::HostCondition ReadWholeFile(platform::FileSystem& files, const std::string& path,
                                      std::string& bytes, platform::FileInfo* facts = nullptr);

// The entries of an area's description file, and the code page of their texts.
struct DescriptionFile {
  std::vector<DescriptionEntry> entries;
  Encoding encoding = Encoding::kCodePage;
};

// Reads the description file at `path` piece by piece, never whole: one that begins with a
// UTF-16 byte order mark becomes UTF-8 as it is read, through the converter of `cleaner`, whose
// code page tells how much of a text is sure to show. Empty, or why the file cannot be read;
// `facts`, when given, takes those of the file opened.
std::string ReadDescriptionFile(platform::FileSystem& files, const std::string& path,
                                DescriptionKind kind, TextCleaner& cleaner, DescriptionFile& file,
                                platform::FileInfo* facts = nullptr);

class AreaReader {
 public:
  // One reader for all the areas of a run: the run's bound on what archives unpack is kept here.
  AreaReader(platform::FileSystem& files, platform::WallClock& clock,
             platform::ArchiveReader& archives, TextCleaner& cleaner, Warnings& warnings,
             ListDestination& destination, ArchiveBounds bounds = {})
      : files_(files),
        clock_(clock),
        archives_(archives),
        cleaner_(cleaner),
        warnings_(warnings),
        destination_(destination),
        quietCleaner_(cleaner.Converter(), quiet_),
        bounds_(bounds) {}

  // Whether the folder can be listed at all, and, where the list goes into standard output
  // as it is made, holds no file that is that output: `failure` says why not.
  bool CanList(const std::string& folder, ReadFailure& failure);

  // The areas of --areas-from: the folders directly inside `directory` (symbolic links
  // followed), not those whose names begin with a point, as paths into it, in name order
  // ignoring case. An entry whose facts cannot be had is a warning. False, with `failure`,
  // when `directory` cannot be listed.
  bool FindAreas(const std::string& directory, std::vector<std::string>& folders,
                 ReadFailure& failure);

  // False, with `failure`, when the folder cannot be listed or a file the run would read or
  // list is the one the list goes to; a folder inside it is not listed, and one warning says
  // how many there are; a file or description file that cannot be read is a
  // warning, and the area is listed without it.
  bool Read(const AreaRequest& request, AreaListing& area, ReadFailure& failure);

  // Once every area is read: the one warning on the archives that the run's bound left
  // without their descriptions, if any.
  void WarnPassedOver();

 private:
  // Holds the entries of `folder` that the run reads or lists to the rule that none is the
  // file the list goes to: false, with `failure`, where one is. An earlier list that the -o
  // file is goes from `entries`, its name into `apart` where that is given.
  bool KeepOutputApart(const std::string& folder,
                       std::vector<platform::FileSystem::EntryFacts>& entries, ReadFailure& failure,
                       std::vector<std::string>* apart = nullptr);
  // The description inside the file at `path`, into `file` where there is one; false, with
  // `failure`, when the file opened is the one the list goes to.
  bool ReadInside(const std::string& path, FileEntry& file, ReadFailure& failure);

  platform::FileSystem& files_;
  platform::WallClock& clock_;
  platform::ArchiveReader& archives_;
  TextCleaner& cleaner_;
  Warnings& warnings_;
  ListDestination& destination_;
  // The name of a file, or the title of an area, that the list may leave out, cleaned to tell
  // whether it does: its warnings are given only for what is listed. A name or a title is
  // never read in the code page the run chose, which only `cleaner_` knows.
  Warnings quiet_;
  TextCleaner quietCleaner_;
  ArchiveBounds bounds_;
  uint64_t runUnpacked_ = 0;
  uint64_t passedOver_ = 0;
  std::string firstPassedOver_;
};

}  // namespace varnox::list
