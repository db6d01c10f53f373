#pragma once

namespace voltwise {
class Runtime;
// ZEMOE001
void run_interfacing_module(Runtime& rt);
}  // namespace voltwise
