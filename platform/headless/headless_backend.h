// The headless backend: keys from a script, a virtual clock that advances with the work done,
// and screenshots written on request. The same run gives the same pixels every time.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/backend.h"
#include "platform/headless/key_script.h"

namespace voltwise {

class HeadlessBackend : public Backend {
 public:
  // Virtual time that each kind of work takes.
  static constexpr std::int64_t kPollUs = 1000;
  static constexpr std::int64_t kServiceUs = 1;
  static constexpr std::int64_t kFrameUs = 1000000 / kPassesPerSecond;
  static constexpr double kDefaultStartS = 10 * 3600.0;  // 10:00:00

  HeadlessBackend(std::vector<ScriptStep> steps, double start_s,
                  std::function<void(const Screen&, const std::string&)> take_shot);

  Key poll_key(const Screen& screen, bool idle) override;
  // A key is waiting when the next poll would take one from the script at once.
  bool key_waiting() override;
  void pace(const Screen& screen) override;
  void service(const Screen& screen) override;
  void sleep_until_s(const Screen& screen, double t_s) override;
  // real_now_s() is now_s(): the runner's clock is virtual, and live sources follow it too.
  double now_s() override;
  void spend_us(double us) override;
  void show_page(const PageKeys& page) override;
  void announce(std::string_view text) override { announcements_.emplace_back(text); }
  void save_data(std::string_view page, const std::string& csv) override;
  void set_entries(std::span<const PixelRect> entries) override;

  // Called with the screen and the virtual time whenever time has passed and the screen is at
  // hand (key polls, paces, services), as a display would show it.
  void watch_frames(std::function<void(const Screen&, std::int64_t)> watcher) {
    watch_frames_ = std::move(watcher);
  }
  // Called whenever a page says it shows (after it is drawn).
  void watch_pages(std::function<void()> watcher) { watch_pages_ = std::move(watcher); }
  // Writes the screen's text for {TEXT path}.
  void on_text(std::function<void(const Screen&, const std::string&)> take_text) {
    take_text_ = std::move(take_text);
  }

  // A real device (a board) is the port: from now on the time is the wall clock's. Each poll
  // an {IDLE} step takes then lasts as long as it counts on the virtual clock (kPollUs), so a
  // script waits about the same on both.
  void use_real_clock();

  std::int64_t elapsed_us() const { return elapsed_us_; }
  std::uint64_t polls() const { return polls_; }
  // The pages shown so far, in order, and what the last one said it answers.
  const std::vector<std::string>& page_titles() const { return page_titles_; }
  const std::vector<KeyButton>& page_keys() const { return page_keys_; }
  // The last page shown, as it described itself.
  const PageKeys& page() const { return page_; }
  // What F2 and the help said, in order.
  const std::vector<std::string>& announcements() const { return announcements_; }
  // What the run measured: the page now showing's table, or the last one a page kept before it
  // was left.
  std::string measured_csv() const;
  // Whether what a page measured is kept when it is left, for measured_csv().
  void keep_measured(bool keep) { keep_measured_ = keep; }
  // The files {F8} wrote, and the first error line of one that failed.
  const std::vector<std::string>& data_files() const { return data_files_; }
  const std::string& data_error() const { return data_error_; }

 private:
  std::vector<ScriptStep> steps_;
  std::size_t next_ = 0;
  long idle_left_ = 0;
  bool paused_ = false;
  std::int64_t wait_until_us_ = 0;  // {WAIT s}: polls find no key until the clock is here
  double start_s_;
  std::int64_t elapsed_us_ = 0;
  double fraction_us_ = 0;
  std::uint64_t polls_ = 0;
  bool real_clock_ = false;
  std::chrono::steady_clock::time_point real_start_{};
  std::chrono::steady_clock::time_point busy_until_{};
  double real_start_local_s_ = 0;
  void sync_real_elapsed();
  std::function<void(const Screen&, const std::string&)> take_shot_;
  std::function<void(const Screen&, const std::string&)> take_text_;
  std::function<void(const Screen&, std::int64_t)> watch_frames_;
  std::function<void()> watch_pages_;
  std::vector<std::string> page_titles_;
  std::vector<KeyButton> page_keys_;
  PageKeys page_{};
  std::vector<std::string> announcements_;
  std::string left_csv_;  // what the last page that measured had measured when it was left
  bool keep_measured_ = true;
  std::vector<std::string> data_files_;
  std::string data_error_;
  std::size_t entries_ = 0;
};

// "hh:mm:ss" -> seconds since midnight.
std::optional<double> parse_time_of_day(const std::string& text);

}  // namespace voltwise
