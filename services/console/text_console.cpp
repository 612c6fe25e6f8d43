#include "services/console/text_console.h"

#include <system_error>

#include "services/console/key_wait.h"

namespace varnox {

namespace {

// How often the pacer looks for a resized terminal while nothing else is pending.
constexpr std::chrono::nanoseconds kResizeCheck = std::chrono::milliseconds(50);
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
  const bool redirected = !terminal_.StandardOutputIsTerminal();
  terminal_.BeginSession(!redirected);
  keyboard_.StartWatch(!redirected);
  started_ = true;
  if (redirected) {
    redirected_.emplace(terminal_, clock_, frames_);
    return;
  }
  if (frames_ != Frames::kPaced) return;
  try {
    // The pacer's thread only writes: the host may keep it apart from the rest (under the
    // output lock, as a frame would be).
    pacer_ = std::make_unique<FramePacer>(
        clock_, kFrameTime, kResizeCheck, [this] { FlushScreen(); }, [this] { FlushScreen(); },
        [this] {
          std::lock_guard output(outputMutex_);
          terminal_.BeginWriterThread();
        });
  } catch (const std::system_error&) {
    // No thread to be had (a tight process limit): every change goes out at once instead.
    flushEachChange_ = true;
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
  if (redirected_) {
    redirected_->Finish();
  } else {
    FlushScreen();
    std::lock_guard output(outputMutex_);
    const std::string handback = renderer_.Handback();
    if (!handback.empty()) terminal_.Write(handback);
  }
  terminal_.SetEmergencyRestore("");
  terminal_.EndSession();
}

bool TextConsole::Redirected() const {
  return redirected_.has_value();
}

void TextConsole::ConsoleHoldOutput() {
  if (redirected_) redirected_->Hold();
}

void TextConsole::ConsoleReleaseOutput() {
  if (redirected_) redirected_->Release();
}

void TextConsole::ConsoleDropOutput() {
  if (redirected_) redirected_->Drop();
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
    redirected_->Flush();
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
    if (lineEnd) {
      redirected_->PrintLine(text.Bytes());
    } else {
      redirected_->Print(text.Bytes());
    }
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

void TextConsole::Beep() {
  if (redirected_) {
    redirected_->Flush();  // before the wait for a tone to end
    sound_.WaitForSilence();
    redirected_->WriteRaw(kBellByte);
    return;
  }
  sound_.WaitForSilence();
  FlushScreen();
  std::lock_guard output(outputMutex_);
  terminal_.Write(kBellByte);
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
    redirected_->WriteRaw(bytes);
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
