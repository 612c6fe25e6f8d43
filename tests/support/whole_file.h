// Every byte of a file, for tests, fuzz seeds and the replay of kept inputs alike.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace varnox::testing {

// Every byte of the file at `path`; nothing for a file that cannot be read.
inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace varnox::testing
