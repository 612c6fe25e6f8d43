// Line files: numbered sequential text files (1 to 255), read by lines and written through a
// 512-byte buffer, every failure raised as a numbered error.
#pragma once

#include <cstdint>

#include "services/text.h"

namespace varnox {

namespace platform {
class FileSystem;
}

enum class FileMode { kInput, kOutput };

class LineFileTable {
 public:
  explicit LineFileTable(platform::FileSystem& files);
  ~LineFileTable();
  LineFileTable(const LineFileTable&) = delete;
  LineFileTable& operator=(const LineFileTable&) = delete;

  void LineFileOpen(const Text& path, int16_t number, FileMode mode);
  Text LineFileReadLine(int16_t number);
  bool LineFileAtEnd(int16_t number);
  void LineFileWrite(int16_t number, const Text& text);
  void LineFileWriteLine(int16_t number, const Text& text);
  // Closing frees the number even when the final transfer fails and raises.
  void LineFileClose(int16_t number);
  // Closes every open file in ascending number order; stops at the first close that raises
  // (that file's number is free by then, so calling it again goes on with the rest).
  void LineFileCloseAll();
  bool AnyOpen() const;

  // True when the two paths name the same file: equal resolved names, or one file on the host
  // (device and inode) by any names or links. Raises only what resolving `a` or `b` raises.
  bool LineFileSameFile(const Text& a, const Text& b);
};

}  // namespace varnox
