// The terminal side of standard output: what the console writes its screen and bell to.
#pragma once

#include <string_view>

namespace varnox::platform {

struct TerminalSize {
  int rows = 25;
  int columns = 80;
  bool operator==(const TerminalSize&) const = default;
};

class Terminal {
 public:
  virtual ~Terminal() = default;

  virtual bool StandardOutputIsTerminal() = 0;
  virtual bool StandardInputIsTerminal() = 0;

  // Writes all of `bytes` to standard output. A failed write is dropped without a report: the
  // console has nobody to tell.
  virtual void Write(std::string_view bytes) = 0;

  // The size of the terminal on standard output; 25 by 80 when it cannot be told.
  virtual TerminalSize Size() = 0;
  // Whether the terminal was resized since the last call; what it shows is then unknown.
  virtual bool TakeResize() = 0;
  // Whether the process was stopped and has gone on since the last call, and is now in the
  // terminal's foreground: meanwhile the shell and other jobs had the terminal, its settings
  // and what it shows.
  virtual bool TakeResumed() = 0;

  // From BeginSession to EndSession: a write to a closed pipe or past the file size limit fails
  // instead of ending the process; the signals that would end it (termination, hang-up, user,
  // timer and limit signals, faults), unless the run began with them ignored, put the terminal
  // back (see SetEmergencyRestore), silence the speaker and end the process by the same signal;
  // with `watchScreen`, resizes and resumes are noted.
  virtual void BeginSession(bool watchScreen) = 0;
  virtual void EndSession() = 0;

  // Called first on the console's pacer thread, which does nothing but bring the console to
  // standard output (and, after a resume, the keyboard back to key mode); it has returned when
  // the console's start does. The host may keep the program's signals off that thread and
  // give it host resources of its own (the Linux host: a copy of the descriptor table).
  virtual void BeginWriterThread() {}

  // The bytes that hand the terminal back to the shell if a signal ends the process; replaces
  // the previous ones. At most kMaxEmergencyBytes are kept.
  static constexpr size_t kMaxEmergencyBytes = 96;
  virtual void SetEmergencyRestore(std::string_view bytes) = 0;
};

}  // namespace varnox::platform
