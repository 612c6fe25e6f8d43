// The program's 25 by 80 colour text screen, with its bell, tone and key wait.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "services/text.h"

namespace varnox {

class TextConsole {
 public:
  // (Constructor: takes the platform's terminal, keyboard, clock and sound.)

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
};

}  // namespace varnox
