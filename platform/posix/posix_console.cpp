#include "platform/posix/posix_console.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cxxabi.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <typeinfo>

#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_ending_signals.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_io.h"
#include "platform/terminal.h"

namespace varnox::platform {

using posix::IgnoreSignal;
using posix::RetryOnInterrupt;

namespace {

// ---- The signals the run restores the terminal for

// The ending signals of posix_ending_signals.h. Left alone on purpose: SIGINT and SIGQUIT, which
// the key watch ignores (they are keys), and SIGPIPE and SIGXFSZ, ignored so that a
// failed write becomes an error number.
using posix::ForEachEndingSignal;

// Faults of the program itself. Raised again with the default action, they still leave a core
// dump. A sanitizer build has a handler of its own for them, which reports where they happened.
#if defined(VARNOX_SANITIZE)
constexpr std::array<int, 0> kFaultSignals{};
#else
constexpr std::array kFaultSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
#endif

// The faults a thread raises itself, by what it executes (or abort()): delivered to that very
// thread, they must never be blocked in it. Blocked, the kernel would end the process at once,
// without the handler (or the sanitizer's report).
constexpr int kThreadFaults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// How long the handler waits for the terminal to take the restore bytes. A terminal that nobody
// reads (a stopped terminal emulator, a full output queue) must not keep the process alive.
constexpr long kRestoreWaitMs = 1000;
constexpr long kBusyTerminalPauseMs = 10;

// ---- What the termination handler reads

// The one place with static state: a signal handler can reach nothing else. Each is published
// (an atomic store last) before the handler may need it.
struct RestoreBytes {
  char bytes[Terminal::kMaxEmergencyBytes];
  std::atomic<size_t> length{0};
};
// Two buffers, swapped: new bytes are written into the one the handler does not read, and
// published by one store of its index. The handler reads only the published one, and only once
// no other thread is in the middle of an update (see TerminalChange); no update begins after it
// has begun. So it never reads a buffer half written, also when it interrupts an update on the
// same thread.
RestoreBytes g_screen_restore[2];
std::atomic<int> g_screen_restore_active{0};
std::atomic<int> g_screen_fd{-1};
// A description of the terminal of its own, opened non-blocking, for the handler's writes: the
// shared one must stay blocking for the shell and the program's other writes. -1 when it could
// not be opened; the handler then writes a byte at a time, each when the terminal has room.
std::atomic<int> g_screen_private_fd{-1};

termios g_terminal_settings;
std::atomic<int> g_terminal_settings_fd{-1};
std::atomic<int> g_tone_fd{-1};
std::atomic<bool> g_window_changed{false};
std::atomic<bool> g_continued{false};
std::atomic<bool> g_terminating{false};

static_assert(std::atomic<size_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
                  std::atomic<pid_t>::is_always_lock_free,
              "the signal handler needs lock-free atomics");

// ---- The gate of every change to the terminal

// A thread of the program that changes the terminal (sets its settings, writes a frame to the
// screen, replaces the restore bytes) holds one of these records, with its thread id, for the
// length of the change. The end of the run (the termination handler, the out-of-memory end)
// first marks the run as terminating, then waits, with a bound, until no other thread holds a
// record. A change that begins after the mark sees it and is not made. Both sides store before
// they load (sequentially consistent), so one of them always sees the other: nothing lands after
// the restore, whichever thread resumed key mode, drew a frame or changed the restore bytes.
constexpr int kChangeRecords = 8;
std::atomic<pid_t> g_changing[kChangeRecords];

// Held for one change; Allowed() is false once the run is terminating, and the change must then
// not be made. The records are more than the threads that can hold one at a time (the program's
// and the pacer's, each at most twice nested); should all be taken, the change waits its turn.
class TerminalChange {
 public:
  TerminalChange() {
    const pid_t self = gettid();
    while (record_ == nullptr) {
      for (std::atomic<pid_t>& record : g_changing) {
        pid_t free = 0;
        if (record.compare_exchange_strong(free, self)) {
          record_ = &record;
          break;
        }
      }
      if (record_ == nullptr) sched_yield();
    }
    allowed_ = !g_terminating.load();
  }
  ~TerminalChange() { record_->store(0); }
  TerminalChange(const TerminalChange&) = delete;
  TerminalChange& operator=(const TerminalChange&) = delete;

  bool Allowed() const { return allowed_; }

 private:
  std::atomic<pid_t>* record_ = nullptr;
  bool allowed_ = false;
};

// ---- The handlers

long MonotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(posix::MonotonicNow()).count();
}

// The handler does not use WriteAll but this write loop of its own, for three reasons: it gives
// up at a deadline, as a terminal nobody reads would otherwise keep a dying process alive; a
// blocking write of more than the terminal has room for waits for room for all, so without a
// non-blocking description it writes one byte at a time, each when poll finds room; and it may
// make only async-signal-safe calls, so it retries and pauses by hand.
void WriteBefore(int fd, bool nonblocking, const char* bytes, size_t length, long deadlineMs) {
  while (length > 0) {
    const long leftMs = deadlineMs - MonotonicMs();
    if (leftMs <= 0) return;
    pollfd ready{fd, POLLOUT, 0};
    const int result = poll(&ready, 1, static_cast<int>(leftMs));
    if (result < 0 && errno == EINTR) continue;
    if (result <= 0 || (ready.revents & POLLOUT) == 0) return;
    const ssize_t written = write(fd, bytes, nonblocking ? length : 1);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) {
      // Another thread is in the middle of a write to the terminal.
      const timespec pause{0, kBusyTerminalPauseMs * 1'000'000};
      nanosleep(&pause, nullptr);
      continue;
    }
    if (written <= 0) return;
    bytes += written;
    length -= static_cast<size_t>(written);
  }
}

// ---- The handlers' own calls

// Whether the terminal on `fd` has this process's group in its foreground. Outside it, the
// settings are the job's that owns the terminal (the shell at its prompt, with its own line
// editing): they are never set from there.
bool InForeground(int fd) {
  return tcgetpgrp(fd) == getpgrp();
}

// Whether the restore bytes may go to the screen on `fd`: always, but from outside the
// foreground of a terminal that holds back the output of background jobs (TOSTOP).
bool MayWriteScreen(int fd) {
  const pid_t foreground = tcgetpgrp(fd);
  if (foreground < 0 || foreground == getpgrp()) return true;
  termios settings{};
  return tcgetattr(fd, &settings) == 0 && (settings.c_lflag & TOSTOP) == 0;
}

// Waits until no thread but this one holds a change record, or until the deadline; false when
// another still does then (a frame write that a full terminal keeps waiting, say).
bool AwaitOtherChanges(long deadlineMs) {
  const pid_t self = gettid();
  while (true) {
    bool others = false;
    for (const std::atomic<pid_t>& record : g_changing) {
      const pid_t holder = record.load();
      others = others || (holder != 0 && holder != self);
    }
    if (!others) return true;
    if (MonotonicMs() >= deadlineMs) return false;
    const timespec pause{0, 1'000'000};
    nanosleep(&pause, nullptr);
  }
}

// The terminal given back by an end that cannot wait for the program: the restore bytes, the
// settings from before key mode, the speaker silenced. Async-signal-safe. From here on nothing
// else changes the terminal.
void GiveTerminalBack() {
  g_terminating.store(true);
  // An output's new file under a hidden name would stay beside it.
  posix::RemoveHiddenFileOnSignal();
  const long deadlineMs = MonotonicMs() + kRestoreWaitMs;
  // A process on its way out is never stopped by its terminal: the restore bytes are held back
  // under TOSTOP below, and settings set as the run leaves the foreground must not stop it.
  IgnoreSignal(SIGTTOU);
  // A change that another thread is in the middle of ends first; its restore bytes are then
  // whole, and no frame or key mode lands after what is done here.
  const bool alone = AwaitOtherChanges(deadlineMs);
  const int screenFd = g_screen_fd.load();
  if (screenFd >= 0 && alone && MayWriteScreen(screenFd)) {
    const RestoreBytes& restore = g_screen_restore[g_screen_restore_active.load()];
    const int privateFd = g_screen_private_fd.load();
    WriteBefore(privateFd >= 0 ? privateFd : screenFd, privateFd >= 0, restore.bytes,
                restore.length.load(), deadlineMs);
  }
  const int settingsFd = g_terminal_settings_fd.load();
  // Outside the foreground the shell has put its own settings in force (and so set them back
  // from key mode when the run was stopped): they stay as they are.
  if (settingsFd >= 0 && InForeground(settingsFd)) {
    // TCSANOW: waiting for the output to drain could wait for ever.
    RetryOnInterrupt([&] { return tcsetattr(settingsFd, TCSANOW, &g_terminal_settings); });
  }
  const int toneFd = g_tone_fd.load();
  if (toneFd >= 0) ioctl(toneFd, KDMKTONE, 0);
}

void OnTermination(int signalNumber) {
  const int savedErrno = errno;
  GiveTerminalBack();
  // End by the same signal, so that the parent sees how the process ended (and a fault still
  // leaves its core dump).
  posix::EndBySignal(signalNumber);
  errno = savedErrno;
}

// ---- Memory that runs out

#if !defined(VARNOX_SANITIZE)
// Set once by EndOnMemoryExhaustion, before anything else of main.
std::string_view g_out_of_memory_line;
int g_out_of_memory_status = 1;
std::terminate_handler g_previous_terminate = nullptr;
// The new-handler is about to throw: a terminate without an exception from here on is the
// exception that could not be allocated.
std::atomic<bool> g_throwing_bad_alloc{false};
// A failed allocation throws as it would without the handler only while this much can still be
// had, enough for the exception and for the error trap to begin its report.
constexpr size_t kRoomToThrow = 4096;

[[noreturn]] void EndOutOfMemory() {
  GiveTerminalBack();
  const char* line = g_out_of_memory_line.data();
  size_t left = g_out_of_memory_line.size();
  while (left > 0) {
    const ssize_t written = write(STDERR_FILENO, line, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    line += written;
    left -= static_cast<size_t>(written);
  }
  _exit(g_out_of_memory_status);
}

void OnAllocationFailure() {
  void* room = std::malloc(kRoomToThrow);
  if (room == nullptr) EndOutOfMemory();
  std::free(room);
  g_throwing_bad_alloc.store(true);
  throw std::bad_alloc();
}

// A std::bad_alloc that nothing catches (thrown in main before the error trap, or on the pacer's
// thread), or one that could not even be allocated, ends the run the same way; anything else
// goes on to the usual report and abort.
[[noreturn]] void OnTerminate() {
  const std::type_info* thrown = abi::__cxa_current_exception_type();
  const bool outOfMemory = thrown == nullptr ? g_throwing_bad_alloc.load()
                                             : *thrown == typeid(std::bad_alloc) ||
                                                   *thrown == typeid(std::bad_array_new_length);
  if (outOfMemory) EndOutOfMemory();
  if (g_previous_terminate != nullptr) g_previous_terminate();
  std::abort();
}
#endif

void OnWindowChange(int) {
  g_window_changed.store(true);
}

void OnContinue(int) {
  g_continued.store(true);
}

// ---- The alternate signal stack

#if !defined(VARNOX_SANITIZE)
// A stack overflow leaves no room on the thread's own stack for the handler that would restore
// the terminal. So each thread that may fault, the program's and the pacer's, runs the handlers
// on a stack of its own, mapped when it first needs one and given back when the thread ends. A
// sanitizer build leaves this to the sanitizer, which sets up stacks of its own for its reports.
constexpr size_t kAlternateStackBytes = 64 * 1024;

class AlternateStack {
 public:
  AlternateStack() = default;
  AlternateStack(const AlternateStack&) = delete;
  AlternateStack& operator=(const AlternateStack&) = delete;
  ~AlternateStack() {
    if (memory_ == nullptr) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    munmap(memory_, size_);
  }

  // For the calling thread. Without one (no memory to be had) an overflow ends the process
  // without the restore, as before.
  void Use() {
    if (memory_ != nullptr) return;
    stack_t current{};
    // A stack set up by someone else stays.
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return;
    const size_t size = std::max<size_t>(kAlternateStackBytes, SIGSTKSZ);
    void* memory =
        mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (memory == MAP_FAILED) return;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = size;
    if (sigaltstack(&stack, nullptr) != 0) {
      munmap(memory, size);
      return;
    }
    memory_ = memory;
    size_ = size;
  }

 private:
  void* memory_ = nullptr;
  size_t size_ = 0;
};

thread_local AlternateStack g_alternate_stack;

void UseAlternateStack() {
  g_alternate_stack.Use();
}
#else
void UseAlternateStack() {}
#endif

// ---- The keyboard's terminal settings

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
      [&] { return RetryOnInterrupt([&] { return tcsetattr(fd, TCSANOW, &settings); }); });
}

}  // namespace

// ---- Memory that runs out

void PosixConsole::EndOnMemoryExhaustion(std::string_view line, int status) {
#if defined(VARNOX_SANITIZE)
  // The sanitizers have allocators and reports of their own for this.
  (void)line;
  (void)status;
#else
  g_out_of_memory_line = line;
  g_out_of_memory_status = status;
  std::set_new_handler(&OnAllocationFailure);
  g_previous_terminate = std::set_terminate(&OnTerminate);
#endif
}

// ---- The session

void PosixConsole::BeginSession(bool watchScreen) {
  if (inSession_) return;
  inSession_ = true;
  UseAlternateStack();
  // A write at a file size limit ("ulimit -f") must fail like a full disk, so that the line file
  // reports it, instead of killing the process with the files half written.
  posix::IgnoreFailedWriteSignals();
  ForEachEndingSignal([this](int ending) { InstallUnlessIgnored(ending, &OnTermination); });
  for (int fault : kFaultSignals) InstallUnlessIgnored(fault, &OnTermination);
  watchScreen_ = watchScreen;
  if (watchScreen) {
    Install(SIGWINCH, &OnWindowChange);
    Install(SIGCONT, &OnContinue);
  }
}

// SIGPIPE and SIGXFSZ stay ignored: a write to a closed pipe or past the file size limit must
// still fail harmlessly until the process ends.
void PosixConsole::EndSession() {
  if (!inSession_) return;
  inSession_ = false;
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
    if (!installed_[signalNumber]) continue;
    sigaction(signalNumber, &previous_[signalNumber], nullptr);
    installed_[signalNumber] = false;
  }
  g_screen_fd.store(-1);
  ClosePrivateScreen();
}

void PosixConsole::Install(int signalNumber, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  // On the thread's alternate stack where it has one: a fault from a stack overflow still finds
  // room for the handler.
  action.sa_flags = SA_RESTART | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  // One termination at a time; and while the handler gives the terminal back (up to a second),
  // a resize or a continue waits: nothing notes one that could bring a new frame or key mode.
  ForEachEndingSignal([&](int ending) { sigaddset(&action.sa_mask, ending); });
  for (int fault : kFaultSignals) sigaddset(&action.sa_mask, fault);
  sigaddset(&action.sa_mask, SIGWINCH);
  sigaddset(&action.sa_mask, SIGCONT);
  if (sigaction(signalNumber, &action, &previous_[signalNumber]) == 0) {
    installed_[signalNumber] = true;
  }
}

// A signal that the run was started with ignored, as "nohup" leaves SIGHUP, is the user's
// choice: it stays ignored.
void PosixConsole::InstallUnlessIgnored(int signalNumber, void (*handler)(int)) {
  if (!posix::SignalIgnored(signalNumber)) Install(signalNumber, handler);
}

bool PosixConsole::TakeWindowChange() {
  return g_window_changed.exchange(false);
}

bool PosixConsole::TakeResumed() {
  return g_continued.exchange(false) && ::tcgetpgrp(STDOUT_FILENO) == ::getpgrp();
}

// ---- The screen and its restore bytes

void PosixConsole::WriteScreen(std::string_view bytes) {
  // Redirected, standard output is no screen: a write that a full pipe holds up must not hold up
  // the handler, which has no restore bytes to write after it.
  if (!watchScreen_) {
    if (!g_terminating.load()) (void)posix::WriteAll(STDOUT_FILENO, bytes);
    return;
  }
  TerminalChange change;
  // A failure has nobody to be told to; the console goes on without its screen.
  if (change.Allowed()) (void)posix::WriteAll(STDOUT_FILENO, bytes);
}

void PosixConsole::SetScreenRestore(std::string_view bytes) {
  TerminalChange change;
  if (!change.Allowed()) return;
  const int next = 1 - g_screen_restore_active.load();
  RestoreBytes& buffer = g_screen_restore[next];
  const size_t length = std::min(bytes.size(), Terminal::kMaxEmergencyBytes);
  buffer.length.store(0);
  std::memcpy(buffer.bytes, bytes.data(), length);
  buffer.length.store(length);
  g_screen_restore_active.store(next);
  if (length > 0 && !privateScreenTried_) OpenPrivateScreen();
  g_screen_fd.store(length > 0 ? STDOUT_FILENO : -1);
}

// The writer works on a copy of the descriptor table, so that the table of the program's thread
// is shared with no other thread (paired runs of many small transfers measure several percent
// faster that way). The copy holds every file open at the moment it is made, for as long as the
// thread runs, a line file's lock too; so it is made only while the file systems of the process
// have no file open. A run keeps to that by its order: it starts the console before it opens a
// file, and the console's start returns only after this call. Should a file be open all the
// same, the writer shares the table: slower, nothing worse. Its signals are blocked first,
// so that every signal meant for the process is handled on the program's thread, whose table
// holds the handler's descriptors; the one the handler writes through that a frame would open,
// the private opening of the screen, is opened now, while the table is still one. The faults
// stay unblocked: one that the thread raises itself is handled on it, on a stack of its own,
// with the terminal restored.
void PosixConsole::BeginWriterThread() {
  sigset_t all;
  sigfillset(&all);
  for (int fault : kThreadFaults) sigdelset(&all, fault);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  UseAlternateStack();
  if (watchScreen_ && !privateScreenTried_) OpenPrivateScreen();
  // Without the copy the thread shares the table: slower, nothing worse.
  if (posix::FilesOpen() == 0) (void)unshare(CLONE_FILES);
}

// Opens the terminal on standard output once more, as a description of its own.
void PosixConsole::OpenPrivateScreen() {
  privateScreenTried_ = true;
  int own = RetryOnInterrupt(
      [] { return open("/proc/self/fd/1", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); });
  if (own >= 0 && isatty(own) != 1) {
    close(own);
    own = -1;
  }
  g_screen_private_fd.store(own);
}

void PosixConsole::ClosePrivateScreen() {
  const int fd = g_screen_private_fd.exchange(-1);
  if (fd >= 0) close(fd);
  privateScreenTried_ = false;
}

// ---- The key watch and key mode

void PosixConsole::BeginKeyWatch(bool wholeRun) {
  IgnoreSignal(SIGINT, &previousInt_);
  IgnoreSignal(SIGQUIT, &previousQuit_);
  IgnoreSignal(SIGTSTP, &previousTstp_);
  if (::isatty(STDIN_FILENO) == 1) {
    keyboardFd_ = STDIN_FILENO;
  } else {
    keyboardFd_ =
        RetryOnInterrupt([] { return ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC); });
    ownsKeyboardFd_ = keyboardFd_ >= 0;
  }
  if (wholeRun) {
    std::lock_guard lock(keyMutex_);
    keepKeyMode_ = true;
    EnterKeyModeLocked();
  }
}

void PosixConsole::EndKeyWatch() {
  {
    std::lock_guard lock(keyMutex_);
    keepKeyMode_ = false;
  }
  LeaveKeyMode();
  if (ownsKeyboardFd_) ::close(keyboardFd_);
  keyboardFd_ = -1;
  ownsKeyboardFd_ = false;
  sigaction(SIGINT, &previousInt_, nullptr);
  sigaction(SIGQUIT, &previousQuit_, nullptr);
  sigaction(SIGTSTP, &previousTstp_, nullptr);
}

bool PosixConsole::KeyboardInForeground() const {
  return keyboardFd_ >= 0 && InForeground(keyboardFd_);
}

bool PosixConsole::EnterKeyModeForNow(bool& entered) {
  std::lock_guard lock(keyMutex_);
  entered = !savedSettings_ && !keepKeyMode_;
  return EnterKeyModeLocked();
}

bool PosixConsole::EnterKeyModeLocked() {
  if (savedSettings_) return true;
  TerminalChange change;
  if (!change.Allowed()) return false;
  // Changing the settings from outside the foreground would upset the job that owns the
  // terminal (and stop this one).
  if (!KeyboardInForeground()) return false;
  termios settings{};
  if (RetryOnInterrupt([&] { return ::tcgetattr(keyboardFd_, &settings); }) < 0) return false;
  // Published for the handler before they change.
  g_terminal_settings_fd.store(-1);
  g_terminal_settings = settings;
  g_terminal_settings_fd.store(keyboardFd_);
  if (SetSettings(keyboardFd_, KeyModeOf(settings)) < 0) {
    g_terminal_settings_fd.store(-1);
    return false;
  }
  savedSettings_ = settings;
  return true;
}

void PosixConsole::LeaveKeyMode() {
  std::lock_guard lock(keyMutex_);
  if (!savedSettings_) return;
  const termios settings = *savedSettings_;
  savedSettings_.reset();
  TerminalChange change;
  // Terminating, the end of the run puts them back: they stay published for it.
  if (!change.Allowed()) return;
  // Continued in the background ("bg"), the run finds the shell's settings in force, which
  // the shell put back when the run stopped: they stay.
  if (KeyboardInForeground()) SetSettings(keyboardFd_, settings);
  g_terminal_settings_fd.store(-1);
}

void PosixConsole::ResumeKeyMode() {
  std::lock_guard lock(keyMutex_);
  if (!keepKeyMode_) return;
  // A run started outside the foreground takes key mode once it is brought in.
  if (!savedSettings_) {
    EnterKeyModeLocked();
    return;
  }
  TerminalChange change;
  if (!change.Allowed() || !KeyboardInForeground()) return;
  SetSettings(keyboardFd_, KeyModeOf(*savedSettings_));
}

// ---- The speaker

void PosixConsole::SetToneDevice(int fd) {
  g_tone_fd.store(fd);
}

}  // namespace varnox::platform
