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
  const Case cases[] = {
      {1, 33},    {2, 66},   {0.5f, 16},    {0.03f, 1},  // n = 1
      {0.02f, 0}, {0.1f, 3}, {1000, 33000}, {1985.9f, 65535}, {65535, 65535}, {65535.4f, 65535},
  };
  for (const Case& c : cases) EXPECT_EQ(ToneSoundPeriods(c.duration), c.periods) << c.duration;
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
  std::chrono::nanoseconds Elapsed() { return host.clock.Now() - start; }
  platform::FakeConsoleHost host;
  ConsoleSound sound{host.clock, host.sound};
  const std::chrono::nanoseconds start = host.clock.Now();
};

TEST_F(ConsoleSoundTest, AToneStartsAndReturnsAtOnce) {
  sound.Tone(300, 1);
  EXPECT_EQ(Elapsed(), 0ns);
  EXPECT_EQ(host.sound.Events(), (std::vector<Event>{{start, 3977, SoundPeriods(33)}}));
  EXPECT_TRUE(sound.Sounding());
  host.clock.Advance(SoundPeriods(33));
  EXPECT_FALSE(sound.Sounding());
}

TEST_F(ConsoleSoundTest, ASecondToneWaitsForTheLastPeriodOfTheFirst) {
  sound.Tone(300, 1);
  host.clock.Advance(10ms);
  sound.Tone(600, 2);
  EXPECT_EQ(Elapsed(), SoundPeriods(32));
  EXPECT_EQ(host.sound.Events().back(), (Event{start + SoundPeriods(32), 1988, SoundPeriods(66)}));
}

TEST_F(ConsoleSoundTest, WaitForSilence) {
  sound.WaitForSilence();
  EXPECT_EQ(Elapsed(), 0ns);
  sound.Tone(300, 1);
  sound.WaitForSilence();
  EXPECT_EQ(Elapsed(), SoundPeriods(33));
}

TEST_F(ConsoleSoundTest, ADurationOfZeroSilencesAndPlaysNothing) {
  sound.Tone(300, 5);
  sound.Tone(300, 0);
  EXPECT_EQ(host.sound.Events().size(), 2u);
  EXPECT_EQ(host.sound.Events().back().divisor, 0);
  EXPECT_FALSE(sound.Sounding());
  sound.Tone(5, 0);  // the frequency is not looked at
  EXPECT_EQ(host.sound.Events().size(), 2u);
}

TEST_F(ConsoleSoundTest, ADurationTooShortToCountPlaysNothing) {
  sound.Tone(300, 0.02f);
  EXPECT_TRUE(host.sound.Events().empty());
  EXPECT_FALSE(sound.Sounding());
  EXPECT_RAISES(5, sound.Tone(20, 0.02f));
}

TEST_F(ConsoleSoundTest, APauseSoundsNothingButTakesItsTime) {
  sound.Tone(0, 1);
  EXPECT_EQ(host.sound.Events(), (std::vector<Event>{{start, 0, {}}}));
  EXPECT_TRUE(sound.Sounding());
  sound.WaitForSilence();
  EXPECT_EQ(Elapsed(), SoundPeriods(33));
}

TEST_F(ConsoleSoundTest, BadArgumentsRaiseFiveAndLeaveTheToneAlone) {
  sound.Tone(300, 1);
  EXPECT_RAISES(5, sound.Tone(300, -1));
  EXPECT_RAISES(5, sound.Tone(300, 70000));
  EXPECT_RAISES(5, sound.Tone(36, 1));
  EXPECT_EQ(host.sound.Events().size(), 1u);
  EXPECT_EQ(Elapsed(), 0ns);
  EXPECT_TRUE(sound.Sounding());
}

TEST_F(ConsoleSoundTest, SilenceCutsOffOnlyASoundingTone) {
  sound.Silence();
  EXPECT_TRUE(host.sound.Events().empty());
  sound.Tone(300, 1);
  sound.Silence();
  EXPECT_EQ(host.sound.Events().back().divisor, 0);
  EXPECT_FALSE(sound.Sounding());
}

}  // namespace
}  // namespace varnox
