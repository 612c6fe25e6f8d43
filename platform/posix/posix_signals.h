// The signal handling of a console session on Linux, and the little state that the
// termination handler needs to put the terminal back. Everything the handler reads is set
// here beforehand, so that the handler itself makes only async-signal-safe calls.
#pragma once

#include <termios.h>

#include <string_view>

namespace varnox::platform::posix {

// From here on SIGPIPE and SIGXFSZ are ignored, and every signal that would end the process
// without a word (SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO, SIGPWR,
// SIGSYS, SIGXCPU, SIGSTKFLT and the faults SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP),
// unless it was ignored already, restores the terminal, silences the speaker and ends the
// process by the same signal. In a sanitizer build the faults are left to the sanitizer. With
// `watch_screen`, SIGWINCH and SIGCONT are noted.
void BeginSignalSession(bool watch_screen);
// Puts back the earlier handling of those signals. SIGPIPE and SIGXFSZ stay ignored: a write to
// a closed pipe or past the file size limit must still fail harmlessly until the process ends.
void EndSignalSession();

// Whether SIGWINCH arrived since the last call.
bool TakeWindowChange();
// Whether SIGCONT arrived since the last call: the process was stopped and has gone on.
bool TakeContinued();
// Whether a termination handler has begun: from then on the screen gets no more frames, so that
// none lands after the bytes that restore it.
bool Terminating();

// Bytes the termination handler writes to the terminal on `fd` (at most 96; longer ones are
// cut). It waits about a second at most for the terminal to take them.
void SetEmergencyScreenRestore(int fd, std::string_view bytes);
// Terminal settings the handler puts back on `fd`, while the program's own are in force.
void SetEmergencyTerminalSettings(int fd, const termios& settings);
void ClearEmergencyTerminalSettings();
// A Linux console whose speaker the handler silences; -1 for none.
void SetEmergencyToneDevice(int fd);

}  // namespace varnox::platform::posix
