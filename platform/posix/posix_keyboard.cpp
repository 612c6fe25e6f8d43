#include "platform/posix/posix_keyboard.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "platform/posix/posix_io.h"
#include "platform/posix/posix_signals.h"

namespace varnox::platform {

namespace {

// With keys already queued at the mark the terminal always reads as ready, so growth of the
// queue is looked for this often instead.
constexpr int kQueuePollMs = 10;
// Bytes of one key: a key with an escape sequence sends them all at once.
constexpr size_t kKeyBytes = 32;

std::chrono::nanoseconds MonotonicNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

void SleepUntil(std::chrono::nanoseconds deadline) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(deadline);
  const timespec until{static_cast<time_t>(seconds.count()),
                       static_cast<long>((deadline - seconds).count())};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

// No line editing, so every key is in the queue at once; no echo, so nothing appears on the
// screen; Ctrl-C, Ctrl-\, Ctrl-Z (ISIG), Ctrl-V (IEXTEN) and Ctrl-S, Ctrl-Q (IXON) are plain
// keys. Input translation and output processing stay as the user had them, so that a key left
// in the queue reads the same to the shell.
termios KeyModeOf(const termios& settings) {
  termios keys = settings;
  keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  keys.c_iflag &= ~static_cast<tcflag_t>(IXON);
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  return keys;
}

// TCSANOW, not TCSAFLUSH: keys typed so far must stay.
int SetSettings(int fd, const termios& settings) {
  return posix::WithoutStopOnTerminalOutput(
      [&] { return posix::RetryOnInterrupt([&] { return ::tcsetattr(fd, TCSANOW, &settings); }); });
}

void Ignore(int signal_number, struct sigaction* previous) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(signal_number, &ignore, previous);
}

}  // namespace

PosixKeyboard::~PosixKeyboard() {
  EndWatch();
}

void PosixKeyboard::StartWatch(bool whole_run) {
  if (watching_) return;
  watching_ = true;
  Ignore(SIGINT, &previousInt_);
  Ignore(SIGQUIT, &previousQuit_);
  Ignore(SIGTSTP, &previousTstp_);
  if (::isatty(STDIN_FILENO) == 1) {
    fd_ = STDIN_FILENO;
  } else {
    fd_ = posix::RetryOnInterrupt([] { return ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC); });
    ownsFd_ = fd_ >= 0;
  }
  if (whole_run) {
    std::lock_guard lock(mutex_);
    keepKeyMode_ = true;
    EnterKeyModeLocked();
  }
}

void PosixKeyboard::EndWatch() {
  if (!watching_) return;
  watching_ = false;
  {
    std::lock_guard lock(mutex_);
    keepKeyMode_ = false;
  }
  LeaveKeyMode();
  keyModeForWait_ = false;
  if (ownsFd_) ::close(fd_);
  fd_ = -1;
  ownsFd_ = false;
  sigaction(SIGINT, &previousInt_, nullptr);
  sigaction(SIGQUIT, &previousQuit_, nullptr);
  sigaction(SIGTSTP, &previousTstp_, nullptr);
}

bool PosixKeyboard::InForeground() const {
  return fd_ >= 0 && ::tcgetpgrp(fd_) == ::getpgrp();
}

int PosixKeyboard::QueuedBytes() const {
  int queued = 0;
  if (::ioctl(fd_, FIONREAD, &queued) < 0) return 0;
  return queued;
}

void PosixKeyboard::Resume() {
  std::lock_guard lock(mutex_);
  if (!keepKeyMode_) return;
  // A run started outside the foreground takes key mode once it is brought in.
  if (!savedSettings_) {
    EnterKeyModeLocked();
    return;
  }
  if (!InForeground()) return;
  SetSettings(fd_, KeyModeOf(*savedSettings_));
}

bool PosixKeyboard::EnterKeyModeForNow(bool& entered) {
  std::lock_guard lock(mutex_);
  entered = !savedSettings_ && !keepKeyMode_;
  return EnterKeyModeLocked();
}

bool PosixKeyboard::EnterKeyModeLocked() {
  if (savedSettings_) return true;
  // Changing the settings from outside the foreground would upset the job that owns the
  // terminal (and stop this one).
  if (!InForeground()) return false;
  termios settings{};
  if (posix::RetryOnInterrupt([&] { return ::tcgetattr(fd_, &settings); }) < 0) return false;
  posix::SetEmergencyTerminalSettings(fd_, settings);
  if (SetSettings(fd_, KeyModeOf(settings)) < 0) {
    posix::ClearEmergencyTerminalSettings();
    return false;
  }
  savedSettings_ = settings;
  return true;
}

void PosixKeyboard::LeaveKeyMode() {
  std::lock_guard lock(mutex_);
  if (!savedSettings_) return;
  const termios settings = *savedSettings_;
  savedSettings_.reset();
  SetSettings(fd_, settings);
  posix::ClearEmergencyTerminalSettings();
}

bool PosixKeyboard::BeginWait() {
  keyModeForWait_ = false;
  if (!watching_ || fd_ < 0) return false;
  if (!EnterKeyModeForNow(keyModeForWait_)) return false;
  queuedAtMark_ = QueuedBytes();
  return true;
}

bool PosixKeyboard::WaitForKeyPress(std::chrono::nanoseconds timeout) {
  const auto deadline = MonotonicNow() + timeout;
  while (true) {
    const int queued = QueuedBytes();
    if (queued > queuedAtMark_) return true;
    // Another reader of the terminal may have taken keys: growth from there still counts.
    queuedAtMark_ = std::min(queuedAtMark_, queued);

    const auto now = MonotonicNow();
    if (now >= deadline) return false;
    if (queued == 0) {
      // Nothing queued: the terminal turns readable at the very first key.
      const auto left_ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
      pollfd ready{fd_, POLLIN, 0};
      const int wait_ms = static_cast<int>(std::min<long long>(left_ms, 1000));
      const int result = posix::RetryOnInterrupt([&] { return ::poll(&ready, 1, wait_ms); });
      if (result > 0 && (ready.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        // The terminal is gone: no key can come, but the wait still runs its time.
        SleepUntil(deadline);
        return false;
      }
    } else {
      SleepUntil(std::min(deadline, now + std::chrono::milliseconds(kQueuePollMs)));
    }
  }
}

void PosixKeyboard::EndWait() {
  if (keyModeForWait_) LeaveKeyMode();
  keyModeForWait_ = false;
}

void PosixKeyboard::DiscardKeys() {
  if (!InForeground()) return;
  posix::WithoutStopOnTerminalOutput(
      [&] { return posix::RetryOnInterrupt([&] { return ::tcflush(fd_, TCIFLUSH); }); });
}

void PosixKeyboard::ReadKey() {
  if (!InForeground()) return;
  bool entered = false;
  if (!EnterKeyModeForNow(entered)) return;
  char key[kKeyBytes];
  posix::RetryOnInterrupt([&] { return ::read(fd_, key, sizeof key); });
  if (entered) LeaveKeyMode();
}

}  // namespace varnox::platform
