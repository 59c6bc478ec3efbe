// The settings form the equipment library shows for this driver. Its Port
// and Speed lists are the serial backend's (device/serial_port.h:
// kFormPorts, the devices serialDeviceForFormIndex names, and kFormSpeeds),
// put in place of %PORTS% and %SPEEDS% once, when the library loads; the
// page of the standard fiscal methods' settings goes in place of %RECEIPT%.
#include <string>
#include <string_view>

#include "device/serial_port.h"
#include "driver/driver.h"

namespace ostrel::driver {
namespace {

const std::u16string_view kSettingsTemplate =
    u"<?xml version=\"1.0\" encoding=\"UTF-8\" ?> "
    u"<Settings>  "
    u"  <Page Caption=\"Параметры\">  "
    u"<Group Caption=\"Параметры подключения\">  "
    u"<Parameter Name=\"Model\" Caption=\"Модель\" TypeValue=\"Number\">"
    u"<ChoiceList>"
    u"<Item Value=\"0\">Datecs FP-T88</Item>"
    u"<Item Value=\"1\">Datecs FP-T260</Item>"
    u"<Item Value=\"2\">Datecs FP-320</Item>"
    u"<Item Value=\"3\">Datecs CMP-10M</Item>"
    u"<Item Value=\"4\">Datecs FP-101 SMART</Item>"
    u"</ChoiceList>"
    u"</Parameter>"
    u"<Parameter Name=\"Port\" Caption=\"Порт\" TypeValue=\"Number\" DefaultValue=\"0\">"
    u"<ChoiceList>"
    u"%PORTS%"
    u"</ChoiceList>"
    u"</Parameter>"
    u"<Parameter Name=\"Speed\" Caption=\"Скорость\" TypeValue=\"Number\" DefaultValue=\"3\">"
    u"<ChoiceList>"
    u"%SPEEDS%"
    u"</ChoiceList>"
    u"</Parameter>"
    u"</Group>"
    u"</Page>"
    u"%RECEIPT%"
    u"</Settings>";

std::u16string wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// <Item Value="index">label</Item> for each label.
template <class Labels>
std::u16string choiceItems(const Labels& labels, size_t count) {
  std::u16string items;
  for (size_t i = 0; i < count; ++i)
    items += u"<Item Value=\"" + wide(std::to_string(i)) + u"\">" + wide(labels(i)) + u"</Item>";
  return items;
}

std::u16string settingsXml() {
  std::u16string xml(kSettingsTemplate);
  auto put = [&xml](std::u16string_view mark, const std::u16string& items) {
    xml.replace(xml.find(mark), mark.size(), items);
  };
  put(u"%PORTS%", choiceItems([](size_t i) { return std::string(kFormPorts[i]); }, kFormPortCount));
  put(u"%SPEEDS%", choiceItems([](size_t i) { return std::to_string(kFormSpeeds[i]); }, std::size(kFormSpeeds)));
  put(u"%RECEIPT%", StandardSettingsPage());
  return xml;
}

const std::u16string kSettingsText = settingsXml();

}  // namespace

extern const std::u16string_view kSettingsXml;
const std::u16string_view kSettingsXml = kSettingsText;

}  // namespace ostrel::driver
