// One open line file: its host handle, its 512-byte buffer and where it stands; and the table
// of them behind LineFileTable, which line_files.cpp and line_file_io.cpp share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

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

// What LineFileTable holds: its open files by number.
struct LineFileTableState {
  static constexpr int16_t kLastNumber = 255;

  explicit LineFileTableState(platform::FileSystem& fileSystem) : files(fileSystem) {}

  // The open file under `number`; nothing for a number outside 1 to 255 or free.
  LineFile* Find(int16_t number) const {
    if (number < 1 || number > kLastNumber) return nullptr;
    return slots[static_cast<size_t>(number)].get();
  }
  // Takes the open file under `number` out of the table, which frees the number; nothing when
  // none is open there. Whatever the file still holds goes with it: its handles are closed and a
  // new file that has not taken its output's name is dropped.
  std::unique_ptr<LineFile> Take(int16_t number) {
    if (!Find(number)) return nullptr;
    return std::move(slots[static_cast<size_t>(number)]);
  }
  // Closes the host files of `file`, taken out of the table, dropping a new file that has not
  // taken its output's name; tells how the close of the file read or written went.
  static platform::HostCondition CloseHostFiles(LineFile& file);
  // Adds to `error`, raised by the operation `step` on `number` (open as `file`, if it is), the
  // part that tells of it, unless a step on the way has added it already.
  static void AddFailure(RaisedError& error, LineFileFailure::Step step, int16_t number,
                         const LineFile* file);

  platform::FileSystem& files;
  std::array<std::unique_ptr<LineFile>, kLastNumber + 1> slots;
  LineFileTable::WriteObserver writeObserver;  // told of every write before it is stored
};

// What the run's diagnostic is told of `file`; the second takes the names the file holds.
LineFileFacts FactsOf(const LineFile& file);
LineFileFacts TakeFacts(LineFile&& file);

}  // namespace varnox
