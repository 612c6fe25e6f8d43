// Line files: numbered sequential text files (1 to 255), read by lines and written through a
// 512-byte buffer, every failure raised as a numbered error.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "services/text.h"

namespace varnox {

namespace platform {
class FileSystem;
struct FileInfo;
enum class HostCondition;
}  // namespace platform

enum class FileMode { kInput, kOutput };

struct LineFile;

class LineFileTable {
 public:
  explicit LineFileTable(platform::FileSystem& files);
  ~LineFileTable();
  LineFileTable(const LineFileTable&) = delete;
  LineFileTable& operator=(const LineFileTable&) = delete;

  void LineFileOpen(const Text& path, int16_t number, FileMode mode);
  Text LineFileReadLine(int16_t number);
  // The same read into `line`, whose storage is kept from line to line. A read that raises
  // leaves `line` with no meaning.
  void LineFileReadLine(int16_t number, Text& line);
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
  // (device and inode) by any names or links. Raises only what resolving `a` or `b` raises;
  // changes nothing on the host. A path that names nothing yet, and a device name such as
  // "LPT1:", is the same as no other path.
  bool LineFileSameFile(const Text& a, const Text& b);

 private:
  static constexpr int16_t kLastNumber = 255;

  // The open file under `number`; nothing for a number outside 1 to 255 or free.
  LineFile* Find(int16_t number) const;
  // Raises 55 when an open file is the same as the one to open (by name, or by device and
  // inode when `identity` is given) and either of them is for output.
  void RefuseSameFile(const Text& name, const platform::FileInfo* identity, FileMode mode) const;
  // Input: whether a byte is there to read, reading the next block when the buffer is used up.
  bool ByteAvailable(LineFile& file);
  // Output: stores bytes in the buffer, transferring it whenever it is full.
  void Put(int16_t number, LineFile& file, std::string_view bytes);
  void TransferBuffer(int16_t number);
  void Transfer(int16_t number, const char* data, size_t size);
  [[noreturn]] void FailTransfer(int16_t number, uint16_t error);
  // Closes the handle and frees the number; tells how the host's close went.
  platform::HostCondition Release(int16_t number);

  platform::FileSystem& files_;
  std::array<std::unique_ptr<LineFile>, kLastNumber + 1> slots_;
};

}  // namespace varnox
