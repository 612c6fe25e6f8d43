// Where the plain bytes at the start of a line file's buffer end: the first byte that means
// something to the line reader (CR, LF, NUL, 0x1A).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace varnox {

inline bool IsLineByte(char byte) {
  return byte == '\r' || byte == '\n' || byte == '\0' || byte == '\x1A';
}

// The place of the first line byte in `bytes`, or bytes.size() when there is none. Reads no
// byte outside `bytes`.
inline size_t PlainRunPortable(std::string_view bytes) {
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

#if defined(__SSE2__)
// The same answer as PlainRunPortable, for `bytes` that a NUL follows in the same buffer, with
// 15 more bytes after that NUL that may be read (a line file's buffer ends so). The bytes are
// read in blocks of 16 from the first on, past the end of `bytes` up to that NUL at the latest:
// a line byte found past the end means there is none in `bytes`.
inline size_t PlainRunSse2(std::string_view bytes) {
  const __m128i highestLow = _mm_set1_epi8(0x1F);
  size_t i = 0;
  for (;;) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
    // A byte is below 0x20 when the smaller of it and 0x1F is itself.
    const unsigned low = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(block, highestLow), block)));
    if (low == 0) {
      i += 16;
      continue;
    }
    i += static_cast<size_t>(std::countr_zero(low));
    if (IsLineByte(bytes.data()[i])) return i < bytes.size() ? i : bytes.size();
    ++i;
  }
}
#endif

// The scan the line files use, whose buffers end in the NUL that PlainRunSse2 needs: that one
// where the target has SSE2, unless the build defines VARNOX_PORTABLE_LINE_SCAN; else
// PlainRunPortable.
inline size_t PlainRun(std::string_view bytes) {
#if defined(__SSE2__) && !defined(VARNOX_PORTABLE_LINE_SCAN)
  return PlainRunSse2(bytes);
#else
  return PlainRunPortable(bytes);
#endif
}

}  // namespace varnox
