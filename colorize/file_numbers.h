// The line file numbers of a run. The configuration is read as file 1 and closed before the list
// opens as file 1; the output is file 2 and the header file 3.
#pragma once

#include <cstdint>

namespace varnox {

inline constexpr int16_t kConfigurationFile = 1;
inline constexpr int16_t kListFile = 1;
inline constexpr int16_t kOutputFile = 2;
inline constexpr int16_t kHeaderFile = 3;

}  // namespace varnox
