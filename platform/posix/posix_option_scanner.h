// The command line taken apart by the C library's getopt_long.
#pragma once

#include "platform/option_scanner.h"

namespace varnox::platform {

class PosixOptionScanner : public OptionScanner {
 public:
  OptionScan Scan(const std::vector<std::string>& arguments,
                  const std::vector<OptionSpec>& specs) override;
};

}  // namespace varnox::platform
