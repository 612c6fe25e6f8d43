// Descriptors 1 and 2 of a Linux process.
#pragma once

#include "platform/standard_streams.h"

namespace varnox::platform {

class PosixStandardStreams : public StandardStreams {
 public:
  void WriteOutput(std::string_view bytes) override;
  void WriteError(std::string_view bytes) override;
};

}  // namespace varnox::platform
