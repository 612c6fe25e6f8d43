/*
 * Checks the colour sequence builder against exact bytes, and its bold flag after each call. The
 * sequence depends on the flag left by the calls before it, so the order of indices within a case
 * is part of the expectation, and a new builder starts with bold off. The later tests run two
 * builders in step to show that the view and prepared forms match the plain one.
 */
#include "colorize/ansi_color.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/ansi.h"

namespace varnox {
namespace {

#define ESC "\x1b"

// Each case is a fresh builder fed these indices in order, with the sequence each gives.
using Calls = std::vector<std::pair<int16_t, std::string>>;

void ExpectSequences(const Calls& calls) {
  AnsiColorBuilder builder;
  for (const auto& [index, expected] : calls) {
    EXPECT_EQ(std::string(builder.AnsiColor(index).Bytes()), expected) << "index " << index;
  }
}

TEST(AnsiColor, BoldCarriedFromCallToCall) {
  // 14 turns bold on (1;), 11 finds it on and adds no switch, 7 turns it off (0;), 3 finds it off.
  ExpectSequences({{14, ESC "[1;33m"}, {11, ESC "[36m"}, {7, ESC "[0;37m"}, {3, ESC "[36m"}});
}

TEST(AnsiColor, FirstCallsFromAClearFlag) {
  ExpectSequences({{0, ESC "[30m"}});
  ExpectSequences({{8, ESC "[1;30m"}});
  ExpectSequences({{15, ESC "[1;37m"}, {15, ESC "[37m"}});
}

TEST(AnsiColor, EveryIndexFromAClearFlag) {
  using testing::Fg;
  using testing::kAnsiOfPc;
  using testing::Sgr;
  for (int16_t index = 0; index < 16; ++index) {
    // A builder per index keeps bold off at the start, so indices below 8 never need a 0; switch.
    AnsiColorBuilder builder;
    const int colour = Fg(kAnsiOfPc[index % 8]);
    const std::string expected = index > 7 ? Sgr(testing::kBold, colour) : Sgr(colour);
    EXPECT_EQ(std::string(builder.AnsiColor(index).Bytes()), expected) << index;
  }
}

TEST(AnsiColor, OutOfRangeValues) {
  ExpectSequences({{20, ESC "[1;0m"}, {12, ESC "[31m"}});
  // A negative index counts as not bright: after 9 the first -1 switches bold off, and the second
  // has only the code 0.
  ExpectSequences({{9, ESC "[1;34m"}, {-1, ESC "[0;0m"}, {-1, ESC "[0m"}});
  ExpectSequences({{16, ESC "[1;0m"}, {32767, ESC "[0m"}, {-32768, ESC "[0;0m"}});
}

TEST(AnsiColor, FlagFollowsTheCalls) {
  AnsiColorBuilder builder;
  EXPECT_FALSE(builder.BoldState());
  builder.AnsiColor(9);
  EXPECT_TRUE(builder.BoldState());
  builder.AnsiColor(7);
  EXPECT_FALSE(builder.BoldState());
}

TEST(AnsiColor, BytesAreTheSameSequences) {
  const int16_t indices[] = {9, 9, 3, -1, 20, 15, 0, 7, 8, 16, -32768, 32767, 12, 4, 11};
  AnsiColorBuilder texts;
  AnsiColorBuilder bytes;
  for (int16_t index : indices) {
    // Both calls move the flag, so one shared builder would give the second call a different
    // starting state.
    EXPECT_EQ(texts.AnsiColor(index).Bytes(), bytes.AnsiColorBytes(index)) << index;
    EXPECT_EQ(texts.BoldState(), bytes.BoldState()) << index;
  }
}

// A prepared colour gives what its index gives, from either bold state, and leaves the state
// as the index would.
TEST(AnsiColor, PreparedColorsAreTheSameSequences) {
  const int16_t indices[] = {9, 9, 3, -1, 20, 15, 0, 7, 8, 16, -32768, 32767, 12, 4, 11, 8, 7};
  AnsiColorBuilder byIndex;
  AnsiColorBuilder byPrepared;
  for (int16_t index : indices) {
    // Prepare is static and leaves byPrepared's flag alone; only the lookup below moves it.
    const AnsiColorBuilder::PreparedColor color = AnsiColorBuilder::Prepare(index);
    EXPECT_EQ(byIndex.AnsiColorBytes(index), byPrepared.AnsiColorBytes(color)) << index;
    EXPECT_EQ(byIndex.BoldState(), byPrepared.BoldState()) << index;
  }
}

}  // namespace
}  // namespace varnox
