// The device addin-host follows for a call is the device the component
// opens: every settings form index and a few names, given as numbers and as
// texts, against the component's own naming of this system.
#include <gtest/gtest.h>

#include "device/serial_port.h"
#include "ports.h"

namespace addinhost {
namespace {

using abihost::Value;

TEST(Ports, EveryFormIndexNamesTheComponentsDevice) {
  for (size_t i = 0; i < ostrel::kFormPortCount; ++i) {
    const std::string device = ostrel::serialDeviceForFormIndex(static_cast<long long>(i));
    const std::string digits = std::to_string(i);
    EXPECT_EQ(portDevice(Value::i4(static_cast<int32_t>(i))), device) << i;
    EXPECT_EQ(portDevice(Value::r8(static_cast<double>(i))), device) << i;
    EXPECT_EQ(portDevice(Value::text_(std::u16string(digits.begin(), digits.end()))), device) << i;
    // The form's label names the same device as its index.
    const std::string label = ostrel::kFormPorts[i];
    EXPECT_EQ(portDevice(Value::text_(std::u16string(label.begin(), label.end()))), device) << label;
  }
}

TEST(Ports, NamesAndNumbersAsTheComponentReadsThem) {
  const struct {
    Value value;
    std::string device;
  } cases[] = {
      {Value::text_(u"COM3"), ostrel::serialDeviceForNumber(3)},
      {Value::text_(u"COM12"), ostrel::serialDeviceForNumber(12)},
      {Value::text_(u"COM3x"), ostrel::serialDeviceForSetting("COM3x")},  // POSIX: none
      {Value::text_(u"com3"), ostrel::serialDeviceForSetting("com3")},
      {Value::text_(u""), ""},
      {Value::i4(-1), ""},
      {Value::r8(2.5), ""},         // not a whole index
      {Value::boolean_(true), ""},  // not a text the setting takes
      {Value::i4(100000), ostrel::serialDeviceForFormIndex(100000)},
  };
  for (const auto& c : cases) EXPECT_EQ(portDevice(c.value), c.device) << c.value.toString();
}

TEST(Ports, OpenPortOpensTheDeviceOfItsNumber) {
  EXPECT_EQ(openPortDevice({Value::ui1(1), Value::ui4(115200)}), ostrel::serialDeviceForNumber(1));
  EXPECT_EQ(openPortDevice({Value::i4(10), Value::ui4(9600)}), ostrel::serialDeviceForNumber(10));
  EXPECT_EQ(openPortDevice({Value::i4(0), Value::ui4(9600)}), "");
  EXPECT_EQ(openPortDevice({Value::text_(u"x"), Value::ui4(9600)}), "");
}

TEST(Ports, UseIsKnownByTheComponentsHandler) {
  EXPECT_EQ(portUse(u"SetParameter"), PortUse::Setting);
  EXPECT_EQ(portUse(u"УстановитьПараметр"), PortUse::Setting);
  EXPECT_EQ(portUse(u"Open"), PortUse::OpensSetting);
  EXPECT_EQ(portUse(u"DeviceTest"), PortUse::OpensSetting);
  EXPECT_EQ(portUse(u"OpenPort"), PortUse::OpensNumber);
  EXPECT_EQ(portUse(u"CloseReceipt"), PortUse::None);
  EXPECT_EQ(portUse(u"NoSuchMethod"), PortUse::None);
  EXPECT_TRUE(setsPort({Value::text_(u"Port"), Value::i4(0)}));
  EXPECT_FALSE(setsPort({Value::text_(u"Speed"), Value::i4(0)}));
}

}  // namespace
}  // namespace addinhost
