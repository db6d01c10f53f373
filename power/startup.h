#pragma once

namespace voltwise {
class Runtime;
// ZEMOJ001
void run_power_supply_module(Runtime& rt);
}  // namespace voltwise
