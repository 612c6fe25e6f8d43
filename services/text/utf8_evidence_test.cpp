/*
 * Feeds small files line by line to a fresh Utf8Evidence, and checks the verdict and the line that
 * decided it.
 */
#include "services/text/utf8_evidence.h"

#include <gtest/gtest.h>

#include <vector>

namespace varnox {
namespace {

// An invalid line rules out the whole file, even when a good sequence follows: DA C4 fails, so the
// later E2 94 8C does not count.
TEST(Utf8Evidence, TellsUtf8FromCodePage437) {
  const struct {
    const char* name;
    std::vector<std::string> lines;
    bool utf8;
    int64_t line;  // of the first sequence that is no code page 437 pair
  } cases[] = {
      {"box drawing in UTF-8", {"Pralund BBS", "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90"}, true, 2},
      {"a four-byte sequence", {"\xF0\x9F\x98\x80"}, true, 1},
      {"CP437 box pairs that are valid UTF-8", {"\xC4\xB3", "\xCD\xBB\xCD\xBC"}, false, 0},
      {"an accented letter in UTF-8", {"\xC4\xBF", "caf\xC3\xA9"}, true, 2},
      {"CP437 box drawing", {"\xDA\xC4\xC4\xBF", "\xE2\x94\x8C"}, false, 0},
      {"plain ASCII", {"HEADER", ""}, false, 0},
      {"a cut sequence", {"\xE2\x94"}, false, 0},
      {"an overlong form", {"\xE0\x80\x80", "\xE2\x94\x8C"}, false, 0},
      {"a surrogate", {"\xED\xA0\x80"}, false, 0},
  };
  for (const auto& c : cases) {
    Utf8Evidence evidence;
    for (const std::string& line : c.lines) evidence.FeedLine(line);
    EXPECT_EQ(evidence.IsUtf8(), c.utf8) << c.name;
    // Evidence found before an invalid line keeps its line number, so the number is compared only
    // for a file taken as UTF-8.
    EXPECT_EQ(evidence.IsUtf8() ? evidence.FirstEvidenceLine() : 0, c.line) << c.name;
  }
}

}  // namespace
}  // namespace varnox
