// The backend for tests that drive the run-time without the headless runner: it gives the keys
// it was handed, then "no key" (or, when told, closes the window after some idle polls); its
// clock moves only by the time spent, paced and slept away.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "common/backend.h"
#include "common/keys.h"
#include "common/program.h"

namespace voltwise::testing {

class StubBackend : public Backend {
 public:
  StubBackend() = default;
  explicit StubBackend(std::vector<Key> keys) : keys_(std::move(keys)) {}
  // One key a character.
  explicit StubBackend(std::string_view keys) {
    for (const char c : keys) keys_.push_back(Key::of(c));
  }

  // After the keys, this many idle polls and then the window is closed (QuitRequested).
  void close_after_idle_polls(int polls) { close_after_ = polls; }

  Key poll_key(const Screen&, bool) override {
    if (next_ < keys_.size()) return keys_[next_++];
    if (close_after_ >= 0 && idle_polls_++ >= close_after_) throw QuitRequested{};
    return {};
  }
  bool key_waiting() override { return next_ < keys_.size(); }
  void pace(const Screen&) override { now += kPaceS; }
  void service(const Screen&) override {}
  void sleep_until_s(const Screen&, double t_s) override {
    ++sleeps;
    now = std::max(now, t_s);
  }
  double now_s() override { return now; }
  void spend_us(double us) override { now += us / 1e6; }

  // The clock the run-time told it to follow.
  TimeBase time_base() const { return time_base_; }

  static constexpr double kPaceS = 1.0 / 60;
  double now = 36000.01;  // seconds since midnight
  int sleeps = 0;

 private:
  std::vector<Key> keys_;
  std::size_t next_ = 0;
  int close_after_ = -1;
  int idle_polls_ = 0;
};

}  // namespace voltwise::testing
