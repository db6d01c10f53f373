// The run-time services a program calls: the screen (drawing and text, through `screen`), keys,
// the seconds timer and the time of day, text files, the parallel port and program switching.
// One Runtime is made for each program start, so nothing of a program survives a switch.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/backend.h"
#include "common/keys.h"
#include "common/program.h"
#include "common/screen.h"
#include "common/session.h"
#include "common/text_files.h"
#include "port/port.h"

namespace voltwise {

class Runtime {
 public:
  // `session`: what lasts across the programs of this run (none: nothing chosen by itself, every
  // file on disk).
  Runtime(std::string_view program, Screen& screen, Backend& backend, Port& port,
          SuiteSession* session = nullptr);
  ~Runtime() { backend_.forget_port(); }
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Screen& screen;

  const std::string& program_name() const { return program_; }

  // No wait: the next key, or none.
  Key poll_key() {
    // A loop that has done something since its last poll is not waiting: while the backend has
    // nothing to look at before its next look, the answer is "no key" at once.
    if ((activity_ != seen_activity_ || screen.generation() != seen_generation_) &&
        backend_.quiet_poll()) {
      seen_activity_ = activity_;
      seen_generation_ = screen.generation();
      return {};
    }
    return poll_key_now();
  }
  // Polls until a key arrives.
  Key wait_key();
  // True when a key is waiting for poll_key; a loop that must answer keys at once ends early.
  bool key_waiting() { return backend_.key_waiting(); }
  // Seconds since midnight, in steps of one tick (18.2 ticks a second). Read over and over
  // with nothing else done in between, it rests until the next tick: a loop that only watches
  // the timer sleeps instead of spinning.
  float timer_seconds();
  // The time of day, "hh:mm:ss".
  std::string clock_text();
  // The end of one pass of a moving page: shows it and waits for the next display frame.
  void pace();
  // One sentence on the status line, about the page's signal.
  void say(const std::string& text) { backend_.say_status(text); }
  // Tells the backend which page shows and what keys it answers; what the page before measured
  // is dropped.
  void show_page(const PageKeys& page);
  void set_entries(std::span<const PixelRect> entries);
  // Where the page keeps what it measures, for F8 (see common/measured_data.h).
  MeasuredData& measured() { return backend_.measured_data(); }
  // Seconds since the page showed, on the page's clock: the time of what it measures. On the
  // bench it is read off the bench's count without a call: a trace takes it at every sample.
  double page_time_s() {
    const BusClock::BenchCount& count = std::as_const(backend_).bench_count();
    if (count.counting()) return count.now_s() - page_start_s_;
    return backend_.now_s() - page_start_s_;
  }
  // The entry a list chooses by itself, without waiting for a key, on the way to a page opened
  // by name.
  std::optional<int> take_choice() { return session_ ? session_->take_choice() : std::nullopt; }

  void open_text_file(std::string_view name, FileMode mode) { files_.open_text_file(name, mode); }
  std::string read_item() { return files_.read_item(); }
  void write_line(std::string_view text) { files_.write_line(text); }
  void close_files() { files_.close_files(); }

  std::uint8_t port_read(int address) {
    note_activity();
    if (++service_countdown_ % kServiceEvery == 0) backend_.service(screen);
    // A port that fails throws PortError, which ends the program with its message (see
    // run_suite). No handler here: in the browser every call inside one costs a trip out of
    // the program and back, a million times a second on a sampling page.
    return port_.read_held_or_call(address);
  }
  void port_write(int address, int value) {
    note_activity();
    note_data_written(address, value);
    if (++service_countdown_ % kServiceEvery == 0) backend_.service(screen);
    port_.write(address, static_cast<std::uint8_t>(value & 0xFF));
  }
  // The accesses of `steps` at `base` plus each one's offset, in order, as that many port_write
  // and port_read calls make them: a device's whole protocol (a serial converter's conversion)
  // in one call, which the bench makes without a call an access. bytes[i] is what step i read;
  // the steps' offsets are 0 to 7, the registers of the port at `base`.
  void port_steps(int base, std::span<const PortStep> steps, std::span<std::uint8_t> bytes);
  // How many times what the port answered had a gap; a measurement over time that saw this
  // change starts again, so no reading is made from a gap.
  std::uint64_t sampling_gaps() const { return port_.gaps() + backend_.clock_jumps(); }
  // The data registers (base addresses) whose last byte written by this program was not 0: the
  // outputs it leaves driven, in the order of kPortBases.
  std::vector<int> data_registers_set() const;

  [[noreturn]] void switch_program(std::string_view name, std::string_view topic = {});
  [[noreturn]] void end_program();
  // Ends the program with one clear line.
  [[noreturn]] void fail(std::string message);

 private:
  // Loops that only touch the port are given to the backend every so many accesses.
  static constexpr std::uint32_t kServiceEvery = 256;

  void note_activity() { ++activity_; }
  void note_data_written(int address, int value) {
    for (int i = 0; i < 3; ++i) {
      if (address != kPortBases[i]) continue;
      if ((value & 0xFF) != 0)
        data_set_ |= 1u << i;
      else
        data_set_ &= ~(1u << i);
    }
  }
  Key poll_key_now();
  // F1, F2 and F8 (common/host_keys.h), answered here so that no page sees them.
  void answer_host_key(Key key);
  void show_help();

  std::string program_;
  PageKeys page_{};
  std::vector<PixelRect> entries_;
  double page_start_s_ = 0;
  SuiteSession* session_;
  Backend& backend_;
  Port& port_;
  TextFiles files_;
  unsigned data_set_ = 0;  // bit i: the last byte written to kPortBases[i] was not 0
  std::uint64_t activity_ = 0;
  std::uint64_t seen_activity_ = 0;
  std::uint64_t seen_generation_ = 0;
  std::uint32_t service_countdown_ = 0;
  // What had been done when the timer was last read, and its tick then.
  std::uint64_t timer_activity_ = ~std::uint64_t{0};
  std::uint64_t timer_generation_ = 0;
  double timer_tick_ = -1;
  float timer_value_ = 0;  // what the timer showed on timer_tick_
  int timer_rereads_ = 0;
};

}  // namespace voltwise
