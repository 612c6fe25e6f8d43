// The program's 25 by 80 colour text screen, with its bell, tone and key wait.
//
// Whether standard output is a terminal is decided once, at the start. When it is (console
// mode), the screen model is the truth, and a renderer brings the model to the terminal: at
// most about 60 frames a second from a thread of its own, and at once before a beep, a wait, a
// key read and at the end. When it is a file or a pipe (redirected mode), printed texts go
// there through a RedirectedOutput instead, as plain bytes with CR LF line ends, and the
// screen operations write nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/sound.h"
#include "platform/terminal.h"
#include "services/console/console_sound.h"
#include "services/console/frame_pacer.h"
#include "services/console/redirected_output.h"
#include "services/console/screen_model.h"
#include "services/console/screen_renderer.h"
#include "services/text/text.h"

namespace varnox {

class TextConsole {
 public:
  // On demand, the screen reaches the terminal only on FlushScreen; redirected, each line goes
  // out in a write of its own as it ends.
  using Frames = varnox::Frames;

  // The host objects must outlive the console.
  TextConsole(platform::Terminal& terminal, platform::Keyboard& keyboard, platform::Clock& clock,
              platform::Sound& sound, Frames frames = Frames::kPaced);
  // Gives the console back if ConsoleFinish was never called.
  ~TextConsole();
  TextConsole(const TextConsole&) = delete;
  TextConsole& operator=(const TextConsole&) = delete;

  void ConsoleStart();
  void ConsoleFinish();
  void ConsoleClear();
  void ConsoleSetColor(int16_t foreground, int16_t background);
  void ConsolePrint(const Text& text);
  void ConsolePrintLine(const Text& text);
  void ConsoleSetView(int16_t top, int16_t bottom);
  void ConsoleBeep();
  void ConsoleTone(int16_t frequency, float duration);
  void ConsoleWait(int32_t seconds);

  bool Redirected() const;

  // Redirected mode: standard output is a file that may turn out to be one of the run's inputs,
  // so what is written there waits, unchanged, until the run knows its files: then it goes out
  // (ConsoleReleaseOutput, and at the latest ConsoleFinish), or is dropped with all that comes
  // after it (ConsoleDropOutput), leaving the file as it was. In console mode they do nothing.
  void ConsoleHoldOutput();
  void ConsoleReleaseOutput();
  void ConsoleDropOutput();

  // What the unhandled report needs, bypassing the console's colour operations:
  // raw bytes as a program writes them to standard output (in console mode they land in the
  // screen model at the cursor, CR/LF/BEL acting as on a teletype, and reach the terminal at
  // once; redirected, they are written unchanged to standard output);
  void ConsoleWriteRaw(std::string_view bytes);
  // whether standard input and standard output are both terminals;
  bool StandardStreamsAreTerminals() const;
  // the key prompt's pause, discard of waiting keys and one key read without echo.
  void ConsolePause(std::chrono::milliseconds duration);
  void ConsoleDiscardKeys();
  void ConsoleReadKey();

  // Brings the terminal up to date with the model now (console mode only).
  void FlushScreen();
  // A copy of the screen model, as it is now.
  ScreenModel Screen() const;

 private:
  void ScreenChanged();
  void Print(const Text& text, bool lineEnd);
  void Beep();

  platform::Terminal& terminal_;
  platform::Keyboard& keyboard_;
  platform::Clock& clock_;
  const Frames frames_;
  ConsoleSound sound_;
  bool started_ = false;
  bool finished_ = false;
  // From the start on, in redirected mode: what prints, bells and raw bytes go through.
  std::optional<RedirectedOutput> redirected_;

  // The model is changed by the program's thread and read by the pacer's.
  mutable std::mutex modelMutex_;
  ScreenModel model_;

  // Console mode: held while a frame is built and written, so that frames and bells reach the
  // terminal whole and in order.
  std::mutex outputMutex_;
  ScreenRenderer renderer_;
  ScreenModel snapshot_;  // the model as the frame being built draws it
  uint64_t renderedVersion_ = 0;
  std::string emergencyRestore_;

  std::unique_ptr<FramePacer> pacer_;  // console mode, paced: the screen's frames
  bool flushEachChange_ = false;       // paced, but the pacer's thread could not be made
};

}  // namespace varnox
