#include "services/console/text_console.h"

#include <system_error>

#include "services/console/key_wait.h"

namespace varnox {

namespace {

// How often the pacer looks for a resized terminal while nothing else is pending.
constexpr std::chrono::nanoseconds kResizeCheck = std::chrono::milliseconds(50);
// Redirected, there is nothing to look for in between.
constexpr std::chrono::nanoseconds kNoIdleWork = std::chrono::hours(1);
// Redirected and paced, lines this long together go out at once rather than wait for the frame:
// the most that a pipe takes in one piece (PIPE_BUF), so that nothing that waits grows without
// bound when nobody reads the pipe.
constexpr size_t kWaitingLinesLimit = 4096;
constexpr std::string_view kBellByte = "\x07";
// Cancels an escape sequence that a signal may have cut short in the middle of a frame.
constexpr std::string_view kCancelSequence = "\x18";

}  // namespace

TextConsole::TextConsole(platform::Terminal& terminal, platform::Keyboard& keyboard,
                         platform::Clock& clock, platform::Sound& sound, Frames frames)
    : terminal_(terminal),
      keyboard_(keyboard),
      clock_(clock),
      frames_(frames),
      sound_(clock, sound) {}

TextConsole::~TextConsole() {
  try {
    ConsoleFinish();
  } catch (...) {
    // Nothing can be reported from here.
  }
}

void TextConsole::ConsoleStart() {
  if (started_) return;
  redirected_ = !terminal_.StandardOutputIsTerminal();
  terminal_.BeginSession(!redirected_);
  keyboard_.StartWatch(!redirected_);
  started_ = true;
  if (frames_ == Frames::kPaced) {
    try {
      // Redirected, a run shows a line for every area it reaches; on a list of many small
      // areas a write for each costs more than all the rest of the run's own work, so the
      // lines of a frame time go out together. Either way the pacer's thread only writes: the
      // host may keep it apart from the rest (under the output lock, as a frame would be).
      auto writer = [this] {
        std::lock_guard output(outputMutex_);
        terminal_.BeginWriterThread();
      };
      pacer_ = redirected_ ? std::make_unique<FramePacer>(
                                 clock_, kFrameTime, kNoIdleWork, [this] { WriteWaitingLines(); },
                                 nullptr, writer)
                           : std::make_unique<FramePacer>(
                                 clock_, kFrameTime, kResizeCheck, [this] { FlushScreen(); },
                                 [this] { FlushScreen(); }, writer);
    } catch (const std::system_error&) {
      // No thread to be had (a tight process limit): every change goes out at once instead.
      flushEachChange_ = true;
    }
  }
}

// The console's half of the way out; the host keeps its half (terminal settings, signals, the
// restore bytes) in one place, on Linux platform::PosixConsole.
void TextConsole::ConsoleFinish() {
  if (!started_ || finished_) return;
  finished_ = true;
  pacer_.reset();
  sound_.Silence();
  keyboard_.EndWatch();
  WritePendingLine();
  ConsoleReleaseOutput();
  if (!redirected_) {
    FlushScreen();
    std::lock_guard output(outputMutex_);
    const std::string handback = renderer_.Handback();
    if (!handback.empty()) terminal_.Write(handback);
  }
  terminal_.SetEmergencyRestore("");
  terminal_.EndSession();
}

bool TextConsole::Redirected() const {
  return redirected_;
}

void TextConsole::ConsoleHoldOutput() {
  std::lock_guard output(outputMutex_);
  if (redirected_ && hold_ == Hold::kNone) hold_ = Hold::kHolding;
}

void TextConsole::ConsoleReleaseOutput() {
  std::lock_guard output(outputMutex_);
  if (hold_ != Hold::kHolding) return;
  hold_ = Hold::kNone;
  if (!held_.empty()) terminal_.Write(held_);
  held_.clear();
  held_.shrink_to_fit();
}

void TextConsole::ConsoleDropOutput() {
  std::lock_guard output(outputMutex_);
  if (!redirected_) return;
  hold_ = Hold::kDropping;
  held_.clear();
}

void TextConsole::WriteOut(std::string_view bytes) {
  switch (hold_) {
    case Hold::kNone:
      terminal_.Write(bytes);
      return;
    case Hold::kHolding:
      held_ += bytes;
      return;
    case Hold::kDropping:
      return;
  }
}

bool TextConsole::StandardStreamsAreTerminals() const {
  return terminal_.StandardInputIsTerminal() && terminal_.StandardOutputIsTerminal();
}

ScreenModel TextConsole::Screen() const {
  std::lock_guard lock(modelMutex_);
  return model_;
}

void TextConsole::ScreenChanged() {
  if (pacer_) {
    pacer_->Notify();
  } else if (flushEachChange_) {
    FlushScreen();
  }
}

void TextConsole::FlushScreen() {
  if (!started_) return;
  if (redirected_) {
    WritePendingLine();
    return;
  }
  std::lock_guard output(outputMutex_);
  // Back from a stop: the shell had the terminal meanwhile, with its own settings and output.
  const bool resumed = terminal_.TakeResumed();
  if (resumed) {
    keyboard_.Resume();
    renderer_.Reclaim();
  }
  const bool resized = terminal_.TakeResize();
  if (resized) renderer_.Invalidate();
  {
    std::lock_guard lock(modelMutex_);
    if (!resized && !resumed && model_.Version() == renderedVersion_) return;
    snapshot_ = model_;
    renderedVersion_ = model_.Version();
  }
  const std::string frame = renderer_.Frame(snapshot_, terminal_.Size());
  // The bytes that give back the screen as this frame leaves it are published before the frame
  // goes out: a signal that ends the run while the frame is on its way (or just after) finds them.
  const std::string handback = renderer_.Handback();
  const std::string restore = handback.empty() ? handback : std::string(kCancelSequence) + handback;
  if (restore != emergencyRestore_) {
    emergencyRestore_ = restore;
    terminal_.SetEmergencyRestore(restore);
  }
  if (!frame.empty()) terminal_.Write(frame);
}

void TextConsole::ConsoleClear() {
  if (redirected_) return;
  {
    std::lock_guard lock(modelMutex_);
    model_.Clear();
  }
  ScreenChanged();
}

void TextConsole::ConsoleSetColor(int16_t foreground, int16_t background) {
  std::lock_guard lock(modelMutex_);
  model_.SetColor(foreground, background);
}

void TextConsole::ConsolePrint(const Text& text) {
  Print(text, false);
}

void TextConsole::ConsolePrintLine(const Text& text) {
  Print(text, true);
}

void TextConsole::Print(const Text& text, bool lineEnd) {
  if (redirected_) {
    // A line goes out in one write, however many prints it was made of: what a print leaves
    // without a line end waits for the rest of its line, or for anything that must not find
    // it unwritten (a bell, a wait, raw bytes, the end).
    if (!lineEnd) {
      redirectedOutput_.AppendPrint(pendingLine_, text.Bytes());
      return;
    }
    redirectedOutput_.AppendPrintLine(pendingLine_, text.Bytes());
    LineEnded();
    return;
  }
  {
    std::unique_lock lock(modelMutex_);
    // A bell byte first brings the terminal up to date, which reads the model: unlock for it.
    model_.Print(text.Bytes(), [&] {
      lock.unlock();
      Beep();
      lock.lock();
    });
    if (lineEnd) model_.LineEnd();
  }
  ScreenChanged();
}

void TextConsole::ConsoleSetView(int16_t top, int16_t bottom) {
  if (redirected_) return;
  {
    std::lock_guard lock(modelMutex_);
    model_.SetView(top, bottom);
  }
  ScreenChanged();
}

void TextConsole::LineEnded() {
  if (!pacer_) {
    WritePendingLine();
    return;
  }
  std::unique_lock output(outputMutex_);
  waitingLines_ += pendingLine_;
  pendingLine_.clear();
  if (waitingLines_.size() >= kWaitingLinesLimit) {
    WriteWaitingLinesLocked();
    return;
  }
  output.unlock();
  pacer_->Notify();
}

void TextConsole::WritePendingLine() {
  std::lock_guard output(outputMutex_);
  waitingLines_ += pendingLine_;
  pendingLine_.clear();
  WriteWaitingLinesLocked();
}

void TextConsole::WriteWaitingLines() {
  std::lock_guard output(outputMutex_);
  WriteWaitingLinesLocked();
}

void TextConsole::WriteWaitingLinesLocked() {
  if (waitingLines_.empty()) return;
  WriteOut(waitingLines_);
  waitingLines_.clear();
}

void TextConsole::Beep() {
  if (redirected_) WritePendingLine();  // before the wait for a tone to end
  sound_.WaitForSilence();
  FlushScreen();
  std::lock_guard output(outputMutex_);
  if (redirected_) {
    WriteOut(kBellByte);
  } else {
    terminal_.Write(kBellByte);
  }
}

void TextConsole::ConsoleBeep() {
  Beep();
}

void TextConsole::ConsoleTone(int16_t frequency, float duration) {
  sound_.Tone(frequency, duration);
}

void TextConsole::ConsoleWait(int32_t seconds) {
  FlushScreen();
  WaitForKeyOrTime(keyboard_, clock_, seconds);
}

void TextConsole::ConsoleWriteRaw(std::string_view bytes) {
  if (redirected_) {
    WritePendingLine();
    std::lock_guard output(outputMutex_);
    WriteOut(bytes);
    return;
  }
  {
    std::unique_lock lock(modelMutex_);
    model_.WriteTeletype(bytes, [&] {
      lock.unlock();
      Beep();
      lock.lock();
    });
  }
  FlushScreen();
}

void TextConsole::ConsolePause(std::chrono::milliseconds duration) {
  FlushScreen();
  clock_.SleepFor(duration);
}

void TextConsole::ConsoleDiscardKeys() {
  keyboard_.DiscardKeys();
}

void TextConsole::ConsoleReadKey() {
  FlushScreen();
  keyboard_.ReadKey();
}

}  // namespace varnox
