// What the two systems' port names share: "COMn" and the settings form's
// speeds. Pure, so every build (including the fuzzers' fake port) shares one
// definition.
#include <climits>
#include <iterator>

#include "device/serial_port.h"

namespace ostrel {

long long comPortNumber(const std::string& setting) {
  if (setting.size() <= 3 || setting.compare(0, 3, "COM") != 0) return -1;
  long long n = 0;  // long is no wider than int on 32-bit targets
  for (size_t i = 3; i < setting.size(); ++i) {
    const char c = setting[i];
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
    if (n > INT_MAX) return -1;
  }
  return n;
}

uint32_t serialSpeedForSetting(int32_t speed) {
  if (speed >= 0 && speed < static_cast<int32_t>(std::size(kFormSpeeds))) return kFormSpeeds[speed];
  return static_cast<uint32_t>(speed);
}

}  // namespace ostrel
