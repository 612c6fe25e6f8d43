#include "tests/support/varnox_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace varnox::testing {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kRunTimeout{20000};
constexpr milliseconds kKeyInterval{100};

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

VarnoxResult RunVarnox(const ScratchDirectory& directory, const VarnoxRun& run) {
  ScratchDirectory outside;  // standard output is kept out of the program's directory
  PtyOptions options;
  options.argv.push_back(VARNOX_BINARY);
  options.argv.insert(options.argv.end(), run.arguments.begin(), run.arguments.end());
  options.working_directory = directory.Path();
  options.rows = run.rows;
  options.columns = run.columns;
  options.file_size_limit = run.fileSizeLimit;
  switch (run.output) {
    case VarnoxRun::Output::kFile:
      options.output = PtyOptions::Output::kFile;
      options.output_path = outside.Path("stdout");
      break;
    case VarnoxRun::Output::kPipe:
      options.output = PtyOptions::Output::kPipe;
      break;
    case VarnoxRun::Output::kTerminal:
      options.output = PtyOptions::Output::kTerminal;
      break;
  }
  PtySession session(options);

  // Keys are typed from a thread of their own, since reading a pipe blocks.
  std::atomic<bool> done{false};
  std::thread typist([&] {
    while (run.typeKeys && !done) {
      std::this_thread::sleep_for(kKeyInterval);
      if (!done) session.Write("k");
    }
  });

  VarnoxResult result;
  if (run.output == VarnoxRun::Output::kPipe) result.out = session.ReadPipe(kRunTimeout);
  const std::optional<ExitStatus> status = session.WaitForExit(kRunTimeout);
  done = true;
  typist.join();
  if (!status) {
    ADD_FAILURE() << "varnox did not end";
    return result;
  }
  result.status = *status;
  if (run.output == VarnoxRun::Output::kFile) result.out = ReadWholeFile(options.output_path);
  if (run.output == VarnoxRun::Output::kTerminal) result.out = session.Output();
  return result;
}

}  // namespace varnox::testing
