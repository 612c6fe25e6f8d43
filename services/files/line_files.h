// Line files: numbered sequential text files (1 to 255), read by lines and written through a
// 512-byte buffer, every failure raised as a numbered error.
#pragma once

#include <array>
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
#include "services/text/text.h"

namespace varnox {

enum class FileMode { kInput, kOutput };

struct LineFile;
struct OpenTarget;

// What the run's diagnostic can tell about one file of the table.
struct LineFileFacts {
  bool known = false;  // the number is open, or was the last one closed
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

// The line-file operation that a raised error abandoned, as the table noted it when the
// operation began (nothing is caught on the way out).
struct LineFileFailure {
  enum class Step { kNone, kOpen, kRead, kAtEnd, kWrite, kClose };
  Step step = Step::kNone;  // kNone: the error came from outside the line files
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
  // The same read into `line`, whose storage is kept from line to line. A read that raises
  // leaves `line` with no meaning.
  void LineFileReadLine(int16_t number, Text& line);
  // The same read, the line handed back as a view: of the file's own buffer when the line lies
  // whole in it, as nearly every line does, so that none of its bytes is copied; else of
  // storage the file keeps. The view is valid until the next read of that file or its close.
  std::string_view LineFileReadLineView(int16_t number);
  bool LineFileAtEnd(int16_t number);
  void LineFileWrite(int16_t number, const Text& text);
  void LineFileWriteLine(int16_t number, const Text& text);
  // The same writes of the text that `pieces` make when joined, without joining them first:
  // the file receives the same bytes in the same host transfers. Checking the length of the
  // join is the caller's part.
  void LineFileWrite(int16_t number, std::span<const std::string_view> pieces);
  void LineFileWriteLine(int16_t number, std::span<const std::string_view> pieces);
  // The same with `length`, the length of the join, as a caller that built the pieces knows it
  // already: a write that fits in the buffer then looks at the room once, not at every piece.
  void LineFileWrite(int16_t number, std::span<const std::string_view> pieces, size_t length);
  void LineFileWriteLine(int16_t number, std::span<const std::string_view> pieces, size_t length);
  // Closing frees the number even when the final transfer fails and raises.
  void LineFileClose(int16_t number);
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
  void SetWriteObserver(WriteObserver observer) { writeObserver_ = std::move(observer); }

  // True when the output path, looked up as an output's name is, and the input path name the
  // same file: equal resolved names, or one file on the host (device and inode) by any names
  // or links. Raises only what resolving either path raises; changes nothing on the host. A
  // path that names nothing yet, and a device name such as "LPT1:", is the same as no other
  // path.
  bool LineFileSameFile(const Text& output, const Text& input);

  // The operation in progress when the last error was raised, or kNone. For the diagnostic,
  // read before the files are closed; what the table noted is a few stores per call.
  LineFileFailure LastFailure() const;
  // The file open under `number`, or the one last closed under it.
  LineFileFacts FactsOf(int16_t number) const;
  // Its line count alone, as FactsOf tells it (0 for a number it knows nothing of), without
  // copying the file's names: for a caller that notes it at every block of a list.
  int64_t LinesOf(int16_t number) const;

 private:
  using Step = LineFileFailure::Step;
  void Begin(int16_t number, Step step) {
    activeNumber_ = number;
    activeStep_ = step;
  }
  void Done() { activeStep_ = Step::kNone; }

  static constexpr int16_t kLastNumber = 255;

  // The open file under `number`; nothing for a number outside 1 to 255 or free.
  LineFile* Find(int16_t number) const {
    if (number < 1 || number > kLastNumber) return nullptr;
    return slots_[static_cast<size_t>(number)].get();
  }
  // Raises 55 when an open file is the same as the one to open (by name, or by device and
  // inode when `identity` is given) and either of them is for output.
  void RefuseSameFile(const Text& name, const platform::FileInfo* identity, FileMode mode);
  // Input: the file that `number` names if it is open for input; raises 52 or 62 if not.
  LineFile& InputFile(int16_t number);
  // Input: the next line of `file`, counted; see LineFileReadLineView.
  std::string_view ReadLine(LineFile& file);
  // Takes the next line of `file` into `line`, counted, if it lies whole in the buffer, as nearly
  // every line does; else takes nothing and tells so.
  bool TakeWholeLine(LineFile& file, std::string_view& line);
  // The same for a line that does not lie whole in the buffer: TakeLineAcrossBlocks, or if it
  // cannot, GatherLine.
  std::string_view ReadLineSlowly(LineFile& file);
  // Takes the next line into `line` as TakeWholeLine does, after reading the next block behind
  // the line's first bytes, when the line is cut by the block's end and nothing else.
  bool TakeLineAcrossBlocks(LineFile& file, std::string_view& line);
  // Any line, gathered byte by byte in the file's storage.
  std::string_view GatherLine(LineFile& file);
  // Input: whether a byte is there to read, reading the next block when the buffer is used up.
  bool ByteAvailable(LineFile& file);
  // Input: the next block into the buffer, behind its first `kept` bytes (the rest of it used
  // up); false at the end of the data.
  bool ReadBlock(LineFile& file, size_t kept = 0);
  // Output: the file that `number` names if it is open for output; raises 52 or 54 if not.
  LineFile& OutputFile(int16_t number);
  // Stores the bytes of one text, given in pieces, in the buffer, transferring it whenever it
  // is full; then the line end, if asked for, as a text of its own, counted; and ends the
  // operation.
  void Put(int16_t number, LineFile& file, std::span<const std::string_view> pieces, size_t length,
           bool lineEnd);
  // Output: the buffer's first kBufferSize bytes, full, go out; the bytes past them move to the
  // front.
  void TransferFullBlock(int16_t number, LineFile& file);
  // The same from `piece` on, the observer told first if `observe`: the rare ways of Put.
  void PutSlowly(int16_t number, const std::string_view* piece, const std::string_view* last,
                 bool observe, bool lineEnd);
  // Tells the write observer the bytes that Put is given.
  void Observe(int16_t number, std::span<const std::string_view> pieces, bool lineEnd);
  // The same for the pieces of a text from the first that does not fit in the buffer.
  void PutInBlocks(int16_t number, LineFile& file, std::span<const std::string_view> pieces);
  // The long rest of a text in one transfer: the rest of its current piece, and the pieces
  // after it.
  void TransferRest(int16_t number, std::string_view bytes,
                    std::span<const std::string_view> later);
  void TransferBuffer(int16_t number);
  void Transfer(int16_t number, const char* data, size_t size);
  [[noreturn]] void FailTransfer(int16_t number, uint16_t error);
  // Closes the handle and frees the number, dropping a new file that has not taken its
  // output's name; tells how the host's close went.
  platform::HostCondition Release(int16_t number);
  // Output: finds, opens or makes the host files of an output open.
  void OpenOutput(LineFile& file, const OpenTarget& target);
  // Raises 55 when standard output or standard error is the file `info` describes.
  void RefuseStandardStreams(const platform::FileInfo& info);

  platform::FileSystem& files_;
  std::array<std::unique_ptr<LineFile>, kLastNumber + 1> slots_;
  // The file that the last read found open for input under its number, and the one that the
  // last write found open for output: a walk over a list reads one file and writes another, so
  // nearly every call finds its file here without looking at the table. Forgotten when the
  // number is released. kNoNumber is no int16_t.
  static constexpr int32_t kNoNumber = -0x10000;
  int32_t readNumber_ = kNoNumber;
  LineFile* readFile_ = nullptr;
  int32_t writeNumber_ = kNoNumber;
  LineFile* writeFile_ = nullptr;
  WriteObserver writeObserver_;

  // For LastFailure and FactsOf.
  int16_t activeNumber_ = 0;
  Step activeStep_ = Step::kNone;
  int64_t lostLine_ = 0;
  LineFileFailure openNote_;            // the open in progress: what it found out
  std::unique_ptr<LineFile> released_;  // the file last closed, kept for what it can tell
  int16_t releasedNumber_ = 0;
};

}  // namespace varnox
