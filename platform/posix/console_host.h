// The Linux host of the text console, made in one line by the program's main:
//
//   platform::LinuxConsoleHost host;
//   TextConsole console(host.terminal, host.keyboard, host.clock, host.sound);
//
// The host must outlive the console, so declare it first.
#pragma once

#include "platform/posix/linux_sound.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_console.h"
#include "platform/posix/posix_keyboard.h"
#include "platform/posix/posix_terminal.h"

namespace varnox::platform {

struct LinuxConsoleHost {
  PosixConsole owner;  // first: the terminal, keyboard and speaker use it to the end
  PosixTerminal terminal{owner};
  PosixKeyboard keyboard{owner};
  PosixClock clock;
  LinuxSound sound{owner};
};

}  // namespace varnox::platform
