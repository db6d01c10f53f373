#pragma once

namespace voltwise {
class Runtime;
}

namespace voltwise::power {
// ZEMOJ001
void run_module(Runtime& rt);
}  // namespace voltwise::power
