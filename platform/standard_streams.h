// Standard output and standard error as plain byte streams, for what the program writes outside
// its console: the usage text of --help, and the diagnostic and warnings after the run; and
// standard input, for varnox-list's rows read from a pipe.
#pragma once

#include <string>
#include <string_view>

namespace varnox::platform {

class StandardStreams {
 public:
  virtual ~StandardStreams() = default;

  // Write all of `bytes` to standard output. What the program prints there is all it was asked
  // for, so a stream that cannot take it (closed at start, full, gone) is told: the host's
  // words for why, empty when every byte was taken.
  virtual std::string WriteOutput(std::string_view bytes) = 0;
  // Write all of `bytes` to standard error; a stream that cannot take them is left alone: the
  // program's status already tells how the run ended.
  virtual void WriteError(std::string_view bytes) = 0;

  // All of standard input, to its end: false when it could not be read.
  virtual bool ReadInput(std::string& bytes) = 0;
};

}  // namespace varnox::platform
