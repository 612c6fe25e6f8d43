// varnox-list: makes the box-drawn file list that varnox colours, from the area folders given.
#include <string>
#include <vector>

#include "list_maker/run_list_maker.h"
#include "platform/posix/posix_archive_reader.h"
#include "platform/posix/posix_ending_signals.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_standard_streams.h"
#include "platform/posix/posix_text_locale.h"
#include "platform/posix/posix_wall_clock.h"

int main(int argc, char** argv) {
  using namespace varnox;
  const platform::posix::ClosedStandardStreams closed =
      platform::posix::OpenClosedStandardStreams();
  // The ending rules of varnox's run: a signal removes the output's hidden new file, a file
  // size limit is a failed write.
  platform::posix::BeginRunWithoutConsole();
  platform::posix::UseUtf8CharacterTypes();
  const std::vector<std::string> arguments(argv, argv + argc);
  platform::PosixFileSystem files;
  platform::PosixWallClock clock;
  platform::PosixStandardStreams streams(closed);
  platform::PosixArchiveReader archives;
  list::ListMakerHost host{files, clock, streams, archives};
  return list::RunListMaker(host, arguments);
}
