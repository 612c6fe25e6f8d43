// The speaker: a tone that the host stops by itself after its duration.
#pragma once

#include <chrono>
#include <cstdint>

namespace varnox::platform {

class Sound {
 public:
  virtual ~Sound() = default;
  // Starts a tone whose pitch is `divisor` periods of the PC timer clock (1193180 Hz divided by
  // the frequency) and which stops on its own after `duration`, even if the process dies. A new
  // tone replaces the one sounding. Where there is no speaker, nothing is heard.
  virtual void Play(uint16_t divisor, std::chrono::nanoseconds duration) = 0;
  // Stops the tone sounding, if any.
  virtual void Silence() = 0;
};

}  // namespace varnox::platform
