// The window's title as it stands: the page's (page_title.h), with a passing note for a few
// seconds (a picture saved, where a recording went). A note shows the title as it was when it
// came, and goes when its time is up.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "common/display/page_title.h"

namespace voltwise {

class TitleBar {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kNoteLasts = std::chrono::seconds(4);

  void set_page(std::string_view page) { page_ = page; }
  void note(std::string_view text, Held held, Recording recording, Clock::time_point now) {
    note_title_ = page_title(page_, held, recording, text);
    note_until_ = now + kNoteLasts;
  }
  void clear_note() { note_until_.reset(); }

  // The title now: the note's while it lasts, else the page's as it is held and recorded.
  std::string title(Held held, Recording recording, Clock::time_point now) {
    if (note_until_ && now >= *note_until_) note_until_.reset();
    return note_until_ ? note_title_ : page_title(page_, held, recording);
  }
  // When the note goes.
  std::optional<Clock::time_point> deadline() const { return note_until_; }

 private:
  std::string page_;
  std::string note_title_;
  std::optional<Clock::time_point> note_until_;
};

}  // namespace voltwise
