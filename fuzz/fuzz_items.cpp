// read_item's comma / line-end rule and the numeric value of a text, on any bytes.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/numbers.h"
#include "common/text_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t pos = 0;
  std::size_t items = 0;
  while (auto item = voltwise::next_item(text, pos)) {
    // Every item makes progress and holds no separator.
    if (item->find_first_of(",\r\n") != std::string::npos) std::abort();
    if (pos > text.size()) std::abort();
    const float v = voltwise::numeric_value(*item);
    if (std::isnan(v)) std::abort();
    // The number form reads back as the same value, to single precision.
    const float back = voltwise::numeric_value(voltwise::number_text(v));
    if (std::isfinite(v) && std::fabs(back - v) > std::fabs(v) * 1e-6f) std::abort();
    (void)voltwise::to_integer(v);
    if (++items > size + 1) std::abort();
  }
  return 0;
}
