// The settings form's Port and Speed lists as this system's build writes
// them: every Port item is a form index whose label names the device the
// driver opens for that index, and the Speed items are the rates the driver
// uses. (The Linux text is checked whole through the binary interface,
// tests/abi.)
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "device/serial_port.h"

namespace ostrel::driver {
extern const std::u16string_view kSettingsXml;
}  // namespace ostrel::driver

namespace ostrel {
namespace {

// The labels of one parameter's <Item Value="i">label</Item>, checking that
// the values run 0, 1, 2, ... in order.
std::vector<std::string> itemLabels(std::u16string_view xml, std::u16string_view parameter) {
  std::vector<std::string> labels;
  size_t at = xml.find(u"<Parameter Name=\"" + std::u16string(parameter) + u"\"");
  size_t end = xml.find(u"</Parameter>", at);
  for (size_t item = xml.find(u"<Item Value=\"", at); item < end; item = xml.find(u"<Item Value=\"", item + 1)) {
    std::string index = std::to_string(labels.size());
    std::u16string value = u"<Item Value=\"" + std::u16string(index.begin(), index.end()) + u"\">";
    EXPECT_EQ(xml.substr(item, value.size()), value);
    size_t close = xml.find(u"</Item>", item);
    std::u16string_view label = xml.substr(item + value.size(), close - item - value.size());
    labels.emplace_back(label.begin(), label.end());
  }
  return labels;
}

TEST(SettingsForm, EachPortItemNamesTheDeviceOfItsIndex) {
  std::vector<std::string> labels = itemLabels(driver::kSettingsXml, u"Port");
  ASSERT_EQ(labels.size(), kFormPortCount);
  for (size_t i = 0; i < labels.size(); ++i) {
    EXPECT_EQ(labels[i], kFormPorts[i]);
    EXPECT_FALSE(serialDeviceForFormIndex(static_cast<long long>(i)).empty()) << i;
    EXPECT_EQ(serialDeviceForSetting(labels[i]), serialDeviceForFormIndex(static_cast<long long>(i))) << labels[i];
  }
}

TEST(SettingsForm, SpeedItemsAreTheRatesOfTheirIndexes) {
  std::vector<std::string> labels = itemLabels(driver::kSettingsXml, u"Speed");
  ASSERT_EQ(labels.size(), std::size(kFormSpeeds));
  for (size_t i = 0; i < labels.size(); ++i)
    EXPECT_EQ(labels[i], std::to_string(serialSpeedForSetting(static_cast<int32_t>(i)))) << i;
  EXPECT_EQ(serialSpeedForSetting(14400), 14400u);  // not an index: a rate as it stands
}

}  // namespace
}  // namespace ostrel
