// varnox: colours a BBS file listing. The one argument is the configuration file.
#include <string>
#include <string_view>
#include <vector>

#include "driver/run_driver.h"
#include "platform/posix/console_host.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_standard_streams.h"
#include "services/console/text_console.h"
#include "services/files/line_files.h"
#include "services/text/errors.h"

namespace {

// What a run says when its memory runs out before an error can be reported, as the diagnostics
// would say it (error 7, "Out of memory"), fixed, so that nothing needs to be allocated for it.
constexpr std::string_view kOutOfMemoryLine = "varnox: error 7: Out of memory\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace varnox;
  // Before anything allocates: even the copy of the arguments may find no memory.
  platform::PosixConsole::EndOnMemoryExhaustion(kOutOfMemoryLine, kOutOfMemory);
  const platform::posix::ClosedStandardStreams closed =
      platform::posix::OpenClosedStandardStreams();
  const std::vector<std::string> arguments(argv, argv + argc);
  platform::LinuxConsoleHost consoleHost;
  platform::PosixFileSystem fileSystem;
  platform::PosixStandardStreams streams(closed);
  TextConsole console(consoleHost.terminal, consoleHost.keyboard, consoleHost.clock,
                      consoleHost.sound);
  LineFileTable files(fileSystem);
  return RunVarnox(console, files, fileSystem, streams, arguments);
}
