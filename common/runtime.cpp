#include "common/runtime.h"

#include <cmath>
#include <cstdio>

#include "port/ppdev.h"

namespace voltwise {

namespace {
constexpr double kTicksPerSecond = 18.2;
constexpr double kSecondsPerDay = 86400.0;
// Loops that only touch the port are given to the backend every so many accesses.
constexpr std::uint32_t kServiceEvery = 256;
}  // namespace

Runtime::Runtime(std::string_view program, Screen& scr, Backend& backend, Port& port)
    : screen(scr), program_(program), backend_(backend), port_(port) {}

std::string Runtime::poll_key() {
  const bool idle = activity_ == seen_activity_ && screen.generation() == seen_generation_;
  std::string key = backend_.poll_key(screen, idle);
  seen_activity_ = activity_;
  seen_generation_ = screen.generation();
  return key;
}

std::string Runtime::wait_key() {
  for (;;) {
    std::string key = poll_key();
    if (!key.empty()) return key;
  }
}

float Runtime::timer_seconds() {
  note_activity();
  backend_.service(screen);
  double t = std::fmod(backend_.now_s(), kSecondsPerDay);
  if (t < 0) t += kSecondsPerDay;
  const double ticks = std::floor(t * kTicksPerSecond);
  return static_cast<float>(ticks / kTicksPerSecond);
}

std::string Runtime::clock_text() {
  note_activity();
  double t = std::fmod(backend_.now_s(), kSecondsPerDay);
  if (t < 0) t += kSecondsPerDay;
  const int s = static_cast<int>(t);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", (s / 3600) % 24, (s / 60) % 60, s % 60);
  return buf;
}

void Runtime::pace() {
  note_activity();
  backend_.pace(screen);
}

std::uint8_t Runtime::port_read(int address) {
  note_activity();
  if (++service_countdown_ % kServiceEvery == 0) backend_.service(screen);
  try {
    return port_.read(address);
  } catch (const PortError& e) {
    throw ProgramFailure{e.what()};
  }
}

void Runtime::port_write(int address, int value) {
  note_activity();
  if (++service_countdown_ % kServiceEvery == 0) backend_.service(screen);
  try {
    port_.write(address, static_cast<std::uint8_t>(value & 0xFF));
  } catch (const PortError& e) {
    throw ProgramFailure{e.what()};
  }
}

void Runtime::switch_program(std::string_view name, std::string_view topic) {
  files_.abandon();
  throw SwitchProgram{std::string(name), std::string(topic)};
}

void Runtime::end_program() {
  files_.abandon();
  throw EndProgram{};
}

void Runtime::fail(std::string message) {
  files_.abandon();
  throw ProgramFailure{std::move(message)};
}

}  // namespace voltwise
