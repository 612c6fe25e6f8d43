// How an output file's new contents reach its name: written to a new file beside it that takes
// the name in one step once the run has finished, so that a run that fails, or is killed, leaves
// the old file as it was and a reader never sees a part of a list. Where that would change what
// the user has, the file is written in place instead, and the reason kept for a warning.
#pragma once

#include <string>
#include <string_view>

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

struct OutputReplacement {
  OutputWay way = OutputWay::kInPlace;
  InPlaceReason reason = InPlaceReason::kNone;
  platform::FileHandle newHandle = -1;   // the new file, while it is open
  platform::FileHandle heldHandle = -1;  // the old file, open for writing and locked to the end
  bool existed = false;                  // there was an output file to replace
  std::string directory;                 // where the new file lies
  std::string publishPath;               // the name it takes: the output's, links followed
  std::string hiddenPath;                // its hidden name, while it has one
  bool published = false;                // the new file has taken the output's name
};

// The new file for the output `path`, which exists (open as `held`, with `heldInfo`) or not
// (`held` -1). It takes the old file's permission bits, owner, group, extended attributes (its
// access control list exactly, or none where it has none) and inode flags; a new output's are
// those of any new file, an access control list from its directory's default included. Raises
// nothing: where no new file can be made or given what the old one has, the result says kInPlace
// and why, and holds no new file.
OutputReplacement PrepareReplacement(platform::FileSystem& files, const std::string& path,
                                     platform::FileHandle held, const platform::FileInfo& heldInfo);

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
// place, and the reason says so. Closes the new file in every case; `heldHandle` stays open.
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

// Drops the new file and its hidden name; the output stays as it was. Never raises.
void DiscardReplacement(platform::FileSystem& files, OutputReplacement& replacement);

}  // namespace varnox
