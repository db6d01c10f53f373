// The simulated bench's settings (--sim, ?sim= in the browser) on any text: either one error
// that names the setting, or a bench whose lines and converter give sane values at any time.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "port/sim.h"

namespace {

class StillClock : public voltwise::BusClock {
 public:
  double now_s() override { return t_s; }
  void spend_us(double us) override { t_s += us / 1e6; }
  double t_s = 36000;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  voltwise::SimSettings settings = voltwise::SimSettings::defaults();
  if (const auto applied = settings.apply(text); !applied) {
    if (applied.error().empty()) std::abort();
    return 0;
  }
  if (!std::isfinite(settings.access_us) || settings.access_us < 0) std::abort();
  if (settings.unused_bits < 0 || settings.unused_bits > 7) std::abort();
  StillClock clock;
  voltwise::SimBench bench(settings, clock);
  // A few instants, including ones far from the start, and the converter's protocol once.
  for (const double t : {0.0, 0.0001, 1.5, 36000.25, 86399.999}) {
    const int code = bench.analogue_code(t);
    if (code < 0 || code > 255) std::abort();
    for (int line = 0; line < 5; ++line) (void)bench.input_level(line, t);
    const auto status = bench.status_byte(t);
    if ((status & 7) != settings.unused_bits) std::abort();
  }
  for (const std::uint8_t byte : {0, 1, 0, 1, 0, 1, 2}) {
    bench.write(voltwise::kPortBases[0], byte);
    (void)bench.read(voltwise::kPortBases[0] + 1);
  }
  return 0;
}
