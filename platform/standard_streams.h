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

  // Write all of `bytes`; a stream that cannot take them (closed, full, gone) is left alone:
  // the program's status already tells how the run ended.
  virtual void WriteOutput(std::string_view bytes) = 0;
  virtual void WriteError(std::string_view bytes) = 0;

  // All of standard input, to its end: false when it could not be read.
  virtual bool ReadInput(std::string& bytes) = 0;
};

}  // namespace varnox::platform
