// The simple diode page: the range and REF texts, their caps, and the output held at REF.
#include <gtest/gtest.h>

#include "diode_support.h"

namespace voltwise {
namespace {

using namespace voltwise::testing;

// Trace pixels (colour 11) inside the input box and the output box.
Span input_trace(const Screen& s) { return trace_span(s, 15, 193, 28, 322, 11); }
Span output_trace(const Screen& s) { return trace_span(s, 446, 625, 28, 322, 11); }

TEST(SimpleDiode, PageAtEntry) {
  SuiteDir d;
  const auto r = d.run("ZEMOF001", "{IDLE 2}");
  ASSERT_EQ(r.exit_status, 0) << r.message;
  const Screen& s = *r.screen;
  EXPECT_EQ(screen_text(s, 2, 35, 12), "SIMPLE DIODE");
  EXPECT_EQ(screen_text(s, 8, 35, 14), " 0.0V TO 2.0V ");
  EXPECT_EQ(screen_text(s, 17, 33, 8), "REF 0.0V");
  EXPECT_EQ(screen_text(s, 17, 51, 4), "   0");
  EXPECT_EQ(screen_text(s, 17, 27, 4), " 0  ");
  EXPECT_EQ(screen_text(s, 24, 36, 10), "RANGE: \x18 \x19");
  // Input from 0 to 2 V, output from 0 to 1.3 V, on the 0 V line at y = 231.
  EXPECT_EQ(input_trace(s), (Span{91, 231}));
  EXPECT_EQ(output_trace(s), (Span{140, 231}));
  // The markers stand beside the boxes in yellow.
  EXPECT_EQ(count_colour(s, 195, 28, 205, 322, 14), 11);
  EXPECT_EQ(count_colour(s, 436, 28, 444, 322, 14), 9);
}

TEST(SimpleDiode, RangeAndRefStepsAndCaps) {
  const struct {
    std::string keys;
    const char* range;
    const char* ref;
    Span output;
  } cases[] = {
      {repeat("{UP}", 1), " 0.1V TO 2.1V", " 0.0V", {133, 231}},
      {repeat("{UP}", 9), " 0.9V TO 2.9V", " 0.0V", {77, 217}},
      {repeat("{UP}", 12), " 0.9V TO 2.9V", " 0.0V", {77, 217}},
      {repeat("{DOWN}", 13), "-1.3V TO 0.7V", " 0.0V", {231, 231}},
      {repeat("{DOWN}", 15), "-1.3V TO 0.7V", " 0.0V", {231, 231}},
      {repeat("+", 5), " 0.0V TO 2.0V", " 0.5V", {140, 196}},
      {repeat("+", 27), " 0.0V TO 2.0V", " 2.7V", {42, 42}},
      {repeat("+", 30), " 0.0V TO 2.0V", " 2.7V", {42, 42}},
      {repeat("-", 13) + repeat("{DOWN}", 13), "-1.3V TO 0.7V", "-1.3V", {231, 322}},
      {repeat("-", 16), " 0.0V TO 2.0V", "-1.3V", {140, 280}},
      {repeat("+", 27) + repeat("-", 27), " 0.0V TO 2.0V", " 0.0V", {140, 231}},
      {"{EXT h}{EXT h}", " 0.2V TO 2.2V", " 0.0V", {126, 231}},
      {"x{LEFT}{EXT M}*", " 0.0V TO 2.0V", " 0.0V", {140, 231}},
  };
  for (const auto& c : cases) {
    SuiteDir d;
    const auto r = d.run("ZEMOF001", c.keys);
    ASSERT_EQ(r.exit_status, 0) << r.message;
    const Screen& s = *r.screen;
    EXPECT_EQ(screen_text(s, 8, 35, 13), c.range) << c.keys;
    EXPECT_EQ(screen_text(s, 17, 36, 5), c.ref) << c.keys;
    EXPECT_EQ(output_trace(s), c.output) << c.keys;
  }
}

// Below REF + 0.7 V the output is REF exactly: a flat line at REF's height in every column
// where the input is low enough.
TEST(SimpleDiode, OutputHeldAtRef) {
  SuiteDir d;
  const auto r = d.run("ZEMOF001", repeat("+", 10));  // REF 1.0 V, input 0 to 2 V
  const Screen& s = *r.screen;
  ASSERT_EQ(screen_text(s, 17, 36, 5), " 1.0V");
  const int ref_y = 231 - 70;
  int flat_columns = 0;
  for (int x = 446; x <= 625; ++x) {
    const Span col = trace_span(s, x, x, 28, 322, 11);
    EXPECT_LE(col.bottom, ref_y) << x;  // never below REF
    flat_columns += col.top == ref_y && col.bottom == ref_y;
  }
  EXPECT_GT(flat_columns, 90);  // the input stays below 1.7 V for most of each turn
}

TEST(SimpleDiode, MLeavesForTheMenu) {
  for (const char* key : {"m", "M"}) {
    SuiteDir d;
    const auto r = d.run("ZEMOF001", std::string("{UP}") + key);
    EXPECT_EQ(r.outcome.last_program, "ZEMOMENU") << key;
    EXPECT_EQ(d.read("ZEMOPATH.TXT"), "0\n0\n 0\n0\n");
  }
}

}  // namespace
}  // namespace voltwise
