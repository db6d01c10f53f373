// A module's topic table: entry t is the page of topic number t. The modules look a topic up
// here instead of switching on it, so a page is added to a module by adding it to its table.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>

namespace voltwise {

class Runtime;

// A page of a module: it draws itself and runs its key loop on the module's state.
template <class Module>
using PageFunction = void (*)(Runtime&, Module&);

// The page of `topic` (a hand-off item's or a sub-menu entry's number); nothing for a number
// that is not a whole topic of the table.
template <class Module, std::size_t N>
PageFunction<Module> page_of_topic(const std::array<PageFunction<Module>, N>& pages, float topic) {
  if (!(topic >= 0 && topic < static_cast<float>(N) && topic == std::floor(topic))) return nullptr;
  return pages[static_cast<std::size_t>(topic)];
}

}  // namespace voltwise
