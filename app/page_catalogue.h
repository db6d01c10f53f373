// Every page of the suite that can be opened by name, and the way there from the main menu.
// A page's name is its title as the window shows it, in lower case, with each run of other
// characters one "-": "Zener diode" is zener-diode. Any start of a name that fits one page only
// opens that page (zener, transformer).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/page_keys.h"  // page_name
#include "common/session.h"    // kPagesOpenFrom

namespace voltwise {

struct PageRoute {
  std::string_view title;    // as the window title shows it
  std::vector<int> choices;  // the list entries chosen on the way, from the main menu on
};

// The catalogue, in the order of the main menu.
std::span<const PageRoute> page_catalogue();

// The page a name (or the start of one, in any case and spacing) opens; or nothing, with the
// one line that says why and lists the names in `error`.
const PageRoute* find_page(std::string_view name, std::string& error);

}  // namespace voltwise
