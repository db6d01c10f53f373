/*
 * Reads the real-time clock once, so the whole seconds and the fraction belong to the same moment.
 */
#include "common/display/local_time.h"

#include <ctime>

namespace voltwise {

double local_seconds_since_midnight() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm local{};
  localtime_r(&ts.tv_sec, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + ts.tv_nsec / 1e9;
}

}  // namespace voltwise
