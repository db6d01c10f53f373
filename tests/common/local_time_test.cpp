// The time of day the real-clock backends start the pages' timer from: local, not UTC.
#include "common/display/local_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

namespace voltwise {
namespace {

TEST(LocalTime, SecondsSinceLocalMidnight) {
  const char* before = std::getenv("TZ");
  const std::string saved = before ? before : "";
  // Three hours east of UTC, no summer time.
  setenv("TZ", "XYZ-3", 1);
  tzset();
  const double utc_s = static_cast<double>(std::time(nullptr) % 86400);
  const double local_s = local_seconds_since_midnight();
  if (before)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  const double want_s = std::fmod(utc_s + 3 * 3600, 86400);
  // Within a second of it (across midnight the difference is a day less a second).
  const double diff_s = std::fmod(local_s - want_s + 86400, 86400);
  EXPECT_TRUE(diff_s < 1.5 || diff_s > 86400 - 1.5) << local_s << " against " << want_s;
  EXPECT_GE(local_s, 0);
  EXPECT_LT(local_s, 86400);
}

}  // namespace
}  // namespace voltwise
