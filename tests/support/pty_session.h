// Runs a program the way a person at a terminal would: standard input is a pseudo-terminal of
// a given size, and standard output that same terminal, a file or a pipe. The test types keys,
// reads everything the program writes to the terminal, and sees how it ended.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace varnox::testing {

struct PtyOptions {
  // kClosed: standard output closed, as a shell's ">&-" leaves it.
  enum class Output { kTerminal, kFile, kPipe, kClosed };

  std::vector<std::string> argv;  // argv[0] is the program's path
  std::string workingDirectory;   // empty: the test's own
  int rows = 25;
  int columns = 80;
  Output output = Output::kTerminal;
  std::string outputPath;  // for Output::kFile; created or emptied
  // For Output::kPipe: how many bytes the pipe holds before a write waits (0: the host's
  // default). The least is a page.
  int pipeCapacity = 0;
  // Standard error: the terminal when empty, else this file, created or emptied.
  std::string errorPath;
  // The output and error files are appended to, as a shell's >> opens them, not emptied.
  bool appendToFiles = false;
  // RLIMIT_FSIZE for the program, as "ulimit -f" sets it: SIGXFSZ keeps its default action, so
  // a program that does not ignore it is killed by a write past the limit.
  std::optional<rlim_t> fileSizeLimit;
  // RLIMIT_AS for the program, as "prlimit --as" sets it: the most address space it may map.
  std::optional<rlim_t> addressSpaceLimit;
  // The program's file system makes no file without a name: a seccomp filter fails its opens
  // with O_TMPFILE (EOPNOTSUPP), as on a file system without them, so that its output's new
  // file takes a hidden name.
  bool noUnnamedFiles = false;
  // Runs the program outside the terminal's foreground, as a shell runs "program &": a stand-in
  // for the shell keeps the foreground and ends as the program ends. Pid and Signal then
  // concern the stand-in.
  bool background = false;
};

struct ExitStatus {
  bool exited = false;  // false: ended by a signal
  int code = 0;
  int signal = 0;
  bool operator==(const ExitStatus&) const = default;
  static ExitStatus Code(int code) { return {true, code, 0}; }
  static ExitStatus Signal(int signal) { return {false, 0, signal}; }
};
std::ostream& operator<<(std::ostream& out, const ExitStatus& status);

class PtySession {
 public:
  explicit PtySession(const PtyOptions& options);
  // A program still running is killed.
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  pid_t Pid() const { return pid_; }

  // Types `keys` on the terminal.
  void Write(std::string_view keys);
  // Reads what the program writes to the terminal for `duration`.
  void ReadFor(std::chrono::milliseconds duration);
  // Reads until `needle` appears in the output at or after `from`; false on timeout.
  bool ReadUntil(std::string_view needle, std::chrono::milliseconds timeout, size_t from = 0);
  // Everything the program wrote to the terminal so far.
  const std::string& Output() const { return output_; }

  // Waits for the program to end, reading its terminal output meanwhile; nothing on timeout.
  // With `read_output` false, nothing is read: a terminal whose reader has stopped.
  //
  // In a ThreadSanitizer build (VARNOX_TSAN) the last signal sent that ends a program by
  // default is sent again each second meanwhile: that runtime (LLVM 14's and GCC 12's alike)
  // now and then drops an asynchronous signal without calling the program's handler, about one
  // in a hundred sent just after the program wrote something, even to a program of one thread
  // and a poll loop. Another of the same kind changes nothing for a program that took the first.
  std::optional<ExitStatus> WaitForExit(std::chrono::milliseconds timeout, bool readOutput = true);
  // Waits until the program is stopped (after SIGSTOP), reading its terminal output meanwhile.
  bool WaitForStop(std::chrono::milliseconds timeout);
  void Signal(int signalNumber);

  // The process group in the terminal's foreground: with a shell as the program, the job it
  // runs in the foreground (whose group's number is its first process's); -1 for none.
  pid_t ForegroundGroup() const;

  // The terminal's settings now, as the program (and after it the shell) sees them.
  termios TerminalSettings() const;
  // Changes them as another program on the terminal would, the shell while the program is
  // stopped for instance.
  void SetTerminalSettings(const termios& settings);
  // Writes to the terminal's screen as another program on it would.
  void WriteToScreen(std::string_view bytes);
  // Writes to the terminal's screen until its output queue is full, as when the terminal's
  // reader (the emulator) has stopped reading; see WaitForExit.
  void FillOutputQueue();
  // Changes the terminal's size; the program gets SIGWINCH.
  void Resize(int rows, int columns);
  // The keys still waiting in the terminal's input queue, read without waiting; for after the
  // program has ended (reading takes them away).
  std::string TakePendingInput();

  // For Output::kPipe: reads a little at a time until `needle` has come through the pipe, so
  // that little more than it is taken out; false on timeout or when the program closed it.
  bool ReadPipeUntil(std::string_view needle, std::chrono::milliseconds timeout);
  // For Output::kPipe: reads what is in the pipe (until the program closes it or `timeout`),
  // and closes the reading end, so that the program's next write fails. Gives everything that
  // came through the pipe, also what ReadPipeUntil read.
  std::string ReadPipe(std::chrono::milliseconds timeout);
  void ClosePipe();

 private:
  bool ReadSome(std::chrono::milliseconds timeout);

  int master_ = -1;
  int slave_ = -1;  // the test's own opening of the terminal, for settings and pending input
  int pipe_ = -1;
  std::string pipeOutput_;
  pid_t pid_ = -1;
  std::optional<ExitStatus> status_;
  std::string output_;
  int endingSignal_ = 0;  // the last signal sent that ends a program by default
};

}  // namespace varnox::testing
