// Every page and both menus under long seeded random key streams: no failure, no drawing outside
// the framebuffer (the sanitizer build also catches any stray memory access), and afterwards the
// hand-off file still holds four valid items.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "app/page_catalogue.h"
#include "common/numbers.h"
#include "common/text_files.h"
#include "support/suite_fixture.h"

namespace voltwise {

// A page as a test's parameter: its name, so that the tests' names stay the same from run to run.
// NOLINTNEXTLINE(readability-identifier-naming): the name GoogleTest looks for
void PrintTo(const PageRoute& page, std::ostream* out) { *out << page_name(page.title); }

namespace {

using testing::SuiteDir;

// Keys a seed on each page: fewer where each key waits out timed animation.
int key_count(const PageRoute& page) {
  return page.title == "Analogue-digital-analogue demo" ? 150 : 600;
}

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

class KeyFuzz : public ::testing::TestWithParam<PageRoute> {};

constexpr std::uint32_t kSeeds[] = {1, 2, 3};
// Seeds that once found a fault stay here as cases.
constexpr std::uint32_t kPinnedSeeds[] = {0};

TEST_P(KeyFuzz, RandomKeysNeverBreakThePage) {
  const PageRoute& page = GetParam();
  std::vector<std::uint32_t> seeds(std::begin(kSeeds), std::end(kSeeds));
  seeds.insert(seeds.end(), std::begin(kPinnedSeeds), std::end(kPinnedSeeds));
  for (std::uint32_t seed : seeds) {
    SuiteDir d;
    if (!page.handoff.empty()) d.write("ZEMOPATH.TXT", std::string(page.handoff));
    const std::string before = d.read("ZEMOPATH.TXT");
    const std::string context = page_name(page.title) + " seed " + std::to_string(seed);
    // A slow bus keeps the frequency counter's one-second gates short in samples.
    const auto r =
        d.run(std::string(page.program),
              std::string(page.keys) + random_keys(seed, key_count(page)) + "M", "access_us=50");
    // Nothing may fail (a topic of the family's other programs shows its notice).
    EXPECT_EQ(r.exit_status, 0) << context << ": " << r.message;
    EXPECT_EQ(r.screen->clipped(), 0u) << context << ": drawing outside the screen";
    expect_valid_handoff(d.read("ZEMOPATH.TXT"), context);
    if (page.program == "ZEMOJ001") {
      EXPECT_EQ(d.read("ZEMOPATH.TXT"), before) << context;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllPages, KeyFuzz,
                         ::testing::ValuesIn(page_catalogue().begin(), page_catalogue().end()),
                         [](const ::testing::TestParamInfo<PageRoute>& p) {
                           std::string name = page_name(p.param.title);
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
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
