// Every page and both menus under long seeded random key streams: no failure, no drawing outside
// the framebuffer (the sanitizer build also catches any stray memory access), and afterwards the
// hand-off file still holds four valid items.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "common/text_files.h"
#include "support/suite_fixture.h"

namespace voltwise {
namespace {

using testing::SuiteDir;

struct Route {
  const char* name;
  const char* program;
  const char* handoff;  // nullptr: the default " 0" four times
  const char* keys;     // the way from the program's start to the page
  int count = 600;      // keys a seed (fewer where each key waits out timed animation)
};

const Route kRoutes[] = {
    {"main_menu", "ZEMOMENU", nullptr, ""},
    {"power_submenu", "ZEMOJ001", nullptr, ""},
    {"transformer", "ZEMOJ001", nullptr, "{ENTER}"},
    {"half_wave", "ZEMOJ001", nullptr, "{DOWN}{ENTER}"},
    {"bi_phase", "ZEMOJ001", nullptr, "{DOWN}{DOWN}{ENTER}"},
    {"bridge", "ZEMOJ001", nullptr, "{PGDN}{ENTER}"},
    {"negative_dual", "ZEMOJ001", nullptr, "{RIGHT}{ENTER}"},
    {"miscellany", "ZEMOJ001", nullptr, "{RIGHT}{DOWN}{ENTER}"},
    {"port_display", "ZEMOE001", " 0\n 10\n 0\n 0\n", ""},
    {"frequency_counter", "ZEMOE001", " 1\n 11\n 0\n 0\n", ""},
    {"pulse_recorder", "ZEMOE001", " 2\n 12\n 0\n 0\n", ""},
    {"analogue_scope", "ZEMOE001", " 3\n 13\n 0\n 0\n", ""},
    {"converter_demo", "ZEMOE001", " 4\n 14\n 0\n 0\n", "", 150},
    {"logic_demo", "ZEMOE001", " 5\n 15\n 0\n 0\n", ""},
    {"simple_diode", "ZEMOF001", " 0\n 7\n 0\n 0\n", ""},
    {"led", "ZEMOF001", " 1\n 8\n 1\n 3\n", ""},
    {"zener", "ZEMOF001", " 2\n 9\n 2\n 4\n", ""},
};

// Our own small generator, so a seed means the same stream on every machine.
struct Lcg {
  std::uint32_t state;
  std::uint32_t next(std::uint32_t n) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % n;
  }
};

// A stream of keys the pages know and others, extended codes included, written as a key
// script. M and Q are left out, so that the stream stays on its page (or wanders inside its
// program) instead of ending the run early.
std::string random_keys(std::uint32_t seed, int count) {
  static const std::vector<std::string> kNamed = {
      "{ENTER}", "{TAB}", "{BS}",   "{UP}",   "{DOWN}",   "{LEFT}",   "{RIGHT}",
      "{HOME}",  "{END}", "{PGUP}", "{PGDN}", "{LBRACE}", "{RBRACE}", "{IDLE 3}"};
  static const std::string kPlain =
      "+-*/0123456789 abcdefghijklnoprstuvwxyzABCDEFGHIJKLNOPRSTUVWXYZ.,;:!\"#$%&'()<>=?@[]\\^_`|~";
  Lcg r{seed};
  std::string script;
  for (int i = 0; i < count; ++i) {
    const auto pick = r.next(10);
    if (pick < 5) {
      script += kPlain[r.next(static_cast<std::uint32_t>(kPlain.size()))];
    } else if (pick < 8) {
      script += kNamed[r.next(static_cast<std::uint32_t>(kNamed.size()))];
    } else {
      // Any extended code, the known ones among them.
      char code = static_cast<char>(32 + r.next(95));
      if (code == '}' || code == 'M' || code == 'Q' || code == 'm' || code == 'q') code = ';';
      script += std::string("{EXT ") + code + "}";
    }
  }
  return script;
}

void expect_valid_handoff(const std::string& content, const std::string& context) {
  std::size_t pos = 0;
  std::vector<std::string> items;
  while (auto item = next_item(content, pos)) items.push_back(*item);
  ASSERT_GE(items.size(), 4u) << context << ": \"" << content << "\"";
  const int limits[4] = {5, 28, 2, 4};
  for (int i = 0; i < 4; ++i) {
    const int v = to_integer(numeric_value(items[static_cast<std::size_t>(i)]));
    EXPECT_TRUE(v >= 0 && v <= limits[i])
        << context << ": item " << i + 1 << " \"" << items[static_cast<std::size_t>(i)] << "\"";
  }
}

class KeyFuzz : public ::testing::TestWithParam<Route> {};

constexpr std::uint32_t kSeeds[] = {1, 2, 3};
// Seeds that once found a fault stay here as cases.
constexpr std::uint32_t kPinnedSeeds[] = {0};

TEST_P(KeyFuzz, RandomKeysNeverBreakThePage) {
  const Route& route = GetParam();
  std::vector<std::uint32_t> seeds(std::begin(kSeeds), std::end(kSeeds));
  seeds.insert(seeds.end(), std::begin(kPinnedSeeds), std::end(kPinnedSeeds));
  for (std::uint32_t seed : seeds) {
    SuiteDir d;
    if (route.handoff) d.write("ZEMOPATH.TXT", route.handoff);
    const std::string before = d.read("ZEMOPATH.TXT");
    const std::string context = std::string(route.name) + " seed " + std::to_string(seed);
    // A slow bus keeps the frequency counter's one-second gates short in samples.
    const auto r =
        d.run(route.program, route.keys + random_keys(seed, route.count) + "M", "access_us=50");
    // Nothing may fail (a topic of the family's other programs shows its notice).
    EXPECT_EQ(r.exit_status, 0) << context << ": " << r.message;
    EXPECT_EQ(r.screen->clipped(), 0u) << context << ": drawing outside the screen";
    expect_valid_handoff(d.read("ZEMOPATH.TXT"), context);
    if (std::string(route.program) == "ZEMOJ001") {
      EXPECT_EQ(d.read("ZEMOPATH.TXT"), before) << context;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllPages, KeyFuzz, ::testing::ValuesIn(kRoutes),
                         [](const ::testing::TestParamInfo<Route>& p) {
                           return std::string(p.param.name);
                         });

// A walk through the whole suite from the menu, every key allowed, M and Q included.
TEST(KeyFuzzWalk, TheWholeSuiteFromTheMenu) {
  for (std::uint32_t seed = 10; seed < 16; ++seed) {
    SuiteDir d;
    const int start[] = {7, 8, 9, 10, 11, 24};
    d.write("ZEMOPATH.TXT", " 0\n " + std::to_string(start[seed % 6]) + "\n 0\n 0\n");
    Lcg r{seed};
    std::string script;
    for (int i = 0; i < 400; ++i) {
      const auto pick = r.next(20);
      if (pick == 0)
        script += "M";
      else if (pick == 1 && i > 300)
        script += "Q";
      else if (pick < 8)
        script += "{ENTER}";
      else
        script += random_keys(seed * 1000 + static_cast<std::uint32_t>(i), 1);
    }
    const auto res = d.run("ZEMOMENU", script, "access_us=50");
    const std::string context = "walk seed " + std::to_string(seed);
    // Nothing may fail (a topic of the family's other programs shows its notice).
    EXPECT_EQ(res.exit_status, 0) << context << ": " << res.message;
    EXPECT_EQ(res.screen->clipped(), 0u) << context;
    expect_valid_handoff(d.read("ZEMOPATH.TXT"), context);
  }
}

}  // namespace
}  // namespace voltwise
