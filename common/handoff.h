// The hand-off file ZEMOPATH.TXT: four items, one a line, read once at a program's start and
// written once just before it switches away.
#pragma once

#include <array>
#include <string>

namespace voltwise {

class Runtime;

inline constexpr const char* kHandoffFile = "ZEMOPATH.TXT";

using HandoffItems = std::array<std::string, 4>;

// Opens, reads the four items in order (as texts, leading blanks skipped) and closes.
// A missing file, or one with fewer than four items, ends the program naming the file.
HandoffItems read_handoff(Runtime& rt);
// Opens for writing, writes the four lines in order and closes; the old file is replaced only
// once the new one is complete.
void write_handoff(Runtime& rt, const HandoffItems& items);

// A port index or input line brought into its range: values outside it give the lowest value,
// so an unknown port falls back to the first port and a wild line to input 0.
int index_in_range(float value, int last);

}  // namespace voltwise
