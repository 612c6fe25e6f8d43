// The signal handling of a console session on Linux, and the little state that the
// termination handler needs to put the terminal back. Everything the handler reads is set
// here beforehand, so that the handler itself makes only async-signal-safe calls.
#pragma once

#include <termios.h>

#include <string_view>

namespace varnox::platform::posix {

// From here on SIGPIPE and SIGXFSZ are ignored, SIGTERM and SIGHUP (unless they were ignored
// already) restore the terminal, silence the speaker and end the process by the same signal, and
// with `watch_resize` SIGWINCH is noted.
void BeginSignalSession(bool watch_resize);
// Puts back the earlier handling of SIGTERM, SIGHUP and SIGWINCH. SIGPIPE and SIGXFSZ stay
// ignored: a write to a closed pipe or past the file size limit must still fail harmlessly until
// the process ends.
void EndSignalSession();

// Whether SIGWINCH arrived since the last call.
bool TakeWindowChange();
// Whether a termination handler has begun: from then on the screen gets no more frames, so that
// none lands after the bytes that restore it.
bool Terminating();

// Bytes the termination handler writes to `fd` (at most 96; longer ones are cut).
void SetEmergencyScreenRestore(int fd, std::string_view bytes);
// Terminal settings the handler puts back on `fd`, while the program's own are in force.
void SetEmergencyTerminalSettings(int fd, const termios& settings);
void ClearEmergencyTerminalSettings();
// A Linux console whose speaker the handler silences; -1 for none.
void SetEmergencyToneDevice(int fd);

}  // namespace varnox::platform::posix
