// The console's timed wait: it ends at the first key press made after it began, or when its
// countdown of clock ticks (18.2 a second) runs out.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/clock.h"
#include "platform/keyboard.h"

namespace varnox {

// The countdown for a wait of `seconds`: 18 ticks a second and one more per fifth of the
// seconds, rounded; 4 seconds give 73 ticks. Nothing for 0, negative and 131072 or more seconds:
// then only a key press ends the wait.
std::optional<int32_t> WaitCountdownTicks(int32_t seconds);
std::chrono::nanoseconds ClockTicks(int64_t ticks);

// Waits as ConsoleWait does. A wait with no countdown ends at once when no key press can be
// seen at all, rather than never.
void WaitForKeyOrTime(platform::Keyboard& keyboard, platform::Clock& clock, int32_t seconds);

}  // namespace varnox
