#pragma once

namespace voltwise {
class Runtime;
// ZEMOF001
void run_diode_module(Runtime& rt);
}  // namespace voltwise
