#include "platform/posix/posix_keyboard.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>

#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_io.h"

namespace varnox::platform {

namespace {

// With keys already queued at the mark the terminal always reads as ready, so growth of the
// queue is looked for this often instead.
constexpr int kQueuePollMs = 10;
// Bytes of one key: a key with an escape sequence sends them all at once.
constexpr size_t kKeyBytes = 32;

}  // namespace

PosixKeyboard::~PosixKeyboard() {
  EndWatch();
}

void PosixKeyboard::StartWatch(bool wholeRun) {
  if (watching_) return;
  watching_ = true;
  console_.BeginKeyWatch(wholeRun);
}

void PosixKeyboard::EndWatch() {
  if (!watching_) return;
  watching_ = false;
  console_.EndKeyWatch();
  keyModeForWait_ = false;
}

int PosixKeyboard::QueuedBytes() const {
  int queued = 0;
  if (::ioctl(console_.KeyboardFd(), FIONREAD, &queued) < 0) return 0;
  return queued;
}

void PosixKeyboard::Resume() {
  console_.ResumeKeyMode();
}

bool PosixKeyboard::BeginWait() {
  keyModeForWait_ = false;
  if (!watching_ || console_.KeyboardFd() < 0) return false;
  if (!console_.EnterKeyModeForNow(keyModeForWait_)) return false;
  queuedAtMark_ = QueuedBytes();
  return true;
}

bool PosixKeyboard::WaitForKeyPress(std::chrono::nanoseconds timeout) {
  const auto deadline = posix::MonotonicNow() + timeout;
  while (true) {
    const int queued = QueuedBytes();
    if (queued > queuedAtMark_) return true;
    // Another reader of the terminal may have taken keys: growth from there still counts.
    queuedAtMark_ = std::min(queuedAtMark_, queued);

    const auto now = posix::MonotonicNow();
    if (now >= deadline) return false;
    if (queued == 0) {
      // Nothing queued: the terminal turns readable at the very first key.
      const auto leftMs =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
      pollfd ready{console_.KeyboardFd(), POLLIN, 0};
      const int waitMs = static_cast<int>(std::min<long long>(leftMs, 1000));
      const int result = posix::RetryOnInterrupt([&] { return ::poll(&ready, 1, waitMs); });
      if (result > 0 && (ready.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        // The terminal is gone: no key can come, but the wait still runs its time.
        posix::SleepUntil(deadline);
        return false;
      }
    } else {
      posix::SleepUntil(std::min(deadline, now + std::chrono::milliseconds(kQueuePollMs)));
    }
  }
}

void PosixKeyboard::EndWait() {
  if (keyModeForWait_) console_.LeaveKeyMode();
  keyModeForWait_ = false;
}

void PosixKeyboard::DiscardKeys() {
  if (!console_.KeyboardInForeground()) return;
  posix::WithoutStopOnTerminalOutput([&] {
    return posix::RetryOnInterrupt([&] { return ::tcflush(console_.KeyboardFd(), TCIFLUSH); });
  });
}

void PosixKeyboard::ReadKey() {
  if (!console_.KeyboardInForeground()) return;
  bool entered = false;
  if (!console_.EnterKeyModeForNow(entered)) return;
  char key[kKeyBytes];
  posix::RetryOnInterrupt([&] { return ::read(console_.KeyboardFd(), key, sizeof key); });
  if (entered) console_.LeaveKeyMode();
}

}  // namespace varnox::platform
