// What lasts across the programs of one run of the suite, besides the screen: the list entries
// still to be chosen by themselves (a page opened by name is reached as if the student had chosen
// these entries, one list after another), and the files the run keeps to itself rather than
// writing them (a scripted run that must repeat leaves the user's hand-off file alone).
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/keys.h"

namespace voltwise {

// A page opened by name is reached from the main menu: the suite starts with this program and
// its lists choose the route's entries by themselves.
inline constexpr std::string_view kPagesOpenFrom = "ZEMOMENU";

class SuiteSession {
 public:
  SuiteSession() = default;
  explicit SuiteSession(std::vector<int> choices) : choices_(std::move(choices)) {}

  // The next entry a list chooses by itself, if any is left.
  std::optional<int> take_choice() {
    if (next_ >= choices_.size()) return std::nullopt;
    return choices_[next_++];
  }
  // True once every entry has been chosen: the page opened by name is the next one shown.
  bool opened() const { return next_ >= choices_.size(); }

  // A lesson: keys played once the page opened by name shows (a teacher's link sets R1 to 470R),
  // and with `stay` M and Escape on that page open it afresh, keys and all, instead of leaving.
  void set_lesson(std::vector<Key> keys, bool stay) {
    lesson_keys_ = std::move(keys);
    next_key_ = 0;
    stay_ = stay;
  }
  bool stays() const { return stay_ && !choices_.empty(); }
  // The next key of the lesson once the page has opened, if any is left.
  std::optional<Key> take_lesson_key() {
    if (!opened() || next_key_ >= lesson_keys_.size()) return std::nullopt;
    return lesson_keys_[next_key_++];
  }
  // The way to the page and its keys again from the start.
  void restart() {
    next_ = 0;
    next_key_ = 0;
  }

  // From now on the file `name` is read from disk until the run first writes it; its writes
  // stay in the run.
  void keep_file(std::string name) { kept_.emplace(std::move(name), std::nullopt); }
  bool keeps(std::string_view name) const { return kept_.find(name) != kept_.end(); }
  // What the run wrote to a kept file; nothing while it has not written it.
  const std::optional<std::string>* kept(std::string_view name) const {
    const auto it = kept_.find(name);
    return it == kept_.end() ? nullptr : &it->second;
  }
  void store(std::string_view name, std::string contents) {
    if (const auto it = kept_.find(name); it != kept_.end()) it->second = std::move(contents);
  }

 private:
  std::vector<int> choices_;
  std::size_t next_ = 0;
  std::vector<Key> lesson_keys_;
  std::size_t next_key_ = 0;
  bool stay_ = false;
  std::string opened_title_;  // the page opened by name, once it has shown

 public:
  // The title of the page opened by name, once it has shown ("" before).
  const std::string& opened_title() const { return opened_title_; }
  void note_shown(std::string_view title) {
    if (opened() && !choices_.empty() && opened_title_.empty()) opened_title_ = title;
  }

 private:
  std::map<std::string, std::optional<std::string>, std::less<>> kept_;
};

}  // namespace voltwise
