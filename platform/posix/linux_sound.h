// The PC speaker of a Linux virtual console, through the console's kernel-timed tone: the
// kernel ends the tone itself, so a killed process never leaves the speaker on. Anywhere else
// (a terminal emulator, ssh, no permission) tones are silent.
#pragma once

#include "platform/sound.h"

namespace varnox::platform {

class LinuxSound : public Sound {
 public:
  LinuxSound() = default;
  ~LinuxSound() override;
  LinuxSound(const LinuxSound&) = delete;
  LinuxSound& operator=(const LinuxSound&) = delete;

  void Play(uint16_t divisor, std::chrono::nanoseconds duration) override;
  void Silence() override;

 private:
  void FindSpeaker();
  void Drop();

  bool searched_ = false;
  int fd_ = -1;
};

}  // namespace varnox::platform
