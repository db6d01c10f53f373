// The board link (the Firmata parser and the board's state machine) fed a tape: bytes from the
// board, steps of time, reads and writes of the port, a link that takes fewer bytes or none, and
// a board that hangs up. Whatever the board sends, the link either fails with one line of
// printable text or answers every read with a status byte whose bits 0 to 2 are 0.
//
// The tape, one operation after another (the first byte chooses input 1: converter or pin):
//   op % 8 == 1: N        time moves on N × 10 ms
//   op % 8 == 2: A        a read of register A % 6 (data or status of one of the three ports)
//   op % 8 == 3: A V      a write of V to register A % 6
//   op % 8 == 4: N        the link takes N × 4 bytes from now on (255: all)
//   op % 8 == 5:          the board hangs up
//   otherwise:   N bytes  N + 1 bytes from the board
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "port/firmata.h"

namespace {

using voltwise::FirmataBoard;

struct Wire {
  std::vector<std::uint8_t> from_board;
  std::size_t link_takes = SIZE_MAX;
  bool hung_up = false;
};

class TapeLink : public voltwise::SerialLink {
 public:
  explicit TapeLink(Wire& wire) : wire_(wire) {}
  void read_available(std::vector<std::uint8_t>& into) override {
    if (wire_.hung_up) throw voltwise::SerialError(name_ + ": the board went away");
    into.insert(into.end(), wire_.from_board.begin(), wire_.from_board.end());
    wire_.from_board.clear();
  }
  std::size_t write_some(std::span<const std::uint8_t> bytes) override {
    if (wire_.hung_up) throw voltwise::SerialError(name_ + ": the board went away");
    return std::min(bytes.size(), wire_.link_takes);
  }
  void wait_readable(int) override {}
  const std::string& name() const override { return name_; }

 private:
  Wire& wire_;
  std::string name_ = "/dev/ttyFUZZ";
};

class TapeClock : public voltwise::BusClock {
 public:
  double now_s() override { return t_s; }
  void spend_us(double us) override { t_s += us / 1e6; }
  double t_s = 36000;
};

void check_line(const std::string& line) {
  if (line.empty() || line.size() > 2000) std::abort();
  for (const char c : line)
    if (c < 0x20 || c > 0x7E) std::abort();  // nothing a board sends reaches the terminal raw
}

constexpr int kRegisters[6] = {0x378, 0x379, 0x278, 0x279, 0x3BC, 0x3BD};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  voltwise::FirmataSettings settings;
  settings.in1 = data[0] & 1 ? voltwise::Input1::Pin : voltwise::Input1::Adc;
  Wire wire;
  TapeClock clock;
  auto board = std::make_unique<FirmataBoard>(std::make_unique<TapeLink>(wire), settings, &clock);
  auto now = FirmataBoard::Clock::now();
  std::size_t i = 1;
  auto next = [&]() -> std::uint8_t { return i < size ? data[i++] : 0; };
  try {
    while (i < size) {
      const std::uint8_t op = next();
      switch (op % 8) {
        case 1: {
          const auto step = std::chrono::milliseconds(10 * next());
          now += step;
          clock.t_s += std::chrono::duration<double>(step).count();
          break;
        }
        case 2: {
          const int address = kRegisters[next() % 6];
          if (board->stage() != FirmataBoard::Stage::Ready) break;
          const std::uint8_t status = board->read(address);
          if ((address & 1) && (status & 7) != 0) std::abort();
          break;
        }
        case 3: {
          const int address = kRegisters[next() % 6];
          const std::uint8_t value = next();
          if (board->stage() == FirmataBoard::Stage::Ready) board->write(address, value);
          break;
        }
        case 4: {
          const std::uint8_t n = next();
          wire.link_takes = n == 255 ? SIZE_MAX : std::size_t{n} * 4;
          break;
        }
        case 5: wire.hung_up = true; break;
        default: {
          const std::size_t n = std::size_t{next()} + 1;
          for (std::size_t k = 0; k < n && i < size; ++k) wire.from_board.push_back(next());
          break;
        }
      }
      if (board->stage() != FirmataBoard::Stage::Ready &&
          board->stage() != FirmataBoard::Stage::Failed) {
        try {
          board->advance(now);
        } catch (const voltwise::SerialError& e) {
          check_line(e.what());
          return 0;
        }
      }
      if (board->stage() == FirmataBoard::Stage::Failed) {
        check_line(board->failure());
        return 0;
      }
    }
  } catch (const voltwise::PortError& e) {
    check_line(e.what());
  }
  return 0;
}
