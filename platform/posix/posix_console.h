// The owner of all that a run changes in its terminal and its signals: the terminal's settings,
// the signal handlers and the bytes that give the screen back. So the whole way out of a run is
// here, in posix_console.cpp:
// - The normal end. EndKeyWatch puts back the keyboard's terminal settings and the handling of
//   Ctrl-C, Ctrl-\ and Ctrl-Z; the console writes the screen's handback and clears the restore
//   bytes; EndSession puts every other signal back as it was (SIGPIPE and SIGXFSZ stay ignored).
// - An ending signal. The handler marks the run as terminating, waits (a second at most) for a
//   change to the terminal that another thread is in the middle of, writes the restore bytes,
//   puts the terminal settings back, silences the speaker and ends the process by the same
//   signal. Every change the program's threads make to the terminal (key mode entered, left or
//   resumed, a frame, new restore bytes) passes one gate, TerminalChange in posix_console.cpp,
//   which the mark closes: nothing sets the terminal after the handler.
// - A resume after a stop. SIGCONT is noted; the screen's next frame sees it in TakeResumed, and
//   ResumeKeyMode puts key mode back, since the shell had the terminal with its own settings.
// - The background. Outside the terminal's foreground process group nothing sets the terminal's
//   settings, not at a resume, not at the normal end, not in the handler: they are the shell's
//   (which put its own back when the run stopped). The handler still writes the restore bytes
//   there, unless the terminal holds back background output (TOSTOP).
// - Memory that runs out where no exception can be thrown. The new-handler does what the
//   handler does without the signal: restore, then a fixed line on standard error and exit 7.
// - A failed start. Each step that fails leaves nothing to put back: a keyboard terminal that is
//   missing or not in the foreground is never put in key mode, settings that could not be set
//   are not kept for the handler, a signal ignored at the start stays ignored, and without a
//   terminal description of its own the handler writes a byte at a time.
//
// One per process, made by the Linux console host before the terminal, keyboard and speaker
// that use it: a signal handler can reach only static storage, so what it reads is shared.
#pragma once

#include <signal.h>
#include <termios.h>

#include <mutex>
#include <optional>
#include <string_view>

namespace varnox::platform {

class PosixConsole {
 public:
  PosixConsole() = default;
  PosixConsole(const PosixConsole&) = delete;
  PosixConsole& operator=(const PosixConsole&) = delete;

  // For the whole process, first thing in main: memory that runs out where no exception can be
  // thrown (not even room for the std::bad_alloc), or a std::bad_alloc that nothing catches,
  // gives the terminal back if a console has taken it, writes `line` (static text) to standard
  // error with write(2) and ends the process with `status`. A failed allocation while there is
  // still room for the exception throws it as before, for the error trap to report. Not in a
  // sanitizer build, whose allocator reports this itself.
  static void EndOnMemoryExhaustion(std::string_view line, int status);

  // The session (Terminal::BeginSession to EndSession). From its start SIGPIPE and SIGXFSZ are
  // ignored, and every signal that would end the process without a word (SIGTERM, SIGHUP,
  // SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSYS, SIGXCPU, SIGSTKFLT, the
  // real-time signals SIGRTMIN to SIGRTMAX and the faults SIGSEGV, SIGBUS, SIGFPE, SIGILL,
  // SIGABRT, SIGTRAP), unless it was ignored already, restores the terminal, silences the speaker
  // and ends the process by the same signal. In a sanitizer build the faults are left to the
  // sanitizer. With `watchScreen`, SIGWINCH and SIGCONT are noted.
  void BeginSession(bool watchScreen);
  void EndSession();
  // Whether SIGWINCH arrived since the last call.
  bool TakeWindowChange();
  // Whether SIGCONT arrived since the last call and standard output's terminal has this process
  // in its foreground: continued in the background ("bg"), the terminal is still another job's.
  bool TakeResumed();
  // Writes all of `bytes` to standard output, unless the run is terminating: once the handler
  // has begun, the screen gets no more frames, so that none lands after the bytes that restore
  // it. A write that was under way when it began ends first (the handler waits for it, about a
  // second at most).
  void WriteScreen(std::string_view bytes);
  // The bytes the handler writes to standard output (the first Terminal::kMaxEmergencyBytes);
  // it waits about a second at most for the terminal to take them. Empty for none. Terminating,
  // they no longer change.
  void SetScreenRestore(std::string_view bytes);
  // Called first on the thread that writes the screen or the redirected console (see
  // Terminal::BeginWriterThread): blocks its signals but the faults it may raise itself, which
  // the handler takes on a stack of the thread's own, and while no file of the file systems is
  // open gives it a descriptor table of its own.
  void BeginWriterThread();

  // The key watch (Keyboard::StartWatch to EndWatch). Ctrl-C, Ctrl-\ and Ctrl-Z are ignored,
  // the keyboard's terminal (standard input, or else the controlling terminal) is opened, and
  // with `wholeRun` put in key mode until the end of the watch.
  void BeginKeyWatch(bool wholeRun);
  void EndKeyWatch();
  // The keyboard's terminal while the watch is on; -1 for none.
  int KeyboardFd() const { return keyboardFd_; }
  bool KeyboardInForeground() const;
  // Key mode for one wait or one key read; false when it cannot be had. `entered` tells whether
  // LeaveKeyMode must end it afterwards (it was not in force, and is not kept for the run).
  bool EnterKeyModeForNow(bool& entered);
  void LeaveKeyMode();
  // After a resume: a watch for the whole run puts key mode back. From any thread. Like the
  // two above, it changes nothing once the run is terminating.
  void ResumeKeyMode();

  // A Linux console whose speaker the handler silences; -1 for none.
  void SetToneDevice(int fd);

 private:
  void Install(int signalNumber, void (*handler)(int));
  void InstallUnlessIgnored(int signalNumber, void (*handler)(int));
  void OpenPrivateScreen();
  void ClosePrivateScreen();
  // With keyMutex_ held: puts the keyboard's terminal in key mode, keeping its settings to put
  // back; false when it cannot.
  bool EnterKeyModeLocked();

  // The session's signals and how they were handled before it.
  bool inSession_ = false;
  struct sigaction previous_[NSIG] {};
  bool installed_[NSIG] = {};
  bool privateScreenTried_ = false;
  bool watchScreen_ = false;  // the session draws a screen on standard output's terminal

  // The key watch.
  int keyboardFd_ = -1;
  bool ownsKeyboardFd_ = false;
  struct sigaction previousInt_ {};
  struct sigaction previousQuit_ {};
  struct sigaction previousTstp_ {};
  // Guards the key mode: a resume changes it from the screen's thread.
  std::mutex keyMutex_;
  bool keepKeyMode_ = false;              // the watch holds key mode for the whole run
  std::optional<termios> savedSettings_;  // present while key mode is in force
};

}  // namespace varnox::platform
