// The local time of day, which the pages' timer (timer_seconds) counts from in every backend
// that runs on the real clock.
#pragma once

namespace voltwise {

// Seconds since local midnight, with the fraction of the second.
double local_seconds_since_midnight();

}  // namespace voltwise
