/*
 * Predicts which device a step will open by running the component's own SetParameter and OpenPort
 * handlers on a throwaway context. The values are converted to the component's variant layout and
 * the handler runs. The context's port factory hands out NotingPort objects, which write the
 * requested device into the caller's string and refuse to open. portUse reads the method table's
 * traits to tell which calls matter to the real-printer check.
 */
#include "ports.h"

#include <cstring>
#include <deque>

#include "addin/call.h"
#include "addin/registry.h"
#include "device/clock.h"
#include "driver/driver.h"
#include "status/status.h"

namespace addinhost {
namespace {

// The setting SetParameter names the port by.
constexpr char16_t kPortSetting[] = u"Port";

// The memcpy in runOnFreshContext depends on the two variant types having the same size.
static_assert(sizeof(tVariant) == sizeof(abihost::RawVariant), "the component's variant is the host's");

// A port that opens nothing and keeps the device it was asked to open.
class NotingPort final : public ostrel::SerialPort {
 public:
  explicit NotingPort(std::string& device) : device_(device) {}
  uint8_t open(const std::string& device, uint32_t) override {
    device_ = device;
    // Refusing to open keeps the handler from going further; the device it asked for has already
    // been recorded.
    return ostrel::kOpenFailed;
  }
  ostrel::OpenFailure openFailure() const override { return ostrel::OpenFailure::Missing; }
  bool isOpen() const override { return false; }
  bool close() override { return true; }
  bool hungUp() override { return false; }
  uint8_t reopen() override { return ostrel::kOpenFailed; }
  bool writeAll(const uint8_t*, size_t) override { return false; }
  int readSome(uint8_t*, size_t, uint32_t) override { return -1; }

 private:
  // This refers to the `device` string in runOnFreshContext, which outlives the context and every
  // port made for it.
  std::string& device_;
};

// Runs `method` on `args` as the component does, with a fresh context.
// False when the method refuses them.
template <class Method, class After>
bool runOnFreshContext(Method method, const std::vector<abihost::Value>& args, std::string& device, After after) {
  // toRaw puts converted text in `storage`; elements of a deque stay at the same address as it
  // grows, so each one outlives the raw variants until this function returns.
  std::deque<std::string> storage;
  std::vector<abihost::RawVariant> raw(args.size());
  for (size_t i = 0; i < args.size(); ++i) args[i].toRaw(raw[i], storage);
  std::vector<tVariant> variants(args.size());
  if (!args.empty()) std::memcpy(variants.data(), raw.data(), sizeof(tVariant) * args.size());
  ostrel::HostCall call(nullptr, variants.data(), static_cast<long>(variants.size()), nullptr);
  ostrel::CommandContext context(ostrel::systemClock(), ostrel::linkTimings(),
                                 [&device] { return std::make_unique<NotingPort>(device); });
  // When the handler refuses the arguments, `after` is skipped, but `device` keeps whatever a port
  // had recorded before that.
  if (!method(context, call)) return false;
  after(context);
  return true;
}

}  // namespace

PortUse portUse(std::u16string_view method) {
  long n = ostrel::findMethod(method);
  if (n < 0) return PortUse::None;
  uint8_t traits = ostrel::methodDef(static_cast<int>(n)).traits;
  // The first matching trait wins, in the order Setting, OpensSetting, OpensNumber.
  if (traits & ostrel::kSetsPort) return PortUse::Setting;
  if (traits & ostrel::kOpensSetPort) return PortUse::OpensSetting;
  if (traits & ostrel::kOpensNumberedPort) return PortUse::OpensNumber;
  return PortUse::None;
}

bool setsPort(const std::vector<abihost::Value>& values) {
  // There must be exactly two values, and the first must be the text "Port": ("Port",
  // "/dev/pts/3") is true, while ("Speed", "9600") is false.
  return values.size() == 2 && values[0].type == abihost::layout::VT_PWSTR && values[0].text == kPortSetting;
}

std::string portDevice(const abihost::Value& value) {
  std::string device;
  runOnFreshContext(
      ostrel::Bind<ostrel::driver::SetParameter>, {abihost::Value::text_(kPortSetting), value}, device,
      [&device](ostrel::CommandContext& c) { device = ostrel::driver::SettingDevice(c.driver().settings); });
  return device;
}

std::string openPortDevice(const std::vector<abihost::Value>& args) {
  std::string device;
  // `device` is filled only if OpenPort tries to open a port; if it never asks for one, the result
  // is empty.
  runOnFreshContext(ostrel::Bind<ostrel::status::OpenPort>, args, device, [](ostrel::CommandContext&) {});
  return device;
}

}  // namespace addinhost
