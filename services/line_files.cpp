/*
 * Opens, closes and compares numbered line files, keeping each open one in the slot its number
 * indexes. Opening settles the name and number first, then finds the host file, checks it against
 * the files already open, and only then takes a handle and fills the slot. Closing an output file
 * sends its last buffer out before Release empties the slot, because the transfer code looks the
 * file up by number. Errors travel as exceptions, so cleanup sits in catch blocks.
 */
#include "services/line_files.h"

#include <new>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "services/errors.h"
#include "services/host_errors.h"
#include "services/host_lookup.h"
#include "services/line_file.h"
#include "services/line_file_open.h"
#include "services/name_part.h"
#include "services/path_resolution.h"

namespace varnox {

using platform::HostCondition;

namespace {

// "LPT1:" and its kin name devices, not files. There are none on this host.
bool IsDeviceName(const Text& path) {
  static constexpr std::string_view kDevices[] = {"KYBD", "SCRN", "CONS", "COM1", "COM2",
                                                  "LPT1", "LPT2", "LPT3", "PIPE"};
  const std::string_view bytes = path.Bytes();
  // Only the first five bytes decide: "lpt1:x" is a device too, while "LPT1" without the colon
  // goes on as an ordinary path.
  if (bytes.size() < 5 || bytes[4] != ':') return false;
  std::string name;
  for (char c : bytes.substr(0, 4)) {
    name += static_cast<char>(UpperAscii(static_cast<unsigned char>(c)));
  }
  for (std::string_view device : kDevices) {
    if (name == device) return true;
  }
  return false;
}

}  // namespace

LineFileTable::LineFileTable(platform::FileSystem& files) : files_(files) {}

// Whoever ends the run closes the files first; a table that goes away with files still open
// only gives their handles back, without writing what is buffered.
LineFileTable::~LineFileTable() {
  for (auto& slot : slots_) {
    if (slot) (void)files_.Close(slot->handle);
  }
}

bool LineFileTable::AnyOpen() const {
  for (const auto& slot : slots_) {
    if (slot) return true;
  }
  return false;
}

void LineFileTable::RefuseSameFile(const Text& name, const platform::FileInfo* identity,
                                   FileMode mode) const {
  for (const auto& slot : slots_) {
    // Two inputs may share a file; an output shares with nothing.
    if (!slot || (slot->mode == FileMode::kInput && mode == FileMode::kInput)) continue;
    if (slot->name == name) RaiseError(kFileAlreadyOpen);
    if (identity && slot->identity.device == identity->device &&
        slot->identity.inode == identity->inode) {
      RaiseError(kFileAlreadyOpen);
    }
  }
}

void LineFileTable::LineFileOpen(const Text& path, int16_t number, FileMode mode) {
  if (path.Empty()) RaiseError(kBadFileNameOrNumber);
  // The answer is held back until the number has been checked, so "LPT1:" under number 0 raises
  // the bad number, not the unavailable device. An ordinary path that fails to resolve is raised
  // before the number is looked at.
  const bool device = IsDeviceName(path);
  PathResolution resolution;
  if (!device) {
    resolution = ResolvePathForHost(files_, path);
    if (resolution.resolved.hasWildcard) RaiseError(kBadFileName);
  }
  if (number < 1 || number > kLastNumber) RaiseError(kBadFileNameOrNumber);
  if (Find(number)) RaiseError(kFileAlreadyOpen);
  if (device) RaiseError(kDeviceUnavailable);
  RefuseSameFile(resolution.resolved.name, nullptr, mode);

  const OpenTarget target = FindOpenTarget(files_, resolution, mode);
  // Names alone miss a file reached through a link, so an existing target is compared again by its
  // host identity, before any handle is taken. A target that does not exist yet has no identity to
  // compare.
  if (target.exists) RefuseSameFile(resolution.resolved.name, &target.info, mode);
  const OpenedFile opened =
      target.exists ? OpenExisting(files_, target, mode) : CreateOutput(files_, target);

  std::unique_ptr<LineFile> file;
  // Until the slot owns the file, nothing else would close this handle, so a failed allocation has
  // to give it back.
  try {
    file = std::make_unique<LineFile>();
  } catch (const std::bad_alloc&) {
    (void)files_.Close(opened.handle);
    RaiseError(kOutOfMemory);
  }
  file->mode = mode;
  file->handle = opened.handle;
  file->name = resolution.resolved.name;
  file->identity = opened.identity;
  file->positional = opened.identity.type == platform::FileType::kRegular;
  // The old bytes of an output file stay until something is written or the file is closed.
  file->emptyingPending = mode == FileMode::kOutput;
  slots_[static_cast<size_t>(number)] = std::move(file);
}

HostCondition LineFileTable::Release(int16_t number) {
  // The slot must be in use, since its file is dereferenced below. Moving it out first frees the
  // number whatever the host's close returns. The LineFile is destroyed on return, so no reference
  // to it may be used afterwards.
  std::unique_ptr<LineFile> file = std::move(slots_[static_cast<size_t>(number)]);
  return files_.Close(file->handle);
}

void LineFileTable::LineFileClose(int16_t number) {
  LineFile* file = Find(number);
  if (!file) return;
  if (file->mode == FileMode::kOutput) {
    try {
      TransferBuffer(number);  // also empties a file that was never written
    } catch (...) {
      // A full disk has already released the number in FailTransfer, and a second Release would
      // dereference an empty slot. After other errors the file is still open and is released here,
      // dropping the close result so that the transfer error is the one raised.
      if (Find(number)) (void)Release(number);
      throw;
    }
  }
  if (HostCondition closed = Release(number); closed != HostCondition::kNone) {
    RaiseError(ErrorForHost(HostStep::kClose, closed));
  }
}

void LineFileTable::LineFileCloseAll() {
  for (int16_t number = 1; number <= kLastNumber; ++number) LineFileClose(number);
}

bool LineFileTable::LineFileSameFile(const Text& output, const Text& input) {
  if (IsDeviceName(output) || IsDeviceName(input)) return false;
  const PathResolution first = ResolvePathForHost(files_, output);
  const PathResolution second = ResolvePathForHost(files_, input);
  // A pattern names no one file: opening it is refused as a bad name.
  if (first.resolved.hasWildcard || second.resolved.hasWildcard) return false;
  // Equal names are the same file even when nothing exists there yet.
  if (first.resolved.name == second.resolved.name) return true;

  // Only looking: a failed search means there is no file to be the same as.
  auto locate = [&](const PathResolution& resolution, NameUse use, platform::FileInfo& info) {
    if (resolution.resolved.lastPartEmpty) return false;
    const HostDirectory directory = LocateDirectory(files_, resolution);
    if (directory.outcome != HostDirectory::Outcome::kFound) return false;
    const HostEntry entry = FindEntry(files_, directory.path, resolution.parts.back(), use);
    if (entry.condition != HostCondition::kNone) return false;
    info = entry.info;
    return true;
  };
  platform::FileInfo firstInfo;
  platform::FileInfo secondInfo;
  return locate(first, NameUse::kWrite, firstInfo) && locate(second, NameUse::kRead, secondInfo) &&
         firstInfo.device == secondInfo.device && firstInfo.inode == secondInfo.inode;
}

}  // namespace varnox
