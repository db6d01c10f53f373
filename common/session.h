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

namespace voltwise {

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
  std::map<std::string, std::optional<std::string>, std::less<>> kept_;
};

}  // namespace voltwise
