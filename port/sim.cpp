#include "port/sim.h"

#include <cmath>
#include <cstdlib>

namespace voltwise {

namespace {

std::optional<double> parse_number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::string t(s);
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

int base_index(int base) {
  for (int i = 0; i < 3; ++i)
    if (kPortBases[i] == base) return i;
  return -1;
}

}  // namespace

SimSettings SimSettings::defaults() {
  SimSettings s;
  return s;
}

std::optional<std::string> SimSettings::apply(std::string_view text) {
  while (!text.empty()) {
    const auto comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    if (item.empty()) continue;
    const auto eq = item.find('=');
    if (eq == std::string_view::npos) return "bench setting \"" + std::string(item) + "\" has no value";
    const std::string_view key = item.substr(0, eq), value = item.substr(eq + 1);
    const auto colon = value.find(':');
    const std::string_view kind = value.substr(0, colon);
    const bool has_arg = colon != std::string_view::npos;
    const double arg_value = has_arg ? parse_number(value.substr(colon + 1)).value_or(-1.0) : -1.0;
    const double* arg = has_arg && arg_value >= 0 ? &arg_value : nullptr;
    const std::string bad = "bench setting \"" + std::string(item) + "\" is not valid";
    if (key.size() == 3 && key.substr(0, 2) == "in" && key[2] >= '0' && key[2] <= '4') {
      SignalSource& src = inputs[static_cast<std::size_t>(key[2] - '0')];
      if (value == "low") src = {SignalSource::Kind::Low, 0};
      else if (value == "high") src = {SignalSource::Kind::High, 0};
      else if (kind == "square" && arg) src = {SignalSource::Kind::Square, *arg};
      else return bad;
    } else if (key == "adc") {
      if (kind == "sine" && arg) adc = {AnalogueSource::Kind::Sine, *arg, 0};
      else if (kind == "triangle" && arg) adc = {AnalogueSource::Kind::Triangle, *arg, 0};
      else if (kind == "dc" && arg && *arg <= 255 && *arg == std::floor(*arg))
        adc = {AnalogueSource::Kind::Dc, 0, static_cast<int>(*arg)};
      else return bad;
    } else if (key == "access_us") {
      const auto v = parse_number(value);
      if (!v || *v < 0 || *v > 1e6) return bad;
      access_us = *v;
    } else {
      return "unknown bench setting \"" + std::string(key) + "\"";
    }
  }
  return std::nullopt;
}

SimBench::SimBench(SimSettings settings, BusClock& clock) : settings_(settings), clock_(clock) {}

bool SimBench::input_level(int line, double t_s) const {
  const SignalSource& src = settings_.inputs[static_cast<std::size_t>(line)];
  switch (src.kind) {
    case SignalSource::Kind::Low: return false;
    case SignalSource::Kind::High: return true;
    case SignalSource::Kind::Square: {
      // High for the first half of each period.
      const double half_periods = std::floor(t_s * src.hz * 2.0);
      return std::fmod(half_periods, 2.0) == 0.0;
    }
  }
  return false;
}

std::uint8_t SimBench::status_byte(double t_s) const {
  unsigned v = 0;
  for (int n = 0; n < 5; ++n)
    if (input_level(n, t_s)) v |= 1u << (n + 3);
  return static_cast<std::uint8_t>(v ^ 0x80u);  // input 4 reads inverted
}

std::uint8_t SimBench::read(int address) {
  clock_.spend_us(settings_.access_us);
  if (base_index(address - 1) >= 0) return status_byte(clock_.now_s());
  return 0xFF;  // nothing answers at other addresses
}

void SimBench::write(int address, std::uint8_t value) {
  clock_.spend_us(settings_.access_us);
  writes_.push_back({address, value});
  if (writes_.size() > kWriteRecord) writes_.pop_front();
  if (const int i = base_index(address); i >= 0) data_[static_cast<std::size_t>(i)] = value;
}

std::uint8_t SimBench::data_register(int base) const {
  const int i = base_index(base);
  return i >= 0 ? data_[static_cast<std::size_t>(i)] : 0;
}

}  // namespace voltwise
