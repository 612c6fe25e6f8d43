#include "services/files/line_files.h"

#include <new>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "services/files/host_errors.h"
#include "services/files/host_lookup.h"
#include "services/files/line_file.h"
#include "services/files/line_file_open.h"
#include "services/files/name_part.h"
#include "services/files/path_resolution.h"
#include "services/files/same_file.h"
#include "services/text/errors.h"

namespace varnox {

using platform::HostCondition;

namespace {

// "LPT1:" and its kin name devices, not files. There are none on this host.
bool IsDeviceName(const Text& path) {
  static constexpr std::string_view kDevices[] = {"KYBD", "SCRN", "CONS", "COM1", "COM2",
                                                  "LPT1", "LPT2", "LPT3", "PIPE"};
  const std::string_view bytes = path.Bytes();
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
  for (int16_t number = 1; number <= kLastNumber; ++number) {
    if (Find(number)) (void)Release(number);
  }
}

bool LineFileTable::AnyOpen() const {
  for (const auto& slot : slots_) {
    if (slot) return true;
  }
  return false;
}

void LineFileTable::RefuseSameFile(const Text& name, const platform::FileInfo* identity,
                                   FileMode mode) {
  for (int16_t number = 1; number <= kLastNumber; ++number) {
    const LineFile* slot = Find(number);
    if (!slot || (slot->mode == FileMode::kInput && mode == FileMode::kInput)) continue;
    const bool sameName = slot->name == name;
    const bool sameFile = identity && SameHostFile(slot->identity, *identity);
    if (sameName || sameFile) {
      openNote_.sameAs = number;
      RaiseError(kFileAlreadyOpen);
    }
  }
}

void LineFileTable::LineFileOpen(const Text& path, int16_t number, FileMode mode) {
  Begin(number, Step::kOpen);
  openNote_ = LineFileFailure{};
  openNote_.openPath = path;
  openNote_.file.mode = mode;
  if (path.Empty()) RaiseError(kBadFileNameOrNumber);
  const bool device = IsDeviceName(path);
  PathResolution resolution;
  if (!device) {
    resolution = ResolvePathForHost(files_, path);
    if (resolution.resolved.hasWildcard) RaiseError(kBadFileName);
  }
  if (number < 1 || number > kLastNumber) RaiseError(kBadFileNameOrNumber);
  if (Find(number)) RaiseError(kFileAlreadyOpen);
  if (device) RaiseError(kDeviceUnavailable);
  openNote_.resolvedName = resolution.resolved.name;
  openNote_.namesDirectory = resolution.resolved.lastPartEmpty;
  RefuseSameFile(resolution.resolved.name, nullptr, mode);

  const OpenTarget target = FindOpenTarget(files_, resolution, mode, openNote_);
  openNote_.targetFound = target.exists;
  openNote_.targetPath = target.path;
  openNote_.targetInfo = target.info;
  if (target.exists) RefuseSameFile(resolution.resolved.name, &target.info, mode);

  std::unique_ptr<LineFile> file;
  try {
    file = std::make_unique<LineFile>();
  } catch (const std::bad_alloc&) {
    RaiseError(kOutOfMemory);
  }
  file->mode = mode;
  file->name = resolution.resolved.name;
  file->pathAsGiven = path;
  file->hostPath = target.path;
  if (mode == FileMode::kInput) {
    // An input that standard output or error is would be written while it is read.
    RefuseStandardStreams(target.info);
    const OpenedFile opened = OpenExisting(files_, target, mode);
    file->handle = opened.handle;
    file->identity = opened.identity;
  } else {
    OpenOutput(*file, target);
  }
  slots_[static_cast<size_t>(number)] = std::move(file);
  Done();
}

void LineFileTable::OpenOutput(LineFile& file, const OpenTarget& target) {
  platform::FileHandle held = -1;
  if (target.exists) {
    const OpenedFile opened = OpenExisting(files_, target, FileMode::kOutput);
    held = opened.handle;
    file.identity = opened.identity;
  } else {
    // A dangling symbolic link where the new file would go is refused as it always was.
    bool taken = false;
    if (files_.NameTaken(target.path, taken) == HostCondition::kNone && taken) {
      RaiseError(ErrorForHost(HostStep::kCreate, HostCondition::kExists));
    }
  }
  try {
    file.replacement = PrepareReplacement(files_, target.path, held, file.identity);
  } catch (...) {
    if (held >= 0) (void)files_.Close(held);
    throw;
  }
  file.replacing = file.replacement.way != OutputWay::kInPlace;
  if (file.replacing) {
    file.handle = file.replacement.newHandle;
    return;
  }
  // In place, standard output or error and the output would mix; the file is not written.
  file.replacement.heldHandle = -1;
  if (target.exists) {
    file.handle = held;
    try {
      RefuseStandardStreams(file.identity);
    } catch (...) {
      (void)files_.Close(held);
      throw;
    }
  } else {
    const OpenedFile created = CreateOutput(files_, target);
    file.handle = created.handle;
    file.identity = created.identity;
  }
  // The old bytes of an output file stay until something is written or the file is closed.
  file.emptyingPending = true;
}

void LineFileTable::RefuseStandardStreams(const platform::FileInfo& info) {
  platform::FileInfo stream;
  if (files_.DescribeStandardStream(platform::StandardStream::kOutput, stream) ==
          HostCondition::kNone &&
      stream.type == platform::FileType::kRegular && SameHostFile(stream, info)) {
    openNote_.sameAsStandardOutput = true;
  }
  if (files_.DescribeStandardStream(platform::StandardStream::kError, stream) ==
          HostCondition::kNone &&
      stream.type == platform::FileType::kRegular && SameHostFile(stream, info)) {
    openNote_.sameAsStandardError = true;
  }
  if (openNote_.sameAsStandardOutput || openNote_.sameAsStandardError) {
    RaiseError(kFileAlreadyOpen);
  }
}

HostCondition LineFileTable::Release(int16_t number) {
  if (number == readNumber_) readNumber_ = kNoNumber;
  if (number == writeNumber_) writeNumber_ = kNoNumber;
  released_ = std::move(slots_[static_cast<size_t>(number)]);
  releasedNumber_ = number;
  LineFile& file = *released_;
  if (!file.replacing) return files_.Close(file.handle);
  // The new file goes unless it has taken the output's name; the old one was only held, and
  // receives bytes only where the new contents were copied into it.
  DiscardReplacement(files_, file.replacement);
  const platform::FileHandle held = file.replacement.heldHandle;
  file.replacement.heldHandle = -1;
  if (held < 0) return HostCondition::kNone;
  const HostCondition closed = files_.Close(held);
  return file.replacement.reason == InPlaceReason::kRenameRefused ? closed : HostCondition::kNone;
}

void LineFileTable::LineFileClose(int16_t number) {
  LineFile* file = Find(number);
  if (!file) return;
  Begin(number, Step::kClose);
  if (file->mode == FileMode::kOutput) {
    try {
      TransferBuffer(number);  // also empties a file that was never written
      if (file->replacing) PublishReplacement(files_, file->replacement);
    } catch (...) {
      if (Find(number)) (void)Release(number);
      throw;
    }
  }
  if (HostCondition closed = Release(number); closed != HostCondition::kNone) {
    RaiseError(ErrorForHost(HostStep::kClose, closed));
  }
  Done();
}

LineFileFacts LineFileTable::FactsOf(int16_t number) const {
  const LineFile* file = Find(number);
  if (!file && released_ && releasedNumber_ == number) file = released_.get();
  LineFileFacts facts;
  if (!file) return facts;
  facts.known = true;
  facts.mode = file->mode;
  facts.pathAsGiven = file->pathAsGiven;
  facts.hostPath = file->hostPath;
  facts.lines = file->lines;
  facts.lineFeedInLine = file->lineFeedInLine;
  facts.replacing = file->replacement.way != OutputWay::kInPlace;
  facts.inPlaceReason = file->replacement.reason;
  facts.existed = file->replacement.existed;
  facts.published = file->replacement.published;
  facts.lineFeedLine = file->lineFeedLine;
  facts.lineFeedsThere = file->lineFeedsThere;
  return facts;
}

int64_t LineFileTable::LinesOf(int16_t number) const {
  const LineFile* file = Find(number);
  if (!file && released_ && releasedNumber_ == number) file = released_.get();
  return file ? file->lines : 0;
}

LineFileFailure LineFileTable::LastFailure() const {
  LineFileFailure failure = activeStep_ == Step::kOpen ? openNote_ : LineFileFailure{};
  failure.step = activeStep_;
  if (activeStep_ == Step::kNone) return failure;
  failure.number = activeNumber_;
  if (activeStep_ != Step::kOpen) failure.file = FactsOf(activeNumber_);
  if (activeStep_ == Step::kWrite || activeStep_ == Step::kClose) failure.lostLine = lostLine_;
  return failure;
}

void LineFileTable::LineFileCloseAll() {
  for (int16_t number = 1; number <= kLastNumber; ++number) LineFileClose(number);
}

void LineFileTable::LineFileDiscardAll() {
  for (int16_t number = 1; number <= kLastNumber; ++number) {
    LineFile* file = Find(number);
    if (!file) continue;
    if (file->mode == FileMode::kOutput && file->replacing) {
      Begin(number, Step::kClose);
      (void)Release(number);
      Done();
    } else {
      LineFileClose(number);
    }
  }
}

bool LineFileTable::LineFileSameFile(const Text& output, const Text& input) {
  if (IsDeviceName(output) || IsDeviceName(input)) return false;
  const PathResolution first = ResolvePathForHost(files_, output);
  const PathResolution second = ResolvePathForHost(files_, input);
  // A pattern names no one file: opening it is refused as a bad name.
  if (first.resolved.hasWildcard || second.resolved.hasWildcard) return false;
  if (first.resolved.name == second.resolved.name) return true;

  // Only looking: a failed search means there is no file to be the same as.
  auto locate = [&](const PathResolution& resolution, NameUse use, platform::FileInfo& info) {
    if (resolution.resolved.lastPartEmpty) return false;
    const HostDirectory directory = LocateDirectory(files_, resolution, use);
    if (directory.outcome != HostDirectory::Outcome::kFound) return false;
    const HostEntry entry = FindEntry(files_, directory.path, resolution.parts.back(), use);
    if (entry.condition != HostCondition::kNone) return false;
    info = entry.info;
    return true;
  };
  platform::FileInfo firstInfo;
  platform::FileInfo secondInfo;
  return locate(first, NameUse::kWrite, firstInfo) && locate(second, NameUse::kRead, secondInfo) &&
         SameHostFile(firstInfo, secondInfo);
}

}  // namespace varnox
