#include "platform/posix/linux_sound.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

#include "platform/posix/posix_io.h"

namespace varnox::platform {

namespace {

// The tone ioctl takes milliseconds in 16 bits: a longer tone is cut at about 65 seconds.
constexpr long kLongestToneMs = 65535;

}  // namespace

LinuxSound::~LinuxSound() {
  Silence();
  Drop();
}

void LinuxSound::FindSpeaker() {
  searched_ = true;
  const int fd =
      posix::RetryOnInterrupt([] { return ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC); });
  if (fd < 0) return;
  char keyboardType = 0;
  // Only a virtual console answers this.
  if (::ioctl(fd, KDGKBTYPE, &keyboardType) < 0) {
    ::close(fd);
    return;
  }
  fd_ = fd;
  console_.SetToneDevice(fd_);
}

void LinuxSound::Drop() {
  if (fd_ < 0) return;
  console_.SetToneDevice(-1);
  ::close(fd_);
  fd_ = -1;
}

void LinuxSound::Play(uint16_t divisor, std::chrono::nanoseconds duration) {
  if (!searched_) FindSpeaker();
  if (fd_ < 0 || divisor == 0) return;
  const long ms = std::clamp<long>(
      static_cast<long>((duration + std::chrono::microseconds(500)) / std::chrono::milliseconds(1)),
      1, kLongestToneMs);
  const unsigned long argument = (static_cast<unsigned long>(ms) << 16) | divisor;
  if (posix::RetryOnInterrupt([&] { return ::ioctl(fd_, KDMKTONE, argument); }) < 0) {
    Drop();  // not allowed here: silent from now on
  }
}

void LinuxSound::Silence() {
  if (fd_ >= 0) posix::RetryOnInterrupt([&] { return ::ioctl(fd_, KDMKTONE, 0); });
}

}  // namespace varnox::platform
