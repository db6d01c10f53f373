/*
 * Carries four strings from one program to the next through a text file, matching them by position
 * alone.
 */
#include "common/handoff.h"

#include "common/numbers.h"
#include "common/runtime.h"

namespace voltwise {

HandoffItems read_handoff(Runtime& rt) {
  HandoffItems items;
  rt.open_text_file(kHandoffFile, FileMode::Read);
  for (auto& item : items) item = rt.read_item();
  rt.close_files();
  return items;
}

void write_handoff(Runtime& rt, const HandoffItems& items) {
  rt.open_text_file(kHandoffFile, FileMode::Write);
  for (const auto& item : items) rt.write_line(item);
  rt.close_files();
}

int index_in_range(float value, int last) {
  // The range is tested after conversion: with last 3, a converted 4 gives 0, not 3.
  const int v = to_integer(value);
  return v < 0 || v > last ? 0 : v;
}

}  // namespace voltwise
