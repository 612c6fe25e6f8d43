#include "platform/posix/posix_ending_signals.h"

#include <errno.h>
#include <pthread.h>
#include <signal.h>

#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_io.h"

namespace varnox::platform::posix {

namespace {

// The signals that end a run without a console: the ending signals, and the keys that end a
// program at a terminal (Ctrl-C and Ctrl-\).
template <typename Each>
void ForEachSignalOfARunWithoutConsole(Each each) {
  ForEachEndingSignal(each);
  each(SIGINT);
  each(SIGQUIT);
}

void OnEndingSignal(int signalNumber) {
  const int savedErrno = errno;
  RemoveHiddenFileOnSignal();
  EndBySignal(signalNumber);
  errno = savedErrno;
}

}  // namespace

EndingSignalsHeld::EndingSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  ForEachSignalOfARunWithoutConsole([&](int signalNumber) { sigaddset(&held, signalNumber); });
  pthread_sigmask(SIG_BLOCK, &held, &before_);
}

EndingSignalsHeld::~EndingSignalsHeld() {
  pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

void IgnoreFailedWriteSignals() {
  IgnoreSignal(SIGPIPE);
  // A write at a file size limit must fail like a full disk, so that the program reports it.
  IgnoreSignal(SIGXFSZ);
}

bool SignalIgnored(int signalNumber) {
  struct sigaction now {};
  sigaction(signalNumber, nullptr, &now);
  return (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_IGN;
}

void EndBySignal(int signalNumber) {
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigaction(signalNumber, &defaultAction, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signalNumber);
}

void BeginRunWithoutConsole() {
  IgnoreFailedWriteSignals();
  struct sigaction action {};
  action.sa_handler = &OnEndingSignal;
  action.sa_flags = SA_RESTART;
  // One at a time: a second signal waits until the first has ended the process.
  sigemptyset(&action.sa_mask);
  ForEachSignalOfARunWithoutConsole(
      [&](int signalNumber) { sigaddset(&action.sa_mask, signalNumber); });
  ForEachSignalOfARunWithoutConsole([&](int signalNumber) {
    if (!SignalIgnored(signalNumber)) sigaction(signalNumber, &action, nullptr);
  });
}

}  // namespace varnox::platform::posix
