// A calendar for tests: now is whatever the test says, and the local time is UTC.
#pragma once

#include "platform/wall_clock.h"

namespace varnox::platform {

class FakeWallClock : public WallClock {
 public:
  explicit FakeWallClock(int64_t now = 0) : now_(now) {}
  void SetNow(int64_t seconds) { now_ = seconds; }
  int64_t NowSeconds() override { return now_; }
  CalendarDate LocalDate(int64_t seconds) override;

 private:
  int64_t now_;
};

}  // namespace varnox::platform
