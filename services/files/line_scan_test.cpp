#include "services/files/line_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "services/files/line_file.h"

namespace varnox {
namespace {

struct ScanCase {
  std::string name;
  std::string bytes;
  size_t plain;  // where the first line byte is, or the length when there is none
};

constexpr size_t kRoom = LineFile::kBufferSize + LineFile::kSpareSize;

// Both scans over one table, each input placed in a buffer laid out as a line file's (its room,
// then the NUL and the padding), at the room's start, at odd places and against the room's end,
// with plain bytes, line bytes or other control bytes behind it.
TEST(LineScanTest, BothScansFindTheFirstLineByteAndNothingPastTheEnd) {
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
        decltype(LineFile::buffer) buffer{};
        std::fill_n(buffer.begin(), kRoom, behind);
        std::copy(c.bytes.begin(), c.bytes.end(), buffer.begin() + static_cast<ptrdiff_t>(start));
        const std::string_view bytes(buffer.data() + start, c.bytes.size());
        EXPECT_EQ(PlainRunPortable(bytes), c.plain);
#if defined(__SSE2__)
        EXPECT_EQ(PlainRunSse2(bytes), c.plain);
#endif
        EXPECT_EQ(PlainRun(bytes), c.plain);
      }
    }
  }
}

}  // namespace
}  // namespace varnox
