// The suite in a web browser: the simulated bench on the port (or a board the user connects
// through Web Serial), the hand-off file kept in the browser's storage, the data files served
// with the page. The programs switch in-process; when
// the suite ends (or a program fails) the page says so and a key starts the menu again.
#include <emscripten.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/page_catalogue.h"
#include "app/port_setup.h"
#include "app/programs.h"
#include "common/runtime.h"
#include "common/suite_runner.h"
#include "platform/headless/key_script.h"
#include "platform/web/page_messages.h"
#include "platform/web/sound_input.h"
#include "platform/web/web_backend.h"
#include "platform/web/web_serial.h"

namespace voltwise {
namespace {

// The data files as served with the page, and the folder the programs run in, kept in the
// browser's storage (IndexedDB) so that the hand-off file outlives a reload.
constexpr const char* kServedDir = "/data";
constexpr const char* kSuiteDir = "/suite";
constexpr const char* kHandoffName = "ZEMOPATH.TXT";
constexpr std::size_t kProgramCount = 4;

// clang-format off
EM_ASYNC_JS(void, js_open_storage, (const char* dir), {
  await Module.voltwise.openStorage(UTF8ToString(dir));
});
EM_JS(void, js_keep_files, (), { Module.voltwise.keepFiles(); });
EM_JS(void, js_show_status, (const char* text), { Module.voltwise.showStatus(UTF8ToString(text)); });
// The setting `name` in the page's address (?sim=... for the bench, ?board=... for a board)
// into out (size bytes with the final zero); returns the setting's length in bytes.
// A "+" stays a plus (a lesson's keys step values up with it); %-escapes are decoded.
EM_JS(int, js_address_setting, (const char* name, char* out, int size), {
  const wanted = UTF8ToString(name);
  let text = "";
  for (const part of location.search.replace(/^[?]/, "").split("&")) {
    const at = part.indexOf("=");
    const key = at < 0 ? part : part.slice(0, at);
    if (key !== wanted) continue;
    const raw = at < 0 ? "" : part.slice(at + 1);
    try { text = decodeURIComponent(raw); } catch (e) { text = raw; }
    break;
  }
  stringToUTF8(text, out, size);
  return lengthBytesUTF8(text);
});
EM_JS(int, js_has_address_setting, (const char* name), {
  return new URLSearchParams(location.search).has(UTF8ToString(name)) ? 1 : 0;
});
// clang-format on

std::string address_setting(const char* name) {
  std::string text(256, '\0');
  int length = js_address_setting(name, text.data(), static_cast<int>(text.size()));
  if (length >= static_cast<int>(text.size())) {
    text.assign(static_cast<std::size_t>(length) + 1, '\0');
    length = js_address_setting(name, text.data(), static_cast<int>(text.size()));
  }
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// Puts the served data files into the suite folder. They replace older copies, so a new version
// of the site brings its tables; the hand-off file is copied only where there is none yet.
std::string install_data_files() {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(kServedDir, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    const fs::path to = fs::path(kSuiteDir) / entry.path().filename();
    if (entry.path().filename() == kHandoffName && fs::exists(to, ec)) continue;
    fs::copy_file(entry.path(), to, fs::copy_options::overwrite_existing, ec);
    if (ec) return to.string() + ": cannot install: " + ec.message();
  }
  if (ec) return std::string(kServedDir) + ": the data files are missing: " + ec.message();
  return {};
}

// Each program wrapped so that whatever it wrote (the hand-off file) is saved to the browser's
// storage as it ends, before the next one starts.
template <std::size_t I>
void run_keeping_files(Runtime& rt) {
  try {
    suite_programs()[I].run(rt);
  } catch (...) {
    js_keep_files();
    throw;
  }
  js_keep_files();
}

template <std::size_t... I>
std::array<ProgramEntry, sizeof...(I)> kept_programs(std::index_sequence<I...>) {
  return {{{suite_programs()[I].name, run_keeping_files<I>}...}};
}

std::string ending_text(const SuiteOutcome& out) {
  switch (out.kind) {
    case SuiteOutcome::Kind::Ended: return "The suite has ended. Press a key to start it again.";
    case SuiteOutcome::Kind::External:
      return out.last_program +
             " cannot be started in the browser. Press a key to start the menu again.";
    default: return out.message + " Press a key to start the menu again.";
  }
}

int run() {
  js_open_storage(kSuiteDir);
  if (const std::string error = install_data_files(); !error.empty()) {
    js_show_status(error.c_str());
    return 1;
  }
  js_keep_files();
  if (::chdir(kSuiteDir) != 0) {
    js_show_status("The suite folder cannot be opened.");
    return 1;
  }

  WebBackend backend;
  const std::array<std::string, 1> sim_text{address_setting("sim")};
  const auto bench = make_sim_port(backend, sim_text, open_web_sound_input);
  if (!bench) {
    js_show_status(status_text("Bench settings (?sim=): " + bench.error()).c_str());
    return 1;
  }
  Screen screen;
  if (suite_programs().size() != kProgramCount) {
    js_show_status("The suite's program table does not match this page.");
    return 1;
  }
  const auto programs = kept_programs(std::make_index_sequence<kProgramCount>{});
  // ?open=NAME: the first start goes to that page as if chosen from the menu; a name that is
  // no page's gets one sentence and the menu.
  SuiteSession opening;
  std::string notice;
  if (js_has_address_setting("open")) {
    const std::string name = address_setting("open");
    if (const auto page = find_page(name); page) {
      opening = SuiteSession((*page)->choices);
      // A lesson link: &keys= played on the page, &stay=1 keeps the student on it. Bad keys
      // get one sentence and the page opens without them.
      std::vector<Key> keys;
      if (js_has_address_setting("keys")) {
        if (auto lesson = lesson_keys(address_setting("keys")); lesson)
          keys = std::move(*lesson);
        else
          notice = "The link's keys (&keys=) are not used: " + lesson.error() + ".";
      }
      opening.set_lesson(std::move(keys), address_setting("stay") == "1");
    } else {
      notice = "The address asks for a page (?open=), but " + page.error() + ".";
    }
  }
  // With a board connected the board is the port (on the real clock); without one, the bench.
  std::unique_ptr<FirmataBoard> board;
  auto connect = [&] {
    js_keep_files();
    auto connected =
        connect_web_board(address_setting("board"), &backend, board_wait({screen, backend}));
    board = connected ? std::move(*connected) : nullptr;
    if (!connected) notice = connected.error() + ". The simulated bench stays the port.";
    screen.screen_init();
  };
  for (;;) {
    js_show_status(status_text(notice).c_str());
    notice.clear();
    try {
      Port& port = board ? static_cast<Port&>(*board) : *bench->port;
      SuiteSession session = std::exchange(opening, SuiteSession());
      const SuiteOutcome out = run_suite(programs, "ZEMOMENU", screen, backend, port,
                                         std::vector<std::string>{},  // nothing to start here
                                         &session);
      js_keep_files();
      backend.present(screen);
      std::string text = ending_text(out);
      if (board && board->stage() == FirmataBoard::Stage::Failed) {
        // The board went away: the bench takes its place.
        board.reset();
        release_web_board();
        text =
            out.message + ". The simulated bench is the port again: press a key to start the menu.";
      }
      js_show_status(status_text(text).c_str());
      backend.wait_key();
    } catch (const BoardChosen&) {
      connect();
    }
  }
}

}  // namespace
}  // namespace voltwise

int main() { return voltwise::run(); }
