#include "tests/support/pty_session.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <stdexcept>

namespace varnox::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Takes its reason from errno, so it has to come straight after the failed call.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Whether `signal_number`'s default action ends a process, and a test sends it for that: not the
// stop and continue signals, the notes (SIGWINCH, SIGCHLD, SIGURG), nor those that a program in
// the terminal ignores as keys or for its writes (SIGINT, SIGQUIT, SIGPIPE).
bool EndsTheProgram(int signalNumber) {
  switch (signalNumber) {
    case SIGSTOP:
    case SIGCONT:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
    case SIGWINCH:
    case SIGCHLD:
    case SIGURG:
    case SIGINT:
    case SIGQUIT:
    case SIGPIPE:
      return false;
    default:
      return true;
  }
}

// In the child, before its program starts: every openat with O_TMPFILE fails with EOPNOTSUPP
// (glibc's open is an openat). No new privileges may be had from then on, as seccomp requires of
// a process without them. Async-signal-safe; false when the kernel refuses the filter.
bool RefuseUnnamedFiles() {
  // The flags, the third argument of openat: its low 32 bits.
  constexpr uint32_t kFlags = offsetof(seccomp_data, args[2]) +
                              (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? sizeof(uint32_t) : 0);
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kFlags),
      // O_TMPFILE is that bit and O_DIRECTORY; a plain directory open has only the second.
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_TMPFILE & ~O_DIRECTORY, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Never below 0, because poll takes a negative timeout as "wait forever". Parts of a millisecond
// are cut off: 0.9 ms left gives 0.
int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<long long>(0, left.count()));
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const ExitStatus& status) {
  if (status.exited) return out << "exit status " << status.code;
  return out << "signal " << status.signal << " (" << strsignal(status.signal) << ")";
}

PtySession::PtySession(const PtyOptions& options) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) < 0) Fail("openpty");
  fcntl(master_, F_SETFD, FD_CLOEXEC);

  int pipeFds[2] = {-1, -1};
  if (options.output == PtyOptions::Output::kPipe && pipe2(pipeFds, O_CLOEXEC) < 0) Fail("pipe");
  if (options.pipeCapacity > 0 && pipeFds[0] >= 0 &&
      fcntl(pipeFds[0], F_SETPIPE_SZ, options.pipeCapacity) < 0) {
    Fail("F_SETPIPE_SZ");
  }

  // Everything the child needs is made before fork: after it, only async-signal-safe calls.
  std::vector<char*> argv;
  for (const std::string& arg : options.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const char* directory =
      options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str();
  const char* outputPath = options.outputPath.c_str();
  const char* errorPath = options.errorPath.empty() ? nullptr : options.errorPath.c_str();
  const PtyOptions::Output output = options.output;
  const std::optional<rlim_t> limit = options.fileSizeLimit;
  const std::optional<rlim_t> addressSpace = options.addressSpaceLimit;
  const bool background = options.background;
  const bool noUnnamedFiles = options.noUnnamedFiles;
  const int fileFlags = O_WRONLY | O_CREAT | (options.appendToFiles ? O_APPEND : O_TRUNC);

  pid_ = fork();
  if (pid_ < 0) Fail("fork");
  if (pid_ == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, STDIN_FILENO);
    if (errorPath == nullptr) {
      dup2(slave, STDERR_FILENO);
    } else {
      const int file = open(errorPath, fileFlags, 0644);
      if (file < 0) _exit(126);
      dup2(file, STDERR_FILENO);
      close(file);
    }
    if (output == PtyOptions::Output::kTerminal) {
      dup2(slave, STDOUT_FILENO);
    } else if (output == PtyOptions::Output::kFile) {
      const int file = open(outputPath, fileFlags, 0644);
      if (file < 0) _exit(126);
      dup2(file, STDOUT_FILENO);
      close(file);
    } else if (output == PtyOptions::Output::kPipe) {
      dup2(pipeFds[1], STDOUT_FILENO);
    } else {
      close(STDOUT_FILENO);
    }
    if (slave > STDERR_FILENO) close(slave);
    if (directory != nullptr && chdir(directory) < 0) _exit(126);
    // The test runner's own signal handling is not the program's.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
      if (signalNumber != SIGKILL && signalNumber != SIGSTOP) signal(signalNumber, SIG_DFL);
    }
    if (limit) {
      rlimit fsize{*limit, *limit};
      setrlimit(RLIMIT_FSIZE, &fsize);
    }
    if (addressSpace) {
      rlimit as{*addressSpace, *addressSpace};
      setrlimit(RLIMIT_AS, &as);
    }
    // A program that a test ends by a fault signal leaves no core file behind.
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (noUnnamedFiles && !RefuseUnnamedFiles()) _exit(126);
    if (background) {
      const pid_t program = fork();
      if (program < 0) _exit(126);
      if (program > 0) {
        int status = 0;
        while (waitpid(program, &status, 0) < 0) {
          if (errno != EINTR) _exit(126);
        }
        if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
        signal(WTERMSIG(status), SIG_DFL);
        kill(getpid(), WTERMSIG(status));
        _exit(126);
      }
      setpgid(0, 0);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(slave);
  if (pipeFds[1] >= 0) close(pipeFds[1]);
  pipe_ = pipeFds[0];
  // An opening of our own, apart from the child's: its flags never reach the child's stdin.
  slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave_ < 0) Fail("open pty");
}

PtySession::~PtySession() {
  // With status_ set, the child has been reaped and its number may belong to another process, so
  // nothing is killed. Otherwise it is killed and then reaped, which leaves no zombie behind.
  if (!status_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (pipe_ >= 0) close(pipe_);
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
}

void PtySession::Write(std::string_view keys) {
  while (!keys.empty()) {
    // The terminal may take only part of the keys at once; the rest goes in the next round.
    const ssize_t written = write(master_, keys.data(), keys.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) Fail("write to pty");
    keys.remove_prefix(static_cast<size_t>(written));
  }
}

// One poll and at most one read; false means that nothing was added to output_. The program's end
// does not show here as a hang-up, because slave_ keeps the terminal open; the waits learn of it
// from waitpid.
bool PtySession::ReadSome(std::chrono::milliseconds timeout) {
  pollfd ready{master_, POLLIN, 0};
  const int result = poll(&ready, 1, static_cast<int>(timeout.count()));
  if (result <= 0 || (ready.revents & POLLIN) == 0) return false;
  char buffer[65536];
  const ssize_t got = read(master_, buffer, sizeof buffer);
  if (got <= 0) return false;
  output_.append(buffer, static_cast<size_t>(got));
  return true;
}

void PtySession::ReadFor(std::chrono::milliseconds duration) {
  const auto deadline = Clock::now() + duration;
  while (Clock::now() < deadline) ReadSome(std::chrono::milliseconds(RemainingMs(deadline)));
}

bool PtySession::ReadUntil(std::string_view needle, std::chrono::milliseconds timeout,
                           size_t from) {
  const auto deadline = Clock::now() + timeout;
  while (true) {
    // The whole text since `from` is searched again after each read, so a needle split between two
    // reads is found. A caller that passes the output's size before a key press, say 500, matches
    // only what came later. The search comes before the deadline check, so text already read
    // counts even with a timeout of 0.
    if (output_.size() >= from && output_.find(needle, from) != std::string::npos) return true;
    if (Clock::now() >= deadline) return false;
    ReadSome(std::chrono::milliseconds(std::min(RemainingMs(deadline), 100)));
  }
}

// Alternates between asking for the status without waiting and a pause of at most 10 ms, spent
// reading or just sleeping. A status found earlier, here or in WaitForStop, is given again.
std::optional<ExitStatus> PtySession::WaitForExit(std::chrono::milliseconds timeout,
                                                  bool readOutput) {
  const auto deadline = Clock::now() + timeout;
#if defined(VARNOX_TSAN)
  auto resend = Clock::now() + std::chrono::seconds(1);
#endif
  while (!status_) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      status_ = WIFEXITED(status) ? ExitStatus::Code(WEXITSTATUS(status))
                                  : ExitStatus::Signal(WTERMSIG(status));
      break;
    }
    if (Clock::now() >= deadline) return std::nullopt;
#if defined(VARNOX_TSAN)
    if (endingSignal_ != 0 && Clock::now() >= resend) {
      kill(pid_, endingSignal_);
      resend = Clock::now() + std::chrono::seconds(1);
    }
#endif
    const auto pause = std::chrono::milliseconds(std::min(RemainingMs(deadline), 10));
    if (readOutput) {
      ReadSome(pause);
    } else {
      // A poll of no descriptors is a plain sleep.
      poll(nullptr, 0, static_cast<int>(pause.count()));
    }
  }
  // What the program wrote just before it ended.
  while (readOutput && ReadSome(std::chrono::milliseconds(20))) {
  }
  return status_;
}

bool PtySession::WaitForStop(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!status_) {
    int status = 0;
    // WUNTRACED makes waitpid report a stopped child as well as an ended one.
    const pid_t done = waitpid(pid_, &status, WNOHANG | WUNTRACED);
    if (done == pid_ && WIFSTOPPED(status)) return true;
    if (done == pid_) {
      // The kernel hands out an end status only once, so it is kept for a later WaitForExit.
      status_ = WIFEXITED(status) ? ExitStatus::Code(WEXITSTATUS(status))
                                  : ExitStatus::Signal(WTERMSIG(status));
      return false;
    }
    if (Clock::now() >= deadline) return false;
    ReadSome(std::chrono::milliseconds(std::min(RemainingMs(deadline), 10)));
  }
  return false;
}

void PtySession::Signal(int signalNumber) {
  // Remembered for WaitForExit, which may send it again.
  if (EndsTheProgram(signalNumber)) endingSignal_ = signalNumber;
  if (!status_) kill(pid_, signalNumber);
}

pid_t PtySession::ForegroundGroup() const {
  // Asked of the master side: the test's own opening of the terminal is not its controlling one.
  return tcgetpgrp(master_);
}

termios PtySession::TerminalSettings() const {
  termios settings{};
  if (tcgetattr(slave_, &settings) < 0) Fail("tcgetattr");
  return settings;
}

void PtySession::SetTerminalSettings(const termios& settings) {
  // TCSANOW applies the change at once and leaves typed keys that are still waiting in the queue.
  if (tcsetattr(slave_, TCSANOW, &settings) < 0) Fail("tcsetattr");
}

// Returns only when the terminal has taken all the bytes. slave_ does not block, so a full queue
// shows as EAGAIN, and the poll waits up to a second for room before the next try.
void PtySession::WriteToScreen(std::string_view bytes) {
  while (!bytes.empty()) {
    pollfd ready{slave_, POLLOUT, 0};
    poll(&ready, 1, 1000);
    const ssize_t written = write(slave_, bytes.data(), bytes.size());
    if (written < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (written < 0) Fail("write to the terminal's screen");
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

void PtySession::FillOutputQueue() {
  // The test's own opening of the terminal does not block: the queue is full when a write would,
  // and stays so once the terminal has moved what it could along its buffers.
  const std::string block(4096, '.');
  while (true) {
    const ssize_t written = write(slave_, block.data(), block.size());
    if (written < 0 && errno == EINTR) continue;
    if (written >= 0) continue;
    if (errno != EAGAIN) Fail("fill the terminal's output queue");
    pollfd ready{slave_, POLLOUT, 0};
    // Room that appears within 200 ms means that data was still moving on, so the filling
    // continues; 200 ms without any counts as full.
    if (poll(&ready, 1, 200) == 0) return;
  }
}

void PtySession::Resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // The kernel sends SIGWINCH to the foreground group, and only if the size really differs from
  // the old one.
  if (ioctl(master_, TIOCSWINSZ, &size) < 0) Fail("TIOCSWINSZ");
}

// The loop ends when the queue is empty, as slave_ does not block. While the terminal is in line
// mode, only finished lines can be read this way.
std::string PtySession::TakePendingInput() {
  std::string pending;
  char buffer[4096];
  while (true) {
    const ssize_t got = read(slave_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    pending.append(buffer, static_cast<size_t>(got));
  }
  return pending;
}

bool PtySession::ReadPipeUntil(std::string_view needle, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (pipeOutput_.find(needle) == std::string::npos) {
    pollfd ready{pipe_, POLLIN, 0};
    if (pipe_ < 0 || poll(&ready, 1, RemainingMs(deadline)) <= 0) return false;
    // The small buffer bounds what is taken beyond the needle: at most 63 bytes, when its last
    // byte is the first of a read. The rest stays in the pipe and keeps it full.
    char buffer[64];
    const ssize_t got = read(pipe_, buffer, sizeof buffer);
    if (got <= 0) return false;
    pipeOutput_.append(buffer, static_cast<size_t>(got));
  }
  return true;
}

std::string PtySession::ReadPipe(std::chrono::milliseconds timeout) {
  std::string& data = pipeOutput_;
  const auto deadline = Clock::now() + timeout;
  while (pipe_ >= 0) {
    pollfd ready{pipe_, POLLIN, 0};
    if (poll(&ready, 1, RemainingMs(deadline)) <= 0) break;
    char buffer[65536];
    const ssize_t got = read(pipe_, buffer, sizeof buffer);
    if (got <= 0) break;
    data.append(buffer, static_cast<size_t>(got));
  }
  // The end is closed after a timeout too, so a second call reads nothing and gives the same data.
  ClosePipe();
  return data;
}

void PtySession::ClosePipe() {
  if (pipe_ >= 0) close(pipe_);
  // The -1 keeps the destructor and later reads away from a number that may have been given to
  // another file.
  pipe_ = -1;
}

}  // namespace varnox::testing
