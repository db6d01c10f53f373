// The value-or-error type and the owning handles.
#include "common/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/handle.h"

namespace voltwise {
namespace {

// Checks that a Result holds either a value or an error line, and that the owning handle and the
// scope guard act once at the right time. parse_digit and check_digit return Results of different
// types, so a test can follow one error from the first to the second. RecordClose adds each closed
// handle to the shared vector closed, which the handle test empties first and then compares in
// order.
Result<int> parse_digit(char c) {
  if (c < '0' || c > '9') return fail(std::string("\"") + c + "\" is not a digit");
  return c - '0';
}

// Passes a failure of another kind of Result on unchanged.
Result<void> check_digit(char c) {
  auto r = parse_digit(c);
  if (!r) return r.error_value();
  return {};
}

TEST(Result, HoldsAValueOrTheErrorLine) {
  const auto good = parse_digit('7');
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, 7);

  const auto bad = parse_digit('x');
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "\"x\" is not a digit");

  EXPECT_TRUE(check_digit('3').ok());
  const auto passed_on = check_digit('?');
  ASSERT_FALSE(passed_on.ok());
  EXPECT_EQ(passed_on.error(), "\"?\" is not a digit");
}

TEST(Result, AStringValueIsNotTakenForAnError) {
  const Result<std::string> text = std::string("a value");
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, "a value");
  // fail() marks its text as an error, so a string can be the value above and the failure here.
  const Result<std::string> error = fail("a failure");
  ASSERT_FALSE(error.ok());
  EXPECT_EQ(error.error(), "a failure");
}

TEST(Result, MovesAValueThatCannotBeCopied) {
  Result<std::unique_ptr<int>> r = std::make_unique<int>(5);
  ASSERT_TRUE(r.ok());
  // A unique_ptr can't be copied, so value() must be called on an rvalue to move it out.
  std::unique_ptr<int> taken = std::move(r).value();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(*taken, 5);
}

std::vector<int> closed;
struct RecordClose {
  void operator()(int h) const { closed.push_back(h); }
};
using TestHandle = UniqueHandle<int, RecordClose, -1>;

TEST(UniqueHandle, ClosesWhatItHoldsOnceAndNothingElse) {
  closed.clear();
  {
    TestHandle empty;
    TestHandle a(3);
    TestHandle b(std::move(a));
    EXPECT_EQ(b.get(), 3);
    TestHandle c(4);
    c = std::move(b);  // 4 closes, 3 moves on
    EXPECT_EQ(closed, std::vector<int>{4});
    TestHandle kept(5);
    EXPECT_EQ(kept.release(), 5);
    c.reset(6);  // 3 closes
  }
  // The assignment closes 4, reset() closes 3 and the end of the scope closes 6. The released 5,
  // the empty handle and the moved-from a and b leave no entry.
  EXPECT_EQ(closed, (std::vector<int>{4, 3, 6}));
}

TEST(ScopeGuard, RunsAtTheEndUnlessDismissed) {
  std::vector<std::string> ran;
  {
    ScopeGuard kept([&] { ran.push_back("kept"); });
    ScopeGuard dropped([&] { ran.push_back("dropped"); });
    dropped.dismiss();
    EXPECT_TRUE(ran.empty());
  }
  EXPECT_EQ(ran, std::vector<std::string>{"kept"});
}

}  // namespace
}  // namespace voltwise
