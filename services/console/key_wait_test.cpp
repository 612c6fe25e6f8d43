/*
 * Checks the tick arithmetic by table, then runs whole waits against a fake console host and
 * measures them on that host's clock. Key presses are scheduled before the wait begins, and the
 * time that passed tells whether the key or the countdown ended it.
 */
#include "services/console/key_wait.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_console_host.h"

namespace varnox {
namespace {

using namespace std::chrono_literals;

TEST(KeyWait, CountdownTicks) {
  struct Case {
    int32_t seconds;
    std::optional<int32_t> ticks;
  };
  // 2 and 3 seconds, like 7 and 8, lie on either side of the rounding of a fifth; 131071 and
  // 131072 lie on either side of the longest countdown.
  const Case cases[] = {
      {1, 18},
      {2, 36},
      {3, 55},
      {4, 73},
      {5, 91},
      {7, 127},
      {8, 146},
      {10, 182},
      {131071, 2385492},
      {0, std::nullopt},
      {-1, std::nullopt},
      {131072, std::nullopt},
      {INT32_MIN, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(WaitCountdownTicks(c.seconds), c.ticks) << c.seconds;
  EXPECT_NEAR(std::chrono::duration<double>(ClockTicks(73)).count(), 4.011, 0.001);
}

class KeyWaitTest : public ::testing::Test {
 protected:
  // Returns the fake time that the wait took, and checks that the keyboard is out of its wait
  // whichever way it ended.
  std::chrono::nanoseconds Wait(int32_t seconds) {
    const auto began = host_.clock.Now();
    WaitForKeyOrTime(host_.keyboard, host_.clock, seconds);
    EXPECT_FALSE(host_.keyboard.InWait());
    return host_.clock.Now() - began;
  }
  platform::FakeConsoleHost host_;
};

TEST_F(KeyWaitTest, EndsAtTheFirstKeyOrWhenTheCountdownRunsOut) {
  struct Case {
    int32_t seconds;
    std::optional<std::chrono::nanoseconds> keyAfter;
    std::chrono::nanoseconds lasts;
  };
  const Case cases[] = {
      {4, {}, ClockTicks(73)}, {4, 1s, 1s},
      {4, 5s, ClockTicks(73)}, {1, {}, ClockTicks(18)},
      {0, 100s, 100s},         {-5, 7s, 7s},
      {131072, 3s, 3s},        {131071, {}, ClockTicks(2385492)},
  };
  for (const Case& c : cases) {
    // A new host for each case: with 4 seconds and a key after 5, the key is still to come when
    // the wait ends and would disturb the next case.
    platform::FakeConsoleHost waitHost;
    if (c.keyAfter) waitHost.keyboard.PressKeyAfter(*c.keyAfter);
    const auto began = waitHost.clock.Now();
    WaitForKeyOrTime(waitHost.keyboard, waitHost.clock, c.seconds);
    EXPECT_EQ(waitHost.clock.Now() - began, c.lasts) << c.seconds;
  }
}

// The key is pressed 10 ms before the wait begins, so the full 73 ticks pass and the key is still
// there to be read.
TEST_F(KeyWaitTest, KeysTypedBeforeTheWaitDoNotEndIt) {
  host_.keyboard.PressKeyNow();
  host_.clock.Advance(10ms);
  EXPECT_EQ(Wait(4), ClockTicks(73));
  EXPECT_EQ(host_.keyboard.KeysWaiting(), 1);
}

TEST_F(KeyWaitTest, TheKeyThatEndsTheWaitIsNotConsumed) {
  host_.keyboard.PressKeyAfter(2s);
  EXPECT_EQ(Wait(4), 2s);
  EXPECT_EQ(host_.keyboard.KeysWaiting(), 1);
  // Nor does it end the next wait.
  EXPECT_EQ(Wait(4), ClockTicks(73));
}

TEST_F(KeyWaitTest, WithoutAVisibleKeyboard) {
  host_.keyboard.SetKeysVisible(false);
  host_.keyboard.PressKeyAfter(1s);
  EXPECT_EQ(Wait(4), ClockTicks(73));  // a timed wait runs its time
  EXPECT_EQ(Wait(0), 0s);              // an untimed one would never end
}

}  // namespace
}  // namespace varnox
