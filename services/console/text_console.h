// The program's 25 by 80 colour text screen, with its bell, tone and key wait.
//
// The screen model is the truth. When standard output is a terminal (console mode), a renderer
// brings the model to it: at most about 60 frames a second from a thread of its own, and at
// once before a beep, a wait, a key read and at the end. When standard output is a file or a
// pipe (redirected mode), printed texts go there as plain bytes with CR LF line ends instead,
// whole lines only: paced, the lines printed within a frame time go out together in one write
// from the same thread, and at once before a bell, a wait, raw bytes and at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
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
  // after it (ConsoleDropOutput), leaving the file as it was.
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
  // Redirected mode: a line has ended in pendingLine_: it goes out now, or with the other lines
  // of its frame.
  void LineEnded();
  // Redirected mode: writes the waiting lines and what prints have left without a line end.
  void WritePendingLine();
  // Redirected mode, from the pacer: writes the waiting lines.
  void WriteWaitingLines();
  // The same with outputMutex_ held.
  void WriteWaitingLinesLocked();
  // Redirected mode, with outputMutex_ held: `bytes` to standard output, or held, or dropped.
  void WriteOut(std::string_view bytes);

  platform::Terminal& terminal_;
  platform::Keyboard& keyboard_;
  platform::Clock& clock_;
  const Frames frames_;
  ConsoleSound sound_;
  RedirectedOutput redirectedOutput_;
  std::string pendingLine_;  // redirected: printed bytes whose line has not ended yet
  // Redirected and paced: whole lines waiting for the next frame, under outputMutex_.
  std::string waitingLines_;
  bool started_ = false;
  bool finished_ = false;
  bool redirected_ = false;
  // Redirected: whether standard output is written, held back or dropped, under outputMutex_.
  enum class Hold { kNone, kHolding, kDropping };
  Hold hold_ = Hold::kNone;
  std::string held_;

  // The model is changed by the program's thread and read by the pacer's.
  mutable std::mutex modelMutex_;
  ScreenModel model_;

  // Held while a frame is built and written, so that frames and bells reach the terminal whole
  // and in order.
  std::mutex outputMutex_;
  ScreenRenderer renderer_;
  ScreenModel snapshot_;  // the model as the frame being built draws it
  uint64_t renderedVersion_ = 0;
  std::string emergencyRestore_;

  std::unique_ptr<FramePacer> pacer_;
  bool flushEachChange_ = false;  // paced, but the pacer's thread could not be made
};

}  // namespace varnox
