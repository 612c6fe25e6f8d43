#include "services/console/redirected_output.h"

#include <system_error>

namespace varnox {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr int kScreenWidth = 80;
// Paced, there is nothing to do between frames.
constexpr std::chrono::nanoseconds kNoIdleWork = std::chrono::hours(1);
// Paced, lines this long together go out at once rather than wait for the frame: the most that
// a pipe takes in one piece (PIPE_BUF), so that nothing that waits grows without bound when
// nobody reads the pipe.
constexpr size_t kWaitingLinesLimit = 4096;

// The bytes that act on the column: tab, LF, VT, FF and CR, 0x09 to 0x0D.
bool MovesTheColumn(char c) {
  return static_cast<unsigned char>(c - '\t') <= '\r' - '\t';
}

}  // namespace

RedirectedOutput::RedirectedOutput(platform::Terminal& terminal, platform::Clock& clock,
                                   Frames frames)
    : terminal_(terminal) {
  if (frames != Frames::kPaced) return;
  try {
    // A run shows a line for every area it reaches; on a list of many small areas a write for
    // each costs more than all the rest of the run's own work, so the lines of a frame time go
    // out together. The pacer's thread only writes: the host may keep it apart from the rest
    // (under the output lock, as a line would be).
    pacer_ = std::make_unique<FramePacer>(
        clock, kFrameTime, kNoIdleWork, [this] { WriteWaitingLines(); }, nullptr,
        [this] {
          std::lock_guard output(mutex_);
          terminal_.BeginWriterThread();
        });
  } catch (const std::system_error&) {
    // No thread to be had (a tight process limit): each line goes out as it ends instead.
  }
}

RedirectedOutput::~RedirectedOutput() = default;

void RedirectedOutput::Append(std::string_view text) {
  const int cellsLeft = kScreenWidth + 1 - column_;
  // Past column 81 not even an empty text fits.
  if (cellsLeft < 0 || (static_cast<int>(text.size()) > cellsLeft && column_ != 1)) {
    pendingLine_ += kLineEnd;
    column_ = 1;
  }
  // Nearly every byte goes out as it is and takes a column: such bytes go out by runs.
  while (!text.empty()) {
    size_t plain = 0;
    while (plain < text.size() && !MovesTheColumn(text[plain])) ++plain;
    pendingLine_.append(text.data(), plain);
    column_ += static_cast<int>(plain);
    if (plain == text.size()) break;
    const char c = text[plain];
    text.remove_prefix(plain + 1);
    switch (c) {
      case '\n':
      case '\r':
        pendingLine_ += kLineEnd;
        column_ = 1;
        break;
      case '\v':
      case '\f':
        pendingLine_ += c;
        column_ = 1;
        break;
      default:  // tab
        pendingLine_ += c;
        column_ = (column_ + 8) / 8 * 8 + 1;
        break;
    }
  }
}

void RedirectedOutput::Print(std::string_view text) {
  Append(text);
}

void RedirectedOutput::PrintLine(std::string_view text) {
  Append(text);
  pendingLine_ += kLineEnd;
  column_ = 1;
  LineEnded();
}

void RedirectedOutput::LineEnded() {
  if (!pacer_) {
    Flush();
    return;
  }
  std::unique_lock output(mutex_);
  waitingLines_ += pendingLine_;
  pendingLine_.clear();
  if (waitingLines_.size() >= kWaitingLinesLimit) {
    WriteWaitingLinesLocked();
    return;
  }
  output.unlock();
  pacer_->Notify();
}

void RedirectedOutput::Flush() {
  std::lock_guard output(mutex_);
  waitingLines_ += pendingLine_;
  pendingLine_.clear();
  WriteWaitingLinesLocked();
}

void RedirectedOutput::WriteRaw(std::string_view bytes) {
  Flush();
  std::lock_guard output(mutex_);
  WriteOut(bytes);
}

void RedirectedOutput::WriteWaitingLines() {
  std::lock_guard output(mutex_);
  WriteWaitingLinesLocked();
}

void RedirectedOutput::WriteWaitingLinesLocked() {
  if (waitingLines_.empty()) return;
  WriteOut(waitingLines_);
  waitingLines_.clear();
}

void RedirectedOutput::WriteOut(std::string_view bytes) {
  switch (way_) {
    case Way::kWrite:
      terminal_.Write(bytes);
      return;
    case Way::kHold:
      held_ += bytes;
      return;
    case Way::kDrop:
      return;
  }
}

void RedirectedOutput::Hold() {
  std::lock_guard output(mutex_);
  if (way_ == Way::kWrite) way_ = Way::kHold;
}

void RedirectedOutput::Release() {
  std::lock_guard output(mutex_);
  if (way_ != Way::kHold) return;
  way_ = Way::kWrite;
  if (!held_.empty()) terminal_.Write(held_);
  held_.clear();
  held_.shrink_to_fit();
}

void RedirectedOutput::Drop() {
  std::lock_guard output(mutex_);
  way_ = Way::kDrop;
  held_.clear();
}

void RedirectedOutput::Finish() {
  pacer_.reset();
  Flush();
  Release();
}

}  // namespace varnox
