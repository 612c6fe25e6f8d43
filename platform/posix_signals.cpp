#include "platform/posix_signals.h"

#include <linux/kd.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace varnox::platform::posix {

namespace {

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

termios g_terminal_settings;
std::atomic<int> g_terminal_settings_fd{-1};
std::atomic<int> g_tone_fd{-1};
std::atomic<bool> g_window_changed{false};
std::atomic<bool> g_terminating{false};

struct sigaction g_previous_term, g_previous_hup, g_previous_winch;
bool g_in_session = false;
bool g_watching_resize = false;

static_assert(std::atomic<size_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the signal handler needs lock-free atomics");

void WriteFully(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    length -= static_cast<size_t>(written);
  }
}

void OnTermination(int signal_number) {
  const int saved_errno = errno;
  g_terminating.store(true);
  const int screen_fd = g_screen_fd.load();
  if (screen_fd >= 0) {
    const RestoreBytes& restore = g_screen_restore[g_screen_restore_active.load()];
    WriteFully(screen_fd, restore.bytes, restore.length.load());
  }
  const int settings_fd = g_terminal_settings_fd.load();
  if (settings_fd >= 0) {
    // Even from outside the foreground: a terminal left without echo is worse.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGTTOU, &ignore, nullptr);
    while (tcsetattr(settings_fd, TCSANOW, &g_terminal_settings) < 0 && errno == EINTR) {
    }
  }
  const int tone_fd = g_tone_fd.load();
  if (tone_fd >= 0) ioctl(tone_fd, KDMKTONE, 0);

  // End by the same signal, so that the parent sees how the process ended.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigaction(signal_number, &default_action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal_number);
  errno = saved_errno;
}

void OnWindowChange(int) {
  g_window_changed.store(true);
}

void Install(int signal_number, void (*handler)(int), struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  // One termination at a time.
  sigaddset(&action.sa_mask, SIGTERM);
  sigaddset(&action.sa_mask, SIGHUP);
  sigaction(signal_number, &action, previous);
}

// A termination signal that the run was started with ignored, as "nohup" leaves SIGHUP, is the
// user's choice: it stays ignored.
void InstallUnlessIgnored(int signal_number, void (*handler)(int), struct sigaction* previous) {
  sigaction(signal_number, nullptr, previous);
  if ((previous->sa_flags & SA_SIGINFO) == 0 && previous->sa_handler == SIG_IGN) return;
  Install(signal_number, handler, previous);
}

}  // namespace

void BeginSignalSession(bool watch_resize) {
  if (g_in_session) return;
  g_in_session = true;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  // A write at a file size limit ("ulimit -f") must fail like a full disk, so that the line file
  // reports it, instead of killing the process with the files half written.
  sigaction(SIGXFSZ, &ignore, nullptr);
  InstallUnlessIgnored(SIGTERM, &OnTermination, &g_previous_term);
  InstallUnlessIgnored(SIGHUP, &OnTermination, &g_previous_hup);
  g_watching_resize = watch_resize;
  if (watch_resize) Install(SIGWINCH, &OnWindowChange, &g_previous_winch);
}

void EndSignalSession() {
  if (!g_in_session) return;
  g_in_session = false;
  sigaction(SIGTERM, &g_previous_term, nullptr);
  sigaction(SIGHUP, &g_previous_hup, nullptr);
  if (g_watching_resize) sigaction(SIGWINCH, &g_previous_winch, nullptr);
  g_watching_resize = false;
  g_screen_fd.store(-1);
}

bool TakeWindowChange() {
  return g_window_changed.exchange(false);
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
