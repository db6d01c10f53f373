// The simulated bench: what stands on the port when no real one is used.
//
// The same circuit stands on each of the three ports (each port has its own data register and
// converter; the signal sources are shared):
// - signal sources drive the five input lines at their true levels; the status register inverts
//   input 4 (bit 7) itself, as the hardware does. Bits 0 to 2 carry no input and read as the
//   `unused_bits` setting. A sound source (a recording or a live sound input) drives its line
//   through a comparator at mid-scale with a little hysteresis (port/audio_signal.h).
// - a serial 8-bit converter hangs on the data register: data bit 1 is its select (active low),
//   data bit 0 its clock. Selecting it samples its analogue input and puts the most significant
//   bit on its output; each rising clock edge after that puts out the next bit. Its output is
//   input 1 when that line's source is `adc` (the default); deselected, it reads low. Any other
//   source on input 1 means the converter is not on the line.
// - every write to a data register is recorded;
// - each register access spends `access_us` on the bus clock.
//
// Defaults, chosen so that every page shows something without hardware:
//   in0=square:100   the frequency counter and pulse recorder's first line: 100 Hz
//   in1=adc          the converter's data line
//   in2=square:1     a slow 1 Hz square wave
//   in3=square:1000  a 1 kHz square wave
//   in4=high         reads 0 at the register, so the display page shows the correction at work
//   adc=sine:50      a 50 Hz full-scale sine into the converter (about one cycle per sweep)
//   access_us=1      about one microsecond a register access, as on the real bus
//   unused_bits=0
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "port/audio_signal.h"
#include "port/port.h"

namespace voltwise {

// Audio: a live sound input (`where` names it, empty for the default one); File: a recording
// (`where` is its path). Both read silence until `signal` is opened (app/port_setup.h).
struct SignalSource {
  enum class Kind { Low, High, Square, Adc, Audio, File };
  Kind kind = Kind::Low;
  double hz = 0;
  std::string where;
  std::shared_ptr<AudioSignal> signal;
};

struct AnalogueSource {
  enum class Kind { Sine, Triangle, Dc, Audio, File };
  Kind kind = Kind::Sine;
  double hz = 1;
  int code = 0;  // for Dc, 0 to 255
  std::string where;
  std::shared_ptr<AudioSignal> signal;
};

struct SimSettings {
  std::array<SignalSource, 5> inputs{};
  AnalogueSource adc{};
  double access_us = 1.0;
  int unused_bits = 0;  // what status bits 0 to 2 read, 0 to 7

  // Comma-separated settings: in0=low|high|square:HZ|audio[:NAME]|file:PATH (in0 to in4; in1
  // also adc), adc=sine:HZ|triangle:HZ|dc:CODE|audio[:NAME]|file:PATH, access_us=N,
  // unused_bits=N. Numbers are decimal (50, 0.5). Settings not given keep their values; a
  // setting given twice is an error, as is a frequency above what the bench can sample at its
  // access_us. The error line names the bad setting.
  Result<void> apply(std::string_view text);
  // Fails naming a frequency above what the bench can sample at access_us.
  Result<void> too_fast() const;
  static SimSettings defaults();
};

// The serial converter on its own: fed the data register's bytes, it answers on its output line.
class SerialConverter {
 public:
  // A new data register byte at time t; `sample` gives the analogue input's code at t.
  template <typename Sample>
  void data_written(std::uint8_t value, Sample&& sample) {
    data_written_code(value, samples_on(value) ? static_cast<std::uint8_t>(sample()) : 0);
  }
  // True when writing `value` selects the converter, which then samples its input.
  bool samples_on(std::uint8_t value) const { return (value & 2) == 0 && !selected(); }
  // A new data register byte; `code` is the analogue input's code when samples_on(value).
  void data_written_code(std::uint8_t value, std::uint8_t code) {
    if (samples_on(value)) out_ = static_cast<std::uint16_t>(code << 1);
    step(value);
  }
  // A new data register byte that does not make it sample (!samples_on(value)).
  void step(std::uint8_t value) { state_ = kNext[state_ * 4u + (value & 3u)]; }
  bool selected() const { return (state_ & kSelected) != 0; }
  // Its state apart from its result, and its result (shifted up one): the bytes written move
  // the state on alike whatever the result, so the same bytes from the same state put out the
  // same bits of it.
  std::uint8_t state() const { return state_; }
  std::uint16_t result_bits() const { return out_; }
  static SerialConverter in_state(std::uint8_t state, std::uint16_t result_bits) {
    SerialConverter c;
    c.state_ = state;
    c.out_ = result_bits;
    return c;
  }
  // The level the converter puts on its output line while selected: the current bit of its
  // result, most significant first; low once all eight are out.
  bool output() const { return ((out_ >> output_bit()) & 1u) != 0; }
  // Which bit of its result, shifted up one, is on its output: 0 (always low) once all are out.
  std::uint8_t output_bit() const { return static_cast<std::uint8_t>(state_ >> 2); }

 private:
  // A state is (the bit on the output + 1) * 4, plus kSelected and kClock: no bit (0) once all
  // eight are out. A byte written moves it on by kNext[state * 4 + (byte & 3)], a table rather
  // than the branches of the protocol, as a page writes the converter a million times a second.
  static constexpr std::uint8_t kSelected = 2, kClock = 1;
  static constexpr auto kNext = [] {
    std::array<std::uint8_t, 36 * 4> next{};
    for (unsigned state = 0; state < 36; ++state)
      for (unsigned byte = 0; byte < 4; ++byte) {
        const bool was_selected = (state & kSelected) != 0, had_clock = (state & kClock) != 0;
        const bool selected = (byte & 2) == 0, clock = (byte & 1) != 0;
        int bit = static_cast<int>(state >> 2) - 1;
        if (selected && !was_selected)
          bit = 7;
        else if (selected && clock && !had_clock && bit >= 0)
          --bit;
        next[state * 4 + byte] = static_cast<std::uint8_t>(
            (bit + 1) * 4 + (selected ? kSelected : 0) + (clock ? kClock : 0));
      }
    return next;
  }();
  // Idle, its clock low and no bit out: the data register starts at 0, but the converter
  // starts deselected.
  std::uint8_t state_ = 0;
  std::uint16_t out_ = 0;  // the result shifted up one: bit n + 1 is result bit n
};

class SimBench : public Port {
 public:
  SimBench(SimSettings settings, BusClock& clock);
  std::uint8_t read(int address) override;
  void write(int address, std::uint8_t value) override;
  // Writes to a port's data register and reads of its status register without a call each.
  void run_steps(int base, std::span<const PortStep> steps, std::span<std::uint8_t> bytes) override;
  // The bench's signals are made from bench time; a live sound input keeps its samples with
  // their time and answers a lag behind it.
  TimeBase time_base() const override { return live() ? TimeBase::Trailing : TimeBase::Bench; }
  bool keeps_every_sample() const override { return live(); }
  void restart_sampling() override;
  std::uint64_t gaps() const override;

  // The level an input line's source has at time t (true level, before the register's inversion).
  bool input_level(int line, double t_s) const;
  // The converter's analogue input at time t, as a code 0 to 255.
  int analogue_code(double t_s) const;
  // The status register byte of a port at time t, as the pages read it.
  std::uint8_t status_byte(double t_s, int base = kPortBases[0]) const;
  const SimSettings& settings() const { return settings_; }
  // True when a source is a live sound input.
  bool live() const;
  struct Write {
    int address;
    std::uint8_t value;
  };
  // The most recent writes, oldest first (the record keeps the last kWriteRecord).
  std::vector<Write> writes() const;
  static constexpr std::size_t kWriteRecord = 4096;
  std::uint8_t data_register(int base) const;

 private:
  // Until when (inclusive) every input line's source keeps the level it has at t.
  double steady_until(double t_s) const;
  // The recordings and sound inputs the sources use, each once.
  std::vector<AudioSignal*> signals() const;

  SimSettings settings_;
  BusClock& clock_;
  double access_s_;         // an access's time in seconds, as the clock adds it
  unsigned unused_bits_;    // what status bits 0 to 2 read
  bool converter_on_line_;  // input 1 is the converter's output
  // Nothing held, and the sources' steady time none: what the bench knows is forgotten.
  void hold_no_time();
  // The input lines' levels from their sources, as status bits (before the converter and the
  // inversion of input 4).
  unsigned source_bits(double t_s) const;
  // The status byte of a port (0 to 2, or -1 for none) with the given source bits: the
  // converter on input 1 while it is selected, the unused bits, input 4 inverted.
  std::uint8_t status_from(unsigned sources, int port) const;
  // The same for a port whose converter stands as `c`.
  std::uint8_t status_with(unsigned sources, const SerialConverter& c) const {
    unsigned v = sources | unused_bits_;
    if (converter_on_line_ && c.selected()) v = (v & ~(1u << 4)) | (c.output() ? 1u << 4 : 0u);
    return static_cast<std::uint8_t>(v ^ 0x80u);  // input 4 reads inverted
  }

  // What a sequence of steps at one port does, worked out the first time it is run from a
  // converter's state: it writes the same bytes and leaves the converter in the same state each
  // time, and its reads put out the same bits of the converter's result. Only a sequence of
  // writes to the data register and reads of the status register, sampling at most once, has
  // one (`usable`).
  struct StepPlan {
    // What it is the plan of: the caller's steps (where they lay, and what they were), the port
    // and the converter's state they start from. A free entry has port -1.
    const PortStep* where = nullptr;
    std::vector<PortStep> steps;
    int port = -1;
    std::uint8_t from_state = 0;
    bool made = false;  // false: the sequence came once, and nothing is worked out yet
    bool usable = false;
    bool samples = false;  // one of its writes makes the converter sample: the step samples_at
    std::size_t samples_at = 0;
    // A read gives the lines' bits, inverted as input 4 reads, with input 1 the converter's
    // output while it is selected and on the line: bit `shift` of results, which holds the
    // converter's result before the sampling (shifted up one) in its low 16 bits and the one
    // after above them, and bit 31 clear (the shift of a read that does not see the converter).
    // Input 1's own source reads low while the converter is on the line, so the lines' byte is
    // the same for both.
    struct Read {
      std::uint32_t step;
      std::uint32_t shift;
      std::uint8_t byte(std::uint32_t results, std::uint8_t lines) const {
        return static_cast<std::uint8_t>(lines | ((results >> shift) & 1u) << 4);
      }
    };
    std::vector<Read> reads;
    std::vector<Write> writes;  // for the record of writes
    std::uint8_t end_state = 0;
  };
  // The plans, found by where the caller's steps lie: a page's conversion and the pieces the
  // run-time cuts it into at its calls to the backend (a few dozen), each worked out the second
  // time it comes (the first time only its steps are kept). An open-addressed table that is
  // emptied when it fills, as a caller that sends ever new sequences would fill it.
  static constexpr std::size_t kPlanSlots = 128;
  std::vector<StepPlan> plans_ = std::vector<StepPlan>(kPlanSlots);
  std::size_t plans_taken_ = 0;
  // The entry of these steps from this state, made (or kept for the next time) if there is
  // none; null when there is no plan to follow yet.
  const StepPlan* plan_for(int port, std::uint8_t state, std::span<const PortStep> steps) {
    StepPlan* const plan = last_plan_;
    if (plan != nullptr && plan->made && plan->where == steps.data() && plan->port == port &&
        plan->from_state == state && plan->steps.size() == steps.size() &&
        std::memcmp(plan->steps.data(), steps.data(), steps.size() * sizeof(PortStep)) == 0)
      return plan;
    return find_plan(port, state, steps);
  }
  [[gnu::noinline]] const StepPlan* find_plan(int port, std::uint8_t state,
                                              std::span<const PortStep> steps);
  // The entry found last: a page's steps come over and over.
  StepPlan* last_plan_ = nullptr;
  void make_plan(StepPlan& plan, std::span<const PortStep> steps);
  // Runs the steps by the plan when the clock's limit allows; false when nothing was done.
  bool run_plan(int port, std::span<const PortStep> steps, std::span<std::uint8_t> bytes);
  // The reads of a plan one by one, each at its own time, where a source changes its level
  // while the steps run: results as run_plan's.
  std::uint16_t plan_across_edges(const StepPlan& plan, std::uint32_t before,
                                  std::span<std::uint8_t> bytes);

  // The bench times over which every source holds its level, and the levels then: a sampling
  // loop reads the same lines many times between edges.
  double cached_from_s_ = 1, cached_until_s_ = 0;
  // Kept apart from read(), which then stays a short call.
  [[gnu::noinline]] void refresh_sources(double t_s);
  // A write that needs a call: the converter samples, or the clock must be told.
  [[gnu::noinline]] void write_slowly(int address, std::uint8_t value);
  // A write to a port's data register once its time is spent: recorded, the converter
  // told (`code`: its input if it samples), the status register held.
  void record(int address, std::uint8_t value, int port, std::uint8_t code,
              BusClock::BenchCount& count);
  unsigned cached_sources_ = 0;
  // The record of writes as a ring: write n goes to n % kWriteRecord.
  std::vector<Write> write_ring_ = std::vector<Write>(kWriteRecord);
  std::size_t writes_made_ = 0;
  std::array<std::uint8_t, 3> data_{};
  std::array<SerialConverter, 3> converters_{};
};

}  // namespace voltwise
