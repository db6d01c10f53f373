// The page shown for a topic of one of the family's other programs when that program is not
// installed: the topic's title, what is missing, and any key back to the menu.
#pragma once

#include <string_view>

namespace voltwise {

class Runtime;

// Draws the notice on a fresh screen and waits for one key.
void show_missing_program_notice(Runtime& rt, std::string_view program, std::string_view topic);

}  // namespace voltwise
