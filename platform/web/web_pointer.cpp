// The page's entry point for a click or tap on the picture (keybar.js): the program decides which
// entry it chooses (entry_pointer.h), as the window does; `pointer` is the backend's, passed with
// each list.
#include <emscripten.h>

#include "common/display/entry_pointer.h"

extern "C" {
EMSCRIPTEN_KEEPALIVE int voltwise_pointer_press(voltwise::EntryPointer* pointer, double x, double y,
                                                double left, double top, double width,
                                                double height, double t_ms, int clicks) {
  const auto entry = pointer->press({x, y, {left, top, width, height}, t_ms, clicks});
  return entry.value_or(-1);
}
}
