#include "platform/posix/posix_signals.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace varnox::platform::posix {

namespace {

// Signals whose default action ends the process, and that a user, a limit or another program
// may send: the terminal is restored before the process goes.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                                  SIGPROF, SIGIO,  SIGPWR,  SIGSYS,  SIGXCPU, SIGSTKFLT};
// Faults of the program itself. Raised again with the default action, they still leave a core
// dump. A sanitizer build has a handler of its own for them, which reports where they happened.
#if defined(VARNOX_SANITIZE)
constexpr std::array<int, 0> kFaultSignals{};
#else
constexpr std::array kFaultSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
#endif

// How long the handler waits for the terminal to take the restore bytes. A terminal that nobody
// reads (a stopped terminal emulator, a full output queue) must not keep the process alive.
constexpr long kRestoreWaitMs = 1000;
constexpr long kBusyTerminalPauseMs = 10;

// The one place with static state: a signal handler can reach nothing else.
constexpr size_t kRestoreCapacity = 96;
struct RestoreBytes {
  char bytes[kRestoreCapacity];
  std::atomic<size_t> length{0};
};
// Two buffers: the handler reads the one published while the other is being filled.
RestoreBytes g_screen_restore[2];
std::atomic<int> g_screen_restore_active{0};
std::atomic<int> g_screen_fd{-1};
// A description of the terminal of its own, opened non-blocking, for the handler's writes: the
// shared one must stay blocking for the shell and the program's other writes. -1 when it could
// not be opened; the handler then writes a byte at a time, each when the terminal has room.
std::atomic<int> g_screen_private_fd{-1};
int g_screen_private_for = -1;

termios g_terminal_settings;
std::atomic<int> g_terminal_settings_fd{-1};
std::atomic<int> g_tone_fd{-1};
std::atomic<bool> g_window_changed{false};
std::atomic<bool> g_continued{false};
std::atomic<bool> g_terminating{false};

struct sigaction g_previous[NSIG];
bool g_installed[NSIG];
bool g_in_session = false;

static_assert(std::atomic<size_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the signal handler needs lock-free atomics");

long MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

void PauseMs(long ms) {
  const timespec pause{0, ms * 1'000'000};
  nanosleep(&pause, nullptr);
}

// Writes as much of `bytes` as the terminal takes before `deadline_ms`.
void WriteBefore(int fd, bool nonblocking, const char* bytes, size_t length, long deadline_ms) {
  while (length > 0) {
    const long left_ms = deadline_ms - MonotonicMs();
    if (left_ms <= 0) return;
    pollfd ready{fd, POLLOUT, 0};
    const int result = poll(&ready, 1, static_cast<int>(left_ms));
    if (result < 0 && errno == EINTR) continue;
    if (result <= 0 || (ready.revents & POLLOUT) == 0) return;
    // Room for one byte at least; a blocking write of more could wait for room for all.
    const ssize_t written = write(fd, bytes, nonblocking ? length : 1);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) {
      // Another thread is in the middle of a write to the terminal.
      PauseMs(kBusyTerminalPauseMs);
      continue;
    }
    if (written <= 0) return;
    bytes += written;
    length -= static_cast<size_t>(written);
  }
}

void OnTermination(int signal_number) {
  const int saved_errno = errno;
  g_terminating.store(true);
  const long deadline_ms = MonotonicMs() + kRestoreWaitMs;
  const int screen_fd = g_screen_fd.load();
  if (screen_fd >= 0) {
    const RestoreBytes& restore = g_screen_restore[g_screen_restore_active.load()];
    const int private_fd = g_screen_private_fd.load();
    WriteBefore(private_fd >= 0 ? private_fd : screen_fd, private_fd >= 0, restore.bytes,
                restore.length.load(), deadline_ms);
  }
  const int settings_fd = g_terminal_settings_fd.load();
  if (settings_fd >= 0) {
    // Even from outside the foreground: a terminal left without echo is worse.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGTTOU, &ignore, nullptr);
    // TCSANOW: waiting for the output to drain could wait for ever.
    while (tcsetattr(settings_fd, TCSANOW, &g_terminal_settings) < 0 && errno == EINTR) {
    }
  }
  const int tone_fd = g_tone_fd.load();
  if (tone_fd >= 0) ioctl(tone_fd, KDMKTONE, 0);

  // End by the same signal, so that the parent sees how the process ended (and a fault still
  // leaves its core dump).
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigaction(signal_number, &default_action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal_number);
  // A fault raised by the processor comes again when the handler returns, now with its
  // default action.
  errno = saved_errno;
}

void OnWindowChange(int) {
  g_window_changed.store(true);
}

void OnContinue(int) {
  g_continued.store(true);
}

void Install(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  // One termination at a time.
  for (int ending : kEndingSignals) sigaddset(&action.sa_mask, ending);
  for (int fault : kFaultSignals) sigaddset(&action.sa_mask, fault);
  if (sigaction(signal_number, &action, &g_previous[signal_number]) == 0) {
    g_installed[signal_number] = true;
  }
}

// A signal that the run was started with ignored, as "nohup" leaves SIGHUP, is the user's
// choice: it stays ignored.
void InstallUnlessIgnored(int signal_number, void (*handler)(int)) {
  struct sigaction previous {};
  sigaction(signal_number, nullptr, &previous);
  if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN) return;
  Install(signal_number, handler);
}

void ClosePrivateScreen() {
  const int fd = g_screen_private_fd.exchange(-1);
  if (fd >= 0) close(fd);
  g_screen_private_for = -1;
}

// Opens the terminal on `fd` once more, as a description of its own.
void OpenPrivateScreen(int fd) {
  ClosePrivateScreen();
  g_screen_private_for = fd;
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  int own = -1;
  do {
    own = open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  } while (own < 0 && errno == EINTR);
  if (own >= 0 && isatty(own) != 1) {
    close(own);
    own = -1;
  }
  g_screen_private_fd.store(own);
}

}  // namespace

void BeginSignalSession(bool watch_screen) {
  if (g_in_session) return;
  g_in_session = true;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  // A write at a file size limit ("ulimit -f") must fail like a full disk, so that the line file
  // reports it, instead of killing the process with the files half written.
  sigaction(SIGXFSZ, &ignore, nullptr);
  for (int ending : kEndingSignals) InstallUnlessIgnored(ending, &OnTermination);
  for (int fault : kFaultSignals) InstallUnlessIgnored(fault, &OnTermination);
  if (watch_screen) {
    Install(SIGWINCH, &OnWindowChange);
    Install(SIGCONT, &OnContinue);
  }
}

void EndSignalSession() {
  if (!g_in_session) return;
  g_in_session = false;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (!g_installed[signal_number]) continue;
    sigaction(signal_number, &g_previous[signal_number], nullptr);
    g_installed[signal_number] = false;
  }
  g_screen_fd.store(-1);
  ClosePrivateScreen();
}

bool TakeWindowChange() {
  return g_window_changed.exchange(false);
}

bool TakeContinued() {
  return g_continued.exchange(false);
}

bool Terminating() {
  return g_terminating.load();
}

void SetEmergencyScreenRestore(int fd, std::string_view bytes) {
  const int next = 1 - g_screen_restore_active.load();
  RestoreBytes& buffer = g_screen_restore[next];
  const size_t length = std::min(bytes.size(), kRestoreCapacity);
  buffer.length.store(0);
  std::memcpy(buffer.bytes, bytes.data(), length);
  buffer.length.store(length);
  g_screen_restore_active.store(next);
  if (length > 0 && fd != g_screen_private_for) OpenPrivateScreen(fd);
  g_screen_fd.store(length > 0 ? fd : -1);
}

void SetEmergencyTerminalSettings(int fd, const termios& settings) {
  g_terminal_settings_fd.store(-1);
  g_terminal_settings = settings;
  g_terminal_settings_fd.store(fd);
}

void ClearEmergencyTerminalSettings() {
  g_terminal_settings_fd.store(-1);
}

void SetEmergencyToneDevice(int fd) {
  g_tone_fd.store(fd);
}

}  // namespace varnox::platform::posix
