/*
 * Turns a number of seconds into a count of clock ticks, then blocks in slices until that time is
 * used up or the keyboard reports a press. The keyboard is told of the wait before the deadline is
 * taken, and a scope object tells it of the end on each way out.
 */
#include "services/console/key_wait.h"

namespace varnox {

namespace {

constexpr int32_t kLongestCountedWait = 131071;
// A slice of a wait without countdown; it only bounds how long one host call blocks.
constexpr std::chrono::nanoseconds kUncountedSlice = std::chrono::hours(1);

class WaitScope {
 public:
  explicit WaitScope(platform::Keyboard& keyboard)
      : keyboard_(keyboard), keysSeen_(keyboard.BeginWait()) {}
  ~WaitScope() { keyboard_.EndWait(); }
  WaitScope(const WaitScope&) = delete;
  WaitScope& operator=(const WaitScope&) = delete;
  bool KeysSeen() const { return keysSeen_; }

 private:
  platform::Keyboard& keyboard_;
  bool keysSeen_;
};

}  // namespace

std::optional<int32_t> WaitCountdownTicks(int32_t seconds) {
  if (seconds < 1 || seconds > kLongestCountedWait) return std::nullopt;
  // A fifth of the seconds, rounded to the nearest: 7 seconds give 1 and so 127 ticks, 8 give 2
  // and so 146.
  const int32_t fifth = seconds / 5 + (seconds % 5 >= 3 ? 1 : 0);
  return 18 * seconds + fifth;
}

std::chrono::nanoseconds ClockTicks(int64_t ticks) {
  // 1/18.2 second each.
  return std::chrono::nanoseconds(ticks * 10'000'000'000 / 182);
}

void WaitForKeyOrTime(platform::Keyboard& keyboard, platform::Clock& clock, int32_t seconds) {
  const std::optional<int32_t> ticks = WaitCountdownTicks(seconds);
  WaitScope wait(keyboard);
  if (!ticks && !wait.KeysSeen()) return;

  const auto deadline = clock.Now() + (ticks ? ClockTicks(*ticks) : std::chrono::nanoseconds{});
  while (true) {
    auto slice = kUncountedSlice;
    if (ticks) {
      // Worked out afresh on each pass, so a host call that comes back early leads to a shorter
      // slice and not to an early end.
      slice = deadline - clock.Now();
      if (slice <= std::chrono::nanoseconds::zero()) return;
    }
    if (wait.KeysSeen()) {
      if (keyboard.WaitForKeyPress(slice)) return;
    } else {
      // Reached only with a countdown: a wait with neither countdown nor visible keys has already
      // returned.
      clock.SleepFor(slice);
    }
  }
}

}  // namespace varnox
