// The whole run on arbitrary configuration, list and header bytes, with one host call made to
// fail on purpose, a medium that may fill up and reads that may come in small pieces; the
// input's layout is in whole_run_input.h.
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "driver/run_driver.h"
#include "platform/fake/fake_console_host.h"
#include "platform/fake/fake_file_system.h"
#include "platform/fake/fake_standard_streams.h"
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
  std::map<std::string, std::string> contentsBefore;
  std::map<platform::FileHandle, RecordingFileSystem::HandleRecord> handles;
  size_t handlesLeftOpen = 0;
  std::string handed;  // every byte the run handed to a file open for output
  std::string error;   // standard error
  std::map<std::string, std::string> filesBefore, filesAfter;  // every file of the tree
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
  result.filesBefore = fake.AllFiles();

  platform::FakeConsoleHost consoleHost;
  consoleHost.terminal.SetStandardOutputIsTerminal(settings.onTerminal);
  consoleHost.terminal.SetStandardInputIsTerminal(settings.keysTyped);
  RecordingFileSystem filesSeen(fake,
                                [&consoleHost] { return consoleHost.terminal.Output().size(); });
  filesSeen.SetReadPieces(settings.readPiece);
  if (settings.failingOperation) {
    fake.FailCall(*settings.failingOperation, settings.condition, settings.callsBefore);
  }
  if (settings.freeSpace) fake.SetFreeSpace(*settings.freeSpace);

  if (settings.keysTyped) {
    for (int i = 1; i <= 20; ++i) {
      consoleHost.keyboard.PressKeyAfter(std::chrono::milliseconds(1500 * i));
    }
  }
  {
    TextConsole console(consoleHost.terminal, consoleHost.keyboard, consoleHost.clock,
                        consoleHost.sound, TextConsole::Frames::kOnDemand);
    LineFileTable table(filesSeen);
    table.SetWriteObserver(
        [&result](int16_t, std::string_view bytes) { result.handed.append(bytes); });
    platform::FakeStandardStreams streams;
    result.status = RunVarnox(console, table, filesSeen, streams, {"varnox", "RUN.CFG"});
    result.error = streams.Error();
  }
  result.screen = consoleHost.terminal.Output();
  result.handles = filesSeen.Handles();
  result.handlesLeftOpen = fake.OpenHandles();
  result.filesAfter = fake.AllFiles();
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

// The outputs a run emptied or made under their own name: those written in place.
std::set<std::string> WrittenInPlace(const RunResult& run) {
  std::set<std::string> inPlace;
  for (const auto& [handle, record] : run.handles) {
    if (record.access != Access::kWrite) continue;
    if (record.truncated || (record.created && run.filesAfter.count(record.path) &&
                             !run.filesBefore.count(record.path))) {
      inPlace.insert(record.path);
    }
  }
  return inPlace;
}

// The output file holds the whole new list after "Done!", and after any other end exactly
// what it held before (or is still absent), unless it was written in place, where it holds
// what its writes put there since it was emptied. No other file changes or appears.
std::string CheckFiles(const RunResult& run) {
  if (run.handlesLeftOpen != 0) return std::to_string(run.handlesLeftOpen) + " handles left open";

  const std::set<std::string> inPlace = WrittenInPlace(run);
  for (const auto& [handle, record] : run.handles) {
    if (!record.closed) return "a handle of " + record.path + " was never closed";
    if (record.access != Access::kWrite) continue;
    // No file is written while it is open for reading, nor opened for reading while written.
    for (const auto& [other, reading] : run.handles) {
      if (reading.access == Access::kRead && reading.path == record.path &&
          reading.openedAt < record.closedAt && record.openedAt < reading.closedAt) {
        return record.path + " was written while it was open for reading";
      }
    }
    if (!record.truncated && !record.created && !record.written.empty()) {
      return record.path + " was written without being emptied first";
    }
  }

  const bool done = EndsWith(run.screen, "Done!\r\n");
  size_t changed = 0;
  for (const auto& [path, after] : run.filesAfter) {
    const auto before = run.filesBefore.find(path);
    if (before != run.filesBefore.end() && before->second == after) continue;
    ++changed;
    if (path.find("/.") != std::string::npos) return "a hidden file " + path + " was left";
    // The whole list may also stand after a failure when only the directory's sync after the
    // rename failed.
    if (after == run.handed) continue;
    if (!done && inPlace.count(path) && run.handed.compare(0, after.size(), after) == 0) continue;
    return path + (done ? " does not hold the whole list after Done!"
                        : " was changed by a run that did not finish");
  }
  if (changed > 1) return std::to_string(changed) + " files changed";
  if (done && changed == 0 && !run.handed.empty()) {
    bool found = false;
    for (const auto& [path, after] : run.filesAfter) found = found || after == run.handed;
    if (!found) return "no file holds the list after Done!";
  }
  for (const auto& [path, before] : run.filesBefore) {
    if (!run.filesAfter.count(path)) return path + " was removed";
  }
  return "";
}

// A new file that is dropped, or was brought to the medium before it was closed, loses nothing
// by its close, nor does an old output that was only held open while its new file was written:
// the run does not report their closes.
bool LosesNothingByItsClose(const RunResult& run, const RecordingFileSystem::HandleRecord& record) {
  if (record.created && !run.filesAfter.count(record.path)) return true;
  return record.access == Access::kWrite && !record.created && !record.truncated &&
         record.written.empty();
}

std::string CheckScreen(const RunResult& run) {
  std::string screen = run.screen;
  const int reports = TakeUnhandledReports(screen);
  if (reports < 0) return "an unhandled report without an error message";
  // Each handle whose write, emptying or close failed after the last line of the run's own
  // output gets exactly one unhandled report.
  size_t failingCloses = 0;
  for (const auto& [handle, record] : run.handles) {
    if (LosesNothingByItsClose(run, record)) continue;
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
      if (!record.failuresAt.empty() && !LosesNothingByItsClose(run, record)) {
        return "\"Done!\" after a failed host call on " + record.path;
      }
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
  // writes without it. An output written in place keeps the part handed to it before the run
  // stopped, where the same run without the fault may have ended in an error that left its
  // output as it was: that part is the start of what that run handed to its output.
  Settings clean = settings;
  clean.failingOperation.reset();
  clean.freeSpace.reset();
  const RunResult whole = RunOnce(clean, parts);
  const std::set<std::string> inPlace = WrittenInPlace(run);
  for (const auto& [path, cut] : run.filesAfter) {
    const auto before = run.filesBefore.find(path);
    if (before != run.filesBefore.end() && before->second == cut) continue;
    if (inPlace.count(path)) {
      if (whole.handed.compare(0, cut.size(), cut) != 0) {
        return path +
               " written in place under the fault is not the start of what the run "
               "hands its output without it";
      }
      continue;
    }
    const auto full = whole.filesAfter.find(path);
    if (full == whole.filesAfter.end()) continue;
    if (cut.size() > full->second.size() || full->second.compare(0, cut.size(), cut) != 0) {
      return path + " under the fault is not the start of what it gets without it";
    }
  }
  return "";
}

}  // namespace varnox::fuzzing
