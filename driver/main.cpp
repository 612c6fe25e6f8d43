// varnox: colours a BBS file listing. The one argument is the configuration file.
#include <string>
#include <vector>

#include "driver/run_driver.h"
#include "platform/posix/console_host.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_standard_streams.h"
#include "services/console/text_console.h"
#include "services/files/line_files.h"

int main(int argc, char** argv) {
  using namespace varnox;
  platform::posix::OpenClosedStandardStreams();
  const std::vector<std::string> arguments(argv, argv + argc);
  platform::LinuxConsoleHost consoleHost;
  platform::PosixFileSystem fileSystem;
  platform::PosixStandardStreams streams;
  TextConsole console(consoleHost.terminal, consoleHost.keyboard, consoleHost.clock,
                      consoleHost.sound);
  LineFileTable files(fileSystem);
  return RunVarnox(console, files, fileSystem, streams, arguments);
}
