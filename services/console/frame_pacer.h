// Brings pending screen changes to the terminal from a thread of its own, so that a change
// shows within a frame time even when the program makes no further console call, and a flood
// of changes costs no more than one frame per frame time.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/clock.h"

namespace varnox {

// The console's frame time, about 60 frames a second: the screen's frames and the redirected
// lines that go out together are paced by it alike.
inline constexpr std::chrono::nanoseconds kFrameTime = std::chrono::nanoseconds(1'000'000'000 / 60);

// How the console's output reaches standard output between the moments that always bring it
// there: from a pacer's thread (the program), or only when asked (tests that look at every
// write).
enum class Frames { kPaced, kOnDemand };

class FramePacer {
 public:
  // `frame` runs soon after each Notify, but never sooner than `frameTime` after the end of
  // its last run; `idle` runs every `idleTime` while nothing is pending. Both run on the
  // pacer's thread, never at the same time; `start`, if given, runs there first of all, and
  // has returned when the constructor does. The times are those of `clock`, which must outlive
  // the pacer: a clock that stands still holds back every frame after the first, and every idle
  // run, until it moves on.
  FramePacer(platform::Clock& clock, std::chrono::nanoseconds frameTime,
             std::chrono::nanoseconds idleTime, std::function<void()> frame,
             std::function<void()> idle, std::function<void()> start = nullptr);
  // Stops the thread; a frame in progress is finished first.
  ~FramePacer();
  FramePacer(const FramePacer&) = delete;
  FramePacer& operator=(const FramePacer&) = delete;

  // Cheap when a frame is already pending: no lock, no wake-up.
  void Notify();

 private:
  void Run();
  // With `lock` held: waits until `ready` holds (true) or the clock reaches `deadline` (false).
  template <typename Ready>
  bool WaitUntil(std::unique_lock<std::mutex>& lock, std::chrono::nanoseconds deadline,
                 Ready ready);

  platform::Clock& clock_;
  const std::chrono::nanoseconds frameTime_;
  const std::chrono::nanoseconds idleTime_;
  const std::function<void()> frame_;
  const std::function<void()> idle_;
  const std::function<void()> start_;
  std::atomic<bool> notified_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool started_ = false;  // `start` has returned
  bool pending_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace varnox
