/*
 * Checks turning floats into text, reading text back as floats, and rounding floats to whole
 * numbers. Tables pin exact results, and rounding is also held against std::nearbyint, which takes
 * halves to even in the default rounding mode. The last test joins both text directions.
 */
#include "common/numbers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace voltwise {
namespace {

TEST(NumberText, NumberForm) {
  // A minus or a blank comes first, and no zero stands before the point: 0.5 gives " .5", -0.5
  // gives "-.5".
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {7, " 7"},
      {0, " 0"},
      {-7, "-7"},
      {0.5f, " .5"},
      {-0.5f, "-.5"},
      {12.5f, " 12.5"},
      {1234567, " 1234567"},
      {1.5e7f, " 1.5E+07"},
      {16.3f, " 16.3"},
      {1413.3f, " 1413.3"},
      {0.25f, " .25"},
      {0.001f, " .001"},
      {1.0f / 3, " .3333333"},
      {2.0f / 3, " .6666667"},
      {100, " 100"},
      {888, " 888"},
      {1e-9f, " 1E-09"},
      {22.09f, " 22.09"},
  };
  for (const auto& c : cases) EXPECT_EQ(number_text(c.value), c.text) << c.value;
}

TEST(NumericValue, ReadsTheLeadingNumber) {
  // Blanks between digits are skipped (" 1 2 " is 12), a second point ends the number, and &HFFFF
  // wraps to -1 as signed 16 bits.
  const struct {
    const char* text;
    float value;
  } cases[] = {
      {" 7", 7},      {"7", 7},       {"-.5", -0.5f}, {" 12.5", 12.5f},  {"&H378", 888},
      {"&H278", 632}, {"&H3BC", 956}, {"&h10", 16},   {"", 0},           {"abc", 0},
      {"12abc", 12},  {" 1 2 ", 12},  {"1E3", 1000},  {"2.5E-1", 0.25f}, {"1E", 1},
      {"+4", 4},      {"-", 0},       {"&HFFFF", -1}, {"1.5.2", 1.5f},   {"4.7", 4.7f},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(numeric_value(c.text), c.value) << c.text;
}

TEST(ToInteger, RoundsHalvesToEven) {
  // 1e20 doesn't fit an int, so the largest int is expected.
  const struct {
    float value;
    int whole;
  } cases[] = {{2.5f, 2},      {3.5f, 4},    {-2.5f, -2}, {0.5f, 0},   {1.5f, 2},
               {176.82f, 177}, {0.4999f, 0}, {-0.6f, -1}, {14.0f, 14}, {1e20f, 2147483647}};
  for (const auto& c : cases) EXPECT_EQ(to_integer(c.value), c.whole) << c.value;
  // Across the range pages use and past it, as the library's rounding does.
  for (float v = -5e6f; v < 5e6f; v += 1234.375f)
    ASSERT_EQ(to_integer(v), static_cast<int>(std::nearbyint(v))) << v;
  // Adding 0.5 to 0.49999997f gives 1 in float arithmetic, so rounding that way would miss the
  // expected 0.
  for (float v : {4194303.5f, 4194304.5f, -4194303.5f, 8388607.0f, 0.49999997f, -0.49999997f})
    EXPECT_EQ(to_integer(v), static_cast<int>(std::nearbyint(v))) << v;
}

TEST(NumberText, RoundTripsThroughNumericValue) {
  for (float v : {0.1f, 3.14159f, -273.15f, 99999.99f, 1e6f, 0.003703704f})
    EXPECT_FLOAT_EQ(numeric_value(number_text(v)), v) << v;
}

}  // namespace
}  // namespace voltwise
