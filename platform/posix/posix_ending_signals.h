// How a run of either program ends when a signal or a limit ends it, in one place: varnox's
// console (posix_console.h) keeps these rules and adds the terminal's restore; varnox-list,
// which has no console, keeps them through BeginRunWithoutConsole.
// - A write to a closed pipe (SIGPIPE) or past the file size limit ("ulimit -f", SIGXFSZ) fails
//   with an error that the program reports, instead of killing it with its files half written:
//   both are ignored, to the process's end.
// - An ending signal removes the output's hidden new file (posix_file_system.h) and ends the
//   process by the same signal, so that its parent sees how it ended.
// - A signal that the program was started with ignored, as "nohup" leaves SIGHUP, is the
//   user's choice: it stays ignored.
#pragma once

#include <signal.h>

namespace varnox::platform::posix {

// Signals whose default action ends the process, and that a user, a limit or another program
// may send. Not SIGINT and SIGQUIT, which varnox's key watch takes as keys, nor SIGPIPE and
// SIGXFSZ, ignored so that a failed write becomes an error.
inline constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                                         SIGPROF, SIGIO,  SIGPWR,  SIGSYS,  SIGXCPU, SIGSTKFLT};

// Calls `each` with each of kEndingSignals, then with every real-time signal, which ends the
// process by default too: SIGRTMIN to SIGRTMAX as the C library tells them at run time (glibc
// keeps 32 and 33 for itself; they are not the program's).
template <typename Each>
void ForEachEndingSignal(Each each) {
  for (int signalNumber : kEndingSignals) each(signalNumber);
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) each(signalNumber);
}

// While one lives, the ending signals (SIGINT and SIGQUIT too) wait: a step and the note of
// what it made happen together, seen by a handler both or neither.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// SIGPIPE and SIGXFSZ ignored from now on.
void IgnoreFailedWriteSignals();

// Whether `signalNumber` is ignored now (with no handler of the program's own).
bool SignalIgnored(int signalNumber);

// The last step of an ending signal's handler: ends the process by `signalNumber` with its
// default action. A fault raised by the processor comes again when the handler returns, then
// with that action. Async-signal-safe.
void EndBySignal(int signalNumber);

// The way out of a run of a program without a console, from here to the process's end: SIGPIPE
// and SIGXFSZ ignored, and SIGINT, SIGQUIT and every ending signal, unless ignored now, remove
// the output's hidden new file and end the process by the same signal.
void BeginRunWithoutConsole();

}  // namespace varnox::platform::posix
