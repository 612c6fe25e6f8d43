// One open line file: its host handle, its 512-byte buffer and where it stands.
#pragma once

#include <array>
#include <cstddef>

#include "platform/file_system.h"
#include "services/line_files.h"
#include "services/text.h"

namespace varnox {

struct LineFile {
  static constexpr size_t kBufferSize = 512;

  FileMode mode = FileMode::kInput;
  platform::FileHandle handle = -1;
  Text name;                    // the resolved name it was opened by
  platform::FileInfo identity;  // the host's device and inode, to know it by any other name

  std::array<char, kBufferSize> buffer{};
  size_t fill = 0;      // bytes in the buffer
  size_t position = 0;  // input: the next byte to hand out

  bool endOfData = false;        // input: set for good at the end of the data or at 0x1A
  bool emptyingPending = false;  // output: the first transfer cuts the file to length zero
};

}  // namespace varnox
