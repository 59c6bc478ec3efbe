// The ports of Windows: COMn is the device \\.\COMn; the settings form
// offers COM1 to COM9, and a larger index names COM(index+1) as well.
#include <iterator>

#include "device/serial_port.h"

namespace ostrel {

const char* const kFormPorts[] = {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9"};
const size_t kFormPortCount = std::size(kFormPorts);

namespace {
constexpr int kLastFormIndex = 254;
}  // namespace

std::string serialDeviceForNumber(int n) {
  if (n < 1) return std::string();
  return "\\\\.\\COM" + std::to_string(n);
}

std::string serialDeviceForFormIndex(long long index) {
  if (index < 0 || index > kLastFormIndex) return std::string();
  return serialDeviceForNumber(static_cast<int>(index) + 1);
}

std::string serialDeviceForSetting(const std::string& setting) {
  if (setting.empty()) return std::string();
  long long n = comPortNumber(setting);
  if (n >= 0) return serialDeviceForNumber(static_cast<int>(n));
  return "\\\\.\\" + setting;
}

}  // namespace ostrel
