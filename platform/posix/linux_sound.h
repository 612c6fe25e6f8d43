// The PC speaker of a Linux virtual console, through the console's kernel-timed tone: the
// kernel ends the tone itself, so a killed process never leaves the speaker on. Anywhere else
// (a terminal emulator, ssh, no permission) tones are silent.
#pragma once

#include "platform/posix/posix_console.h"
#include "platform/sound.h"

namespace varnox::platform {

class LinuxSound : public Sound {
 public:
  // `console` must outlive the speaker: its termination handler silences it.
  explicit LinuxSound(PosixConsole& console) : console_(console) {}
  ~LinuxSound() override;
  LinuxSound(const LinuxSound&) = delete;
  LinuxSound& operator=(const LinuxSound&) = delete;

  void Play(uint16_t divisor, std::chrono::nanoseconds duration) override;
  void Silence() override;

 private:
  void FindSpeaker();
  void Drop();

  PosixConsole& console_;
  bool searched_ = false;
  int fd_ = -1;
};

}  // namespace varnox::platform
