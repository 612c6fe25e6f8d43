// Template bodies of posix_io.h.
#pragma once

#include <signal.h>

namespace varnox::platform::posix {

template <typename Call>
auto WithoutStopOnTerminalOutput(Call call) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction previous {};
  sigaction(SIGTTOU, &ignore, &previous);
  // Kept in a variable so that the earlier handling is back before returning; a `call` returning
  // void would not compile.
  auto result = call();
  sigaction(SIGTTOU, &previous, nullptr);
  return result;
}

}  // namespace varnox::platform::posix
