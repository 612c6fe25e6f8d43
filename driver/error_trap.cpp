#include "driver/error_trap.h"

#include <chrono>
#include <new>
#include <string>

namespace varnox {

namespace {

// Thrown by ProgramEnd: unwinds the abandoned work back to ErrorTrap::Run, so that the run ends
// by returning from main, never by exit().
struct RunEnded {
  int status;
};

constexpr std::string_view kModuleName = "VARNOX  ";

// Before the key prompt's wait, so that a key still held from the report is not taken for it.
constexpr std::chrono::milliseconds kKeyPromptPause{250};

}  // namespace

int ErrorTrap::Run(const std::function<void()>& body) {
  try {
    try {
      body();
      // The body always ends the run itself; should it return, the run still ends in order.
      ProgramEnd();
    } catch (const RaisedError& error) {
      TakeError(error);
    } catch (const UntrappableFailure& failure) {
      UnhandledPath(0, failure.Message(), failure.Where());
    } catch (const std::bad_alloc&) {
      UnhandledPath(kOutOfMemory, ErrorMessage(kOutOfMemory), RaiseSite::Here());
    }
  } catch (const RunEnded& end) {
    return end.status;
  }
}

void ErrorTrap::ArmErrorTrap() {
  armed_ = true;
  errorNumber_ = 0;
}

void ErrorTrap::TakeError(const RaisedError& error) {
  errorNumber_ = error.Number();
  const bool trappable =
      armed_ && !handling_ && !ending_ && error.Number() >= 1 && error.Number() <= 255;
  if (!trappable) UnhandledPath(error.Number(), ErrorMessage(error.Number()), error.Where());
  if (listener_) listener_->ErrorTaken(errorNumber_, ErrorMessage(errorNumber_), false);
  Report();
}

void ErrorTrap::Report() {
  handling_ = true;
  try {
    console_.ConsoleTone(300, 1);
    console_.ConsolePrintLine(Text());
    console_.ConsoleSetColor(12, 0);
    console_.ConsolePrintLine("Error #" +
                              TextTrimLeft(NumberToText(static_cast<int16_t>(errorNumber_))) +
                              " Has Occured!");
    console_.ConsolePrintLine("Probable Cause is Invalid List Format");
    console_.ConsoleWait(4);
  } catch (const RaisedError& error) {
    errorNumber_ = error.Number();
    UnhandledPath(error.Number(), ErrorMessage(error.Number()), error.Where());
  } catch (const UntrappableFailure& failure) {
    UnhandledPath(0, failure.Message(), failure.Where());
  } catch (const std::bad_alloc&) {
    UnhandledPath(kOutOfMemory, ErrorMessage(kOutOfMemory), RaiseSite::Here());
  }
  // A caller that is told only "0" cannot tell a half-written output from a finished one: the
  // status is the number of the error reported.
  ProgramEnd(static_cast<uint8_t>(errorNumber_));
}

void ErrorTrap::ProgramEnd(uint8_t status) {
  errorNumber_ = 0;
  exitStatus_ = status;
  EndRun();
}

void ErrorTrap::UnhandledPath(uint16_t number, std::string_view message, const RaiseSite& where) {
  WriteUnhandledReport(number, message, where);
  EndRun();
}

void ErrorTrap::WriteUnhandledReport(uint16_t number, std::string_view message,
                                     const RaiseSite& where) {
  if (listener_) listener_->ErrorTaken(number, message, true);
  unhandled_ = true;
  exitStatus_ = 255;
  std::string report = "\r\n";
  report += message;
  report += " in ";
  report += "line ";
  report += "No line number in ";
  report += "module ";
  report += kModuleName;
  report += " at address ";
  report += ErrorLocationValue(where);
  report += "\r\n";
  console_.ConsoleWriteRaw(report);
}

void ErrorTrap::EndRun() {
  ending_ = true;
  // A close that fails gets its own report; its file is closed by then, so the loop goes on
  // with the files after it.
  for (;;) {
    try {
      files_.LineFileCloseAll();
      break;
    } catch (const RaisedError& error) {
      errorNumber_ = error.Number();
      WriteUnhandledReport(error.Number(), ErrorMessage(error.Number()), error.Where());
    } catch (const UntrappableFailure& failure) {
      WriteUnhandledReport(0, failure.Message(), failure.Where());
    } catch (const std::bad_alloc&) {
      WriteUnhandledReport(kOutOfMemory, ErrorMessage(kOutOfMemory), RaiseSite::Here());
    }
  }
  if (unhandled_ && console_.StandardStreamsAreTerminals()) KeyPrompt();
  console_.ConsoleFinish();
  // Only now, below the screen's last byte and with the terminal restored.
  if (listener_) listener_->RunEnded(exitStatus_);
  throw RunEnded{exitStatus_};
}

void ErrorTrap::KeyPrompt() {
  console_.ConsoleWriteRaw("\r\nHit any key to return to system");
  console_.ConsolePause(kKeyPromptPause);
  console_.ConsoleDiscardKeys();
  console_.ConsoleReadKey();
  console_.ConsoleDiscardKeys();
  console_.ConsoleWriteRaw("\r\n");
}

}  // namespace varnox
