// Small helpers for host calls: every call is retried when a signal interrupts it, so that a
// signal never passes for a failure or a short write. All but WriteAll may be used in a signal
// handler.
#pragma once

#include <signal.h>

#include <cerrno>
#include <string_view>

namespace varnox::platform::posix {

template <typename Call>
auto RetryOnInterrupt(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result == -1 && errno == EINTR);
  return result;
}

// Writes all of `bytes` to `fd`, waiting while a non-blocking descriptor is full. Returns
// false when the write failed for good.
bool WriteAll(int fd, std::string_view bytes);

// Ignores `signal_number` from now on; its earlier handling goes to `previous` unless null.
void IgnoreSignal(int signalNumber, struct sigaction* previous = nullptr);

// Runs `call` with SIGTTOU ignored, so that changing the settings of a terminal from outside its
// foreground can never stop the process.
template <typename Call>
auto WithoutStopOnTerminalOutput(Call call) {
  struct sigaction previous {};
  IgnoreSignal(SIGTTOU, &previous);
  auto result = call();
  sigaction(SIGTTOU, &previous, nullptr);
  return result;
}

}  // namespace varnox::platform::posix
