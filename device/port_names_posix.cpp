// The ports of POSIX systems: COMn is /dev/ttyS{n-1}, the numbering Linux
// and Wine share, and the settings form adds the USB adapters.
#include <iterator>

#include "device/serial_port.h"

namespace ostrel {

const char* const kFormPorts[] = {
    "/dev/ttyS0",   "/dev/ttyS1",   "/dev/ttyS2",   "/dev/ttyS3",   "/dev/ttyS4",   "/dev/ttyS5",
    "/dev/ttyS6",   "/dev/ttyS7",   "/dev/ttyS8",   "/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2",
    "/dev/ttyUSB3", "/dev/ttyACM0", "/dev/ttyACM1", "/dev/ttyACM2", "/dev/ttyACM3",
};
const size_t kFormPortCount = std::size(kFormPorts);

std::string serialDeviceForNumber(int n) {
  if (n < 1) return std::string();
  return "/dev/ttyS" + std::to_string(n - 1);
}

// The form's labels are the devices themselves.
std::string serialDeviceForFormIndex(long long index) {
  if (index < 0 || index >= static_cast<long long>(kFormPortCount)) return std::string();
  return kFormPorts[index];
}

std::string serialDeviceForSetting(const std::string& setting) {
  if (!setting.empty() && setting[0] == '/') return setting;
  long long n = comPortNumber(setting);
  return n >= 0 ? serialDeviceForNumber(static_cast<int>(n)) : std::string();
}

}  // namespace ostrel
