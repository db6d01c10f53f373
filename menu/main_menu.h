#pragma once

namespace voltwise {
class Runtime;
}

namespace voltwise::menu {
// ZEMOMENU: the entry of the suite.
void run_main_menu(Runtime& rt);
}  // namespace voltwise::menu
