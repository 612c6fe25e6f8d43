/*
 * Checks the tone arithmetic against worked values, then plays tones on a fake clock and speaker.
 * Elapsed() shows how far the clock has moved, which tells whether a call waited, and the
 * speaker's list of events shows what it was told to do.
 */
#include "services/console/console_sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/fake/fake_console_host.h"
#include "tests/support/raises.h"

namespace varnox {
namespace {

using namespace std::chrono_literals;
using Event = platform::FakeSound::Event;

TEST(ToneArithmetic, SoundPeriodsOfADuration) {
  struct Case {
    float duration;
    int32_t periods;
  };
  // 0.5 ticks give 11 + 5 = 16. 1985.9 ticks round to 43690 and give 43690 + 21845 = 65535,
  // exactly the limit; longer durations are held there.
  const Case cases[] = {
      {1, 33},    {2, 66},   {0.5f, 16},    {0.03f, 1},  // n = 1
      {0.02f, 0}, {0.1f, 3}, {1000, 33000}, {1985.9f, 65535}, {65535, 65535}, {65535.4f, 65535},
  };
  for (const Case& c : cases) EXPECT_EQ(ToneSoundPeriods(c.duration), c.periods) << c.duration;
  // The sign is tested before rounding, so -0.001 raises although it would round to 0; 65535.6
  // raises because it rounds to 65536.
  for (float bad : {-0.001f, -1.0f, 65535.6f, 70000.0f, std::numeric_limits<float>::infinity(),
                    std::nanf("")}) {
    EXPECT_RAISES(5, ToneSoundPeriods(bad)) << bad;
  }
  EXPECT_NEAR(std::chrono::duration<double>(SoundPeriods(33)).count(), 0.0566, 0.0001);
}

TEST(ToneArithmetic, DivisorOfAFrequency) {
  struct Case {
    int16_t frequency;
    uint16_t divisor;
  };
  const Case cases[] = {{300, 3977}, {37, 32248}, {32767, 36}, {1000, 1193}, {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(ToneDivisor(c.frequency), c.divisor) << c.frequency;
  for (int16_t bad : {1, 36, -1, -32768}) EXPECT_RAISES(5, ToneDivisor(bad)) << bad;
}

class ConsoleSoundTest : public ::testing::Test {
 protected:
  std::chrono::nanoseconds Elapsed() { return host_.clock.Now() - start_; }
  platform::FakeConsoleHost host_;
  ConsoleSound sound_{host_.clock, host_.sound};
  // Must stay below `host_`: members are initialised in the order of their declaration, and this
  // reads its clock.
  const std::chrono::nanoseconds start_ = host_.clock.Now();
};

TEST_F(ConsoleSoundTest, AToneStartsAndReturnsAtOnce) {
  sound_.Tone(300, 1);
  EXPECT_EQ(Elapsed(), 0ns);
  EXPECT_EQ(host_.sound.Events(), (std::vector<Event>{{start_, 3977, SoundPeriods(33)}}));
  EXPECT_TRUE(sound_.Sounding());
  host_.clock.Advance(SoundPeriods(33));
  EXPECT_FALSE(sound_.Sounding());
}

TEST_F(ConsoleSoundTest, ASecondToneWaitsForTheLastPeriodOfTheFirst) {
  sound_.Tone(300, 1);
  host_.clock.Advance(10ms);
  sound_.Tone(600, 2);
  // The first tone has 33 periods and the second may start with its last one; the 10 ms already
  // gone count towards the 32.
  EXPECT_EQ(Elapsed(), SoundPeriods(32));
  // 1193180 / 600 is 1988.6, cut to 1988.
  EXPECT_EQ(host_.sound.Events().back(),
            (Event{start_ + SoundPeriods(32), 1988, SoundPeriods(66)}));
}

TEST_F(ConsoleSoundTest, WaitForSilence) {
  sound_.WaitForSilence();
  EXPECT_EQ(Elapsed(), 0ns);
  sound_.Tone(300, 1);
  sound_.WaitForSilence();
  EXPECT_EQ(Elapsed(), SoundPeriods(33));
}

TEST_F(ConsoleSoundTest, ADurationOfZeroSilencesAndPlaysNothing) {
  sound_.Tone(300, 5);
  sound_.Tone(300, 0);
  // One event for the tone and one for its silencing.
  EXPECT_EQ(host_.sound.Events().size(), 2u);
  EXPECT_EQ(host_.sound.Events().back().divisor, 0);
  EXPECT_FALSE(sound_.Sounding());
  sound_.Tone(5, 0);  // the frequency is not looked at
  // Nothing was sounding this time, so the speaker was not called again.
  EXPECT_EQ(host_.sound.Events().size(), 2u);
}

TEST_F(ConsoleSoundTest, ADurationTooShortToCountPlaysNothing) {
  sound_.Tone(300, 0.02f);
  EXPECT_TRUE(host_.sound.Events().empty());
  EXPECT_FALSE(sound_.Sounding());
  // The frequency is checked even when the duration comes to no periods: 20 is below 37.
  EXPECT_RAISES(5, sound_.Tone(20, 0.02f));
}

TEST_F(ConsoleSoundTest, APauseSoundsNothingButTakesItsTime) {
  sound_.Tone(0, 1);
  // The speaker is only silenced; the length of the pause lives in the console's own end time.
  EXPECT_EQ(host_.sound.Events(), (std::vector<Event>{{start_, 0, {}}}));
  EXPECT_TRUE(sound_.Sounding());
  sound_.WaitForSilence();
  EXPECT_EQ(Elapsed(), SoundPeriods(33));
}

TEST_F(ConsoleSoundTest, BadArgumentsRaiseFiveAndLeaveTheToneAlone) {
  sound_.Tone(300, 1);
  EXPECT_RAISES(5, sound_.Tone(300, -1));
  EXPECT_RAISES(5, sound_.Tone(300, 70000));
  EXPECT_RAISES(5, sound_.Tone(36, 1));
  EXPECT_EQ(host_.sound.Events().size(), 1u);
  // A raise comes before the wait for the earlier tone, so no time has passed.
  EXPECT_EQ(Elapsed(), 0ns);
  EXPECT_TRUE(sound_.Sounding());
}

TEST_F(ConsoleSoundTest, SilenceCutsOffOnlyASoundingTone) {
  sound_.Silence();
  EXPECT_TRUE(host_.sound.Events().empty());
  sound_.Tone(300, 1);
  sound_.Silence();
  EXPECT_EQ(host_.sound.Events().back().divisor, 0);
  EXPECT_FALSE(sound_.Sounding());
}

}  // namespace
}  // namespace varnox
