// The four programs of the suite, by name.
#pragma once

#include <span>

#include "common/program.h"

namespace voltwise {
std::span<const ProgramEntry> suite_programs();
}
