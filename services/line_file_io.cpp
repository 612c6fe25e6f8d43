// Reading lines from and writing text to open line files.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "services/errors.h"
#include "services/host_errors.h"
#include "services/line_file.h"
#include "services/line_files.h"

namespace varnox {

using platform::HostCondition;

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kNul = '\0';
constexpr char kEndOfFile = '\x1A';
constexpr size_t kMaxLineLength = Text::kMaxLength - 1;

bool IsLineByte(char byte) {
  return byte == kCarriageReturn || byte == kLineFeed || byte == kNul || byte == kEndOfFile;
}

// The first of `bytes` that means something to the reader (CR, LF, NUL, 0x1A), or its end.
// All four are below 0x20 and nearly every byte of a text is not, so the bytes are looked at
// eight at a time, and only a byte below 0x20 is looked at on its own.
size_t PlainRun(std::string_view bytes) {
  constexpr uint64_t kEachByte = 0x0101010101010101u;
  constexpr uint64_t kHighBits = 0x8080808080808080u;
  size_t i = 0;
  while (bytes.size() - i >= 8) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    // The high bit of each byte below 0x20 (exact for the first such byte of the word).
    const uint64_t low = (word - 0x20 * kEachByte) & ~word & kHighBits;
    if (low == 0) {
      i += 8;
      continue;
    }
    const int first = std::endian::native == std::endian::little ? std::countr_zero(low) / 8
                                                                 : std::countl_zero(low) / 8;
    i += static_cast<size_t>(first);
    if (IsLineByte(bytes[i])) return i;
    ++i;
  }
  for (; i < bytes.size(); ++i) {
    if (IsLineByte(bytes[i])) return i;
  }
  return i;
}

}  // namespace

// --- Input ------------------------------------------------------------------------------------

bool LineFileTable::ByteAvailable(LineFile& file) {
  if (file.endOfData) return false;
  if (file.position == file.fill) {
    size_t count = 0;
    if (HostCondition read =
            files_.Read(file.handle, file.buffer.data(), file.buffer.size(), count);
        read != HostCondition::kNone) {
      RaiseError(ErrorForHost(HostStep::kRead, read));
    }
    file.position = 0;
    file.fill = count;
    if (count == 0) {
      file.endOfData = true;
      return false;
    }
  }
  // 0x1A is the end of the data for good; it and what follows it are never read.
  if (file.buffer[file.position] == kEndOfFile) {
    file.endOfData = true;
    return false;
  }
  return true;
}

Text LineFileTable::LineFileReadLine(int16_t number) {
  Text line;
  LineFileReadLine(number, line);
  return line;
}

void LineFileTable::LineFileReadLine(int16_t number, Text& line) {
  LineFile* file = Find(number);
  if (!file) RaiseError(kBadFileNameOrNumber);
  if (file->mode == FileMode::kOutput) RaiseError(kInputPastEndOfFile);
  if (!ByteAvailable(*file)) RaiseError(kInputPastEndOfFile);

  // A line ends at CR (with the LF after it), or where the data ends. An LF on its own is part
  // of the line, and so is a CR that comes right after such an LF.
  line.Clear();
  bool afterLineFeed = false;
  while (ByteAvailable(*file)) {
    const std::string_view rest(file->buffer.data() + file->position, file->fill - file->position);
    if (const size_t plain = PlainRun(rest); plain > 0) {
      // Plain bytes go into the line as they are, and leave the After-LF state. Of a line
      // that is too long, the bytes that fitted and the first that did not are consumed.
      const size_t room = kMaxLineLength - static_cast<size_t>(line.Length());
      if (plain > room) {
        file->position += room + 1;
        RaiseError(kIllegalFunctionCall);
      }
      line.Append(rest.substr(0, plain));
      file->position += plain;
      afterLineFeed = false;
      continue;
    }
    const char byte = rest[0];
    ++file->position;
    if (byte == kNul) {
      afterLineFeed = false;
      continue;
    }
    if (byte == kCarriageReturn && !afterLineFeed) {
      if (ByteAvailable(*file) && file->buffer[file->position] == kLineFeed) ++file->position;
      break;
    }
    if (static_cast<size_t>(line.Length()) == kMaxLineLength) RaiseError(kIllegalFunctionCall);
    line.Append(rest.substr(0, 1));
    afterLineFeed = byte == kLineFeed;
  }
}

bool LineFileTable::LineFileAtEnd(int16_t number) {
  LineFile* file = Find(number);
  if (!file) RaiseError(kBadFileNameOrNumber);
  if (file->mode == FileMode::kOutput) RaiseError(kBadFileMode);
  return !ByteAvailable(*file);
}

// --- Output -----------------------------------------------------------------------------------

void LineFileTable::LineFileWrite(int16_t number, const Text& text) {
  LineFile* file = Find(number);
  if (!file) RaiseError(kBadFileNameOrNumber);
  if (file->mode == FileMode::kInput) RaiseError(kBadFileMode);
  Put(number, *file, text.Bytes());
}

void LineFileTable::LineFileWriteLine(int16_t number, const Text& text) {
  LineFile* file = Find(number);
  if (!file) RaiseError(kBadFileNameOrNumber);
  if (file->mode == FileMode::kInput) RaiseError(kBadFileMode);
  Put(number, *file, text.Bytes());
  Put(number, *file, "\r\n");
}

void LineFileTable::Put(int16_t number, LineFile& file, std::string_view bytes) {
  // Nearly always the bytes fit in what is left of the buffer.
  if (bytes.size() <= file.buffer.size() - file.fill) {
    std::memcpy(file.buffer.data() + file.fill, bytes.data(), bytes.size());
    file.fill += bytes.size();
    return;
  }
  while (!bytes.empty()) {
    // A full buffer goes out only when another byte comes, and a long rest of the text then
    // goes out in one call without passing through the buffer.
    if (file.fill == file.buffer.size()) {
      TransferBuffer(number);
      if (bytes.size() >= file.buffer.size()) {
        Transfer(number, bytes.data(), bytes.size());
        return;
      }
    }
    const size_t n = std::min(bytes.size(), file.buffer.size() - file.fill);
    std::memcpy(file.buffer.data() + file.fill, bytes.data(), n);
    file.fill += n;
    bytes.remove_prefix(n);
  }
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
      FailTransfer(number, ErrorForHost(HostStep::kTransfer, cut));
    }
    file.emptyingPending = false;
  }
  if (size == 0) return;
  size_t taken = 0;
  if (HostCondition written = files_.Write(file.handle, data, size, taken);
      written != HostCondition::kNone) {
    FailTransfer(number, ErrorForHost(HostStep::kTransfer, written));
  }
  if (taken < size) FailTransfer(number, kDiskFull);
}

void LineFileTable::FailTransfer(int16_t number, uint16_t error) {
  // A full disk ends the file: what the host took stays in it, the rest is lost.
  if (error == kDiskFull) (void)Release(number);
  RaiseError(error);
}

}  // namespace varnox
