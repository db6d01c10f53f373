#pragma once

namespace voltwise {
class Runtime;
}

namespace voltwise::diode {
// ZEMOF001
void run_module(Runtime& rt);
}  // namespace voltwise::diode
