#include "driver/error_trap.h"

#include <chrono>
#include <new>
#include <string>

#include "driver/diagnostics.h"

namespace varnox {

namespace {

constexpr std::string_view kModuleName = "VARNOX  ";

// Before the key prompt's wait, so that a key still held from the report is not taken for it.
constexpr std::chrono::milliseconds kKeyPromptPause{250};

}  // namespace

template <typename Work>
std::optional<ErrorTrap::Caught> ErrorTrap::Catch(RaiseSite here, Work work) {
  try {
    work();
    return std::nullopt;
  } catch (const RaisedError& error) {
    errorNumber_ = error.Number();
    return Caught{error, true};
  } catch (const std::bad_alloc&) {
    return Caught{RaisedError(kOutOfMemory, here), false};
  }
}

int ErrorTrap::Run(const std::function<uint8_t()>& body) {
  uint8_t status = 0;
  if (const std::optional<Caught> caught = Catch(RaiseSite::Here(), [&] { status = body(); })) {
    return TakeError(*caught);
  }
  return ProgramEnd(status);
}

void ErrorTrap::ArmErrorTrap() {
  armed_ = true;
  errorNumber_ = 0;
}

int ErrorTrap::TakeError(const Caught& error) {
  // Standard output is a file of the run, which must get nothing: not the screen's lines so
  // far, not the report.
  const LineFileFailure* failure = error.error.Find<LineFileFailure>();
  if (failure && failure->sameAsStandardOutput) console_.ConsoleDropOutput();
  const uint16_t number = error.error.Number();
  const bool trappable =
      error.raised && armed_ && !handling_ && !ending_ && number >= 1 && number <= 255;
  if (!trappable) return UnhandledPath(error);
  if (diagnostics_) diagnostics_->ErrorTaken(error.error, false);
  return Report();
}

int ErrorTrap::Report() {
  handling_ = true;
  const std::optional<Caught> caught = Catch(RaiseSite::Here(), [this] {
    console_.ConsoleTone(300, 1);
    console_.ConsolePrintLine(Text());
    console_.ConsoleSetColor(12, 0);
    console_.ConsolePrintLine("Error #" +
                              TextTrimLeft(NumberToText(static_cast<int16_t>(errorNumber_))) +
                              " Has Occured!");
    console_.ConsolePrintLine("Probable Cause is Invalid List Format");
    console_.ConsoleWait(4);
  });
  if (caught) return UnhandledPath(*caught);
  // A caller that is told only "0" cannot tell a half-written output from a finished one: the
  // status is the number of the error reported.
  return ProgramEnd(static_cast<uint8_t>(errorNumber_));
}

int ErrorTrap::ProgramEnd(uint8_t status) {
  errorNumber_ = 0;
  exitStatus_ = status;
  return EndRun();
}

int ErrorTrap::UnhandledPath(const Caught& error) {
  WriteUnhandledReport(error);
  return EndRun();
}

void ErrorTrap::WriteUnhandledReport(const Caught& error) {
  if (diagnostics_) diagnostics_->ErrorTaken(error.error, true);
  unhandled_ = true;
  exitStatus_ = 255;
  std::string report = "\r\n";
  report += ErrorMessage(error.error.Number());
  report += " in ";
  report += "line ";
  report += "No line number in ";
  report += "module ";
  report += kModuleName;
  report += " at address ";
  report += ErrorLocationValue(error.error.Where());
  report += "\r\n";
  console_.ConsoleWriteRaw(report);
}

int ErrorTrap::EndRun() {
  ending_ = true;
  // A close that fails gets its own report; its file is closed by then, so the loop goes on
  // with the files after it. A run that ends here did not finish its output, if it had one
  // open: the output's old file stays.
  while (const std::optional<Caught> caught =
             Catch(RaiseSite::Here(), [this] { files_.LineFileDiscardAll(); })) {
    WriteUnhandledReport(*caught);
  }
  if (unhandled_ && console_.StandardStreamsAreTerminals()) KeyPrompt();
  console_.ConsoleFinish();
  // Only now, below the screen's last byte and with the terminal restored.
  if (diagnostics_) diagnostics_->RunEnded(exitStatus_);
  return exitStatus_;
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
