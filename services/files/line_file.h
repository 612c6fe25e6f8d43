// One open line file: its host handle, its 512-byte buffer and where it stands; and the table
// of them behind LineFileTable, which line_files.cpp and line_file_io.cpp share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/file_system.h"
#include "services/files/line_files.h"
#include "services/files/output_replacement.h"
#include "services/text/errors.h"
#include "services/text/text.h"

namespace varnox {

struct LineFile {
  static constexpr size_t kBufferSize = 512;

  int16_t number = 0;  // the number it is open under
  FileMode mode = FileMode::kInput;
  // Input: the file read. An output's host files are its replacement's.
  platform::OwnedHandle handle;
  Text name;                    // the resolved name it was opened by
  Text pathAsGiven;             // the path the caller opened it by, for the run's diagnostic
  std::string hostPath;         // the host file it was found or created as
  platform::FileInfo identity;  // the host's device and inode, to know it by any other name

  // Output: writes go to a new file that takes the output's name when the file is closed, or to
  // the output file itself (`replacement.way` says which).
  OutputReplacement replacement;

  // Every host transfer of the buffer is a block of at most kBufferSize bytes.
  std::array<char, kBufferSize> buffer{};
  size_t fill = 0;      // bytes in the buffer
  size_t position = 0;  // input: the next byte to hand out
  // Input: the line being read is gathered here; its storage is kept from line to line.
  Text gathered;

  // Where the next transfer takes place: the next byte to read, or the end of what was written
  // (every open file is a regular file, read and written at offsets it keeps itself).
  uint64_t offset = 0;

  // Input: lines read so far. Output: line ends written so far.
  int64_t lines = 0;
  bool endOfData = false;        // input: set for good at the end of the data or at 0x1A
  bool lineFeedInLine = false;   // input: some line held an LF (the file's line ends are LF alone)
  int32_t lineFeedLine = 0;      // input: the first line that held an LF
  int32_t lineFeedsThere = 0;    // input: the LFs that line held
  bool emptyingPending = false;  // output: the first transfer cuts the file to length zero
  int64_t lostLine = 0;          // output: the line of the first byte the last failed transfer lost
};

// What LineFileTable holds: its open files by number, and the one last closed under each.
struct LineFileTableState {
  static constexpr int16_t kLastNumber = 255;

  explicit LineFileTableState(platform::FileSystem& fileSystem) : files(fileSystem) {}

  // The open file under `number`; nothing for a number outside 1 to 255 or free.
  LineFile* Find(int16_t number) const {
    if (number < 1 || number > kLastNumber) return nullptr;
    return slots[static_cast<size_t>(number)].get();
  }
  // The open file under `number`, or else the one last closed under it; nothing when neither.
  const LineFile* Known(int16_t number) const;
  // Frees the number, closing its host files and dropping a new file that has not taken its
  // output's name; tells how the close of the file read or written went. The file is kept as
  // the one last closed under its number.
  platform::HostCondition Release(int16_t number);
  // Adds to `error`, raised by the operation `step` on `number` (open as `file`, if it is), the
  // part that tells of it, unless a step on the way has added it already.
  static void AddFailure(RaisedError& error, LineFileFailure::Step step, int16_t number,
                         const LineFile* file);

  platform::FileSystem& files;
  std::array<std::unique_ptr<LineFile>, kLastNumber + 1> slots;
  LineFileTable::WriteObserver writeObserver;  // told of every write before it is stored

  // The file last closed under each number, kept for what it can tell: a run's diagnostic asks
  // after its files have all been closed (the header, say, before the list and the output).
  std::array<std::unique_ptr<LineFile>, kLastNumber + 1> released;
};

// What the run's diagnostic is told of `file`.
LineFileFacts FactsOf(const LineFile& file);

}  // namespace varnox
