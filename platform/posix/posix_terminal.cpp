#include "platform/posix/posix_terminal.h"

#include <pthread.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>

#include "platform/posix/posix_io.h"

namespace varnox::platform {

bool PosixTerminal::StandardOutputIsTerminal() {
  return ::isatty(STDOUT_FILENO) == 1;
}
bool PosixTerminal::StandardInputIsTerminal() {
  return ::isatty(STDIN_FILENO) == 1;
}

void PosixTerminal::Write(std::string_view bytes) {
  if (console_.Terminating()) return;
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
  return console_.TakeWindowChange();
}

bool PosixTerminal::TakeResumed() {
  return console_.TakeResumed();
}

void PosixTerminal::BeginSession(bool watch_screen) {
  console_.BeginSession(watch_screen);
}

void PosixTerminal::EndSession() {
  console_.EndSession();
}

// A process whose descriptor table two threads share has every system call on a descriptor take
// and drop a reference to its file, which on a run of many small transfers costs the main thread
// several percent of its time. So the writer takes a copy of the table of its own: standard
// output, which it writes, is in it, as is everything else open now (nothing of a run's files is
// open yet when the console starts). Its signals are blocked first, so that every signal meant
// for the process is handled on the program's thread, where the handler's descriptors are.
void PosixTerminal::BeginWriterThread() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  // Without it the thread shares the table as before: slower, nothing worse.
  (void)::unshare(CLONE_FILES);
}

void PosixTerminal::SetEmergencyRestore(std::string_view bytes) {
  console_.SetScreenRestore(bytes);
}

}  // namespace varnox::platform
