#include "services/console/frame_pacer.h"

namespace varnox {

FramePacer::FramePacer(platform::Clock& clock, std::chrono::nanoseconds frameTime,
                       std::chrono::nanoseconds idleTime, std::function<void()> frame,
                       std::function<void()> idle, std::function<void()> start)
    : clock_(clock),
      frameTime_(frameTime),
      idleTime_(idleTime),
      frame_(std::move(frame)),
      idle_(std::move(idle)),
      start_(std::move(start)),
      thread_([this] { Run(); }) {
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [this] { return started_; });
}

FramePacer::~FramePacer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void FramePacer::Notify() {
  if (notified_.exchange(true)) return;
  {
    std::lock_guard lock(mutex_);
    pending_ = true;
  }
  wake_.notify_one();
}

// The condition variable waits on the host's steady clock, for as long as the pacer's clock
// says is left; each wake-up asks the pacer's clock again, so it is that clock's time that
// decides.
template <typename Ready>
bool FramePacer::WaitUntil(std::unique_lock<std::mutex>& lock, std::chrono::nanoseconds deadline,
                           Ready ready) {
  while (!ready()) {
    const std::chrono::nanoseconds left = deadline - clock_.Now();
    if (left <= std::chrono::nanoseconds::zero()) return false;
    wake_.wait_for(lock, left);
  }
  return true;
}

void FramePacer::Run() {
  if (start_) start_();
  std::chrono::nanoseconds lastFrame = clock_.Now() - frameTime_;
  std::unique_lock lock(mutex_);
  started_ = true;
  wake_.notify_one();
  while (!stopping_) {
    if (!pending_) {
      if (!WaitUntil(lock, clock_.Now() + idleTime_, [this] { return pending_ || stopping_; })) {
        lock.unlock();
        if (idle_) idle_();
        lock.lock();
      }
      continue;
    }
    if (WaitUntil(lock, lastFrame + frameTime_, [this] { return stopping_; })) break;
    pending_ = false;
    // Cleared before the frame: a change made while the frame is built is notified again.
    notified_.store(false);
    lock.unlock();
    frame_();
    lastFrame = clock_.Now();
    lock.lock();
  }
}

}  // namespace varnox
