#include "services/files/line_files.h"

#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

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
using Step = LineFileFailure::Step;
using State = LineFileTableState;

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

// Raises 55 when an open file is the same as the one to open (by name, or by device and inode
// when `identity` is given) and either of them is for output.
void RefuseSameFile(const State& table, const Text& name, const platform::FileInfo* identity,
                    FileMode mode, LineFileFailure& note) {
  for (int16_t number = 1; number <= State::kLastNumber; ++number) {
    const LineFile* slot = table.Find(number);
    if (!slot || (slot->mode == FileMode::kInput && mode == FileMode::kInput)) continue;
    const bool sameName = slot->name == name;
    const bool sameFile = identity && SameHostFile(slot->identity, *identity);
    if (sameName || sameFile) {
      note.sameAs = number;
      RaiseError(kFileAlreadyOpen);
    }
  }
}

// Raises 55 when standard output or standard error is the file `info` describes.
void RefuseStandardStreams(platform::FileSystem& files, const platform::FileInfo& info,
                           LineFileFailure& note) {
  platform::FileInfo stream;
  if (files.DescribeStandardStream(platform::StandardStream::kOutput, stream) ==
          HostCondition::kNone &&
      stream.type == platform::FileType::kRegular && SameHostFile(stream, info)) {
    note.sameAsStandardOutput = true;
  }
  if (files.DescribeStandardStream(platform::StandardStream::kError, stream) ==
          HostCondition::kNone &&
      stream.type == platform::FileType::kRegular && SameHostFile(stream, info)) {
    note.sameAsStandardError = true;
  }
  if (note.sameAsStandardOutput || note.sameAsStandardError) RaiseError(kFileAlreadyOpen);
}

// Finds, opens or makes the host files of an output open.
void OpenOutput(platform::FileSystem& files, LineFile& file, const OpenTarget& target,
                LineFileFailure& note) {
  // Before anything is opened: a file there is the kernel's, whatever its type and mode say.
  if (const platform::FileSystemKind kind = FileSystemOfOutput(files, target.path);
      kind != platform::FileSystemKind::kOrdinary) {
    note.pseudoFileSystem = kind;
    RaiseError(kPathFileAccessError);
  }
  platform::OwnedHandle held;
  if (target.exists) {
    OpenedFile opened = OpenExisting(files, target, FileMode::kOutput);
    held = std::move(opened.handle);
    file.identity = opened.identity;
  } else {
    // A dangling symbolic link where the new file would go is refused as it always was.
    bool taken = false;
    if (files.NameTaken(target.path, taken) == HostCondition::kNone && taken) {
      RaiseError(ErrorForHost(HostStep::kCreate, HostCondition::kExists));
    }
  }
  file.replacement = PrepareReplacement(files, target.path, std::move(held), file.identity);
  if (file.replacement.way != OutputWay::kInPlace) return;
  // In place, standard output or error and the output would mix; the file is not written.
  if (target.exists) {
    RefuseStandardStreams(files, file.identity, note);
  } else {
    OpenedFile created = CreateOutput(files, target);
    file.replacement.output = std::move(created.handle);
    file.identity = created.identity;
  }
  // The old bytes of an output file stay until something is written or the file is closed.
  file.emptyingPending = true;
}

}  // namespace

LineFileTable::LineFileTable(platform::FileSystem& files)
    : state_(std::make_unique<State>(files)) {}

// Whoever ends the run closes the files first; a table that goes away with files still open
// only gives their handles back, without writing what is buffered.
LineFileTable::~LineFileTable() = default;

bool LineFileTable::AnyOpen() const {
  for (const auto& slot : state_->slots) {
    if (slot) return true;
  }
  return false;
}

void LineFileTable::SetWriteObserver(WriteObserver observer) {
  state_->writeObserver = std::move(observer);
}

namespace {

// The open of LineFileOpen; what it finds out on the way goes into `note`.
void Open(State& table, const Text& path, int16_t number, FileMode mode, LineFileFailure& note) {
  if (path.Empty()) RaiseError(kBadFileNameOrNumber);
  const bool device = IsDeviceName(path);
  PathResolution resolution;
  if (!device) {
    resolution = ResolvePathForHost(table.files, path);
    if (resolution.resolved.hasWildcard) RaiseError(kBadFileName);
  }
  if (number < 1 || number > State::kLastNumber) RaiseError(kBadFileNameOrNumber);
  if (table.Find(number)) RaiseError(kFileAlreadyOpen);
  if (device) RaiseError(kDeviceUnavailable);
  note.resolvedName = resolution.resolved.name;
  note.namesDirectory = resolution.resolved.lastPartEmpty;
  RefuseSameFile(table, resolution.resolved.name, nullptr, mode, note);

  const OpenTarget target = FindOpenTarget(table.files, resolution, mode, note);
  note.targetFound = target.exists;
  note.targetPath = target.path;
  note.targetInfo = target.info;
  if (target.exists) RefuseSameFile(table, resolution.resolved.name, &target.info, mode, note);

  std::unique_ptr<LineFile> file;
  try {
    file = std::make_unique<LineFile>();
  } catch (const std::bad_alloc&) {
    RaiseError(kOutOfMemory);
  }
  file->number = number;
  file->mode = mode;
  file->name = resolution.resolved.name;
  file->pathAsGiven = path;
  file->hostPath = target.path;
  if (mode == FileMode::kInput) {
    // An input that standard output or error is would be written while it is read.
    RefuseStandardStreams(table.files, target.info, note);
    OpenedFile opened = OpenExisting(table.files, target, mode);
    file->handle = std::move(opened.handle);
    file->identity = opened.identity;
  } else {
    OpenOutput(table.files, *file, target, note);
  }
  table.slots[static_cast<size_t>(number)] = std::move(file);
}

}  // namespace

void LineFileTable::LineFileOpen(const Text& path, int16_t number, FileMode mode) {
  LineFileFailure note;
  try {
    Open(*state_, path, number, mode, note);
  } catch (RaisedError& error) {
    error.Attach([&] {
      note.step = Step::kOpen;
      note.number = number;
      note.openPath = path;
      note.file.mode = mode;
      return std::move(note);
    });
    throw;
  }
}

HostCondition LineFileTableState::CloseHostFiles(LineFile& file) {
  if (file.mode == FileMode::kInput) return file.handle.Close();
  // The new file goes unless it has taken the output's name. The old file that was only held
  // received no byte, so its close tells nothing; one written in place (the new contents copied
  // into it, too) tells how the last of them went.
  file.replacement.newFile.Drop();
  const HostCondition closed = file.replacement.output.Close();
  return file.replacement.way == OutputWay::kInPlace ? closed : HostCondition::kNone;
}

namespace {

// The facts of `file` but its names.
LineFileFacts FactsBesideNames(const LineFile& file) {
  LineFileFacts facts;
  facts.known = true;
  facts.mode = file.mode;
  facts.lines = file.lines;
  facts.lineFeedInLine = file.lineFeedInLine;
  facts.replacing = file.replacement.way != OutputWay::kInPlace;
  facts.inPlaceReason = file.replacement.reason;
  facts.existed = file.replacement.existed;
  facts.published = file.replacement.published;
  facts.lineFeedLine = file.lineFeedLine;
  facts.lineFeedsThere = file.lineFeedsThere;
  return facts;
}

}  // namespace

LineFileFacts FactsOf(const LineFile& file) {
  LineFileFacts facts = FactsBesideNames(file);
  facts.pathAsGiven = file.pathAsGiven;
  facts.hostPath = file.hostPath;
  return facts;
}

LineFileFacts TakeFacts(LineFile&& file) {
  LineFileFacts facts = FactsBesideNames(file);
  facts.pathAsGiven = std::move(file.pathAsGiven);
  facts.hostPath = std::move(file.hostPath);
  return facts;
}

void LineFileTableState::AddFailure(RaisedError& error, LineFileFailure::Step step, int16_t number,
                                    const LineFile* file) {
  if (error.Find<LineFileFailure>()) return;
  error.Attach([&] {
    LineFileFailure failure;
    failure.step = step;
    failure.number = number;
    if (file) {
      failure.file = FactsOf(*file);
      if (step == Step::kWrite || step == Step::kClose) failure.lostLine = file->lostLine;
    }
    return failure;
  });
}

LineFileFacts LineFileTable::FactsOf(int16_t number) const {
  const LineFile* file = state_->Find(number);
  return file ? varnox::FactsOf(*file) : LineFileFacts{};
}

int64_t LineFileTable::LinesOf(int16_t number) const {
  const LineFile* file = state_->Find(number);
  return file ? file->lines : 0;
}

void LineFileTable::LineFileCloseAll() {
  for (int16_t number = 1; number <= State::kLastNumber; ++number) LineFileClose(number);
}

void LineFileTable::LineFileDiscardAll() {
  State& table = *state_;
  for (int16_t number = 1; number <= State::kLastNumber; ++number) {
    const LineFile* file = table.Find(number);
    if (!file) continue;
    if (file->mode == FileMode::kOutput && file->replacement.way != OutputWay::kInPlace) {
      table.Take(number);  // and gone, with its new file
    } else {
      LineFileClose(number);
    }
  }
}

bool LineFileTable::LineFileSameFile(const Text& output, const Text& input) {
  platform::FileSystem& files = state_->files;
  if (IsDeviceName(output) || IsDeviceName(input)) return false;
  const PathResolution first = ResolvePathForHost(files, output);
  const PathResolution second = ResolvePathForHost(files, input);
  // A pattern names no one file: opening it is refused as a bad name.
  if (first.resolved.hasWildcard || second.resolved.hasWildcard) return false;
  if (first.resolved.name == second.resolved.name) return true;

  // Only looking: a failed search means there is no file to be the same as.
  auto locate = [&](const PathResolution& resolution, NameUse use, platform::FileInfo& info) {
    if (resolution.resolved.lastPartEmpty) return false;
    const HostDirectory directory = LocateDirectory(files, resolution, use);
    if (directory.outcome != HostDirectory::Outcome::kFound) return false;
    const HostEntry entry = FindEntry(files, directory.path, resolution.parts.back(), use);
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
