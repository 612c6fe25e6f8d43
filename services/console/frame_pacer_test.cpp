#include "services/console/frame_pacer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/fake/fake_clock.h"

namespace varnox {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

// Polls `done` for up to ten seconds of the machine's time, moving the fake clock on by `step`
// before each look: long enough for a loaded machine, never a timing claim.
template <typename Done>
bool Eventually(platform::FakeClock& clock, nanoseconds step, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    clock.Advance(step);
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// The times on the fake clock at which the pacer's calls began and ended, from its thread.
class CallLog {
 public:
  struct Call {
    nanoseconds began;
    nanoseconds ended;
  };
  void Add(Call call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
  }
  std::vector<Call> Calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  size_t Count() { return Calls().size(); }

 private:
  std::mutex mutex_;
  std::vector<Call> calls_;
};

constexpr nanoseconds kFrameTime = 16ms;
// A frame takes this long on the fake clock: the frame time counts from its end.
constexpr nanoseconds kFrameCost = 5ms;

TEST(FramePacer, TheStartRunsOnThePacersThreadAndHasReturnedWithTheConstructor) {
  platform::FakeClock clock;
  std::thread::id startedOn;
  bool started = false;
  FramePacer pacer(
      clock, kFrameTime, 1h, [] {}, {},
      [&] {
        startedOn = std::this_thread::get_id();
        started = true;
      });
  EXPECT_TRUE(started);
  EXPECT_NE(startedOn, std::this_thread::get_id());
}

TEST(FramePacer, ANotifiedChangeIsFramedWithoutFurtherCalls) {
  platform::FakeClock clock;
  std::atomic<int> frames{0};
  FramePacer pacer(clock, kFrameTime, 1h, [&] { ++frames; }, {});
  EXPECT_EQ(frames.load(), 0);
  pacer.Notify();
  // The first frame needs no time to pass.
  EXPECT_TRUE(Eventually(clock, 0ns, [&] { return frames.load() == 1; }));
  pacer.Notify();
  EXPECT_TRUE(Eventually(clock, 1ms, [&] { return frames.load() == 2; }));
}

TEST(FramePacer, NoFrameComesSoonerThanAFrameTimeAfterTheLastEnded) {
  platform::FakeClock clock;
  const nanoseconds began = clock.Now();
  CallLog frames;
  FramePacer pacer(clock, kFrameTime, 1h,
                   [&] {
                     const nanoseconds start = clock.Now();
                     clock.Advance(kFrameCost);
                     frames.Add({start, clock.Now()});
                   },
                   {});
  pacer.Notify();
  ASSERT_TRUE(Eventually(clock, 0ns, [&] { return frames.Count() == 1; }));
  for (size_t count = 2; count <= 5; ++count) {
    pacer.Notify();
    ASSERT_TRUE(Eventually(clock, 1ms, [&] { return frames.Count() == count; })) << count;
  }
  const std::vector<CallLog::Call> calls = frames.Calls();
  EXPECT_EQ(calls[0].began, began);
  for (size_t i = 1; i < calls.size(); ++i) {
    EXPECT_GE(calls[i].began - calls[i - 1].ended, kFrameTime) << "frame " << i;
  }
}

TEST(FramePacer, AChangeMadeWhileAFrameIsBuiltGetsAFrameOfItsOwn) {
  platform::FakeClock clock;
  std::atomic<int> frames{0};
  std::atomic<FramePacer*> self{nullptr};
  FramePacer pacer(clock, kFrameTime, 1h,
                   [&] {
                     if (++frames == 1) self.load()->Notify();
                   },
                   {});
  self.store(&pacer);
  pacer.Notify();
  EXPECT_TRUE(Eventually(clock, 1ms, [&] { return frames.load() == 2; }));
}

// However many notifications come, each frame waits its frame time on the pacer's clock.
TEST(FramePacer, AFloodOfNotificationsGivesOneFramePerFrameTime) {
  platform::FakeClock clock;
  const nanoseconds began = clock.Now();
  std::atomic<int> frames{0};
  {
    FramePacer pacer(clock, 20ms, 1h, [&] { ++frames; }, {});
    for (int i = 0; i < 200; ++i) {
      pacer.Notify();
      clock.Advance(500us);
      std::this_thread::sleep_for(100us);
    }
    EXPECT_TRUE(Eventually(clock, 0ns, [&] { return frames.load() >= 1; }));
  }
  const nanoseconds elapsed = clock.Now() - began;
  EXPECT_LE(frames.load(), 1 + elapsed / 20ms);
}

// The idle call comes each idle time that nothing is pending, the first an idle time after the
// last frame ended.
TEST(FramePacer, IdleRunsEveryIdleTimeWhileNothingIsPending) {
  constexpr nanoseconds kIdleTime = 50ms;
  platform::FakeClock clock;
  CallLog frames;
  CallLog idles;
  FramePacer pacer(
      clock, kFrameTime, kIdleTime,
      [&] {
        frames.Add({clock.Now(), clock.Now()});
      },
      [&] {
        idles.Add({clock.Now(), clock.Now()});
      });
  pacer.Notify();
  ASSERT_TRUE(Eventually(clock, 1ms, [&] { return idles.Count() >= 3; }));
  EXPECT_EQ(frames.Count(), 1u);
  const std::vector<CallLog::Call> calls = idles.Calls();
  EXPECT_GE(calls[0].began - frames.Calls()[0].ended, kIdleTime);
  for (size_t i = 1; i < calls.size(); ++i) {
    EXPECT_GE(calls[i].began - calls[i - 1].ended, kIdleTime) << "idle " << i;
  }
}

// The fake clock never moves here, so neither the idle time nor the next frame's turn ever
// comes: the pacer stops all the same, at once, without the frame that waits for its turn.
TEST(FramePacer, StoppingWaitsNeitherForTheIdleTimeNorForAFramesTurn) {
  for (bool frameWaiting : {false, true}) {
    SCOPED_TRACE(frameWaiting ? "a frame waiting for its turn" : "idle");
    platform::FakeClock clock;
    const nanoseconds began = clock.Now();
    std::atomic<int> frames{0};
    std::atomic<int> idles{0};
    {
      FramePacer pacer(
          clock, kFrameTime, 1h, [&] { ++frames; }, [&] { ++idles; });
      if (frameWaiting) {
        pacer.Notify();
        ASSERT_TRUE(Eventually(clock, 0ns, [&] { return frames.load() == 1; }));
        pacer.Notify();
      }
    }
    EXPECT_EQ(clock.Now(), began);
    EXPECT_EQ(idles.load(), 0);
    EXPECT_EQ(frames.load(), frameWaiting ? 1 : 0);
  }
}

}  // namespace
}  // namespace varnox
