// A microcontroller board running StandardFirmata (an Uno or a Nano, over USB serial) as the
// parallel port. Its pins stand for the port's lines:
//   data register bits 0 to 7   D2 to D9, outputs
//   input lines 0 to 4          D10, D11, D12, A1, A2, inputs with the board's pull-ups
//   serial converter            answered here from analogue input A0 (10 bits scaled to 8)
// The status register is built from the levels the board last reported exactly as the port's:
// input n is bit n + 3, bit 7 reads inverted, bits 0 to 2 read 0. All three base addresses
// reach the same board.
//
// What the board reports is kept with the time it came (port/trailing.h), and a read gives the
// levels at the page's time less the lag: a read never waits for the board, and one whose answer
// cannot change before the next report is held (Port::HeldRead), so a waiting page rests. The
// serial line is read only when the page's time needs it, at most every kReadEveryS. Reports that
// come in one bunch are spread over the time since the bunch before, so that none goes unseen. A
// write that changes the data byte sends one port message for each board port whose pins change,
// at once, as fast as the link carries them (after a burst, at most 500 a second); while the link
// is full only the newest levels are kept, so nothing piles up behind it. A0 is reported while the
// converter is in use (and for a second after, never after the page ends), so the counter has the
// whole link the rest of the time.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "port/firmata_protocol.h"
#include "port/port.h"
#include "port/serial.h"
#include "port/sim.h"
#include "port/trailing.h"

namespace voltwise {

// What input 1 reads: the converter's output (as on the bench) or pin D11.
enum class Input1 { Adc, Pin };

struct FirmataSettings {
  std::string device;  // empty: the first board found
  int baud = 57600;
  Input1 in1 = Input1::Adc;

  // "DEVICE[,baud=N][,in1=adc|pin]"; DEVICE may be left out (",in1=pin"). The error line names
  // the bad part.
  static Result<FirmataSettings> parse(std::string_view text);
};

class FirmataBoard : public Port {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kAnswerTimeout = std::chrono::seconds(5);
  static constexpr auto kSetupTimeout = std::chrono::seconds(3);
  static constexpr double kAccessUs = 1.0;  // a register access, as on the real bus
  static constexpr double kAccessS = kAccessUs * 1e-6;
  // The serial line is read at most this often of the page's time; a report's time is known to
  // within that. Below kTrailingLagS, so what a read needs has always been read.
  static constexpr double kReadEveryS = 0.002;
  // Reports kept for the page: at 1000 A0 and 600 level reports a second, five seconds. Past
  // that the oldest is taken as read (a gap), never the newest.
  static constexpr std::size_t kMaxKept = 8192;

  enum class Stage {
    WaitingFirmware,  // the board resets when opened; its firmware answers after about 2 s
    WaitingPins,      // capabilities and analogue pin numbers asked for
    WaitingInputs,    // modes set, reporting on: waiting for the first levels
    Ready,
    Failed,
  };

  // `bus_clock` (may be null) is spent the time of each register access.
  FirmataBoard(std::unique_ptr<SerialLink> link, FirmataSettings settings, BusClock* bus_clock);
  ~FirmataBoard() override;  // the data pins are written 0
  FirmataBoard(const FirmataBoard&) = delete;
  FirmataBoard& operator=(const FirmataBoard&) = delete;

  // Start-up: takes what has arrived and moves the conversation on; call until Ready or Failed.
  // With `configure` false the board is only asked who it is (and left as it was).
  Stage advance(Clock::time_point now, bool configure = true);
  Stage stage() const { return stage_; }
  // The one line that says why, once Failed.
  const std::string& failure() const { return failure_; }
  const std::string& device() const { return link_->name(); }
  const firmata::FirmwareReport& firmware() const { return firmware_; }
  void wait_readable(int timeout_ms) { link_->wait_readable(timeout_ms); }

  std::uint8_t read(int address) override;               // throws PortError when the board goes
  void write(int address, std::uint8_t value) override;  // throws PortError when the board goes
  TimeBase time_base() const override { return TimeBase::Trailing; }
  void restart_sampling() override;
  std::uint64_t gaps() const override { return gaps_; }
  // A0 reporting stops: the page that used the converter has ended.
  void page_ended() override;
  // Reports kept and bytes waiting for the link (bounded whatever the board does).
  std::size_t kept_reports() const { return kept_.size(); }
  std::size_t bytes_waiting() const { return out_.size(); }

  // The pins in use (board pin numbers), known once the pins were checked.
  struct Pins {
    std::array<int, 8> data{2, 3, 4, 5, 6, 7, 8, 9};
    std::array<int, 5> input{10, 11, 12, -1, -1};
    int adc_pin = -1;  // the pin of A0
  };
  const Pins& pins() const { return pins_; }

 private:
  struct Kept {
    double t_s;  // when it came, on the bus clock's real axis
    int port;    // a board port, or -1 for A0
    int value;
  };
  void take_input(Clock::time_point now);
  void handle(const firmata::Message& m, Clock::time_point now, double t_s);
  // The page's time after one access, and the real clock, on the bus clock's axis (the steady
  // clock without one).
  double page_time_s() {
    if (!bus_clock_) return real_time_s();
    BusClock::BenchCount& c = bus_clock_->bench_count();
    return c.spend(kAccessS) ? c.origin_s + c.s : bus_clock_->spend_us_then_now_s(kAccessUs);
  }
  double real_time_s() const;
  // Reads the line when the page's time needs it and applies what it kept up to page_s - lag.
  // Inline: nothing is due at most of a million accesses a second.
  void catch_up(double page_s) {
    last_page_s_ = page_s;
    if (page_s >= line_due_s_ || page_s < line_read_page_s_ ||
        kept_due_s_ <= page_s - kTrailingLagS)
      catch_up_now(page_s);
  }
  void catch_up_now(double page_s);
  // The line was read or what is kept changed: when catch_up must act next.
  void note_due();
  void read_line();
  void apply(const Kept& k);
  void keep(const Kept& k);
  void hold(int address, std::uint8_t value, double page_s);
  void check_pins();
  void configure_board(Clock::time_point now);
  void send(const firmata::Bytes& bytes);
  void push_out();
  void send_outputs(Clock::time_point now, bool all_now);
  void push_and_send();
  void fail(std::string message);
  bool level(int pin) const;
  // The pins were set or checked: what is worked out from them once is made again.
  void pins_changed();
  // A port's levels were reported: input_bits_ follows.
  void levels_changed();
  std::uint8_t status_byte() const;
  void set_adc_reporting(bool on);

  std::unique_ptr<SerialLink> link_;
  FirmataSettings settings_;
  BusClock* bus_clock_;
  firmata::Parser parser_;
  Stage stage_ = Stage::WaitingFirmware;
  std::string failure_;
  Clock::time_point opened_;
  Clock::time_point stage_start_;
  Clock::time_point last_query_{};
  firmata::FirmwareReport firmware_;
  std::optional<firmata::CapabilityReport> capabilities_;
  std::optional<firmata::AnalogMappingReport> mapping_;
  Pins pins_;

  std::vector<std::uint8_t> in_;
  std::deque<std::uint8_t> out_;
  // Board ports: levels last reported, output levels wanted and last sent.
  static constexpr int kPorts = 16;
  std::array<int, kPorts> reported_{};
  std::array<int, kPorts> wanted_{};
  std::array<int, kPorts> sent_{};
  std::array<bool, kPorts> port_reported_{};
  // Reports later than the page's time less the lag, oldest first.
  std::deque<Kept> kept_;
  double line_read_s_ = -1e300;       // when the line was last read (real axis)
  double line_read_page_s_ = -1e300;  // the page's time then
  double last_page_s_ = -1e300;       // the page's time at the last read or write
  // From note_due: the page's time at which the line is read next, and when the first report
  // kept came (infinity: none kept).
  double line_due_s_ = -1e300;
  double kept_due_s_ = std::numeric_limits<double>::infinity();
  std::uint64_t gaps_ = 0;
  std::vector<firmata::Message> bunch_;
  std::vector<SerialLink::Arrival> arrivals_;
  std::uint32_t output_ports_ = 0;  // bit k: port k carries data pins
  std::uint32_t input_ports_ = 0;   // bit k: port k carries input pins
  int adc_value_ = -1;              // 10 bits; -1 until reported
  bool adc_reporting_ = false;      // as last sent
  bool adc_wanted_ = false;
  Clock::time_point adc_wanted_until_{};
  SerialConverter converter_;
  std::uint8_t data_ = 0;
  // The input lines' reported levels as status bits (before the converter and the inversion).
  std::uint8_t input_bits_ = 0;
  // Each board port that carries data pins: those pins, and their levels for each data byte,
  // so that a write (the converter's clock, toggled flat out) takes no loop over the pins.
  struct DataPort {
    int port = 0;
    int mask = 0;
    std::array<std::uint8_t, 256> levels{};
  };
  std::vector<DataPort> data_ports_;
  // The page's time when a conversion last looked at the real clock (adc_wanted_until_).
  double adc_noted_page_s_ = -1e300;

  // The outputs' budget on the link: bytes a second (a start bit, eight data bits and a stop bit
  // each), at most what kMostOutputsPerS messages take.
  double link_bytes_per_s_;
  double credit_bytes_ = 0;
  Clock::time_point credit_time_{};
  // The page's time before which the link has no room for a port message (the real clock is
  // never behind the page's, so it is a cheap lower bound).
  double next_send_page_s_ = -1e300;
  bool outputs_pending_ = false;  // levels wanted that the link has not been given yet
};

#ifndef __EMSCRIPTEN__
// Opens the board named in `settings`, or the first one under `dev_root` that answers (every
// candidate is asked at once, so a search takes no longer than one answer's wait), and waits
// until it is ready. `on_wait` is called every few milliseconds meanwhile with what is going on
// (it shows progress; it may throw to stop the wait). The error line names the device (or the
// devices tried) and what to do.
Result<std::unique_ptr<FirmataBoard>> connect_firmata_board(
    const FirmataSettings& settings, const std::string& dev_root, BusClock* bus_clock,
    const std::function<void(const std::string&)>& on_wait);

#endif

}  // namespace voltwise
