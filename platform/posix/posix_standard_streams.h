// The three standard descriptors of a Linux process: made safe before anything else is opened,
// and descriptors 1 and 2 written by the run's end.
#pragma once

#include "platform/standard_streams.h"

namespace varnox::platform {

namespace posix {

// Which of the three the process was started without.
struct ClosedStandardStreams {
  bool input = false;
  bool output = false;
  bool error = false;
};

// Opens each of standard input, output and error that the process was started without on
// /dev/null. A file opened later takes the lowest free descriptor: were 0 or 1 free, the list
// could be read as the keyboard, or the screen's texts written into the output file.
ClosedStandardStreams OpenClosedStandardStreams();

}  // namespace posix

class PosixStandardStreams : public StandardStreams {
 public:
  // `closed`: what OpenClosedStandardStreams gave, the streams that /dev/null stands in for,
  // which take nothing that was asked for.
  explicit PosixStandardStreams(posix::ClosedStandardStreams closed) : closed_(closed) {}

  std::string WriteOutput(std::string_view bytes) override;
  void WriteError(std::string_view bytes) override;
  bool ReadInput(std::string& bytes) override;

 private:
  posix::ClosedStandardStreams closed_;
};

}  // namespace varnox::platform
