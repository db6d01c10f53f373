#include "port/firmata.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "port/device_text.h"
#include "port/ppdev.h"

namespace voltwise {

namespace {

using firmata::kModeAnalog;
using firmata::kModeInput;
using firmata::kModeInputPullup;
using firmata::kModeOutput;

constexpr auto kQueryRepeat = std::chrono::milliseconds(500);
constexpr auto kAdcHold = std::chrono::seconds(1);
constexpr double kAdcNoteEveryS = 0.01;
// Reports that came in one bunch are spread over at most this much time before it: longer
// since the bunch before, and they had waited in the line while nothing read it.
constexpr double kSpreadMaxS = 0.050;
// Stretches of the line that came closer together than this make one bunch.
constexpr double kBunchS = 0.001;
// The page is reading while it read within this much real time: a report taken as read before
// its time is then a gap in what the page sees.
constexpr double kReadingS = 1.0;
constexpr double kCreditCap = 48;  // bytes the link may take in one burst
constexpr int kPortMessageBytes = 3;
// Outputs that keep changing (the converter's clock, toggled flat out) go out at their newest
// levels at most this often, after a burst: a message for every chance the link gives would only
// keep the link, the system and the board busy with levels nobody can follow.
constexpr double kMostOutputsPerS = 500;
constexpr const char* kLoadFirmata =
    "load StandardFirmata onto the board from the Arduino IDE: File > Examples > Firmata > "
    "StandardFirmata";

// The largest double below `x`: std::nextafter towards minus infinity, without a call for the
// page's times (finite and positive), as a held read's end is taken at every access.
double just_below(double x) {
  if (x > 0 && x < std::numeric_limits<double>::infinity()) {
    // Through memcpy: the browser build's standard library has no std::bit_cast.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    --bits;
    std::memcpy(&x, &bits, sizeof x);
    return x;
  }
  return std::nextafter(x, -std::numeric_limits<double>::infinity());
}

bool is_status(int address) {
  return std::any_of(std::begin(kPortBases), std::end(kPortBases),
                     [&](int b) { return address == b + 1; });
}
bool is_data(int address) {
  return std::any_of(std::begin(kPortBases), std::end(kPortBases),
                     [&](int b) { return address == b; });
}

}  // namespace

Result<FirmataSettings> FirmataSettings::parse(std::string_view text) {
  FirmataSettings s;
  bool first = true;
  bool baud_given = false, in1_given = false;
  while (true) {
    const auto comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    if (item.find('=') == std::string_view::npos && first) {
      s.device = std::string(item);
    } else if (!item.empty()) {
      const auto eq = item.find('=');
      const std::string_view key = item.substr(0, eq);
      const std::string_view value = eq == std::string_view::npos ? "" : item.substr(eq + 1);
      bool& given = key == "baud" ? baud_given : in1_given;
      if ((key == "baud" || key == "in1") && std::exchange(given, true))
        return fail("VOLTWISE_FIRMATA: \"" + std::string(key) + "\" is given twice");
      if (key == "baud") {
        int baud = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), baud);
        if (ec != std::errc{} || end != value.data() + value.size() || baud <= 0)
          return fail("VOLTWISE_FIRMATA: \"" + std::string(item) + "\" is not baud=N (57600, say)");
        s.baud = baud;
      } else if (key == "in1" && (value == "adc" || value == "pin")) {
        s.in1 = value == "adc" ? Input1::Adc : Input1::Pin;
      } else {
        return fail("VOLTWISE_FIRMATA: \"" + std::string(item) +
                    "\" is not one of DEVICE, baud=N, in1=adc, in1=pin");
      }
    }
    first = false;
    if (comma == std::string_view::npos) break;
    text = text.substr(comma + 1);
  }
  return s;
}

FirmataBoard::FirmataBoard(std::unique_ptr<SerialLink> link, FirmataSettings settings,
                           BusClock* bus_clock)
    : link_(std::move(link)),
      settings_(std::move(settings)),
      bus_clock_(bus_clock),
      opened_(Clock::now()),
      stage_start_(opened_),
      link_bytes_per_s_(std::min(settings_.baud / 10.0, kMostOutputsPerS * kPortMessageBytes)),
      credit_bytes_(kCreditCap),
      credit_time_(opened_) {
  reported_.fill(0xFF);  // open inputs read high, as with the pull-ups
  pins_changed();
}

void FirmataBoard::pins_changed() {
  data_ports_.clear();
  for (int n = 0; n < 8; ++n) {
    const int p = pins_.data[static_cast<std::size_t>(n)];
    auto it = std::find_if(data_ports_.begin(), data_ports_.end(),
                           [&](const DataPort& d) { return d.port == p / 8; });
    if (it == data_ports_.end()) it = data_ports_.insert(data_ports_.end(), DataPort{p / 8});
    it->mask |= 1 << (p % 8);
    for (int v = 0; v < 256; ++v)
      if (v >> n & 1) it->levels[static_cast<std::size_t>(v)] |= 1 << (p % 8);
  }
  levels_changed();
}

void FirmataBoard::levels_changed() {
  unsigned v = 0;
  for (int n = 0; n < 5; ++n) {
    const int p = pins_.input[static_cast<std::size_t>(n)];
    if (p >= 0 && level(p)) v |= 1u << (n + 3);
  }
  input_bits_ = static_cast<std::uint8_t>(v);
}

FirmataBoard::~FirmataBoard() {
  if (stage_ != Stage::Ready && stage_ != Stage::WaitingInputs) return;
  try {
    for (int p : pins_.data) wanted_[static_cast<std::size_t>(p / 8)] &= ~(1 << (p % 8));
    adc_wanted_ = false;
    send_outputs(Clock::now(), true);
  } catch (const SerialError&) {
    // The board is gone; there is nothing left to clear.
  }
}

void FirmataBoard::fail(std::string message) {
  stage_ = Stage::Failed;
  failure_ = std::move(message);
}

void FirmataBoard::send(const firmata::Bytes& bytes) {
  out_.insert(out_.end(), bytes.begin(), bytes.end());
  push_out();
}

void FirmataBoard::push_out() {
  while (!out_.empty()) {
    std::uint8_t chunk[256];
    const std::size_t n = std::min(out_.size(), sizeof chunk);
    std::copy_n(out_.begin(), n, chunk);
    const std::size_t taken = link_->write_some({chunk, n});
    out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(taken));
    if (taken < n) return;
  }
}

void FirmataBoard::take_input(Clock::time_point now) {
  in_.clear();
  link_->read_available(in_);
  const double t_s = real_time_s();
  for (std::uint8_t b : in_)
    if (auto m = parser_.feed(b)) handle(*m, now, t_s);
  note_due();
}

double FirmataBoard::real_time_s() const {
  if (bus_clock_) return bus_clock_->real_now_s();
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

void FirmataBoard::apply(const Kept& k) {
  if (k.port < 0) {
    adc_value_ = k.value;
  } else {
    reported_[static_cast<std::size_t>(k.port)] = k.value;
    port_reported_[static_cast<std::size_t>(k.port)] = true;
    levels_changed();
  }
}

void FirmataBoard::keep(const Kept& k) {
  if (kept_.size() >= kMaxKept) {
    // The page is further behind than what is kept: the oldest is taken as read, so the newest
    // levels always stand.
    apply(kept_.front());
    if (kept_.front().t_s > last_page_s_ - kTrailingLagS &&
        real_time_s() - last_page_s_ < kReadingS)
      ++gaps_;
    kept_.pop_front();
  }
  kept_.push_back(k);
  note_due();
}

void FirmataBoard::read_line() {
  const double now_s = real_time_s();

  if (now_s < line_read_s_) {
    // The clock was set back (a runner that moves to the real clock once the board is there):
    // what was kept stands as the levels now.
    for (const Kept& k : kept_) apply(k);
    kept_.clear();
    line_read_s_ = -1e300;
  }
  in_.clear();
  arrivals_.clear();
  link_->read_arrivals(in_, arrivals_);
  if (arrivals_.empty() && !in_.empty()) arrivals_.push_back({in_.size(), 0.0});
  // Each bunch of stretches is spread over the time since the bunch before it.
  double before_s = std::max(line_read_s_, now_s - kSpreadMaxS);
  std::size_t from = 0, a = 0;
  while (a < arrivals_.size()) {
    std::size_t last = a;
    while (last + 1 < arrivals_.size() &&
           arrivals_[last].age_s - arrivals_[last + 1].age_s < kBunchS)
      ++last;
    const std::size_t end = std::min(arrivals_[last].end, in_.size());
    const double at_s = std::min(now_s, now_s - arrivals_[last].age_s);
    bunch_.clear();
    for (std::size_t i = from; i < end; ++i)
      if (auto m = parser_.feed(in_[i])) bunch_.push_back(std::move(*m));
    const double start_s = std::min(std::max(before_s, at_s - kSpreadMaxS), at_s);
    const auto n = static_cast<double>(bunch_.size());
    for (std::size_t i = 0; i < bunch_.size(); ++i)
      handle(bunch_[i], {}, start_s + (at_s - start_s) * (static_cast<double>(i) + 1) / n);
    before_s = at_s;
    from = std::max(from, end);
    a = last + 1;
  }
  line_read_s_ = now_s;
  note_due();
}

void FirmataBoard::handle(const firmata::Message& m, Clock::time_point now, double t_s) {
  if (const auto* f = std::get_if<firmata::FirmwareReport>(&m)) {
    if (stage_ != Stage::WaitingFirmware) return;
    firmware_ = *f;
    if (f->name.find("Firmata") == std::string::npos) {
      fail(device() + ": the board runs \"" + device_text(f->name) + "\", not StandardFirmata (" +
           kLoadFirmata + ")");
      return;
    }
    stage_ = Stage::WaitingPins;
    stage_start_ = now;
    return;
  }
  if (const auto* c = std::get_if<firmata::CapabilityReport>(&m)) {
    capabilities_ = *c;
    return;
  }
  if (const auto* a = std::get_if<firmata::AnalogMappingReport>(&m)) {
    mapping_ = *a;
    return;
  }
  Kept k{t_s, -2, 0};
  if (const auto* d = std::get_if<firmata::DigitalPortReport>(&m)) {
    if (d->port >= 0 && d->port < kPorts) k = {t_s, d->port, d->levels};
  } else if (const auto* a = std::get_if<firmata::AnalogReport>(&m)) {
    if (a->channel == 0) k = {t_s, -1, std::clamp(a->value, 0, 1023)};
  }
  if (k.port == -2) return;
  if (stage_ == Stage::Ready)
    keep(k);
  else
    apply(k);
}

void FirmataBoard::check_pins() {
  const auto& modes = capabilities_->modes;
  const auto& channel = mapping_->channel;
  auto pin_of_channel = [&](int ch) {
    for (std::size_t p = 0; p < channel.size(); ++p)
      if (channel[p] == ch) return static_cast<int>(p);
    return -1;
  };
  auto supports = [&](int pin, int mode) {
    return pin >= 0 && static_cast<std::size_t>(pin) < modes.size() &&
           (modes[static_cast<std::size_t>(pin)] >> mode & 1u) != 0;
  };
  pins_.input[3] = pin_of_channel(1);
  pins_.input[4] = pin_of_channel(2);
  pins_.adc_pin = pin_of_channel(0);
  constexpr const char* kNeeds =
      "the port needs outputs D2 to D9, inputs D10 to D12, A1 and A2, and analogue input A0: use "
      "an Uno or a Nano";
  std::string missing, beyond;
  auto lack = [&](const std::string& what) { missing += (missing.empty() ? "" : ", ") + what; };
  // A pin the port messages cannot reach (sixteen ports of eight) ends the check there.
  auto reach = [&](int pin, const std::string& name) {
    if (pin / 8 < kPorts) return true;
    beyond = name + " is board pin " + std::to_string(pin) + ", beyond the pins 0 to " +
             std::to_string(kPorts * 8 - 1) + " that port messages reach";
    return false;
  };
  [&] {
    for (int p : pins_.data) {
      if (!reach(p, "D" + std::to_string(p))) return;
      if (!supports(p, kModeOutput)) lack("D" + std::to_string(p) + " as an output");
    }
    for (int n = 0; n < 5; ++n) {
      const int p = pins_.input[static_cast<std::size_t>(n)];
      const std::string name = n < 3 ? "D" + std::to_string(p) : "A" + std::to_string(n - 2);
      if (n == 1 && settings_.in1 == Input1::Adc) {
        if (p >= 0 && !reach(p, name)) return;
        continue;  // input 1 is the converter
      }
      if (p >= 0 && !reach(p, name)) return;
      if (!supports(p, kModeInputPullup) && !supports(p, kModeInput)) lack(name + " as an input");
    }
    if (pins_.adc_pin >= 0 && !reach(pins_.adc_pin, "A0")) return;
    if (settings_.in1 == Input1::Adc && !supports(pins_.adc_pin, kModeAnalog))
      lack("A0 as an analogue input");
  }();
  if (!missing.empty() || !beyond.empty()) {
    std::string what = missing.empty() ? "" : "the board lacks " + missing;
    if (!beyond.empty()) what += (what.empty() ? "" : "; ") + beyond;
    fail(device() + ": " + what + " (" + kNeeds + ")");
    return;
  }
  for (int p : pins_.data) output_ports_ |= 1u << (p / 8);
  for (int p : pins_.input)
    if (p >= 0) input_ports_ |= 1u << (p / 8);
  output_ports_ |= input_ports_;  // their pull-ups are written too
  pins_changed();
}

void FirmataBoard::configure_board(Clock::time_point now) {
  const auto& modes = capabilities_->modes;
  for (int p : pins_.data) send(firmata::set_pin_mode(p, kModeOutput));
  for (int p : pins_.input) {
    // Input pins are written high in every port message too: with firmware that knows only
    // plain inputs, that is what turns their pull-ups on.
    const bool pullup = static_cast<std::size_t>(p) < modes.size() &&
                        (modes[static_cast<std::size_t>(p)] >> kModeInputPullup & 1u) != 0;
    send(firmata::set_pin_mode(p, pullup ? kModeInputPullup : kModeInput));
    wanted_[static_cast<std::size_t>(p / 8)] |= 1 << (p % 8);
  }
  if (settings_.in1 == Input1::Adc) send(firmata::set_pin_mode(pins_.adc_pin, kModeAnalog));
  for (int k = 0; k < kPorts; ++k) sent_[static_cast<std::size_t>(k)] = -1;  // all unknown
  send_outputs(now, true);
  // The shortest interval StandardFirmata samples at: 1 ms, which A0 alone (3 bytes a report)
  // fits in the link with room to spare for the digital reports.
  send(firmata::sampling_interval(1));
  for (int k = 0; k < kPorts; ++k)
    if (input_ports_ >> k & 1u) send(firmata::report_digital(k, true));
  if (settings_.in1 == Input1::Adc) {
    adc_reporting_ = false;
    set_adc_reporting(true);
    adc_wanted_until_ = now + kAdcHold;
  } else {
    adc_value_ = 0;
  }
}

void FirmataBoard::set_adc_reporting(bool on) {
  adc_wanted_ = on;
  if (on == adc_reporting_) return;
  adc_reporting_ = on;
  send(firmata::report_analog(0, on));
}

FirmataBoard::Stage FirmataBoard::advance(Clock::time_point now, bool configure) {
  if (stage_ == Stage::Failed || stage_ == Stage::Ready) return stage_;
  try {
    take_input(now);
    push_out();
    switch (stage_) {
      case Stage::WaitingFirmware:
        if (now - opened_ >= kAnswerTimeout) {
          fail(device() + ": no Firmata answer within 5 s (" + kLoadFirmata + ")");
        } else if (now - last_query_ >= kQueryRepeat) {
          // Asked again and again: what is sent while the boot loader runs is lost.
          send(firmata::query_version());
          send(firmata::query_firmware());
          last_query_ = now;
        }
        break;
      case Stage::WaitingPins:
        if (!configure) break;
        if (last_query_ < stage_start_) {
          send(firmata::query_capabilities());
          send(firmata::query_analog_mapping());
          last_query_ = now;
        }
        if (capabilities_ && mapping_) {
          check_pins();
          if (stage_ == Stage::Failed) break;
          configure_board(now);
          stage_ = Stage::WaitingInputs;
          stage_start_ = now;
        } else if (now - stage_start_ >= kSetupTimeout) {
          fail(device() + ": the board running \"" + device_text(firmware_.name) +
               "\" does not say which pins it has (load StandardFirmata again: " + kLoadFirmata +
               ")");
        }
        break;
      case Stage::WaitingInputs: {
        bool all = settings_.in1 == Input1::Pin || adc_value_ >= 0;
        for (int k = 0; k < kPorts; ++k)
          if ((input_ports_ >> k & 1u) && !port_reported_[static_cast<std::size_t>(k)]) all = false;
        if (all || now - stage_start_ >= kSetupTimeout) {
          if (adc_value_ < 0) adc_value_ = 0;
          stage_ = Stage::Ready;
        }
        break;
      }
      case Stage::Ready:
      case Stage::Failed: break;
    }
  } catch (const SerialError& e) {
    fail(e.what());
  }
  return stage_;
}

void FirmataBoard::send_outputs(Clock::time_point now, bool all_now) {
  const double elapsed_s = std::chrono::duration<double>(now - credit_time_).count();
  credit_time_ = now;
  credit_bytes_ = std::min(kCreditCap, credit_bytes_ + elapsed_s * link_bytes_per_s_);
  // What the link has not taken yet bounds what waits: only the newest levels are kept (in
  // wanted_) until it has room. The last levels on the way out are queued whatever.
  outputs_pending_ = true;
  if (!all_now && !out_.empty()) return;
  if (adc_wanted_ != adc_reporting_) set_adc_reporting(adc_wanted_);
  for (int k = 0; k < kPorts; ++k) {
    const auto i = static_cast<std::size_t>(k);
    if (!(output_ports_ >> k & 1u) || wanted_[i] == sent_[i]) continue;
    if (!all_now && credit_bytes_ < kPortMessageBytes) {
      // The newest levels wait until the link has room for one message.
      next_send_page_s_ = last_page_s_ + (kPortMessageBytes - credit_bytes_) / link_bytes_per_s_;
      return;
    }
    send(firmata::digital_port(k, wanted_[i]));
    sent_[i] = wanted_[i];
    credit_bytes_ -= kPortMessageBytes;
  }
  outputs_pending_ = false;
}

void FirmataBoard::push_and_send() {
  try {
    push_out();
    const auto now = Clock::now();
    if (adc_wanted_ && now > adc_wanted_until_) adc_wanted_ = false;
    send_outputs(now, false);
  } catch (const SerialError& e) {
    fail(e.what());
    throw PortError(e.what());
  }
}

void FirmataBoard::catch_up_now(double page_s) {
  // The page's clock may lead the real one a little (the backend rests then): the line is read
  // every kReadEveryS of whichever is later.
  if (page_s >= std::max(line_read_s_, line_read_page_s_) + kReadEveryS ||
      page_s < line_read_page_s_) {
    line_read_page_s_ = page_s;
    try {
      read_line();
    } catch (const SerialError& e) {
      fail(e.what());
      throw PortError(e.what());
    }
    push_and_send();
  }
  // Reports that fall due together (the board's own reports come in bursts, or the page's clock
  // moved on by more than their spacing) are taken one a read, so that no level goes unseen.
  if (!kept_.empty() && kept_.front().t_s <= page_s - kTrailingLagS) {
    apply(kept_.front());
    kept_.pop_front();
  }
  note_due();
}

void FirmataBoard::note_due() {
  line_due_s_ = std::max(line_read_s_, line_read_page_s_) + kReadEveryS;
  kept_due_s_ = kept_.empty() ? std::numeric_limits<double>::infinity() : kept_.front().t_s;
}

void FirmataBoard::hold(int address, std::uint8_t value, double page_s) {
  if (!bus_clock_) return;
  // The answer stands until the next report kept comes due, or until the line is read again.
  double until_s = line_due_s_;
  if (!kept_.empty()) until_s = std::min(until_s, kept_due_s_ + kTrailingLagS);
  if (until_s <= page_s) {
    hold_nothing();  // more is due at once
    return;
  }
  Port::hold({address, value, kAccessS, page_s, just_below(until_s), &bus_clock_->bench_count()});
}

void FirmataBoard::restart_sampling() {
  // The page's clock jumped: what was kept is behind it now, and the levels stand as they last
  // came.
  for (const Kept& k : kept_) apply(k);
  kept_.clear();
  note_due();
  hold_nothing();
  ++gaps_;
}

void FirmataBoard::page_ended() {
  if (stage_ != Stage::Ready || !adc_wanted_) return;
  adc_wanted_ = false;
  try {
    push_out();
    send_outputs(Clock::now(), false);
  } catch (const SerialError& e) {
    fail(e.what());
  }
}

bool FirmataBoard::level(int pin) const {
  return (reported_[static_cast<std::size_t>(pin / 8)] >> (pin % 8) & 1) != 0;
}

std::uint8_t FirmataBoard::status_byte() const {
  unsigned v = input_bits_;
  if (settings_.in1 == Input1::Adc) v = (v & ~(1u << 4)) | (converter_.output() ? 1u << 4 : 0u);
  return static_cast<std::uint8_t>(v ^ 0x80u);  // input 4 reads inverted
}

std::uint8_t FirmataBoard::read(int address) {
  if (stage_ == Stage::Failed) throw PortError(failure_);
  const double page_s = page_time_s();
  catch_up(page_s);
  if (!is_status(address)) return 0xFF;
  const std::uint8_t value = status_byte();
  hold(address, value, page_s);
  return value;
}

void FirmataBoard::write(int address, std::uint8_t value) {
  if (stage_ == Stage::Failed) throw PortError(failure_);
  const double page_s = page_time_s();
  catch_up(page_s);
  if (!is_data(address)) return;
  if (settings_.in1 == Input1::Adc) {
    const bool was_selected = converter_.selected();
    converter_.data_written(value, [&] { return adc_value_ >> 2; });
    if (converter_.selected() && !was_selected) {
      // A conversion starts: A0 is wanted for a while yet. The real clock is looked at again
      // after kAdcNoteEveryS of the page's time, not at each of tens of thousands a second.
      if (!adc_wanted_ ||
          !(page_s >= adc_noted_page_s_ && page_s < adc_noted_page_s_ + kAdcNoteEveryS)) {
        adc_wanted_until_ = Clock::now() + kAdcHold;
        adc_noted_page_s_ = page_s;
      }
      if (!adc_wanted_) {
        adc_wanted_ = true;
        next_send_page_s_ = -1e300;
      }
    }
  }
  if (value != data_) {
    outputs_pending_ = true;
    data_ = value;
    for (const DataPort& d : data_ports_) {
      int& w = wanted_[static_cast<std::size_t>(d.port)];
      w = (w & ~d.mask) | d.levels[value];
    }
  }
  // A change goes out at once, as far as the link has room.
  if ((outputs_pending_ || !out_.empty() || adc_wanted_ != adc_reporting_) &&
      page_s >= next_send_page_s_) {
    next_send_page_s_ = -1e300;
    push_and_send();
  }
  // The status register reads with the converter as it now stands, as a read would answer it:
  // the converter's reads then take no call each.
  hold(address + 1, status_byte(), page_s);
}

#ifndef __EMSCRIPTEN__
Result<std::unique_ptr<FirmataBoard>> connect_firmata_board(
    const FirmataSettings& settings, const std::string& dev_root, BusClock* bus_clock,
    const std::function<void(const std::string&)>& on_wait) {
  const bool search = settings.device.empty();
  const std::vector<std::string> paths =
      search ? serial_device_candidates(dev_root) : std::vector<std::string>{settings.device};
  if (paths.empty())
    return fail("no board found: there is no " + dev_root + "/ttyACM* or " + dev_root +
                "/ttyUSB* device (plug the board in, or name its device with "
                "VOLTWISE_FIRMATA=/dev/ttyACM0)");
  std::vector<std::unique_ptr<FirmataBoard>> boards(paths.size());
  std::vector<std::string> why(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    auto link = open_serial_device(paths[i], settings.baud);
    if (link)
      boards[i] = std::make_unique<FirmataBoard>(std::move(*link), settings, bus_clock);
    else
      why[i] = link.error();
  }
  const std::string waiting =
      search ? "CONNECTING TO A BOARD" : "CONNECTING TO THE BOARD ON " + paths[0];
  // The first device in order whose board answers is taken, once every one before it has failed.
  FirmataBoard* chosen = nullptr;
  while (!chosen) {
    bool pending = false;
    const auto now = FirmataBoard::Clock::now();
    for (std::size_t i = 0; i < boards.size() && !chosen; ++i) {
      if (!boards[i]) continue;
      const auto stage = boards[i]->advance(now, false);
      if (stage == FirmataBoard::Stage::Failed) {
        why[i] = boards[i]->failure();
        boards[i].reset();
      } else if (stage == FirmataBoard::Stage::WaitingFirmware) {
        pending = true;
      } else if (!pending) {
        chosen = boards[i].get();
      }
    }
    if (chosen) break;
    if (!pending) break;
    on_wait(waiting);
    for (auto& b : boards)
      if (b) {
        b->wait_readable(5);
        break;
      }
  }
  if (!chosen) {
    if (!search) return fail(why[0]);
    std::string tried = "no board found; tried ";
    for (std::size_t i = 0; i < paths.size(); ++i) tried += (i ? "; " : "") + why[i];
    return fail(std::move(tried));
  }
  std::unique_ptr<FirmataBoard> board;
  for (auto& b : boards)
    if (b.get() == chosen) board = std::move(b);
  boards.clear();  // the others are closed
  const std::string setting_up = "CONNECTING TO THE BOARD ON " + board->device();
  for (;;) {
    const auto stage = board->advance(FirmataBoard::Clock::now(), true);
    if (stage == FirmataBoard::Stage::Ready) return board;
    if (stage == FirmataBoard::Stage::Failed) return fail(board->failure());
    on_wait(setting_up);
    board->wait_readable(5);
  }
}

#endif

}  // namespace voltwise
