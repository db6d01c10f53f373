// The page catalogue: every page of the suite, with the two ways to it. It is the one list of
// pages: --open NAME and the browser's ?open=NAME take the route from the main menu; the
// README's key tables (tools/key_tables.cpp), the pinned pictures (docs/shots.tsv) and the tests
// that visit every page take the start of the page's own program.
// A page's name is its title as the window shows it, in lower case, with each run of other
// characters one "-": "Zener diode" is zener-diode. Any start of a name that fits one page only
// opens that page (zener, transformer).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/page_keys.h"  // page_name
#include "common/result.h"
#include "common/session.h"  // kPagesOpenFrom

namespace voltwise {

struct PageRoute {
  std::string_view title;    // as the window title shows it
  std::vector<int> choices;  // the list entries chosen on the way, from the main menu on
  // The start of the page's own program that leads straight to it, in the headless runner's
  // terms: the program, its hand-off file (empty: " 0" four times) and the keys from its start.
  std::string_view program;
  std::string_view handoff;
  std::string_view keys;
  std::string_view back_to;  // the title of what M and Escape lead to; empty: they do not leave
};

// The catalogue, in the order of the main menu.
std::span<const PageRoute> page_catalogue();

// The page of a title; throws std::out_of_range when there is none (the tools' and tests' use).
const PageRoute& page_titled(std::string_view title);

// The page a name (or the start of one, in any case and spacing) opens; the error line says why
// not and lists the names.
Result<const PageRoute*> find_page(std::string_view name);

}  // namespace voltwise
