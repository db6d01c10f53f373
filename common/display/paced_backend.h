// A backend whose page clock the time core keeps (the window, the browser): what each of them
// hands to the core alike. The backend gives the core's primitives and its own pace, service,
// sleep and key polls around the core's.
#pragma once

#include <cstdint>

#include "common/backend.h"
#include "common/display/time_core.h"

namespace voltwise {

class PacedBackend : public Backend, protected TimeCore::Platform {
 public:
  void use_time_base(TimeBase base) override {
    time_base_ = base;
    time_.use_time_base(base, nullptr);
  }
  void use_port(Port& port) override {
    time_base_ = port.time_base();
    time_.use_time_base(time_base_, &port);
  }
  void forget_port() override { time_.use_time_base(time_base_, nullptr); }
  std::uint64_t clock_jumps() const override { return time_.jumps(); }
  double now_s() override { return time_.now_s(); }
  double real_now_s() override { return bench_count_.origin_s + real_s(); }
  void spend_us(double us) override { time_.spend_us(us); }
  double spend_us_then_now_s(double us) override {
    time_.spend_us(us);
    return time_.now_s();
  }

 protected:
  explicit PacedBackend(const TimeConfig& config)
      : time_(config, *this, bench_count_, quiet_polls()) {}

  TimeCore time_;
};

}  // namespace voltwise
