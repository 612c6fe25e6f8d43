// Where the plain bytes at the start of a line file's buffer end: the first byte that means
// something to the line reader (CR, LF, NUL, 0x1A).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace varnox {

inline bool IsLineByte(char byte) {
  return byte == '\r' || byte == '\n' || byte == '\0' || byte == '\x1A';
}

// The place of the first line byte in `bytes`, or bytes.size() when there is none. Reads no
// byte outside `bytes`. Eight bytes are looked at in one word, since nearly every byte of a
// list is plain.
inline size_t PlainRun(std::string_view bytes) {
  constexpr uint64_t kEachByte = 0x0101010101010101u;
  constexpr uint64_t kHighBits = 0x8080808080808080u;
  size_t i = 0;
  while (bytes.size() - i >= 8) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    // The high bit of each byte below 0x20 (exact for the first such byte of the word); every
    // line byte is below 0x20.
    const uint64_t low = (word - 0x20 * kEachByte) & ~word & kHighBits;
    if (low == 0) {
      i += 8;
      continue;
    }
    const int first = std::endian::native == std::endian::little ? std::countr_zero(low) / 8
                                                                 : std::countl_zero(low) / 8;
    i += static_cast<size_t>(first);
    if (IsLineByte(bytes[i])) return i;
    ++i;
  }
  for (; i < bytes.size(); ++i) {
    if (IsLineByte(bytes[i])) return i;
  }
  return i;
}

}  // namespace varnox
