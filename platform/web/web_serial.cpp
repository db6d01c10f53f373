/*
 * Runs a Firmata board over the serial port the page holds. connect_web_board parses the settings,
 * gives the board a WebSerialLink and advances it until it is ready or has failed, releasing the
 * port on failure. The link keeps no bytes of its own: reads drain what the page has collected,
 * and a lost board surfaces as a SerialError from the next write, or from the next read that finds
 * nothing.
 */
#include "platform/web/web_serial.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace voltwise {

namespace {

// The page side is Module.voltwiseSerial (web_serial.js).
// clang-format off
EM_JS(int, js_serial_name, (char* out, int size), {
  const text = Module.voltwiseSerial.name();
  stringToUTF8(text, out, size);
  return lengthBytesUTF8(text);
});
EM_JS(int, js_serial_gone, (char* out, int size), {
  const text = Module.voltwiseSerial.gone();
  stringToUTF8(text, out, size);
  return lengthBytesUTF8(text);
});
EM_JS(int, js_serial_take, (std::uint8_t* into, int max), { return Module.voltwiseSerial.take(into, max); });
EM_JS(int, js_serial_arrival_count, (), { return Module.voltwiseSerial.arrivalCount(); });
EM_JS(int, js_serial_arrival_end, (int i), { return Module.voltwiseSerial.arrivalEnd(i); });
EM_JS(double, js_serial_arrival_age, (int i), { return Module.voltwiseSerial.arrivalAge(i); });
EM_JS(int, js_serial_write, (const std::uint8_t* from, int n), { return Module.voltwiseSerial.write(from, n); });
// Of the calls to the page here, only this one suspends the program and lets the browser run
// meanwhile.
EM_ASYNC_JS(void, js_serial_wait, (int ms), { await Module.voltwiseSerial.wait(ms); });
EM_JS(void, js_serial_release, (), { Module.voltwiseSerial.release(); });
EM_JS(void, js_serial_ready, (), { Module.voltwiseSerial.ready(); });
// clang-format on

std::string page_text(int (*get)(char*, int)) {
  std::array<char, 256> buf{};
  const int n = get(buf.data(), static_cast<int>(buf.size()));
  // The getters return the text's full length, not what fitted: a 300-byte text gives 300, clamped
  // to 255 to stay inside buf and leave out its last byte.
  return std::string(buf.data(), static_cast<std::size_t>(std::clamp(n, 0, 255)));
}

std::string upper(std::string text) {
  // toupper takes unsigned char values; a plain char above 0x7f may be negative.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

WebSerialLink::WebSerialLink() : name_(page_text(js_serial_name)) {}

void WebSerialLink::check() const {
  if (const std::string why = page_text(js_serial_gone); !why.empty())
    throw SerialError(name_ + ": " + why + ": plug it in again and press \"Connect a board\"");
}

void WebSerialLink::read_available(std::vector<std::uint8_t>& into) {
  std::vector<Arrival> arrivals;
  read_arrivals(into, arrivals);
}

void WebSerialLink::read_arrivals(std::vector<std::uint8_t>& into, std::vector<Arrival>& arrivals) {
  arrivals.clear();
  const std::size_t start = into.size();
  std::array<std::uint8_t, 512> buf;
  for (;;) {
    const int n = js_serial_take(buf.data(), static_cast<int>(buf.size()));
    if (n <= 0) break;
    // Piece ends count within one take, while arrivals count from where this call began adding. If
    // the first take fills all 512 bytes and a piece of the second ends at 40, it is recorded at
    // 552, whatever into held before.
    const std::size_t before = into.size() - start;
    into.insert(into.end(), buf.begin(), buf.begin() + n);
    const int pieces = js_serial_arrival_count();
    for (int i = 0; i < pieces; ++i)
      arrivals.push_back(
          {before + static_cast<std::size_t>(js_serial_arrival_end(i)), js_serial_arrival_age(i)});
    // A short take ends the read; a full one may have left more, so the page is asked again.
    if (n < static_cast<int>(buf.size())) break;
  }
  // What arrived before the board went is still taken; the loss is reported after it.
  if (into.size() == start) check();
}

std::size_t WebSerialLink::write_some(std::span<const std::uint8_t> bytes) {
  // Checked before the empty test, so even an empty write reports a lost board.
  check();
  if (bytes.empty()) return 0;
  return static_cast<std::size_t>(js_serial_write(bytes.data(), static_cast<int>(bytes.size())));
}

void WebSerialLink::wait_readable(int timeout_ms) { js_serial_wait(timeout_ms); }

Result<std::unique_ptr<FirmataBoard>> connect_web_board(
    const std::string& settings_text, BusClock* bus_clock,
    const std::function<void(const std::string&)>& on_wait) {
  auto settings = FirmataSettings::parse(settings_text);
  if (!settings) {
    // The parser's own prefix gives way to the page's wording: the text through the first colon
    // and the character after it is cut, so "settings: bad pin" leaves "bad pin".
    const std::string& bad = settings.error();
    release_web_board();
    return fail("Board settings (?board=): " + bad.substr(bad.find(':') + 2));
  }
  auto board = std::make_unique<FirmataBoard>(std::make_unique<WebSerialLink>(),
                                              std::move(*settings), bus_clock);
  const std::string waiting = "CONNECTING TO THE BOARD ON " + upper(board->device());
  for (;;) {
    const auto stage = board->advance(FirmataBoard::Clock::now(), true);
    if (stage == FirmataBoard::Stage::Ready) {
      js_serial_ready();
      return board;
    }
    if (stage == FirmataBoard::Stage::Failed) {
      // The order matters: the failure is read while the board exists, and the board goes, with
      // its link, before the port they use is released.
      Error failed{board->failure()};
      board.reset();
      release_web_board();
      return failed;
    }
    // Reached after each step that leaves the board neither ready nor failed; the caller can show
    // the text while the connection goes on.
    on_wait(waiting);
  }
}

void release_web_board() { js_serial_release(); }

}  // namespace voltwise
