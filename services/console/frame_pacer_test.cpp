#include "services/console/frame_pacer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace varnox {
namespace {

using namespace std::chrono_literals;

// Polls `done` for up to ten seconds: long enough for a loaded machine, never a timing claim.
template <typename Done>
bool Eventually(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(FramePacer, ANotifiedChangeIsFramedWithoutFurtherCalls) {
  std::atomic<int> frames{0};
  FramePacer pacer(16ms, 1h, [&] { ++frames; }, {});
  EXPECT_EQ(frames.load(), 0);
  pacer.Notify();
  EXPECT_TRUE(Eventually([&] { return frames.load() == 1; }));
  pacer.Notify();
  EXPECT_TRUE(Eventually([&] { return frames.load() == 2; }));
}

TEST(FramePacer, AFloodOfNotificationsGivesOneFramePerFrameTime) {
  std::atomic<int> frames{0};
  const auto began = std::chrono::steady_clock::now();
  {
    FramePacer pacer(20ms, 1h, [&] { ++frames; }, {});
    for (int i = 0; i < 200; ++i) {
      pacer.Notify();
      std::this_thread::sleep_for(500us);
    }
  }
  const auto elapsed = std::chrono::steady_clock::now() - began;
  EXPECT_GE(frames.load(), 1);
  EXPECT_LE(frames.load(), 2 + elapsed / 20ms);
}

TEST(FramePacer, IdleRunsWhileNothingIsPending) {
  std::atomic<int> idles{0};
  FramePacer pacer(
      16ms, 1ms, [] {}, [&] { ++idles; });
  EXPECT_TRUE(Eventually([&] { return idles.load() >= 3; }));
}

TEST(FramePacer, StoppingDoesNotWaitForTheIdleTime) {
  const auto began = std::chrono::steady_clock::now();
  {
    FramePacer pacer(
        16ms, 1h, [] {}, [] {});
  }
  EXPECT_LT(std::chrono::steady_clock::now() - began, 1h);
}

}  // namespace
}  // namespace varnox
