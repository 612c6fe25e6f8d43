// The whole run on arbitrary configuration, list and header bytes, with one host call made to
// fail on purpose, a medium that may fill up and reads that may come in small pieces; the
// input's layout is in whole_run_input.h.
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "driver/run_driver.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_file_system.h"
#include "platform/fake/fake_keyboard.h"
#include "platform/fake/fake_sound.h"
#include "platform/fake/fake_standard_streams.h"
#include "platform/fake/fake_terminal.h"
#include "services/console/text_console.h"
#include "services/files/line_files.h"
#include "services/text/errors.h"
#include "tests/fuzz/fuzz_checks.h"
#include "tests/fuzz/recording_file_system.h"
#include "tests/fuzz/whole_run_input.h"

namespace varnox::fuzzing {

namespace {

using platform::Access;
using platform::FakeFileSystem;

constexpr const char* kDirectory = "/BBS";
constexpr const char* kConfigPath = "/BBS/RUN.CFG";
constexpr const char* kOutputPath = "/BBS/FILES.ANS";  // the demo configuration's
constexpr const char* kOldOutput = "OLD OUTPUT\r\n";

using Settings = WholeRunSettings;
using Parts = WholeRunParts;

struct RunResult {
  int status = 0;
  std::string screen;
  std::map<std::string, std::string> contentsBefore, contentsAfter;
  std::map<platform::FileHandle, RecordingFileSystem::HandleRecord> handles;
  size_t handlesLeftOpen = 0;
  std::string handed;  // every byte the run handed to a file open for output
  std::string error;   // standard error
};

RunResult RunOnce(const Settings& settings, const Parts& parts) {
  FakeFileSystem fake;
  fake.SetWorkingDirectory(kDirectory);
  fake.AddDirectory("/BBS/SUB");
  const std::map<std::string, std::string> files = {
      {kConfigPath, parts.config},        {"/BBS/FILES.TXT", parts.list},
      {"/BBS/HEADER.TXT", parts.header},  {"/BBS/OTHER.TXT", "other\r\n"},
      {"/BBS/SUB/FILES.TXT", parts.list},
  };
  RunResult result;
  result.contentsBefore = files;
  if (settings.outputExists) result.contentsBefore[kOutputPath] = kOldOutput;
  for (const auto& [path, contents] : result.contentsBefore) fake.AddFile(path, contents);

  platform::FakeTerminal terminal;
  terminal.SetStandardOutputIsTerminal(settings.onTerminal);
  terminal.SetStandardInputIsTerminal(settings.keysTyped);
  RecordingFileSystem files_seen(fake, [&terminal] { return terminal.Output().size(); });
  files_seen.SetReadPieces(settings.readPiece);
  if (settings.failingOperation) {
    fake.FailCall(*settings.failingOperation, settings.condition, settings.callsBefore);
  }
  if (settings.freeSpace) fake.SetFreeSpace(*settings.freeSpace);

  platform::FakeClock clock;
  platform::FakeKeyboard keyboard(clock);
  if (settings.keysTyped) {
    for (int i = 1; i <= 20; ++i) keyboard.PressKeyAfter(std::chrono::milliseconds(1500 * i));
  }
  platform::FakeSound sound(clock);
  {
    TextConsole console(terminal, keyboard, clock, sound, TextConsole::Frames::kOnDemand);
    LineFileTable table(files_seen);
    table.SetWriteObserver(
        [&result](int16_t, std::string_view bytes) { result.handed.append(bytes); });
    platform::FakeStandardStreams streams;
    result.status = RunVarnox(console, table, files_seen, streams, {"varnox", "RUN.CFG"});
    result.error = streams.Error();
  }
  result.screen = terminal.Output();
  result.handles = files_seen.Handles();
  for (const auto& [path, contents] : result.contentsBefore)
    result.contentsAfter[path] = fake.Contents(path);
  for (const auto& [handle, record] : result.handles) {
    if (fake.Exists(record.path)) result.contentsAfter[record.path] = fake.Contents(record.path);
  }
  result.handlesLeftOpen = fake.OpenHandles();
  return result;
}

bool IsErrorMessage(const std::string& message) {
  for (uint16_t n = 1; n <= 255; ++n) {
    if (ErrorMessage(n) == message) return true;
  }
  return false;
}

// Takes the unhandled reports off the end of the screen; tells how many there were, or -1 for
// one whose message is no error message.
int TakeUnhandledReports(std::string& screen) {
  static const std::regex kReport(
      "\r\n([^\r\n]*) in line No line number in module VARNOX   at address "
      "[0-9A-F]{4}:[0-9A-F]{4}\r\n$");
  int count = 0;
  std::smatch match;
  // Each report is short; looking only at the screen's tail keeps the search cheap.
  while (true) {
    const size_t from = screen.size() > 300 ? screen.size() - 300 : 0;
    const std::string tail = screen.substr(from);
    if (!std::regex_search(tail, match, kReport)) break;
    if (!IsErrorMessage(match[1].str())) return -1;
    screen.resize(from + static_cast<size_t>(match.position(0)));
    ++count;
  }
  return count;
}

bool EndsWith(const std::string& s, std::string_view end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The bytes the output file got: what its writes put there since it was emptied, or its old
// bytes when it never was.
std::string CheckFiles(const RunResult& run) {
  if (run.handlesLeftOpen != 0) return std::to_string(run.handlesLeftOpen) + " handles left open";

  std::set<std::string> written;
  for (const auto& [handle, record] : run.handles) {
    if (!record.closed) return "a handle of " + record.path + " was never closed";
    if (record.access != Access::kWrite) continue;
    written.insert(record.path);
    // No file is written while it is open for reading, nor opened for reading while written.
    for (const auto& [other, reading] : run.handles) {
      if (reading.access == Access::kRead && reading.path == record.path &&
          reading.openedAt < record.closedAt && record.openedAt < reading.closedAt) {
        return record.path + " was written while it was open for reading";
      }
    }
    const std::string after =
        run.contentsAfter.count(record.path) ? run.contentsAfter.at(record.path) : "";
    if (record.truncated || record.created) {
      if (after != record.written) {
        return record.path + " does not hold exactly what was written to it";
      }
      // Every byte handed to the file reaches it; only a failed transfer can lose the rest.
      if (record.failuresAt.empty() ? after != run.handed
                                    : run.handed.compare(0, after.size(), after) != 0) {
        return record.path + " does not hold the bytes handed to it (" +
               std::to_string(after.size()) + " of " + std::to_string(run.handed.size()) + ")";
      }
    } else if (!record.written.empty()) {
      return record.path + " was written without being emptied first";
    }
  }
  for (const auto& [path, before] : run.contentsBefore) {
    if (written.count(path)) continue;
    if (run.contentsAfter.at(path) != before) return path + " was changed";
  }
  return "";
}

std::string CheckScreen(const RunResult& run) {
  std::string screen = run.screen;
  const int reports = TakeUnhandledReports(screen);
  if (reports < 0) return "an unhandled report without an error message";
  // Each handle whose write, emptying or close failed after the last line of the run's own
  // output gets exactly one unhandled report.
  size_t failingCloses = 0;
  for (const auto& [handle, record] : run.handles) {
    for (const size_t at : record.failuresAt) {
      if (at >= screen.size()) {
        ++failingCloses;
        break;
      }
    }
  }
  if (static_cast<size_t>(reports) != failingCloses) {
    return std::to_string(reports) + " unhandled reports for " + std::to_string(failingCloses) +
           " failing closes";
  }
  if ((run.status == 255) != (reports > 0)) return "exit status " + std::to_string(run.status);

  // Standard error: lines of "varnox: ", a diagnostic for every end but "Done!", and after
  // "Done!" warnings alone.
  const bool done = EndsWith(screen, "Done!\r\n");
  for (size_t at = 0; at < run.error.size();) {
    const size_t end = run.error.find('\n', at);
    if (end == std::string::npos) return "standard error does not end with a line end";
    const std::string line = run.error.substr(at, end - at);
    if (line.rfind(done ? "varnox: warning: " : "varnox: ", 0) != 0) {
      return "on standard error: " + line;
    }
    at = end + 1;
  }
  if (!done && run.error.empty()) return "no diagnostic on standard error";

  static const std::regex kTrapReport(
      "\r\nError #([0-9]+) Has Occured!\r\nProbable Cause is Invalid List Format\r\n$");
  std::smatch report;
  const std::string tail = screen.substr(screen.size() > 200 ? screen.size() - 200 : 0);
  if (std::regex_search(tail, report, kTrapReport)) {
    if (reports == 0 && run.status != std::stoi(report[1].str())) {
      return "exit status " + std::to_string(run.status) + " after error " + report[1].str();
    }
    return "";
  }
  if (reports > 0) return "unhandled reports after no error report";
  if (done) {
    for (const auto& [handle, record] : run.handles) {
      if (!record.failuresAt.empty()) return "\"Done!\" after a failed host call on " + record.path;
    }
    if (run.status != 0) return "exit status " + std::to_string(run.status) + " after Done!";
    return "";
  }
  if (EndsWith(screen, " Not Found!\r\n")) {
    return run.status == 53 ? ""
                            : "exit status " + std::to_string(run.status) + " after Not Found!";
  }
  return "the run ended without \"Done!\", a refusal or an error report";
}

}  // namespace

std::string CheckWholeRun(std::string_view input) {
  const Settings settings = Settings::From(input.substr(0, Settings::kSize));
  const Parts parts = Parts::From(input.size() > Settings::kSize ? input.substr(Settings::kSize)
                                                                 : std::string_view());
  const RunResult run = RunOnce(settings, parts);
  if (std::string failure = CheckFiles(run); !failure.empty()) return failure;
  if (!settings.onTerminal) {
    if (std::string failure = CheckScreen(run); !failure.empty()) return failure;
  }
  if (!settings.InjectsFaults()) return "";

  // A fault can only cut the output short: what was written is the start of what the same run
  // writes without it.
  Settings clean = settings;
  clean.failingOperation.reset();
  clean.freeSpace.reset();
  const RunResult whole = RunOnce(clean, parts);
  for (const auto& [handle, record] : run.handles) {
    if (record.access != Access::kWrite || !(record.created || record.truncated)) continue;
    if (!whole.contentsAfter.count(record.path)) continue;
    const std::string& cut = run.contentsAfter.at(record.path);
    const std::string& full = whole.contentsAfter.at(record.path);
    if (cut.size() > full.size() || full.compare(0, cut.size(), cut) != 0) {
      return record.path + " under the fault is not the start of what it gets without it";
    }
  }
  return "";
}

}  // namespace varnox::fuzzing
