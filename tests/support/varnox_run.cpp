/*
 * Starts the varnox binary in a terminal session and gathers what it wrote to each stream.
 * RunVarnox turns a VarnoxRun into PtyOptions, types keys from a second thread while the program
 * runs, and after the exit takes each result from the pipe, a file or the terminal. Redirected
 * streams go to a second scratch directory unless the run appends to a file of its own. The input
 * files are read before and after, and a difference fails the test.
 */
#include "tests/support/varnox_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/whole_file.h"

namespace varnox::testing {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kRunTimeout{20000};
constexpr milliseconds kKeyInterval{100};

// The files the tests use as lists and headers, by whatever case they are written in; a run
// must leave every one of them as it found it, whatever it was told and whatever failed.
constexpr const char* kInputNames[] = {"LIST.TXT", "HEAD.TXT", "list.txt", "head.txt"};

// A name that does not exist is left out, so an input created or removed by the run differs just
// as changed bytes do.
std::vector<std::pair<std::string, std::string>> InputFiles(const ScratchDirectory& directory) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const char* name : kInputNames) {
    if (directory.Exists(name)) files.emplace_back(name, ReadWholeFile(directory.Path(name)));
  }
  return files;
}

}  // namespace

std::string SourceFile(const std::string& relative) {
  return ReadWholeFile(std::string(VARNOX_SOURCE_DIR) + "/" + relative);
}

void CopyShippedExample(ScratchDirectory& directory) {
  for (const char* name : kExampleFiles) {
    directory.WriteFile(name, SourceFile(std::string("examples/") + name));
  }
}

VarnoxResult RunVarnox(const ScratchDirectory& directory, const VarnoxRun& run) {
  ScratchDirectory outside;  // standard output is kept out of the program's directory
  PtyOptions options;
  options.argv.push_back(VARNOX_BINARY);
  options.argv.insert(options.argv.end(), run.arguments.begin(), run.arguments.end());
  options.workingDirectory = directory.Path();
  options.rows = run.rows;
  options.columns = run.columns;
  options.fileSizeLimit = run.fileSizeLimit;
  if (!run.errorToTerminal) options.errorPath = outside.Path("stderr");
  switch (run.output) {
    case VarnoxRun::Output::kFile:
      options.output = PtyOptions::Output::kFile;
      options.outputPath = outside.Path("stdout");
      break;
    case VarnoxRun::Output::kPipe:
      options.output = PtyOptions::Output::kPipe;
      break;
    case VarnoxRun::Output::kTerminal:
      options.output = PtyOptions::Output::kTerminal;
      break;
  }
  // One append request turns appending on for the whole session. With only appendErrorTo set and
  // output kFile, standard output still gets a file outside the run's directory, but it is not
  // read back.
  if (!run.appendOutputTo.empty() || !run.appendErrorTo.empty()) {
    options.appendToFiles = true;
    if (!run.appendOutputTo.empty()) {
      options.output = PtyOptions::Output::kFile;
      options.outputPath = directory.Path(run.appendOutputTo);
    } else {
      options.outputPath = outside.Path("stdout");
    }
    if (!run.appendErrorTo.empty()) options.errorPath = directory.Path(run.appendErrorTo);
  }
  const auto inputsBefore = InputFiles(directory);
  PtySession session(options);

  // Keys are typed from a thread of their own, since reading a pipe blocks.
  std::atomic<bool> done{false};
  std::thread typist([&] {
    while (run.typeKeys && !done) {
      std::this_thread::sleep_for(kKeyInterval);
      // The run may have ended during the sleep, so `done` is looked at again before the key goes
      // out.
      if (!done) session.Write("k");
    }
  });

  VarnoxResult result;
  // The pipe is read before the wait for the exit: a program that fills it would block in its
  // write and never end.
  if (run.output == VarnoxRun::Output::kPipe) result.out = session.ReadPipe(kRunTimeout);
  const std::optional<ExitStatus> status = session.WaitForExit(kRunTimeout);
  done = true;
  // The join comes before every return, because the thread uses `session`, `done` and `run` by
  // reference and destroying a joinable std::thread terminates the test process.
  typist.join();
  if (!status) {
    ADD_FAILURE() << "varnox did not end";
    return result;
  }
  result.status = *status;
  EXPECT_EQ(InputFiles(directory), inputsBefore) << "a list or header file was changed";
  if (!options.appendToFiles) {
    if (run.output == VarnoxRun::Output::kFile) result.out = ReadWholeFile(options.outputPath);
    if (!run.errorToTerminal) result.err = ReadWholeFile(options.errorPath);
  }
  if (run.output == VarnoxRun::Output::kTerminal) result.out = session.Output();
  if (run.errorToTerminal && run.output != VarnoxRun::Output::kTerminal) {
    // The terminal turns each line end into CR LF.
    result.err = session.Output();
    for (size_t at = result.err.find("\r\n"); at != std::string::npos;
         at = result.err.find("\r\n", at)) {
      // Erasing the CR leaves `at` on the LF, where the search goes on: "a\r\nb" is found at 1 and
      // becomes "a\nb". A CR with no LF after it stays.
      result.err.erase(at, 1);
    }
  }
  return result;
}

}  // namespace varnox::testing
