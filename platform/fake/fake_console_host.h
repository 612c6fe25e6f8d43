// The in-memory host of the text console, for tests, wired as the console needs it: the
// keyboard and the speaker keep the time of the console's clock, which moves only when the code
// under test sleeps or the test advances it.
//
//   platform::FakeConsoleHost host;
//   TextConsole console(host.terminal, host.keyboard, host.clock, host.sound);
//
// The host must outlive the console, so declare it first.
#pragma once

#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_keyboard.h"
#include "platform/fake/fake_sound.h"
#include "platform/fake/fake_terminal.h"

namespace varnox::platform {

struct FakeConsoleHost {
  FakeClock clock;  // first: the keyboard and the speaker use it to the end
  FakeTerminal terminal;
  FakeKeyboard keyboard{clock};
  FakeSound sound{clock};
};

}  // namespace varnox::platform
