// Reading lines from, writing text to and closing the open files of a line-file table.
#include <algorithm>
#include <cassert>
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

// The first line byte (CR, LF, NUL, 0x1A) of the `size` bytes from buffer[from], or `size`.
size_t PlainRunInBuffer(const LineFile& file, size_t from, size_t size) {
  static_assert(LineFile::kBufferPadding >= 16);
  assert(from + size <= LineFile::kBufferSize + LineFile::kSpareSize);
  // The scan may read on to this NUL and the 15 bytes after it.
  assert(file.buffer[LineFile::kBufferSize + LineFile::kSpareSize] == kNul);
  return PlainRun(std::string_view(file.buffer.data() + from, size));
}

// Stores a piece of a text at `to`; an empty piece may hold no address at all.
void Store(char* to, std::string_view piece) {
  if (!piece.empty()) std::memcpy(to, piece.data(), piece.size());
}

// --- Input ------------------------------------------------------------------------------------

// The next block into the buffer, behind its first `kept` bytes (the rest of it used up); false
// at the end of the data.
bool ReadBlock(platform::FileSystem& files, LineFile& file, size_t kept = 0) {
  char* const block = file.buffer.data() + kept;
  size_t count = 0;
  const HostCondition read =
      files.ReadAt(file.handle, block, LineFile::kBufferSize, file.offset, count);
  if (read != HostCondition::kNone) RaiseError(ErrorForHost(HostStep::kRead, read));
  file.offset += count;
  file.position = 0;
  file.fill = kept + count;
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
  if (number == table.readNumber) return *table.readFile;
  LineFile* file = table.Find(number);
  if (!file) RaiseError(kBadFileNameOrNumber);
  if (file->mode == FileMode::kOutput) RaiseError(kInputPastEndOfFile);
  table.readNumber = number;
  table.readFile = file;
  return *file;
}

// Takes the next line into `line`, counted, if it lies whole in the buffer, as nearly every line
// does: plain bytes, then a CR with the byte after it in the buffer too. Such a line is the plain
// bytes themselves, and what follows is what the byte-by-byte rules of GatherLine would do with
// that CR: take an LF after it, and see a 0x1A after it as the end of the data. Else takes
// nothing, reads nothing and tells so.
bool TakeWholeLine(LineFile& file, std::string_view& line) {
  if (file.endOfData || file.position >= file.fill) return false;
  const char* const start = file.buffer.data() + file.position;
  const size_t plain = PlainRunInBuffer(file, file.position, file.fill - file.position);
  if (file.position + plain + 1 >= file.fill || start[plain] != kCarriageReturn) return false;
  const size_t afterEnd = file.position + plain + 1;
  const char next = file.buffer[afterEnd];
  file.position = afterEnd + (next == kLineFeed ? 1 : 0);
  if (next == kEndOfFile) file.endOfData = true;
  ++file.lines;
  line = std::string_view(start, plain);
  return true;
}

// What CarryCutLine did with the next line.
enum class Carry { kNotCut, kNextBlockRead, kTaken };

// When the block's end cut the next line and nothing else (its bytes are plain up to the end of
// the buffer, or plain with a CR as the last byte) and they fit in the spare room, its bytes move
// to the front of the buffer and the next block is read behind them: the read that gathering the
// line would make next. If the data ends there, so does the line: it is taken into `line`,
// counted.
Carry CarryCutLine(platform::FileSystem& files, LineFile& file, std::string_view& line) {
  if (file.endOfData) return Carry::kNotCut;
  const size_t carried = file.fill - file.position;
  if (carried > LineFile::kSpareSize) return Carry::kNotCut;
  char* const buffer = file.buffer.data();
  const size_t plain = PlainRunInBuffer(file, file.position, carried);
  const bool endsInCarriageReturn =
      plain + 1 == carried && buffer[file.position + plain] == kCarriageReturn;
  if (plain != carried && !endsInCarriageReturn) return Carry::kNotCut;
  std::memmove(buffer, buffer + file.position, carried);
  // Where the bytes now are, should the read be refused: the move may have run over them.
  file.position = 0;
  file.fill = carried;
  if (ReadBlock(files, file, carried)) return Carry::kNextBlockRead;
  // The end of the data (ReadBlock has noted it): nothing to take if nothing was carried.
  if (carried == 0) return Carry::kNotCut;
  file.position = carried;
  ++file.lines;
  line = std::string_view(buffer, plain);
  return Carry::kTaken;
}

// Any line, gathered byte by byte in the file's storage, counted.
std::string_view GatherLine(platform::FileSystem& files, LineFile& file) {
  if (!ByteAvailable(files, file)) RaiseError(kInputPastEndOfFile);

  // A line ends at CR (with the LF after it), or where the data ends. An LF on its own is part
  // of the line, and so is a CR that comes right after such an LF.
  Text& line = file.gathered;
  line.Clear();
  bool afterLineFeed = false;
  while (ByteAvailable(files, file)) {
    const std::string_view rest(file.buffer.data() + file.position, file.fill - file.position);
    if (const size_t plain = PlainRunInBuffer(file, file.position, rest.size()); plain > 0) {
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
      continue;
    }
    const char byte = rest[0];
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
    line.Append(rest.substr(0, 1));
    afterLineFeed = byte == kLineFeed;
    if (afterLineFeed) {
      file.lineFeedInLine = true;
      if (file.lineFeedLine == 0) file.lineFeedLine = file.lines + 1;
      if (file.lineFeedLine == file.lines + 1) ++file.lineFeedsThere;
    }
  }
  ++file.lines;
  return line.Bytes();
}

// --- Output -----------------------------------------------------------------------------------

constexpr std::string_view kLineEnd = "\r\n";

// The file that `number` names if it is open for output; raises 52 or 54 if not.
LineFile& OutputFile(State& table, int16_t number) {
  if (number == table.writeNumber) return *table.writeFile;
  LineFile* file = table.Find(number);
  if (!file) RaiseError(kBadFileNameOrNumber);
  if (file->mode == FileMode::kInput) RaiseError(kBadFileMode);
  table.writeNumber = number;
  table.writeFile = file;
  return *file;
}

// Raises `error` for a transfer that failed; a full disk ends the file first: what the host took
// stays in it, the rest is lost.
[[noreturn]] void FailTransfer(State& table, const LineFile& file, uint16_t error) {
  if (error == kDiskFull) (void)table.Release(file.number);
  RaiseError(error);
}

// Hands `size` bytes from `data` to the host at the end of what was written, first cutting a file
// written in place to length zero if nothing was transferred to it yet. On a failure, notes the
// output line that the first byte the host did not take belongs to.
void Transfer(State& table, LineFile& file, const char* data, size_t size) {
  platform::FileSystem& files = table.files;
  if (file.emptyingPending) {
    if (HostCondition cut = files.Truncate(file.handle); cut != HostCondition::kNone) {
      table.lostLine = LineOfFirstLostByte(file, data, size, 0);
      FailTransfer(table, file, ErrorForHost(HostStep::kTransfer, cut));
    }
    file.emptyingPending = false;
    file.offset = 0;
  }
  if (size == 0) return;
  // A write the host cuts short but that made progress is carried on; only a host that says
  // the disk is full, or takes no byte at all, fails the transfer.
  size_t taken = 0;
  const HostCondition written =
      platform::WriteWhole(files, file.handle, data, size, file.offset, taken);
  file.offset += taken;
  if (written != HostCondition::kNone) {
    table.lostLine = LineOfFirstLostByte(file, data, size, taken);
    FailTransfer(table, file, ErrorForHost(HostStep::kTransfer, written));
  }
}

// The buffer's bytes go out. They leave the buffer even when the host refuses them: a refused
// block is not offered again.
void TransferBuffer(State& table, LineFile& file) {
  const size_t size = file.fill;
  file.fill = 0;
  Transfer(table, file, file.buffer.data(), size);
}

// The buffer's first kBufferSize bytes, full, go out; the bytes past them move to the front. A
// refused block leaves the buffer all the same, and the bytes behind it are lost with it, as
// they would be if the write had ended at the refusal.
void TransferFullBlock(State& table, LineFile& file) {
  char* const buffer = file.buffer.data();
  const size_t past = file.fill - LineFile::kBufferSize;
  file.fill = 0;
  Transfer(table, file, buffer, LineFile::kBufferSize);
  std::memmove(buffer, buffer + LineFile::kBufferSize, past);
  file.fill = past;
}

// The long rest of a text in one transfer: the rest of its current piece, and the pieces after
// it.
void TransferRest(State& table, LineFile& file, std::string_view bytes,
                  std::span<const std::string_view> later) {
  if (later.empty()) {
    Transfer(table, file, bytes.data(), bytes.size());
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
  Transfer(table, file, joined.data(), joined.size());
}

// Stores `pieces` through the buffer's first kBufferSize bytes, block by block, as storing them
// byte by byte would: a full buffer goes out only when another byte comes, and a rest of at
// least a block then goes out in one transfer without passing through the buffer.
void PutInBlocks(State& table, LineFile& file, std::span<const std::string_view> pieces) {
  size_t rest = 0;
  for (std::string_view piece : pieces) rest += piece.size();
  for (size_t i = 0; i < pieces.size(); ++i) {
    std::string_view bytes = pieces[i];
    while (!bytes.empty()) {
      if (file.fill == LineFile::kBufferSize) {
        TransferBuffer(table, file);
        if (rest >= LineFile::kBufferSize) {
          TransferRest(table, file, bytes, pieces.subspan(i + 1));
          return;
        }
      }
      const size_t n = std::min(bytes.size(), LineFile::kBufferSize - file.fill);
      std::memcpy(file.buffer.data() + file.fill, bytes.data(), n);
      file.fill += n;
      bytes.remove_prefix(n);
      rest -= n;
    }
  }
}

// Put's way for a text that does not fit in the room it has, or when an observer is told the
// bytes first. The pieces that fit in the block are stored; from the first that does not, the
// rest of the text goes the way of the blocks, which is what it would have done from its first
// byte, since the bytes before it only filled the buffer. The line end is a text of its own.
void PutSlowly(State& table, LineFile& file, std::span<const std::string_view> pieces,
               bool lineEnd) {
  if (table.writeObserver) {
    for (std::string_view piece : pieces) table.writeObserver(file.number, piece);
    if (lineEnd) table.writeObserver(file.number, kLineEnd);
  }
  char* const buffer = file.buffer.data();
  size_t stored = 0;
  for (; stored < pieces.size() && pieces[stored].size() <= LineFile::kBufferSize - file.fill;
       ++stored) {
    Store(buffer + file.fill, pieces[stored]);
    file.fill += pieces[stored].size();
  }
  if (stored < pieces.size()) PutInBlocks(table, file, pieces.subspan(stored));
  if (lineEnd) {
    if (LineFile::kBufferSize - file.fill >= kLineEnd.size()) {
      std::memcpy(buffer + file.fill, kLineEnd.data(), kLineEnd.size());
      file.fill += kLineEnd.size();
    } else {
      PutInBlocks(table, file, std::span(&kLineEnd, 1));
    }
    ++file.lines;
  }
}

// Stores the text that `pieces` make, `length` bytes, then the line end if asked for, counted:
// the bytes that storing them one by one would leave in the buffer, after the same transfers.
// When the text and its line end fit in the buffer and the spare room behind it, the pieces are
// stored one after the other; if that filled the block and went past it, the full block goes
// out and the bytes past it stay for the next. Anything else is PutSlowly's.
void Put(State& table, LineFile& file, std::span<const std::string_view> pieces, size_t length,
         bool lineEnd) {
  // Less than the whole room: what follows a full block must stay shorter than a block, or it
  // would go out in one transfer of its own.
  const size_t room = LineFile::kBufferSize + LineFile::kSpareSize - file.fill;
  if (table.writeObserver || length + (lineEnd ? kLineEnd.size() : 0) >= room) {
    PutSlowly(table, file, pieces, lineEnd);
    return;
  }
  char* const buffer = file.buffer.data();
  char* to = buffer + file.fill;
  for (std::string_view piece : pieces) {
    Store(to, piece);
    to += piece.size();
  }
  if (lineEnd) {
    std::memcpy(to, kLineEnd.data(), kLineEnd.size());
    to += kLineEnd.size();
  }
  file.fill = static_cast<size_t>(to - buffer);
  if (file.fill > LineFile::kBufferSize) TransferFullBlock(table, file);
  // Counted after the transfer, as a line end stored byte by byte would be: a block that the
  // host refuses is reported as lost from the line being written.
  if (lineEnd) ++file.lines;
}

// The write of the text that `pieces` make, `length` bytes, then the line end if asked for.
void Write(State& table, int16_t number, std::span<const std::string_view> pieces, size_t length,
           bool lineEnd) {
  table.Begin(number, Step::kWrite);
  Put(table, OutputFile(table, number), pieces, length, lineEnd);
  table.Done();
}

size_t JoinedLength(std::span<const std::string_view> pieces) {
  size_t length = 0;
  for (std::string_view piece : pieces) length += piece.size();
  return length;
}

}  // namespace

// --- Reading ----------------------------------------------------------------------------------

Text LineFileTable::LineFileReadLine(int16_t number) {
  Text line;
  LineFileReadLine(number, line);
  return line;
}

void LineFileTable::LineFileReadLine(int16_t number, Text& line) {
  const std::string_view read = LineFileReadLineView(number);
  // Storing the line is still part of the read, should it raise.
  State& table = *state_;
  table.Begin(number, Step::kRead);
  line.Clear();
  line.Append(read);
  table.Done();
}

std::string_view LineFileTable::LineFileReadLineView(int16_t number) {
  State& table = *state_;
  table.Begin(number, Step::kRead);
  LineFile& file = InputFile(table, number);
  // Nearly every line lies whole in the buffer. One that the block's end cut is carried over for
  // as long as that leaves it cut (each read then is the one that gathering it would make, the
  // buffer holding nothing but the line); any other line is gathered.
  std::string_view line;
  while (!TakeWholeLine(file, line)) {
    const Carry carry = CarryCutLine(table.files, file, line);
    if (carry == Carry::kNextBlockRead) continue;
    if (carry == Carry::kNotCut) line = GatherLine(table.files, file);
    break;
  }
  table.Done();
  return line;
}

bool LineFileTable::LineFileAtEnd(int16_t number) {
  State& table = *state_;
  table.Begin(number, Step::kAtEnd);
  LineFile* file = table.Find(number);
  if (!file) RaiseError(kBadFileNameOrNumber);
  if (file->mode == FileMode::kOutput) RaiseError(kBadFileMode);
  const bool atEnd = !ByteAvailable(table.files, *file);
  table.Done();
  return atEnd;
}

// --- Writing ----------------------------------------------------------------------------------

void LineFileTable::LineFileWrite(int16_t number, const Text& text) {
  const std::string_view bytes = text.Bytes();
  LineFileWrite(number, std::span(&bytes, 1), bytes.size());
}

void LineFileTable::LineFileWriteLine(int16_t number, const Text& text) {
  const std::string_view bytes = text.Bytes();
  LineFileWriteLine(number, std::span(&bytes, 1), bytes.size());
}

void LineFileTable::LineFileWrite(int16_t number, std::span<const std::string_view> pieces) {
  LineFileWrite(number, pieces, JoinedLength(pieces));
}

void LineFileTable::LineFileWriteLine(int16_t number, std::span<const std::string_view> pieces) {
  LineFileWriteLine(number, pieces, JoinedLength(pieces));
}

void LineFileTable::LineFileWrite(int16_t number, std::span<const std::string_view> pieces,
                                  size_t length) {
  assert(length == JoinedLength(pieces));
  Write(*state_, number, pieces, length, false);
}

void LineFileTable::LineFileWriteLine(int16_t number, std::span<const std::string_view> pieces,
                                      size_t length) {
  assert(length == JoinedLength(pieces));
  Write(*state_, number, pieces, length, true);
}

// --- Closing ----------------------------------------------------------------------------------

void LineFileTable::LineFileClose(int16_t number) {
  State& table = *state_;
  LineFile* file = table.Find(number);
  if (!file) return;
  table.Begin(number, Step::kClose);
  if (file->mode == FileMode::kOutput) {
    try {
      TransferBuffer(table, *file);  // also empties a file that was never written
      if (file->replacing) {
        if (const PublishResult published = PublishReplacement(table.files, file->replacement);
            published.Failed()) {
          RaiseError(ErrorForHost(published.step, published.condition));
        }
      }
    } catch (...) {
      // A full disk has released the file already.
      if (table.Find(number)) (void)table.Release(number);
      throw;
    }
  }
  if (HostCondition closed = table.Release(number); closed != HostCondition::kNone) {
    RaiseError(ErrorForHost(HostStep::kClose, closed));
  }
  table.Done();
}

}  // namespace varnox
