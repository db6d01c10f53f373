#pragma once

namespace voltwise {
class Runtime;
}

namespace voltwise::interface {
// ZEMOE001
void run_module(Runtime& rt);
}  // namespace voltwise::interface
