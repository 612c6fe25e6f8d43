// Standard output and standard error for tests: everything written, kept apart.
#pragma once

#include <string>

#include "platform/standard_streams.h"

namespace varnox::platform {

class FakeStandardStreams : public StandardStreams {
 public:
  void WriteOutput(std::string_view bytes) override { output_.append(bytes); }
  void WriteError(std::string_view bytes) override { error_.append(bytes); }

  const std::string& Output() const { return output_; }
  const std::string& Error() const { return error_; }

 private:
  std::string output_;
  std::string error_;
};

}  // namespace varnox::platform
