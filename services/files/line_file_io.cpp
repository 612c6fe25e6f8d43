// Reading lines from and writing text to open line files.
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

}  // namespace

// --- Input ------------------------------------------------------------------------------------

bool LineFileTable::ByteAvailable(LineFile& file) {
  if (file.endOfData) return false;
  if (file.position == file.fill && !ReadBlock(file)) return false;
  // 0x1A is the end of the data for good; it and what follows it are never read.
  if (file.buffer[file.position] == kEndOfFile) {
    file.endOfData = true;
    return false;
  }
  return true;
}

bool LineFileTable::ReadBlock(LineFile& file, size_t kept) {
  char* const block = file.buffer.data() + kept;
  size_t count = 0;
  const HostCondition read =
      files_.ReadAt(file.handle, block, LineFile::kBufferSize, file.offset, count);
  if (read != HostCondition::kNone) RaiseError(ErrorForHost(HostStep::kRead, read));
  file.offset += count;
  file.position = 0;
  file.fill = kept + count;
  if (count == 0) file.endOfData = true;
  return count > 0;
}

Text LineFileTable::LineFileReadLine(int16_t number) {
  Text line;
  LineFileReadLine(number, line);
  return line;
}

void LineFileTable::LineFileReadLine(int16_t number, Text& line) {
  Begin(number, Step::kRead);
  const std::string_view read = ReadLine(InputFile(number));
  line.Clear();
  line.Append(read);
  Done();
}

// A line that lies whole in the buffer is handed back as a view of it; any other is taken
// across blocks or gathered first.
std::string_view LineFileTable::LineFileReadLineView(int16_t number) {
  Begin(number, Step::kRead);
  LineFile& file = InputFile(number);
  std::string_view line;
  if (!TakeWholeLine(file, line)) line = ReadLineSlowly(file);
  Done();
  return line;
}

LineFile& LineFileTable::InputFile(int16_t number) {
  if (number == readNumber_) {
    return *readFile_;
  }
  LineFile* file = Find(number);
  if (!file) RaiseError(kBadFileNameOrNumber);
  if (file->mode == FileMode::kOutput) RaiseError(kInputPastEndOfFile);
  readNumber_ = number;
  readFile_ = file;
  return *file;
}

std::string_view LineFileTable::ReadLine(LineFile& file) {
  std::string_view line;
  if (TakeWholeLine(file, line)) {
    return line;
  }
  return ReadLineSlowly(file);
}

bool LineFileTable::TakeWholeLine(LineFile& file, std::string_view& line) {
  // Nearly every line lies whole in the buffer: plain bytes, then a CR with the byte after it
  // in the buffer too. Such a line is the plain bytes themselves, and what follows is what the
  // byte-by-byte rules of GatherLine would do with that CR: take an LF after it, and see a 0x1A
  // after it as the end of the data. No byte past the buffer is needed, so no read is made.
  if (file.endOfData || file.position >= file.fill) return false;
  const char* const start = file.buffer.data() + file.position;
  const size_t plain = PlainRunInBuffer(file, file.position, file.fill - file.position);
  if (file.position + plain + 1 >= file.fill || start[plain] != kCarriageReturn) return false;
  const size_t afterEnd = file.position + plain + 1;
  const char next = file.buffer[afterEnd];
  file.position = afterEnd + (next == kLineFeed ? 1 : 0);
  if (next == kEndOfFile) {
    file.endOfData = true;
  }
  ++file.lines;
  line = std::string_view(start, plain);
  return true;
}

std::string_view LineFileTable::ReadLineSlowly(LineFile& file) {
  std::string_view line;
  if (TakeLineAcrossBlocks(file, line)) return line;
  return GatherLine(file);
}

// Nearly every line that does not lie whole in the buffer is one that the block's end cut:
// plain bytes up to the end of the buffer, or plain bytes and a CR as its last byte. Such a
// line's bytes move to the front of the buffer and the next block is read after them, which
// is the read that gathering the line would make next, and the line lies whole in the buffer
// again. If the data ends there, so does the line.
bool LineFileTable::TakeLineAcrossBlocks(LineFile& file, std::string_view& line) {
  if (file.endOfData) return false;
  const size_t carried = file.fill - file.position;
  if (carried > LineFile::kSpareSize) return false;
  char* const buffer = file.buffer.data();
  const size_t plain = PlainRunInBuffer(file, file.position, carried);
  const bool endsInCarriageReturn =
      plain + 1 == carried && buffer[file.position + plain] == kCarriageReturn;
  if (plain != carried && !endsInCarriageReturn) return false;
  std::memmove(buffer, buffer + file.position, carried);
  // Where the bytes now are, should the read be refused: the move may have run over them.
  file.position = 0;
  file.fill = carried;
  if (ReadBlock(file, carried)) return TakeWholeLine(file, line);
  // The end of the data (ReadBlock has noted it): nothing to take if nothing was carried.
  if (carried == 0) return false;
  file.position = carried;
  ++file.lines;
  line = std::string_view(buffer, plain);
  return true;
}

std::string_view LineFileTable::GatherLine(LineFile& file) {
  if (!ByteAvailable(file)) RaiseError(kInputPastEndOfFile);

  // A line ends at CR (with the LF after it), or where the data ends. An LF on its own is part
  // of the line, and so is a CR that comes right after such an LF.
  Text& line = file.gathered;
  line.Clear();
  bool afterLineFeed = false;
  while (ByteAvailable(file)) {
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
      if (ByteAvailable(file) && file.buffer[file.position] == kLineFeed) ++file.position;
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

bool LineFileTable::LineFileAtEnd(int16_t number) {
  Begin(number, Step::kAtEnd);
  LineFile* file = Find(number);
  if (!file) RaiseError(kBadFileNameOrNumber);
  if (file->mode == FileMode::kOutput) RaiseError(kBadFileMode);
  const bool atEnd = !ByteAvailable(*file);
  Done();
  return atEnd;
}

// --- Output -----------------------------------------------------------------------------------

LineFile& LineFileTable::OutputFile(int16_t number) {
  if (number == writeNumber_) {
    return *writeFile_;
  }
  LineFile* file = Find(number);
  if (!file) RaiseError(kBadFileNameOrNumber);
  if (file->mode == FileMode::kInput) RaiseError(kBadFileMode);
  writeNumber_ = number;
  writeFile_ = file;
  return *file;
}

namespace {
constexpr std::string_view kLineEnd = "\r\n";
}  // namespace

// Every write comes here with the length of its text. When the text and its line end fit in
// the buffer and the spare room behind it, the pieces are stored; if that filled the block and
// went past it, the full block goes out and the bytes past it stay for the next, which are the
// transfer and the bytes that storing the text byte by byte would make and keep. Anything else
// (an observer, a text too long for the room) is PutSlowly's.
void LineFileTable::Put(int16_t number, LineFile& file, std::span<const std::string_view> pieces,
                        size_t length, bool lineEnd) {
  const std::string_view* piece = pieces.data();
  const std::string_view* const last = piece + pieces.size();
  if (writeObserver_) {
    return PutSlowly(number, piece, last, true, lineEnd);
  }
  // Less than the whole room: what follows a full block must stay shorter than a block, or it
  // would go out in one transfer of its own.
  const size_t room = LineFile::kBufferSize + LineFile::kSpareSize - file.fill;
  if (length + (lineEnd ? kLineEnd.size() : 0) >= room) {
    return PutSlowly(number, piece, last, false, lineEnd);
  }
  char* const buffer = file.buffer.data();
  char* to = buffer + file.fill;
  for (; piece != last; ++piece) {
    Store(to, *piece);
    to += piece->size();
  }
  if (lineEnd) {
    std::memcpy(to, kLineEnd.data(), kLineEnd.size());
    to += kLineEnd.size();
  }
  file.fill = static_cast<size_t>(to - buffer);
  if (file.fill > LineFile::kBufferSize) {
    TransferFullBlock(number, file);
  }
  // Counted after the transfer, as a line end stored byte by byte would be: a block that the
  // host refuses is reported as lost from the line being written.
  if (lineEnd) ++file.lines;
  Done();
}

void LineFileTable::TransferFullBlock(int16_t number, LineFile& file) {
  char* const buffer = file.buffer.data();
  const size_t past = file.fill - LineFile::kBufferSize;
  // A refused block leaves the buffer all the same, and the bytes behind it are lost with it,
  // as they would be if the write had ended at the refusal.
  file.fill = 0;
  Transfer(number, buffer, LineFile::kBufferSize);
  std::memmove(buffer, buffer + LineFile::kBufferSize, past);
  file.fill = past;
}

// The pieces that fit are stored as Put stores them. From the first that does not fit, the
// rest of the text goes the way of the blocks, which is what it would have done from its first
// byte, since the bytes before it only filled the buffer. The line end is a text of its own.
void LineFileTable::PutSlowly(int16_t number, const std::string_view* piece,
                              const std::string_view* last, bool observe, bool lineEnd) {
  LineFile& file = *Find(number);
  if (observe) Observe(number, std::span(piece, last), lineEnd);
  char* const buffer = file.buffer.data();
  char* const end = buffer + LineFile::kBufferSize;
  char* to = buffer + file.fill;
  for (; piece != last && piece->size() <= static_cast<size_t>(end - to); ++piece) {
    Store(to, *piece);
    to += piece->size();
  }
  file.fill = static_cast<size_t>(to - buffer);
  if (piece != last) PutInBlocks(number, file, std::span(piece, last));
  if (lineEnd) {
    if (LineFile::kBufferSize - file.fill >= kLineEnd.size()) {
      std::memcpy(file.buffer.data() + file.fill, kLineEnd.data(), kLineEnd.size());
      file.fill += kLineEnd.size();
    } else {
      PutInBlocks(number, file, std::span(&kLineEnd, 1));
    }
    ++file.lines;
  }
  Done();
}

void LineFileTable::Observe(int16_t number, std::span<const std::string_view> pieces,
                            bool lineEnd) {
  for (std::string_view piece : pieces) writeObserver_(number, piece);
  if (lineEnd) writeObserver_(number, kLineEnd);
}

void LineFileTable::LineFileWrite(int16_t number, const Text& text) {
  const std::string_view bytes = text.Bytes();
  LineFileWrite(number, std::span(&bytes, 1), bytes.size());
}

void LineFileTable::LineFileWriteLine(int16_t number, const Text& text) {
  const std::string_view bytes = text.Bytes();
  LineFileWriteLine(number, std::span(&bytes, 1), bytes.size());
}

namespace {
size_t JoinedLength(std::span<const std::string_view> pieces) {
  size_t length = 0;
  for (std::string_view piece : pieces) length += piece.size();
  return length;
}
}  // namespace

void LineFileTable::LineFileWrite(int16_t number, std::span<const std::string_view> pieces) {
  LineFileWrite(number, pieces, JoinedLength(pieces));
}

void LineFileTable::LineFileWriteLine(int16_t number, std::span<const std::string_view> pieces) {
  LineFileWriteLine(number, pieces, JoinedLength(pieces));
}

// Put ends the operation (Done) and counts the line end itself, on whichever way it goes.
void LineFileTable::LineFileWrite(int16_t number, std::span<const std::string_view> pieces,
                                  size_t length) {
  assert(length == JoinedLength(pieces));
  Begin(number, Step::kWrite);
  Put(number, OutputFile(number), pieces, length, false);
}

void LineFileTable::LineFileWriteLine(int16_t number, std::span<const std::string_view> pieces,
                                      size_t length) {
  assert(length == JoinedLength(pieces));
  Begin(number, Step::kWrite);
  Put(number, OutputFile(number), pieces, length, true);
}

void LineFileTable::PutInBlocks(int16_t number, LineFile& file,
                                std::span<const std::string_view> pieces) {
  size_t rest = 0;
  for (std::string_view piece : pieces) rest += piece.size();
  for (size_t i = 0; i < pieces.size(); ++i) {
    std::string_view bytes = pieces[i];
    while (!bytes.empty()) {
      // A full buffer goes out only when another byte comes, and a long rest of the text then
      // goes out in one call without passing through the buffer.
      if (file.fill == LineFile::kBufferSize) {
        TransferBuffer(number);
        if (rest >= LineFile::kBufferSize) {
          TransferRest(number, bytes, pieces.subspan(i + 1));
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

void LineFileTable::TransferRest(int16_t number, std::string_view bytes,
                                 std::span<const std::string_view> later) {
  if (later.empty()) {
    Transfer(number, bytes.data(), bytes.size());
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
  Transfer(number, joined.data(), joined.size());
}

void LineFileTable::TransferBuffer(int16_t number) {
  LineFile& file = *Find(number);
  // The bytes leave the buffer even when the host refuses them: a refused block is not
  // offered again.
  const size_t size = file.fill;
  file.fill = 0;
  Transfer(number, file.buffer.data(), size);
}

void LineFileTable::Transfer(int16_t number, const char* data, size_t size) {
  LineFile& file = *Find(number);
  if (file.emptyingPending) {
    if (HostCondition cut = files_.Truncate(file.handle); cut != HostCondition::kNone) {
      lostLine_ = LineOfFirstLostByte(file, data, size, 0);
      FailTransfer(number, ErrorForHost(HostStep::kTransfer, cut));
    }
    file.emptyingPending = false;
    file.offset = 0;
  }
  if (size == 0) return;
  size_t taken = 0;
  const HostCondition written = files_.WriteAt(file.handle, data, size, file.offset, taken);
  if (written != HostCondition::kNone) {
    lostLine_ = LineOfFirstLostByte(file, data, size, 0);
    FailTransfer(number, ErrorForHost(HostStep::kTransfer, written));
  }
  file.offset += taken;
  if (taken < size) {
    lostLine_ = LineOfFirstLostByte(file, data, size, taken);
    FailTransfer(number, kDiskFull);
  }
}

void LineFileTable::FailTransfer(int16_t number, uint16_t error) {
  // A full disk ends the file: what the host took stays in it, the rest is lost.
  if (error == kDiskFull) (void)Release(number);
  RaiseError(error);
}

}  // namespace varnox
