// A scripted board on a pseudo-terminal: it answers the Firmata queries the way the script
// says (or not at all), records what it was sent, and can hang up, so the board port's start-up
// and its failures can be tried without hardware.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace voltwise::testing {

class FakeBoard {
 public:
  enum class Script {
    Silent,     // never answers
    WrongName,  // a firmware that is not Firmata
    FewPins,    // StandardFirmata on a board with pins 0 to 8 only
    ManyPins,   // StandardFirmata on a board of 1000 pins, A0 to A2 on the last three
    Uno,        // StandardFirmata on an Uno
  };

  // `wrong_name`: the name a WrongName board reports.
  explicit FakeBoard(Script script, std::string wrong_name = "Blink.ino")
      : script_(script), wrong_name_(std::move(wrong_name)) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    slave_ = ::ptsname(master_);
    // The slave stays open here too until the client has it, so that nothing is lost before.
    keep_ = ::open(slave_.c_str(), O_RDWR | O_NOCTTY);
    thread_ = std::thread([this] { loop(); });
  }
  ~FakeBoard() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (master_ >= 0) ::close(master_);
    if (keep_ >= 0) ::close(keep_);
  }
  FakeBoard(const FakeBoard&) = delete;
  FakeBoard& operator=(const FakeBoard&) = delete;

  const std::string& device() const { return slave_; }
  // Closes the board's end: the client sees the device hang up.
  void hang_up() { hang_up_ = true; }
  // The board stops taking bytes: what the client writes stays in the line until it is full.
  void stop_reading() { stop_reading_ = true; }
  // Levels of a port, reported at once when its reporting is on (and again whenever set).
  void set_port(int port, int levels) {
    std::lock_guard lock(mutex_);
    ports_[static_cast<std::size_t>(port)] = levels;
    if (report_[static_cast<std::size_t>(port)])
      send_locked({static_cast<std::uint8_t>(0x90 | port), static_cast<std::uint8_t>(levels & 0x7F),
                   static_cast<std::uint8_t>(levels >> 7 & 1)});
  }
  // A0's value, 0 to 1023, reported at once.
  void set_analog(int value) {
    std::lock_guard lock(mutex_);
    analog_ = value;
    send_locked(
        {0xE0, static_cast<std::uint8_t>(value & 0x7F), static_cast<std::uint8_t>(value >> 7)});
  }
  std::vector<std::uint8_t> received() {
    std::lock_guard lock(mutex_);
    return received_;
  }
  // The digital port messages received for one port, in order.
  std::vector<int> port_messages(int port) {
    std::lock_guard lock(mutex_);
    std::vector<int> out;
    for (std::size_t i = 0; i + 2 < received_.size(); ++i)
      if (received_[i] == (0x90 | port))
        out.push_back(received_[i + 1] | (received_[i + 2] & 1) << 7);
    return out;
  }

 private:
  void send_locked(const std::vector<std::uint8_t>& bytes) {
    if (master_ >= 0 && !hung_up_) (void)!::write(master_, bytes.data(), bytes.size());
  }
  void answer(const std::vector<std::uint8_t>& in, std::size_t i) {
    auto at = [&](std::size_t k) { return k < in.size() ? in[k] : std::uint8_t{0}; };
    const std::uint8_t b = in[i];
    if (script_ == Script::Silent) return;
    if (b == 0xF9) send_locked({0xF9, 2, 5});
    if (b == 0xF0 && at(i + 1) == 0x79) {
      std::vector<std::uint8_t> r{0xF0, 0x79, 2, 5};
      for (char c :
           script_ == Script::WrongName ? wrong_name_ : std::string("StandardFirmata.ino")) {
        r.push_back(static_cast<std::uint8_t>(c & 0x7F));
        r.push_back(0);
      }
      r.push_back(0xF7);
      send_locked(r);
    }
    const int pins = script_ == Script::FewPins ? 9 : script_ == Script::ManyPins ? 1000 : 20;
    const int first_analog = pins == 1000 ? 997 : 14;
    if (b == 0xF0 && at(i + 1) == 0x6B) {
      std::vector<std::uint8_t> r{0xF0, 0x6C};
      for (int p = 0; p < pins; ++p) {
        if (p >= 2 && p < 20) r.insert(r.end(), {0, 1, 1, 1, 0x0B, 1});
        if (p >= 14) r.insert(r.end(), {2, 10});
        r.push_back(0x7F);
      }
      r.push_back(0xF7);
      send_locked(r);
    }
    if (b == 0xF0 && at(i + 1) == 0x69) {
      std::vector<std::uint8_t> r{0xF0, 0x6A};
      for (int p = 0; p < pins; ++p)
        r.push_back(p >= first_analog ? static_cast<std::uint8_t>(p - first_analog) : 0x7F);
      r.push_back(0xF7);
      send_locked(r);
    }
    if ((b & 0xF0) == 0xD0 && at(i + 1) <= 1) {
      const int port = b & 0x0F;
      report_[static_cast<std::size_t>(port)] = at(i + 1) == 1;
      if (report_[static_cast<std::size_t>(port)]) {
        const int v = ports_[static_cast<std::size_t>(port)];
        send_locked({static_cast<std::uint8_t>(0x90 | port), static_cast<std::uint8_t>(v & 0x7F),
                     static_cast<std::uint8_t>(v >> 7 & 1)});
      }
    }
    if (b == 0xC0 && at(i + 1) == 1)
      send_locked({0xE0, static_cast<std::uint8_t>(analog_ & 0x7F),
                   static_cast<std::uint8_t>(analog_ >> 7)});
  }
  void loop() {
    std::vector<std::uint8_t> pending;
    while (!stop_) {
      if (hang_up_ && !hung_up_) {
        std::lock_guard lock(mutex_);
        hung_up_ = true;
        ::close(master_);
        master_ = -1;
        if (keep_ >= 0) ::close(keep_);
        keep_ = -1;
      }
      if (hung_up_) {
        ::usleep(2000);
        continue;
      }
      if (stop_reading_) {
        ::usleep(2000);
        continue;
      }
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 2) <= 0 || !(p.revents & POLLIN)) continue;
      std::uint8_t buf[256];
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) continue;
      std::lock_guard lock(mutex_);
      received_.insert(received_.end(), buf, buf + n);
      // A message may arrive in pieces: a command is answered once the byte after it is in.
      while (scan_ < received_.size()) {
        const std::uint8_t b = received_[scan_];
        const bool needs_next = b == 0xF0 || (b & 0xF0) == 0xD0 || (b & 0xF0) == 0xC0;
        if (needs_next && scan_ + 1 >= received_.size()) break;
        answer(received_, scan_++);
      }
    }
  }

  Script script_;
  std::string wrong_name_;
  int master_ = -1;
  int keep_ = -1;
  std::string slave_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> hang_up_{false};
  std::atomic<bool> stop_reading_{false};
  bool hung_up_ = false;
  std::mutex mutex_;
  std::vector<std::uint8_t> received_;
  std::size_t scan_ = 0;
  std::array<int, 16> ports_{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                             0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  std::array<bool, 16> report_{};
  int analog_ = 0;
};

}  // namespace voltwise::testing
