#include "platform/posix/posix_standard_streams.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/posix/posix_io.h"

namespace varnox::platform {

namespace posix {

ClosedStandardStreams OpenClosedStandardStreams() {
  ClosedStandardStreams closed;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    (fd == STDIN_FILENO ? closed.input : fd == STDOUT_FILENO ? closed.output : closed.error) = true;
    // The descriptors below are open by now, so /dev/null takes this very one.
    const int nullFd = RetryOnInterrupt(
        [fd] { return ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY); });
    if (nullFd >= 0 && nullFd != fd) {
      ::dup2(nullFd, fd);
      ::close(nullFd);
    }
  }
  return closed;
}

}  // namespace posix

namespace {

// A stream whose reader has gone would end the process by SIGPIPE after the run has already
// decided its status; the signal is held back for the write, and one it raised is taken away.
// Returns the errno of a write that failed for good, 0 when every byte was taken.
int WriteWithoutBrokenPipe(int fd, std::string_view bytes) {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  sigset_t before;
  if (::pthread_sigmask(SIG_BLOCK, &pipe, &before) != 0) return errno;
  sigset_t pending;
  sigemptyset(&pending);
  const bool alreadyPending = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
  const int failure = posix::WriteAll(fd, bytes) ? 0 : errno;
  if (!alreadyPending) {
    const timespec now{0, 0};
    posix::RetryOnInterrupt([&] { return ::sigtimedwait(&pipe, nullptr, &now); });
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return failure;
}

}  // namespace

std::string PosixStandardStreams::WriteOutput(std::string_view bytes) {
  // /dev/null stands in for a standard output the process was started without, and would take
  // every byte: the text was still not written anywhere.
  const int failure = closed_.output ? EBADF : WriteWithoutBrokenPipe(STDOUT_FILENO, bytes);
  return failure == 0 ? std::string() : std::string(std::strerror(failure));
}

void PosixStandardStreams::WriteError(std::string_view bytes) {
  WriteWithoutBrokenPipe(STDERR_FILENO, bytes);
}

bool PosixStandardStreams::ReadInput(std::string& bytes) {
  bytes.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n =
        posix::RetryOnInterrupt([&] { return ::read(STDIN_FILENO, buffer, sizeof buffer); });
    if (n > 0) {
      bytes.append(buffer, static_cast<size_t>(n));
    } else if (n == 0) {
      return true;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // A descriptor left non-blocking by whoever started the program: wait for the data.
      pollfd wait{STDIN_FILENO, POLLIN, 0};
      posix::RetryOnInterrupt([&] { return ::poll(&wait, 1, -1); });
    } else {
      return false;
    }
  }
}

}  // namespace varnox::platform
