// What the browser's program sends its page: JSON the page's JSON.parse takes whatever the text
// holds.
#include "platform/web/page_messages.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace voltwise {
namespace {

using namespace std::string_literals;

TEST(PageMessages, JsonStringsEscapeWhatJsonMustAndKeepTheRest) {
  struct Case {
    std::string text, json;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"ZENER DIODE", R"("ZENER DIODE")"},
      {R"(say "M")", R"("say \"M\"")"},
      {R"(C:\SUITE)", R"("C:\\SUITE")"},
      // Control characters, NUL among them, as \u escapes.
      {"a\nb\tc\r"s, R"("a\u000ab\u0009c\u000d")"},
      {"\0H"s, R"("\u0000H")"},
      {"\x1f\x7f"s, "\"\\u001f\x7f\""},
      // UTF-8 goes as it is: its bytes are above 0x7f, not below 0x20.
      {"\u2191 Up", "\"\u2191 Up\""},
  };
  for (const Case& c : cases) EXPECT_EQ(json_string(c.text), c.json) << c.json;
}

TEST(PageMessages, APageJsonHasItsKeysAndItsName) {
  // No key at all has no code of the page's: it is left out.
  const std::array<KeyButton, 3> buttons{{
      keys::kUp,
      {Key(), "Nothing"},
      {Key::of('"'), "Quote \\", "says \"hello\""},
  }};
  const PageKeys page{"Zener diode \"Z\"", buttons};
  const std::string up = std::to_string(Key(Key::Up).code()), quote = std::to_string('"');
  std::string want = R"({"title":"Zener diode \"Z\"","keys":[)";
  want += R"({"code":)" + up + R"(,"label":)" + json_string(buttons[0].label());
  want += R"(,"word":"Up","does":"","repeat":true},)";
  want += R"({"code":)" + quote + R"(,"label":"\"","word":"Quote \\",)";
  want += R"("does":"says \"hello\"","repeat":false}],"name":"zener-diode-z"})";
  EXPECT_EQ(page_json(page), want);
  EXPECT_EQ(page_json(PageKeys{"Main menu", {}}),
            R"({"title":"Main menu","keys":[],"name":"main-menu"})");
}

TEST(PageMessages, EntriesAsJson) {
  EXPECT_EQ(entries_json({}), "[]");
  const std::array<PixelRect, 2> entries{{{132, 42, 304, 14}, {0, 0, 640, 350}}};
  EXPECT_EQ(entries_json(entries),
            R"([{"x":132,"y":42,"w":304,"h":14},{"x":0,"y":0,"w":640,"h":350}])");
}

TEST(PageMessages, StatusTextShowsEveryNul) {
  EXPECT_EQ(status_text("in0=sq\0uare"s), R"(in0=sq\x00uare)");
  EXPECT_EQ(status_text("\0\0"s), R"(\x00\x00)");
  EXPECT_EQ(status_text("no nul"), "no nul");
}

}  // namespace
}  // namespace voltwise
