/*
 * Asks the descriptors themselves whether they are terminals and how large the screen is, and
 * forwards the rest to the shared console owner. No session flag, pending resize or restore bytes
 * are kept here, so the console's state is the one that counts.
 */
#include "platform/posix/posix_terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/posix/posix_io.h"

namespace varnox::platform {

bool PosixTerminal::StandardOutputIsTerminal() {
  return ::isatty(STDOUT_FILENO) == 1;
}
bool PosixTerminal::StandardInputIsTerminal() {
  return ::isatty(STDIN_FILENO) == 1;
}

void PosixTerminal::Write(std::string_view bytes) {
  console_.WriteScreen(bytes);
}

TerminalSize PosixTerminal::Size() {
  winsize size{};
  // One zero dimension discards both: 0 rows by 132 columns gives 25 by 80, not 25 by 132.
  if (posix::RetryOnInterrupt([&] { return ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size); }) < 0 ||
      size.ws_row == 0 || size.ws_col == 0) {
    return TerminalSize{};
  }
  return TerminalSize{size.ws_row, size.ws_col};
}

bool PosixTerminal::TakeResize() {
  return console_.TakeWindowChange();
}

bool PosixTerminal::TakeResumed() {
  return console_.TakeResumed();
}

void PosixTerminal::BeginSession(bool watchScreen) {
  console_.BeginSession(watchScreen);
}

void PosixTerminal::EndSession() {
  console_.EndSession();
}

void PosixTerminal::BeginWriterThread() {
  console_.BeginWriterThread();
}

void PosixTerminal::SetEmergencyRestore(std::string_view bytes) {
  console_.SetScreenRestore(bytes);
}

}  // namespace varnox::platform
