// A microcontroller board running StandardFirmata (an Uno or a Nano, over USB serial) as the
// parallel port. Its pins stand for the port's lines:
//   data register bits 0 to 7   D2 to D9, outputs
//   input lines 0 to 4          D10, D11, D12, A1, A2, inputs with the board's pull-ups
//   serial converter            answered here from analogue input A0 (10 bits scaled to 8)
// The status register is built from the levels the board last reported exactly as the port's:
// input n is bit n + 3, bit 7 reads inverted, bits 0 to 2 read 0. All three base addresses
// reach the same board.
//
// A read never waits for the board: it gives the latest reported levels (when reports arrive
// in a bunch, each read takes the next one, so that no reported level goes unseen). A write that
// changes the data byte sends one port message for each board port whose pins change, as fast as
// the link carries them; while the link is full only the newest levels are kept, so nothing piles
// up behind it. A0 is reported while the converter is in use (and for a second after), so the
// counter has the whole link the rest of the time.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "port/firmata_protocol.h"
#include "port/port.h"
#include "port/serial.h"
#include "port/sim.h"

namespace voltwise {

// What input 1 reads: the converter's output (as on the bench) or pin D11.
enum class Input1 { Adc, Pin };

struct FirmataSettings {
  std::string device;  // empty: the first board found
  int baud = 57600;
  Input1 in1 = Input1::Adc;

  // "DEVICE[,baud=N][,in1=adc|pin]"; DEVICE may be left out (",in1=pin"). Gives nothing with
  // `error` naming the bad part.
  static std::optional<FirmataSettings> parse(std::string_view text, std::string& error);
};

class FirmataBoard : public Port {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kAnswerTimeout = std::chrono::seconds(5);
  static constexpr auto kSetupTimeout = std::chrono::seconds(3);
  static constexpr double kAccessUs = 1.0;  // a register access, as on the real bus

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

  // The pins in use (board pin numbers), known once the pins were checked.
  struct Pins {
    std::array<int, 8> data{2, 3, 4, 5, 6, 7, 8, 9};
    std::array<int, 5> input{10, 11, 12, -1, -1};
    int adc_pin = -1;  // the pin of A0
  };
  const Pins& pins() const { return pins_; }

 private:
  void take_input(Clock::time_point now);
  void handle(const firmata::Message& m, Clock::time_point now);
  void check_pins();
  void configure_board(Clock::time_point now);
  void send(const firmata::Bytes& bytes);
  void push_out();
  void send_outputs(Clock::time_point now, bool all_now);
  void service();
  void fail(std::string message);
  bool level(int pin) const;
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
  // Level reports not yet seen by a read, oldest first; past the limit they apply at once.
  std::deque<firmata::DigitalPortReport> level_events_;
  static constexpr std::size_t kMaxLevelEvents = 256;
  std::uint32_t output_ports_ = 0;  // bit k: port k carries data pins
  std::uint32_t input_ports_ = 0;   // bit k: port k carries input pins
  int adc_value_ = -1;              // 10 bits; -1 until reported
  bool adc_reporting_ = false;
  Clock::time_point adc_wanted_until_{};
  SerialConverter converter_;
  std::uint8_t data_ = 0;

  // The link's budget: bytes a second (a start bit, eight data bits and a stop bit each).
  double link_bytes_per_s_;
  double credit_bytes_ = 0;
  Clock::time_point credit_time_{};
  Clock::time_point last_service_{};
};

#ifndef __EMSCRIPTEN__
// Opens the board named in `settings`, or the first one under `dev_root` that answers (every
// candidate is asked at once, so a search takes no longer than one answer's wait), and waits
// until it is ready. `on_wait` is called every few milliseconds meanwhile with what is going on
// (it shows progress; it may throw to stop the wait). Gives nothing with `error` one line
// naming the device (or the devices tried) and what to do.
std::unique_ptr<FirmataBoard> connect_firmata_board(
    const FirmataSettings& settings, const std::string& dev_root, BusClock* bus_clock,
    const std::function<void(const std::string&)>& on_wait, std::string& error);

#endif

}  // namespace voltwise
