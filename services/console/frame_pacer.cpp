#include "services/console/frame_pacer.h"

namespace varnox {

FramePacer::FramePacer(std::chrono::nanoseconds frame_time, std::chrono::nanoseconds idle_time,
                       std::function<void()> frame, std::function<void()> idle,
                       std::function<void()> start)
    : frameTime_(frame_time),
      idleTime_(idle_time),
      frame_(std::move(frame)),
      idle_(std::move(idle)),
      start_(std::move(start)),
      thread_([this] { Run(); }) {}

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

void FramePacer::Run() {
  if (start_) start_();
  using Steady = std::chrono::steady_clock;
  auto last_frame = Steady::now() - frameTime_;
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (!pending_) {
      if (!wake_.wait_for(lock, idleTime_, [this] { return pending_ || stopping_; })) {
        lock.unlock();
        if (idle_) idle_();
        lock.lock();
      }
      continue;
    }
    if (wake_.wait_until(lock, last_frame + frameTime_, [this] { return stopping_; })) break;
    pending_ = false;
    // Cleared before the frame: a change made while the frame is built is notified again.
    notified_.store(false);
    lock.unlock();
    frame_();
    last_frame = Steady::now();
    lock.lock();
  }
}

}  // namespace varnox
