#include "services/files/line_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace varnox {
namespace {

struct ScanCase {
  std::string name;
  std::string bytes;
  size_t plain;  // where the first line byte is, or the length when there is none
};

constexpr size_t kRoom = 512;  // a line file's buffer

// The scan over one table, each input placed in a room of a buffer's size at its start, at odd
// places and against its end, with plain bytes, line bytes or other control bytes behind it.
TEST(LineScanTest, TheScanFindsTheFirstLineByteAndNothingPastTheEnd) {
  const std::vector<ScanCase> cases = {
      {"empty", "", 0},
      {"plain bytes only", "abc", 3},
      {"a CR first", "\rabc", 0},
      {"an LF", "abc\ndef", 3},
      {"a NUL", std::string("ab\0cd", 5), 2},
      {"0x1A after a block of 16", "abcdefghijklmnopq\x1A", 17},
      {"other control bytes are plain",
       "a\tb\x1B[0m\x7F\x01"
       "c\r",
       10},
      {"bytes from 0x80 on are plain", "\xC4\xC4\xB3\xFF\x80 \r", 6},
      {"a line byte at 7", std::string(7, 'x') + "\r", 7},
      {"a line byte at 8", std::string(8, 'x') + "\n", 8},
      {"a line byte at 15", std::string(15, 'x') + "\r", 15},
      {"a line byte at 16", std::string(16, 'x') + "\n", 16},
      {"a long plain run", std::string(300, 'y') + "\r\n", 300},
      {"only other control bytes", std::string(40, '\t'), 40},
      {"the whole room plain", std::string(kRoom, 'z'), kRoom},
  };
  for (const ScanCase& c : cases) {
    for (size_t start : {size_t{0}, size_t{1}, size_t{7}, size_t{16}, kRoom - c.bytes.size()}) {
      if (start + c.bytes.size() > kRoom) continue;
      for (char behind : {'q', '\r', '\t'}) {
        SCOPED_TRACE(c.name + ", at " + std::to_string(start) + ", behind it byte " +
                     std::to_string(static_cast<int>(behind)));
        // Exactly the room, on the heap, so that a sanitizer build sees any read past it.
        const auto room = std::make_unique<char[]>(kRoom);
        std::fill_n(room.get(), kRoom, behind);
        std::copy(c.bytes.begin(), c.bytes.end(), room.get() + start);
        EXPECT_EQ(PlainRun(std::string_view(room.get() + start, c.bytes.size())), c.plain);
      }
    }
  }
}

}  // namespace
}  // namespace varnox
