// The texts of --help and --version.
#pragma once

#include <string_view>

namespace varnox {

extern const std::string_view kHelpText;
extern const std::string_view kVersionText;

}  // namespace varnox
