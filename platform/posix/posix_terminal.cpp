#include "platform/posix/posix_terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/posix/posix_io.h"
#include "platform/posix/posix_signals.h"

namespace varnox::platform {

bool PosixTerminal::StandardOutputIsTerminal() {
  return ::isatty(STDOUT_FILENO) == 1;
}
bool PosixTerminal::StandardInputIsTerminal() {
  return ::isatty(STDIN_FILENO) == 1;
}

void PosixTerminal::Write(std::string_view bytes) {
  if (posix::Terminating()) return;
  // A failure has nobody to be told to; the console goes on without its screen.
  (void)posix::WriteAll(STDOUT_FILENO, bytes);
}

TerminalSize PosixTerminal::Size() {
  winsize size{};
  if (posix::RetryOnInterrupt([&] { return ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size); }) < 0 ||
      size.ws_row == 0 || size.ws_col == 0) {
    return TerminalSize{};
  }
  return TerminalSize{size.ws_row, size.ws_col};
}

bool PosixTerminal::TakeResize() {
  return posix::TakeWindowChange();
}

bool PosixTerminal::TakeResumed() {
  // Continued in the background ("bg"), the terminal is still another job's.
  return posix::TakeContinued() && ::tcgetpgrp(STDOUT_FILENO) == ::getpgrp();
}

void PosixTerminal::BeginSession(bool watch_screen) {
  posix::BeginSignalSession(watch_screen);
}

void PosixTerminal::EndSession() {
  posix::EndSignalSession();
}

void PosixTerminal::SetEmergencyRestore(std::string_view bytes) {
  posix::SetEmergencyScreenRestore(STDOUT_FILENO, bytes.substr(0, kMaxEmergencyBytes));
}

}  // namespace varnox::platform
