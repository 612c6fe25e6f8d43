// Line files: numbered sequential text files (1 to 255), read by lines and written through a
// 512-byte buffer, every failure raised as a numbered error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "services/files/output_replacement.h"
#include "services/text/errors.h"
#include "services/text/text.h"

namespace varnox {

enum class FileMode { kInput, kOutput };

struct LineFileTableState;

// What the run's diagnostic can tell about one file of the table.
struct LineFileFacts {
  bool known = false;  // there is such a file
  FileMode mode = FileMode::kInput;
  Text pathAsGiven;             // as the caller opened it
  std::string hostPath;         // the host file it was found or created as
  int64_t lines = 0;            // input: lines read so far; output: line ends written so far
  bool lineFeedInLine = false;  // input: a line held an LF, so its line ends are LF alone
  int64_t lineFeedLine = 0;     // input: the first line that held an LF
  int64_t lineFeedsThere = 0;   // input: the LFs that line held
  // Output: whether it is being replaced (else written in place, and why), whether there was
  // a file to replace, and whether the new file has taken its name.
  bool replacing = false;
  InPlaceReason inPlaceReason = InPlaceReason::kNone;
  bool existed = false;
  bool published = false;
};

// The line-file operation that a raised error abandoned: the part the table adds to every error
// raised inside one of its operations.
struct LineFileFailure : ErrorPart {
  enum class Step { kNone, kOpen, kRead, kAtEnd, kWrite, kClose };
  Step step = Step::kNone;
  int16_t number = 0;
  LineFileFacts file;
  // A failed transfer: the output line that the first byte the host did not take belongs to.
  int64_t lostLine = 0;
  // An open: the path, its resolved name and what was found for it on the host.
  Text openPath;
  Text resolvedName;
  bool namesDirectory = false;  // the name ends with a separator
  bool targetFound = false;
  std::string targetPath;
  platform::FileInfo targetInfo;
  int16_t sameAs = 0;  // the open file that refused the open as the same file
  // Standard output or error is the file, which refused the open.
  bool sameAsStandardOutput = false;
  bool sameAsStandardError = false;
  // The kernel's pseudo file system an output would have been written on, which refused it.
  platform::FileSystemKind pseudoFileSystem = platform::FileSystemKind::kOrdinary;
  // A directory of an output's path, as written, that several host directories may be.
  std::string ambiguousFolder;
  std::vector<std::string> folderCandidates;
};

class LineFileTable {
 public:
  explicit LineFileTable(platform::FileSystem& files);
  ~LineFileTable();
  LineFileTable(const LineFileTable&) = delete;
  LineFileTable& operator=(const LineFileTable&) = delete;

  void LineFileOpen(const Text& path, int16_t number, FileMode mode);
  Text LineFileReadLine(int16_t number);
  // The same read, the line handed back as a view of storage the file keeps, so that a caller
  // that only looks at the line copies none of its bytes. The view is valid until the next read
  // of that file or its close.
  std::string_view LineFileReadLineView(int16_t number);
  bool LineFileAtEnd(int16_t number);
  void LineFileWrite(int16_t number, const Text& text);
  void LineFileWriteLine(int16_t number, const Text& text);
  // The same writes of the text that `pieces` make when joined, without joining them first:
  // the file receives the same bytes in the same host transfers. Checking the length of the
  // join is the caller's part.
  void LineFileWrite(int16_t number, std::span<const std::string_view> pieces);
  void LineFileWriteLine(int16_t number, std::span<const std::string_view> pieces);
  // Closing frees the number even when the final transfer fails and raises. Tells what the
  // file was, as FactsOf told it, with how its output was written in the end (nothing known for
  // a number that was not open).
  LineFileFacts LineFileClose(int16_t number);
  // Closes every open file in ascending number order; stops at the first close that raises
  // (that file's number is free by then, so calling it again goes on with the rest). Closing an
  // output puts what was written in the output's place: the run is done with it.
  void LineFileCloseAll();
  // The same for a run that did not finish: an output being replaced is dropped and its file
  // stays as it was (or absent); an output written in place keeps what was written, as
  // LineFileCloseAll leaves it.
  void LineFileDiscardAll();
  bool AnyOpen() const;

  // Sees the bytes of every text handed to a file open for output, before they are buffered,
  // so that a test can tell what a file should hold from what the program meant to write.
  using WriteObserver = std::function<void(int16_t number, std::string_view bytes)>;
  void SetWriteObserver(WriteObserver observer);

  // True when the output path, looked up as an output's name is, and the input path name the
  // same file: equal resolved names, or one file on the host (device and inode) by any names
  // or links. Raises only what resolving either path raises; changes nothing on the host. A
  // path that names nothing yet, and a device name such as "LPT1:", is the same as no other
  // path.
  bool LineFileSameFile(const Text& output, const Text& input);

  // The file open under `number`; nothing known when none is.
  LineFileFacts FactsOf(int16_t number) const;
  // Its line count alone, as FactsOf tells it (0 for a number it knows nothing of), without
  // copying the file's names: for a caller that notes it at every block of a list.
  int64_t LinesOf(int16_t number) const;

 private:
  std::unique_ptr<LineFileTableState> state_;  // line_file.h
};

}  // namespace varnox
