#include "port/sim.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numbers>
#include <set>

namespace voltwise {

namespace {

// A decimal number as a person writes it: digits with a point and more digits if need be; no
// sign, blank, exponent or hexadecimal.
std::optional<double> parse_number(std::string_view s) {
  if (s.empty() ||
      !std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; }))
    return std::nullopt;
  // Only digits and points are left, which strtod reads alike in every locale.
  const std::string t(s);
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// The highest frequency the bench can show at `access_us` a register access: one level each
// access, two levels a period.
double highest_hz(double access_us) { return access_us > 0 ? 0.5e6 / access_us : HUGE_VAL; }

std::string hz_text(double hz) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", hz);
  return text;
}

// std::floor(x), by a conversion to a whole number where that gives the same (0 up to 2^52, which
// covers a source's cycles since midnight and a code), without a call: the converter samples
// tens of thousands of times a second.
double floor_of(double x) {
  if (x >= 0 && x < 4503599627370496.0) return static_cast<double>(static_cast<std::int64_t>(x));
  return std::floor(x);
}

// std::lround for the converter's codes (0 to 255): halves away from zero. x - floor(x) is
// exact.
int round_code(double x) {
  const double whole = floor_of(x);
  return static_cast<int>(whole) + (x - whole >= 0.5 ? 1 : 0);
}

// sin(x) for x from 0 to 2 pi, within 1e-13 of it: the nearest quarter turn taken off, then
// the Taylor series of sin or cos to the 13th or 14th power (the next terms are below 2e-14 a
// quarter turn from zero). A conversion takes one, tens of thousands of times a second.
double quick_sine(double x) {
  if (!(x >= 0 && x <= 7)) return std::sin(x);
  constexpr double kHalfPi = std::numbers::pi / 2;
  // NOLINTNEXTLINE(bugprone-incorrect-roundings): x is at least 0, the nearest quarter turn
  const int quarter = static_cast<int>(x * (1 / kHalfPi) + 0.5);
  const double r = x - quarter * kHalfPi, r2 = r * r;
  double v = 0;
  if ((quarter & 1) == 0) {
    v = r + r * r2 *
                (-1.0 / 6 +
                 r2 * (1.0 / 120 + r2 * (-1.0 / 5040 +
                                         r2 * (1.0 / 362880 + r2 * (-1.0 / 39916800 +
                                                                    r2 * (1.0 / 6227020800.0))))));
  } else {
    v = 1 + r2 * (-1.0 / 2 +
                  r2 * (1.0 / 24 +
                        r2 * (-1.0 / 720 +
                              r2 * (1.0 / 40320 +
                                    r2 * (-1.0 / 3628800 + r2 * (1.0 / 479001600.0 +
                                                                 r2 * (-1.0 / 87178291200.0)))))));
  }
  return (quarter & 2) == 0 ? v : -v;
}

int base_index(int base) {
  for (int i = 0; i < 3; ++i)
    if (kPortBases[i] == base) return i;
  return -1;
}

}  // namespace

SimSettings SimSettings::defaults() {
  // See the list in sim.h.
  SimSettings s;
  s.inputs[0] = {SignalSource::Kind::Square, 100, {}, {}};
  s.inputs[1] = {SignalSource::Kind::Adc, 0, {}, {}};
  s.inputs[2] = {SignalSource::Kind::Square, 1, {}, {}};
  s.inputs[3] = {SignalSource::Kind::Square, 1000, {}, {}};
  s.inputs[4] = {SignalSource::Kind::High, 0, {}, {}};
  s.adc = {AnalogueSource::Kind::Sine, 50, 0, {}, {}};
  s.access_us = 1.0;
  s.unused_bits = 0;
  return s;
}

namespace {

// The values a bench setting takes, for the line that refuses one.
std::string allowed_values(std::string_view key) {
  if (key == "adc")
    return "adc takes sine:HZ, triangle:HZ, dc:CODE (0 to 255), audio, audio:NAME or file:PATH";
  if (key == "access_us") return "access_us takes microseconds from 0 to 1000000";
  if (key == "unused_bits") return "unused_bits takes 0 to 7";
  return std::string(key) + " takes low, high, square:HZ, audio, audio:NAME or file:PATH" +
         (key == "in1" ? ", or adc" : "");
}

}  // namespace

Result<void> SimSettings::apply(std::string_view text) {
  std::set<std::string, std::less<>> named;
  while (!text.empty()) {
    const auto comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    if (item.empty()) continue;
    const auto eq = item.find('=');
    if (eq == std::string_view::npos)
      return fail("bench setting \"" + std::string(item) + "\" has no value");
    const std::string_view key = item.substr(0, eq), value = item.substr(eq + 1);
    // Which of two would count is nobody's guess.
    if (!named.emplace(key).second)
      return fail("bench setting \"" + std::string(key) + "\" is given twice");
    const auto colon = value.find(':');
    const std::string_view kind = value.substr(0, colon);
    const bool has_arg = colon != std::string_view::npos;
    const double arg_value = has_arg ? parse_number(value.substr(colon + 1)).value_or(-1.0) : -1.0;
    const double* arg = has_arg && arg_value >= 0 ? &arg_value : nullptr;
    const std::string bad =
        "bench setting \"" + std::string(item) + "\" is not valid (" + allowed_values(key) + ")";
    // audio, audio:NAME and file:PATH; the name or path is all that follows the first colon.
    const std::string where = has_arg ? std::string(value.substr(colon + 1)) : std::string();
    const bool audio = kind == "audio", file = kind == "file" && !where.empty();
    if (key.size() == 3 && key.substr(0, 2) == "in" && key[2] >= '0' && key[2] <= '4') {
      SignalSource& src = inputs[static_cast<std::size_t>(key[2] - '0')];
      if (value == "low")
        src = {SignalSource::Kind::Low, 0, {}, {}};
      else if (value == "high")
        src = {SignalSource::Kind::High, 0, {}, {}};
      else if (kind == "square" && arg)
        src = {SignalSource::Kind::Square, *arg, {}, {}};
      else if (value == "adc" && key[2] == '1')
        src = {SignalSource::Kind::Adc, 0, {}, {}};
      else if (audio)
        src = {SignalSource::Kind::Audio, 0, where, {}};
      else if (file)
        src = {SignalSource::Kind::File, 0, where, {}};
      else
        return fail(bad);
    } else if (key == "adc") {
      if (kind == "sine" && arg)
        adc = {AnalogueSource::Kind::Sine, *arg, 0, {}, {}};
      else if (kind == "triangle" && arg)
        adc = {AnalogueSource::Kind::Triangle, *arg, 0, {}, {}};
      else if (kind == "dc" && arg && *arg <= 255 && *arg == std::floor(*arg))
        adc = {AnalogueSource::Kind::Dc, 0, static_cast<int>(*arg), {}, {}};
      else if (audio)
        adc = {AnalogueSource::Kind::Audio, 0, 0, where, {}};
      else if (file)
        adc = {AnalogueSource::Kind::File, 0, 0, where, {}};
      else
        return fail(bad);
    } else if (key == "access_us") {
      const auto v = parse_number(value);
      if (!v || *v < 0 || *v > 1e6) return fail(bad);
      access_us = *v;
    } else if (key == "unused_bits") {
      const auto v = parse_number(value);
      if (!v || *v < 0 || *v > 7 || *v != std::floor(*v)) return fail(bad);
      unused_bits = static_cast<int>(*v);
    } else {
      return fail("unknown bench setting \"" + std::string(key) +
                  "\" (the settings are in0 to in4, adc, access_us and unused_bits)");
    }
  }
  return too_fast();
}

Result<void> SimSettings::too_fast() const {
  const double limit = highest_hz(access_us);
  auto check = [&](const std::string& key, double hz) -> Result<void> {
    if (hz <= limit) return {};
    return fail("bench setting \"" + key + "\": " + hz_text(hz) +
                " Hz is more than the bench can sample (" + hz_text(limit) + " Hz at " +
                hz_text(access_us) + " us an access)");
  };
  for (std::size_t i = 0; i < inputs.size(); ++i)
    if (inputs[i].kind == SignalSource::Kind::Square)
      if (auto r = check("in" + std::to_string(i), inputs[i].hz); !r) return r;
  if (adc.kind == AnalogueSource::Kind::Sine || adc.kind == AnalogueSource::Kind::Triangle)
    return check("adc", adc.hz);
  return {};
}

SimBench::SimBench(SimSettings settings, BusClock& clock)
    : settings_(settings),
      clock_(clock),
      access_s_(settings_.access_us * 1e-6),
      unused_bits_(static_cast<unsigned>(settings_.unused_bits) & 7u),
      converter_on_line_(settings_.inputs[1].kind == SignalSource::Kind::Adc) {
  for (AudioSignal* signal : signals()) signal->follow(clock_);
  hold_no_time();
}

void SimBench::hold_no_time() {
  // Every read held from now on is held for the sources' steady time, which none is yet.
  cached_from_s_ = 1;
  cached_until_s_ = 0;
  hold({-1, 0, access_s_, cached_from_s_, cached_until_s_, &clock_.bench_count()});
}

std::vector<AudioSignal*> SimBench::signals() const {
  std::vector<AudioSignal*> out;
  auto add = [&](const std::shared_ptr<AudioSignal>& s) {
    if (s && std::find(out.begin(), out.end(), s.get()) == out.end()) out.push_back(s.get());
  };
  for (const SignalSource& src : settings_.inputs) add(src.signal);
  add(settings_.adc.signal);
  return out;
}

void SimBench::restart_sampling() {
  for (AudioSignal* signal : signals()) signal->restart();
  hold_no_time();
}

std::uint64_t SimBench::gaps() const {
  std::uint64_t n = 0;
  for (AudioSignal* signal : signals()) n += signal->gaps();
  return n;
}

bool SimBench::input_level(int line, double t_s) const {
  const SignalSource& src = settings_.inputs[static_cast<std::size_t>(line)];
  switch (src.kind) {
    case SignalSource::Kind::Low: return false;
    case SignalSource::Kind::High: return true;
    case SignalSource::Kind::Square: {
      // High for the first half of each period. The parity of the half periods gone by, taken
      // as a whole number: a sampling loop asks this millions of times a second.
      const double half_periods = std::floor(t_s * src.hz * 2.0);
      if (std::fabs(half_periods) < 9e15) return (static_cast<std::int64_t>(half_periods) & 1) == 0;
      return std::fmod(half_periods, 2.0) == 0.0;
    }
    case SignalSource::Kind::Adc: return false;  // the converter, deselected
    case SignalSource::Kind::Audio:
    case SignalSource::Kind::File: return src.signal && src.signal->level_at(t_s);
  }
  return false;
}

int SimBench::analogue_code(double t_s) const {
  const AnalogueSource& a = settings_.adc;
  switch (a.kind) {
    case AnalogueSource::Kind::Dc: return a.code;
    case AnalogueSource::Kind::Sine: {
      const double cycles = t_s * a.hz;
      const double x = 2.0 * std::numbers::pi * (cycles - floor_of(cycles));
      // The code from quick_sine is the code from std::sin unless its value falls within a
      // hair of a code's edge (the two differ by less than 1e-11 of a code): then std::sin's.
      double code = 127.5 + 127.5 * quick_sine(x);
      if (std::fabs(code - floor_of(code) - 0.5) < 1e-9) code = 127.5 + 127.5 * std::sin(x);
      return std::clamp(round_code(code), 0, 255);
    }
    case AnalogueSource::Kind::Triangle: {
      // Rises from 0 to full scale over the first half of each period, falls over the second.
      const double cycles = t_s * a.hz, f = cycles - floor_of(cycles);
      const double v = f < 0.5 ? 2.0 * f : 2.0 - 2.0 * f;
      return std::clamp(round_code(255.0 * v), 0, 255);
    }
    case AnalogueSource::Kind::Audio:
    case AnalogueSource::Kind::File: return a.signal ? audio_code(a.signal->value_at(t_s)) : 128;
  }
  return 0;
}

unsigned SimBench::source_bits(double t_s) const {
  unsigned v = 0;
  for (int n = 0; n < 5; ++n)
    if (input_level(n, t_s)) v |= 1u << (n + 3);
  return v;
}

std::uint8_t SimBench::status_from(unsigned sources, int port) const {
  return port >= 0 ? status_with(sources, converters_[static_cast<std::size_t>(port)])
                   : status_with(sources, SerialConverter{});
}

std::uint8_t SimBench::status_byte(double t_s, int base) const {
  return status_from(source_bits(t_s), base_index(base));
}

double SimBench::steady_until(double t_s) const {
  double until_s = std::numeric_limits<double>::infinity();
  for (const SignalSource& src : settings_.inputs) {
    switch (src.kind) {
      case SignalSource::Kind::Low:
      case SignalSource::Kind::High:
      case SignalSource::Kind::Adc: break;
      case SignalSource::Kind::Audio:
      case SignalSource::Kind::File:
        if (!src.signal) break;  // silence
        until_s = std::min(until_s, src.signal->level_steady_until(t_s));
        break;
      case SignalSource::Kind::Square: {
        if (!(src.hz > 0)) break;
        // The last moment before the next half period, as input_level computes it.
        const double rate = src.hz * 2.0, half_period = std::floor(t_s * rate);
        double edge_s = (half_period + 1) / rate;
        while (edge_s > t_s && std::floor(edge_s * rate) > half_period)
          edge_s = std::nextafter(edge_s, t_s);
        until_s = std::min(until_s, edge_s);
        break;
      }
    }
  }
  return until_s;
}

std::uint8_t SimBench::read(int address) {
  BusClock::BenchCount& count = clock_.bench_count();
  const double t_s = count.spend(access_s_) ? count.origin_s + count.s
                                            : clock_.spend_us_then_now_s(settings_.access_us);
  const int port = base_index(address - 1);
  if (port < 0) return 0xFF;  // nothing answers at other addresses
  if (!(t_s >= cached_from_s_ && t_s <= cached_until_s_)) refresh_sources(t_s);
  const std::uint8_t value = status_from(cached_sources_, port);
  // Until a write (the converter) or the next edge of a source, this register reads the same.
  hold({address, value, access_s_, cached_from_s_, cached_until_s_, &count});
  return value;
}

void SimBench::refresh_sources(double t_s) {
  cached_from_s_ = t_s;
  cached_until_s_ = steady_until(t_s);
  cached_sources_ = source_bits(t_s);
}

void SimBench::write(int address, std::uint8_t value) {
  // The commonest write, a step of the converter's protocol on a port, is made here without a
  // call: the converter's sampling and a clock that must be told go the longer way.
  BusClock::BenchCount& count = clock_.bench_count();
  const int i = base_index(address);
  if (i < 0) {
    write_slowly(address, value);
    return;
  }
  SerialConverter& converter = converters_[static_cast<std::size_t>(i)];
  if (converter.samples_on(value) || !count.spend(access_s_)) {
    write_slowly(address, value);
    return;
  }
  write_ring_[writes_made_++ % kWriteRecord] = {address, value};
  data_[static_cast<std::size_t>(i)] = value;
  converter.step(value);
  // Every read and write holds for the sources' steady time (cached_from_s_ to cached_until_s_):
  // only the register and its byte change.
  hold_value(address + 1, status_from(cached_sources_, i));
}

namespace {

// s with step_s added n times, one after another, as that many accesses spend it: the same sums
// in the same order, without a loop's test at each.
[[gnu::always_inline]] inline double add_steps(double s, double step_s, std::uint32_t n) {
  for (; n > 16; n -= 16)
    for (int i = 0; i < 16; ++i) s += step_s;
  // The rest straight on, from where the count of them leads in: one sum a case, falling through.
  // NOLINTBEGIN(bugprone-branch-clone)
  switch (n) {
    case 16: s += step_s; [[fallthrough]];
    case 15: s += step_s; [[fallthrough]];
    case 14: s += step_s; [[fallthrough]];
    case 13: s += step_s; [[fallthrough]];
    case 12: s += step_s; [[fallthrough]];
    case 11: s += step_s; [[fallthrough]];
    case 10: s += step_s; [[fallthrough]];
    case 9: s += step_s; [[fallthrough]];
    case 8: s += step_s; [[fallthrough]];
    case 7: s += step_s; [[fallthrough]];
    case 6: s += step_s; [[fallthrough]];
    case 5: s += step_s; [[fallthrough]];
    case 4: s += step_s; [[fallthrough]];
    case 3: s += step_s; [[fallthrough]];
    case 2: s += step_s; [[fallthrough]];
    case 1: s += step_s; [[fallthrough]];
    default: break;
  }
  // NOLINTEND(bugprone-branch-clone)
  return s;
}

// Where the entry of a plan's key is looked for first.
std::size_t plan_slot(const PortStep* where, std::size_t size, std::uint8_t state,
                      std::size_t slots) {
  const auto key = reinterpret_cast<std::uintptr_t>(where) / sizeof(PortStep) * 64 + size * 37 +
                   static_cast<std::uintptr_t>(state);
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (slots - 1);
}

}  // namespace

const SimBench::StepPlan* SimBench::find_plan(int port, std::uint8_t state,
                                              std::span<const PortStep> steps) {
  static_assert((kPlanSlots & (kPlanSlots - 1)) == 0);
  const auto same_key = [&](const StepPlan& plan) {
    return plan.where == steps.data() && plan.port == port && plan.from_state == state &&
           plan.steps.size() == steps.size();
  };
  StepPlan* plan = last_plan_;
  if (plan == nullptr || !same_key(*plan)) {
    plan = nullptr;
    for (std::size_t i = plan_slot(steps.data(), steps.size(), state, kPlanSlots);
         plans_[i].port >= 0; i = (i + 1) & (kPlanSlots - 1))
      if (same_key(plans_[i])) {
        plan = &plans_[i];
        break;
      }
  }
  if (plan == nullptr) {
    // Not seen before: kept, to be worked out when it comes again.
    if (plans_taken_ + 1 > kPlanSlots * 3 / 4) {
      for (StepPlan& p : plans_) p.port = -1;
      plans_taken_ = 0;
    }
    std::size_t i = plan_slot(steps.data(), steps.size(), state, kPlanSlots);
    while (plans_[i].port >= 0) i = (i + 1) & (kPlanSlots - 1);
    plan = &plans_[i];
    plan->where = steps.data();
    plan->steps.assign(steps.begin(), steps.end());
    plan->port = port;
    plan->from_state = state;
    plan->made = false;
    ++plans_taken_;
    last_plan_ = plan;
    return nullptr;
  }
  last_plan_ = plan;
  // The same place may hold other steps now: what lies there is what counts.
  if (std::memcmp(plan->steps.data(), steps.data(), steps.size() * sizeof(PortStep)) != 0) {
    plan->steps.assign(steps.begin(), steps.end());
    plan->made = false;
    return nullptr;
  }
  if (!plan->made) make_plan(*plan, steps);
  return plan;
}

void SimBench::make_plan(StepPlan& plan, std::span<const PortStep> steps) {
  const int port = plan.port;
  plan.made = true;
  plan.reads.clear();
  plan.writes.clear();
  std::size_t samples_at = steps.size();
  plan.usable = !steps.empty() && steps.size() <= kWriteRecord;
  SerialConverter c = SerialConverter::in_state(plan.from_state, 0);
  for (std::size_t n = 0; n < steps.size() && plan.usable; ++n) {
    const PortStep& step = steps[n];
    if (step.kind == PortStep::Kind::Write && step.offset == 0) {
      if (c.samples_on(step.value)) {
        plan.usable = samples_at == steps.size();
        samples_at = n;
      }
      c.data_written_code(step.value, 0);
      plan.writes.push_back({kPortBases[port], step.value});
    } else if (step.kind == PortStep::Kind::Read && step.offset == 1) {
      const bool output = converter_on_line_ && c.selected();
      plan.reads.push_back(
          {static_cast<std::uint32_t>(n),
           output ? static_cast<std::uint32_t>(c.output_bit() + (samples_at < n ? 16 : 0)) : 31});
    } else {
      plan.usable = false;
    }
  }
  plan.end_state = c.state();
  plan.samples = samples_at < steps.size();
  plan.samples_at = samples_at;
}

namespace {

// The byte of the input lines alone, inverted as input 4 reads.
std::uint8_t line_byte(unsigned line) { return static_cast<std::uint8_t>(line ^ 0x80u); }

}  // namespace

bool SimBench::run_plan(int port, std::span<const PortStep> steps, std::span<std::uint8_t> bytes) {
  const auto p = static_cast<std::size_t>(port);
  const SerialConverter start = converters_[p];
  const StepPlan* const found = plan_for(port, start.state(), steps);
  if (found == nullptr || !found->usable) return false;
  const StepPlan& plan = *found;
  // The clock's time after the sampling and after the last step, as the steps spend it one by
  // one: all of them within the clock's limit, or nothing is done here.
  BusClock::BenchCount& count = clock_.bench_count();
  const double step_s = access_s_;
  const std::size_t sampled = plan.samples ? plan.samples_at + 1 : 0;
  const double sampling_s = add_steps(count.s, step_s, static_cast<std::uint32_t>(sampled));
  const double s =
      add_steps(sampling_s, step_s, static_cast<std::uint32_t>(steps.size() - sampled));
  if (!(s < count.limit_s)) return false;
  std::uint16_t result = 0;
  // Every read falls between the first access and the last (a read across an edge of a source
  // goes the longer way).
  if (!plan.reads.empty() && !(count.origin_s + (count.s + step_s) >= cached_from_s_ &&
                               count.origin_s + s <= cached_until_s_)) {
    result = plan_across_edges(plan, start.result_bits(), bytes);
  } else {
    result = start.result_bits();
    if (plan.samples) {
      count.s = sampling_s;
      result =
          static_cast<std::uint16_t>(static_cast<std::uint8_t>(analogue_code(clock_.now_s())) << 1);
    }
    // Each read by its plan (status_with() as the converter then stands), on copies: a byte
    // stored through `bytes` may be anything to the compiler.
    const std::uint8_t lines = line_byte(cached_sources_ | unused_bits_);
    const std::uint32_t results = start.result_bits() | std::uint32_t{result} << 16;
    std::uint8_t* const out = bytes.data();
    for (const StepPlan::Read *r = plan.reads.data(), *end = r + plan.reads.size(); r != end; ++r)
      out[r->step] = r->byte(results, lines);
  }
  count.s = s;
  const std::size_t at = writes_made_ % kWriteRecord;
  const std::size_t made = plan.writes.size(), before_end = std::min(made, kWriteRecord - at);
  std::copy_n(plan.writes.begin(), before_end,
              write_ring_.begin() + static_cast<std::ptrdiff_t>(at));
  std::copy(plan.writes.begin() + static_cast<std::ptrdiff_t>(before_end), plan.writes.end(),
            write_ring_.begin());
  writes_made_ += made;
  if (made > 0) data_[p] = plan.writes.back().value;
  converters_[p] = SerialConverter::in_state(plan.end_state, result);
  // As the last step leaves it: that port's status register, until the next edge.
  hold({kPortBases[port] + 1, status_from(cached_sources_, port), step_s, cached_from_s_,
        cached_until_s_, &count});
  return true;
}

std::uint16_t SimBench::plan_across_edges(const StepPlan& plan, std::uint32_t before,
                                          std::span<std::uint8_t> bytes) {
  // In the steps' order, as read() and the sampling write make them: the clock at each read
  // and at the sampling, the sources looked at again past their steady time.
  BusClock::BenchCount& count = clock_.bench_count();
  const double step_s = access_s_;
  double s = count.s;
  std::size_t done = 0;  // accesses spent
  const auto spend_to = [&](std::size_t step) {
    s = add_steps(s, step_s, static_cast<std::uint32_t>(step + 1 - done));
    done = step + 1;
  };
  std::uint32_t after = before;
  bool sampled = !plan.samples;
  const auto sample = [&] {
    spend_to(plan.samples_at);
    count.s = s;
    after = static_cast<std::uint8_t>(analogue_code(clock_.now_s())) << 1;
    sampled = true;
  };
  for (const StepPlan::Read& r : plan.reads) {
    if (!sampled && plan.samples_at < r.step) sample();
    spend_to(r.step);
    const double t_s = count.origin_s + s;
    if (!(t_s >= cached_from_s_ && t_s <= cached_until_s_)) refresh_sources(t_s);
    bytes[r.step] = r.byte(before | after << 16, line_byte(cached_sources_ | unused_bits_));
  }
  if (!sampled) sample();
  return static_cast<std::uint16_t>(after);
}

void SimBench::run_steps(int base, std::span<const PortStep> steps, std::span<std::uint8_t> bytes) {
  const int port = base_index(base);
  if (port < 0) {
    Port::run_steps(base, steps, bytes);
    return;
  }
  if (run_plan(port, steps, bytes)) return;
  // Step by step: writes to the port's data register and reads of its status register are made
  // here as write() and read() make them, on copies of what they use (a byte stored through
  // `bytes` may be anything to the compiler, which would then load every member again). A write
  // that samples, a read past the sources' steady time, a clock that must be told and any other
  // register go the longer way, through write() and read_held_or_call(), after which the copies
  // are made again.
  BusClock::BenchCount& count = clock_.bench_count();
  const auto p = static_cast<std::size_t>(port);
  Write* const ring = write_ring_.data();
  for (std::size_t n = 0; n < steps.size(); ++n) {
    const double step_s = access_s_, limit_s = count.limit_s, origin_s = count.origin_s;
    const double from_s = cached_from_s_, until_s = cached_until_s_;
    const unsigned sources = cached_sources_ | unused_bits_;
    const bool on_line = converter_on_line_;
    const auto status = [&](const SerialConverter& c) {
      unsigned v = sources;
      if (on_line && c.selected()) v = (v & ~(1u << 4)) | (c.output() ? 1u << 4 : 0u);
      return static_cast<std::uint8_t>(v ^ 0x80u);  // input 4 reads inverted
    };
    SerialConverter converter = converters_[p];
    double s = count.s;
    std::size_t made = writes_made_;
    const std::size_t first = n;
    for (; n < steps.size(); ++n) {
      const PortStep step = steps[n];
      const double next_s = s + step_s;
      if (!(next_s < limit_s)) break;
      if (step.kind == PortStep::Kind::Write) {
        if (step.offset != 0 || converter.samples_on(step.value)) break;
        ring[made++ % kWriteRecord] = {base, step.value};
        converter.step(step.value);
      } else {
        const double t_s = origin_s + next_s;
        if (step.offset != 1 || !(t_s >= from_s && t_s <= until_s)) break;
        bytes[n] = status(converter);
      }
      s = next_s;
    }
    if (n > first) {
      count.s = s;
      writes_made_ = made;
      converters_[p] = converter;
      for (std::size_t k = n; k-- > first;)
        if (steps[k].kind == PortStep::Kind::Write) {
          data_[p] = steps[k].value;
          break;
        }
      // As the last of them left it: the port's status register, until the next edge.
      hold({base + 1, status(converter), step_s, from_s, until_s, &count});
    }
    if (n == steps.size()) break;
    const PortStep& step = steps[n];
    if (step.kind == PortStep::Kind::Write)
      SimBench::write(base + step.offset, step.value);
    else
      bytes[n] = read_held_or_call(base + step.offset);
  }
}

void SimBench::write_slowly(int address, std::uint8_t value) {
  BusClock::BenchCount& count = clock_.bench_count();
  if (!count.spend(access_s_)) clock_.spend_us(settings_.access_us);
  const int i = base_index(address);
  if (i < 0) {
    write_ring_[writes_made_++ % kWriteRecord] = {address, value};
    return;
  }
  const bool samples = converters_[static_cast<std::size_t>(i)].samples_on(value);
  record(address, value, i,
         samples ? static_cast<std::uint8_t>(analogue_code(clock_.now_s())) : std::uint8_t{0},
         count);
}

void SimBench::record(int address, std::uint8_t value, int port, std::uint8_t code,
                      BusClock::BenchCount& count) {
  write_ring_[writes_made_++ % kWriteRecord] = {address, value};
  const auto i = static_cast<std::size_t>(port);
  data_[i] = value;
  converters_[i].data_written_code(value, code);
  // The converter may have moved on: that port's status register reads with it as it now
  // stands, until the next edge of a source.
  hold({address + 1, status_from(cached_sources_, port), access_s_, cached_from_s_, cached_until_s_,
        &count});
}

std::vector<SimBench::Write> SimBench::writes() const {
  std::vector<Write> out;
  const std::size_t first = writes_made_ > kWriteRecord ? writes_made_ - kWriteRecord : 0;
  out.reserve(writes_made_ - first);
  for (std::size_t n = first; n < writes_made_; ++n) out.push_back(write_ring_[n % kWriteRecord]);
  return out;
}

bool SimBench::live() const {
  if (settings_.adc.kind == AnalogueSource::Kind::Audio) return true;
  return std::any_of(settings_.inputs.begin(), settings_.inputs.end(),
                     [](const SignalSource& s) { return s.kind == SignalSource::Kind::Audio; });
}

std::uint8_t SimBench::data_register(int base) const {
  const int i = base_index(base);
  return i >= 0 ? data_[static_cast<std::size_t>(i)] : 0;
}

}  // namespace voltwise
