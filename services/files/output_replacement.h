// How an output file's new contents reach its name: written to a new file beside it that takes
// the name in one step once the run has finished, so that a run that fails, or is killed, leaves
// the old file as it was and a reader never sees a part of a list. Where that would change what
// the user has, the file is written in place instead, and the reason kept for a warning.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/file_system.h"
#include "services/files/host_errors.h"

namespace varnox {

enum class OutputWay {
  kInPlace,  // the output file itself is emptied and written
  kUnnamed,  // a new file without a name, named at the end
  kHidden,   // a new file under a hidden name beside the output, renamed at the end
};

// Why an output is written in place.
enum class InPlaceReason {
  kNone,
  kHardLinks,      // the file has more than one name, which must stay in step
  kOwner,          // its owner or group could not be given to a new file
  kAttributes,     // its extended attributes or access control list could not be kept
  kInodeFlags,     // its inode flags (no-dump, no-atime and the like) could not be kept
  kDirectory,      // its directory could not take a new file
  kRenameRefused,  // the file system refused to put the new file in its place
};

// The new file an output is written to, with its hidden name while it has one: dropped, the
// hidden name removed and the handle closed, when it goes. Moved, never copied.
class NewFile {
 public:
  NewFile() = default;
  NewFile(platform::FileSystem& files, platform::FileHandle handle, std::string hiddenPath)
      : files_(&files), handle_(files, handle), hiddenPath_(std::move(hiddenPath)) {}
  NewFile(NewFile&& other) noexcept { *this = std::move(other); }
  NewFile& operator=(NewFile&& other) noexcept {
    if (this != &other) {
      Drop();
      files_ = other.files_;
      handle_ = std::move(other.handle_);
      hiddenPath_ = std::move(other.hiddenPath_);
      other.hiddenPath_.clear();
    }
    return *this;
  }
  ~NewFile() { Drop(); }

  bool IsOpen() const { return handle_.IsOpen(); }
  platform::FileHandle Handle() const { return handle_.Get(); }
  const std::string& HiddenPath() const { return hiddenPath_; }
  void SetHiddenPath(std::string path) { hiddenPath_ = std::move(path); }
  // The new file has taken the output's name: it has no other to remove.
  void ForgetHiddenPath() { hiddenPath_.clear(); }
  // Removes the hidden name, then closes the file; the output stays as it was. Never raises.
  void Drop() {
    if (!hiddenPath_.empty()) {
      (void)files_->RemoveFile(hiddenPath_);
      hiddenPath_.clear();
    }
    (void)handle_.Close();
  }

 private:
  platform::FileSystem* files_ = nullptr;
  platform::OwnedHandle handle_;
  std::string hiddenPath_;
};

// How an output is written and the host files it holds; moved, never copied. What goes with it
// is dropped (the new file) or closed (the output file), never written, synced or renamed:
// publishing is PublishReplacement's.
struct OutputReplacement {
  OutputWay way = OutputWay::kInPlace;
  InPlaceReason reason = InPlaceReason::kNone;
  // The output file itself, open for writing and locked to the end: the file written, in place;
  // else the old file, held while the new one is written. Before `newFile`, so that the new file
  // goes first.
  platform::OwnedHandle output;
  NewFile newFile;          // the new file, while it is open
  bool existed = false;     // there was an output file to replace
  std::string directory;    // where the new file lies
  std::string publishPath;  // the name it takes: the output's, links followed
  bool published = false;   // the new file has taken the output's name

  // The file the output's bytes go to.
  platform::FileHandle Written() const {
    return way == OutputWay::kInPlace ? output.Get() : newFile.Handle();
  }
};

// The new file for the output `path`, which exists (open as `held`, with `heldInfo`) or not
// (`held` holds no handle); `held` becomes the result's `output`. The new file takes the old
// one's permission bits, owner, group, extended attributes (its access control list exactly, or
// none where it has none) and inode flags; a new output's are those of any new file, an access
// control list from its directory's default included. Raises nothing: where no new file can be
// made or given what the old one has, the result says kInPlace and why, and holds no new file.
OutputReplacement PrepareReplacement(platform::FileSystem& files, const std::string& path,
                                     platform::OwnedHandle held,
                                     const platform::FileInfo& heldInfo);

// How publishing went: the step of the host's that failed and what the host said, or kNone. The
// step is the one a program's error numbers tell apart (host_errors.h); `replacement.published`
// says whether the new file had taken the output's name by then.
struct PublishResult {
  HostStep step = HostStep::kClose;
  platform::HostCondition condition = platform::HostCondition::kNone;
  bool outputChanged = false;  // the failure came after the output file itself was emptied
  bool Failed() const { return condition != platform::HostCondition::kNone; }
};

// Brings the new file to the medium and puts it in the output's place, then the directory
// entry to the medium. A failure before the rename leaves the output as it was. A rename that
// the file system refuses is no failure: the new contents are copied into the output file in
// place, and the reason says so. Closes the new file in every case; `output` stays open.
// Raises nothing: each program says what a failure means in its own words.
[[nodiscard]] PublishResult PublishReplacement(platform::FileSystem& files,
                                               OutputReplacement& replacement);

// The one way an output file receives contents in place: `handle` is emptied, `bytes` go in from
// its start, then the file goes to the medium.
[[nodiscard]] PublishResult WriteInPlace(platform::FileSystem& files, platform::FileHandle handle,
                                         std::string_view bytes);

// The kernel's pseudo file system that an output at `path` would be written on: that of the
// entry at `path`, or, where nothing has that name, of the folder it would be made in. kOrdinary
// for any other file system, and where neither can be looked at (the open that follows says
// why). An output is never written there: the files of those are the kernel's settings.
platform::FileSystemKind FileSystemOfOutput(platform::FileSystem& files, const std::string& path);

}  // namespace varnox
