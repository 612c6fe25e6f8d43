/*
 * Output loops until the descriptor has taken every byte, sleeping in poll instead of spinning
 * while it is full.
 */
#include "platform/posix/posix_io.h"

#include <poll.h>
#include <unistd.h>

namespace varnox::platform::posix {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written =
        RetryOnInterrupt([&] { return ::write(fd, bytes.data(), bytes.size()); });
    if (written < 0) {
      // errno is left as write set it, for the caller to report.
      if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
      pollfd ready{fd, POLLOUT, 0};
      if (RetryOnInterrupt([&] { return ::poll(&ready, 1, -1); }) < 0) return false;
      continue;
    }
    // A short write of 3 out of 10 bytes leaves 7 for the next pass.
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

void IgnoreSignal(int signalNumber, struct sigaction* previous) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(signalNumber, &ignore, previous);
}

}  // namespace varnox::platform::posix
