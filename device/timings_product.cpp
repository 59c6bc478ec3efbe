/*
 * Hands every caller the same fixed Timings, built on first use.
 */
#include "device/clock.h"

namespace ostrel {

const Timings& linkTimings() {
  static const Timings timings{60000, 1000, 3000, 500};
  return timings;
}

}  // namespace ostrel
