// Reading lines from, writing text to and closing the open files of a line-file table.
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "services/files/host_errors.h"
#include "services/files/line_file.h"
#include "services/files/line_files.h"
#include "services/files/line_scan.h"
#include "services/text/errors.h"

namespace varnox {

using platform::HostCondition;
using Step = LineFileFailure::Step;
using State = LineFileTableState;

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kNul = '\0';
constexpr char kEndOfFile = '\x1A';
constexpr size_t kMaxLineLength = Text::kMaxLength - 1;

// The output line that data[taken] belongs to: the line being handed over now, less one for
// each line end among the bytes not taken (an output line ends in CR LF).
int64_t LineOfFirstLostByte(const LineFile& file, const char* data, size_t size, size_t taken) {
  int64_t line = file.lines + 1;
  for (size_t i = taken; i < size; ++i) {
    if (data[i] == kLineFeed && (i == 0 || data[i - 1] == kCarriageReturn)) --line;
  }
  return line;
}

// --- Input ------------------------------------------------------------------------------------

// The next block into the buffer, which is used up; false at the end of the data.
bool ReadBlock(platform::FileSystem& files, LineFile& file) {
  size_t count = 0;
  const HostCondition read = files.ReadAt(file.handle.Get(), file.buffer.data(),
                                          LineFile::kBufferSize, file.offset, count);
  if (read != HostCondition::kNone) RaiseError(ErrorForHost(HostStep::kRead, read));
  file.offset += count;
  file.position = 0;
  file.fill = count;
  if (count == 0) file.endOfData = true;
  return count > 0;
}

// Whether a byte is there to read, reading the next block when the buffer is used up.
bool ByteAvailable(platform::FileSystem& files, LineFile& file) {
  if (file.endOfData) return false;
  if (file.position == file.fill && !ReadBlock(files, file)) return false;
  // 0x1A is the end of the data for good; it and what follows it are never read.
  if (file.buffer[file.position] == kEndOfFile) {
    file.endOfData = true;
    return false;
  }
  return true;
}

// The file that `number` names if it is open for input; raises 52 or 62 if not.
LineFile& InputFile(State& table, int16_t number) {
  LineFile* file = table.Find(number);
  if (!file) RaiseError(kBadFileNameOrNumber);
  if (file->mode == FileMode::kOutput) RaiseError(kInputPastEndOfFile);
  return *file;
}

// The next line, gathered in the file's storage, counted. The bytes go by the rules one at a
// time, except that a run of plain bytes (none of CR, LF, NUL, 0x1A) goes into the line at once,
// since a plain byte is taken as it is whatever the state.
std::string_view ReadLine(platform::FileSystem& files, LineFile& file) {
  if (!ByteAvailable(files, file)) RaiseError(kInputPastEndOfFile);

  // A line ends at CR (with the LF after it), or where the data ends. An LF on its own is part
  // of the line, and so is a CR that comes right after such an LF.
  Text& line = file.gathered;
  line.Clear();
  bool afterLineFeed = false;
  do {
    const std::string_view rest(file.buffer.data() + file.position, file.fill - file.position);
    const size_t plain = PlainRun(rest);
    if (plain > 0) {
      // Plain bytes go into the line as they are, and leave the After-LF state. Of a line
      // that is too long, the bytes that fitted and the first that did not are consumed.
      const size_t room = kMaxLineLength - static_cast<size_t>(line.Length());
      if (plain > room) {
        file.position += room + 1;
        RaiseError(kIllegalFunctionCall);
      }
      line.Append(rest.substr(0, plain));
      file.position += plain;
      afterLineFeed = false;
      // The block ended, or a byte that ends the data follows: ByteAvailable tells.
      if (plain == rest.size() || rest[plain] == kEndOfFile) continue;
    }
    const char byte = rest[plain];
    ++file.position;
    if (byte == kNul) {
      afterLineFeed = false;
      continue;
    }
    if (byte == kCarriageReturn && !afterLineFeed) {
      if (ByteAvailable(files, file) && file.buffer[file.position] == kLineFeed) ++file.position;
      break;
    }
    if (static_cast<size_t>(line.Length()) == kMaxLineLength) RaiseError(kIllegalFunctionCall);
    line.Append(rest.substr(plain, 1));
    afterLineFeed = byte == kLineFeed;
    if (afterLineFeed) {
      file.lineFeedInLine = true;
      if (file.lineFeedLine == 0) file.lineFeedLine = file.lines + 1;
      if (file.lineFeedLine == file.lines + 1) ++file.lineFeedsThere;
    }
  } while (ByteAvailable(files, file));
  ++file.lines;
  return line.Bytes();
}

// --- Output -----------------------------------------------------------------------------------

constexpr std::string_view kLineEnd = "\r\n";

// The file that `number` names if it is open for output; raises 52 or 54 if not.
LineFile& OutputFile(State& table, int16_t number) {
  LineFile* file = table.Find(number);
  if (!file) RaiseError(kBadFileNameOrNumber);
  if (file->mode == FileMode::kInput) RaiseError(kBadFileMode);
  return *file;
}

// Hands `size` bytes from `data` to the host at the end of what was written, first cutting a file
// written in place to length zero if nothing was transferred to it yet. On a failure, notes the
// output line that the first byte the host did not take belongs to, and tells the host's
// condition.
[[nodiscard]] HostCondition Transfer(State& table, LineFile& file, const char* data, size_t size) {
  platform::FileSystem& files = table.files;
  const platform::FileHandle handle = file.replacement.Written();
  if (file.emptyingPending) {
    if (HostCondition cut = files.Truncate(handle); cut != HostCondition::kNone) {
      file.lostLine = LineOfFirstLostByte(file, data, size, 0);
      return cut;
    }
    file.emptyingPending = false;
    file.offset = 0;
  }
  if (size == 0) return HostCondition::kNone;
  // A write the host cuts short but that made progress is carried on; only a host that says
  // the disk is full, or takes no byte at all, fails the transfer.
  size_t taken = 0;
  const HostCondition written = platform::WriteWhole(files, handle, data, size, file.offset, taken);
  file.offset += taken;
  if (written != HostCondition::kNone) {
    file.lostLine = LineOfFirstLostByte(file, data, size, taken);
  }
  return written;
}

// The buffer's bytes go out. They leave the buffer even when the host refuses them: a refused
// block is not offered again.
[[nodiscard]] HostCondition TransferBuffer(State& table, LineFile& file) {
  const size_t size = file.fill;
  file.fill = 0;
  return Transfer(table, file, file.buffer.data(), size);
}

// Error `number` of the operation `step` on `file`, with the part that tells of it.
RaisedError FailureFrom(const LineFile& file, Step step, uint16_t number,
                        RaiseSite where = RaiseSite::Here()) {
  RaisedError error(number, where);
  State::AddFailure(error, step, file.number, &file);
  return error;
}

// Raises the error of a write's transfer that failed with `condition`; a full disk ends the file
// first: what the host took stays in it, the rest is lost.
void RaiseForTransfer(State& table, const LineFile& file, HostCondition condition) {
  if (condition == HostCondition::kNone) return;
  const RaisedError error =
      FailureFrom(file, Step::kWrite, ErrorForHost(HostStep::kTransfer, condition));
  if (error.Number() == kDiskFull) table.Take(file.number);  // closed as it goes
  throw error;
}

// The long rest of a text in one transfer: the rest of its current piece, and the pieces after
// it.
void TransferRest(State& table, LineFile& file, std::string_view bytes,
                  std::span<const std::string_view> later) {
  if (later.empty()) {
    RaiseForTransfer(table, file, Transfer(table, file, bytes.data(), bytes.size()));
    return;
  }
  // The one transfer needs the rest in one place; a text this long is rare.
  std::string joined;
  try {
    joined.assign(bytes);
    for (std::string_view piece : later) joined.append(piece);
  } catch (const std::bad_alloc&) {
    RaiseError(kOutOfMemory);
  }
  RaiseForTransfer(table, file, Transfer(table, file, joined.data(), joined.size()));
}

size_t JoinedLength(std::span<const std::string_view> pieces) {
  size_t length = 0;
  for (std::string_view piece : pieces) length += piece.size();
  return length;
}

// Stores the text that `pieces` make in the buffer as storing it byte by byte would: a full
// buffer goes out only when another byte comes, and a rest of at least a block then goes out in
// one transfer without passing through the buffer.
void Store(State& table, LineFile& file, std::span<const std::string_view> pieces) {
  for (size_t i = 0; i < pieces.size(); ++i) {
    std::string_view bytes = pieces[i];
    while (bytes.size() > LineFile::kBufferSize - file.fill) {
      const size_t room = LineFile::kBufferSize - file.fill;
      std::memcpy(file.buffer.data() + file.fill, bytes.data(), room);
      file.fill = LineFile::kBufferSize;
      bytes.remove_prefix(room);
      RaiseForTransfer(table, file, TransferBuffer(table, file));
      if (const std::span later = pieces.subspan(i + 1);
          bytes.size() + JoinedLength(later) >= LineFile::kBufferSize) {
        TransferRest(table, file, bytes, later);
        return;
      }
    }
    // An empty piece may hold no address at all.
    if (bytes.empty()) continue;
    std::memcpy(file.buffer.data() + file.fill, bytes.data(), bytes.size());
    file.fill += bytes.size();
  }
}

// Runs `operation`, an operation `step` of the table on `number`, adding to what it raises the
// part that tells of it.
template <typename Operation>
auto Telling(const State& table, LineFileFailure::Step step, int16_t number, Operation operation) {
  try {
    return operation();
  } catch (RaisedError& error) {
    State::AddFailure(error, step, number, table.Find(number));
    throw;
  }
}

// The write of the text that `pieces` make, then the line end if asked for: a text of its own,
// counted once it is stored (a block that the host refuses on the way is reported as lost from
// the line being written).
void Write(State& table, int16_t number, std::span<const std::string_view> pieces, bool lineEnd) {
  // Telling's catch written out: a closure around the run's busiest call cost 2% of a run's
  // instructions.
  try {
    LineFile& file = OutputFile(table, number);
    if (table.writeObserver) {
      for (std::string_view piece : pieces) table.writeObserver(number, piece);
      if (lineEnd) table.writeObserver(number, kLineEnd);
    }
    Store(table, file, pieces);
    if (lineEnd) {
      Store(table, file, std::span(&kLineEnd, 1));
      ++file.lines;
    }
  } catch (RaisedError& error) {
    State::AddFailure(error, Step::kWrite, number, table.Find(number));
    throw;
  }
}

}  // namespace

// --- Reading ----------------------------------------------------------------------------------

Text LineFileTable::LineFileReadLine(int16_t number) {
  const std::string_view read = LineFileReadLineView(number);
  // Storing the line is still part of the read, should it raise.
  return Telling(*state_, Step::kRead, number, [&] { return Text(read); });
}

std::string_view LineFileTable::LineFileReadLineView(int16_t number) {
  State& table = *state_;
  return Telling(table, Step::kRead, number,
                 [&] { return ReadLine(table.files, InputFile(table, number)); });
}

bool LineFileTable::LineFileAtEnd(int16_t number) {
  State& table = *state_;
  return Telling(table, Step::kAtEnd, number, [&] {
    LineFile* file = table.Find(number);
    if (!file) RaiseError(kBadFileNameOrNumber);
    if (file->mode == FileMode::kOutput) RaiseError(kBadFileMode);
    return !ByteAvailable(table.files, *file);
  });
}

// --- Writing ----------------------------------------------------------------------------------

void LineFileTable::LineFileWrite(int16_t number, const Text& text) {
  const std::string_view bytes = text.Bytes();
  Write(*state_, number, std::span(&bytes, 1), false);
}

void LineFileTable::LineFileWriteLine(int16_t number, const Text& text) {
  const std::string_view bytes = text.Bytes();
  Write(*state_, number, std::span(&bytes, 1), true);
}

void LineFileTable::LineFileWrite(int16_t number, std::span<const std::string_view> pieces) {
  Write(*state_, number, pieces, false);
}

void LineFileTable::LineFileWriteLine(int16_t number, std::span<const std::string_view> pieces) {
  Write(*state_, number, pieces, true);
}

// --- Closing ----------------------------------------------------------------------------------

LineFileFacts LineFileTable::LineFileClose(int16_t number) {
  State& table = *state_;
  // The number is free from here on, whatever fails; a failure is raised once the host files
  // are closed.
  const std::unique_ptr<LineFile> file = table.Take(number);
  if (!file) return {};
  PublishResult failure;
  if (file->mode == FileMode::kOutput) {
    // The transfer also empties a file that was never written.
    if (const HostCondition sent = TransferBuffer(table, *file); sent != HostCondition::kNone) {
      failure = {HostStep::kTransfer, sent};
    } else if (file->replacement.way != OutputWay::kInPlace) {
      failure = PublishReplacement(table.files, file->replacement);
    }
  }
  const HostCondition closed = State::CloseHostFiles(*file);
  if (failure.Failed()) {
    throw FailureFrom(*file, Step::kClose, ErrorForHost(failure.step, failure.condition));
  }
  if (closed != HostCondition::kNone) {
    throw FailureFrom(*file, Step::kClose, ErrorForHost(HostStep::kClose, closed));
  }
  return TakeFacts(std::move(*file));
}

}  // namespace varnox
