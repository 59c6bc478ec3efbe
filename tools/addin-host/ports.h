// Which device a call will open, as the component decides it: the step's
// values go through the component's own methods (linked from its static
// library) on a context whose ports only note the device they are asked for.
// The trace relays that device, and the real-printer check names it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "abihost/value.h"

namespace addinhost {

// What a method (by its English name) does with ports, known by the
// component's handler in its method table: SetParameter may set the Port
// setting, Open and DeviceTest open the port it names, OpenPort opens the
// port of its number and reports a failure only in its result code.
enum class PortUse { None, Setting, OpensSetting, OpensNumber };
PortUse portUse(std::u16string_view method);

// Whether SetParameter's values write the Port setting.
bool setsPort(const std::vector<abihost::Value>& values);

// The device SetParameter "Port" `value` makes the Port setting name (the one
// Open and DeviceTest use); empty when it names none.
std::string portDevice(const abihost::Value& value);

// The device OpenPort opens for its arguments; empty when it opens none.
std::string openPortDevice(const std::vector<abihost::Value>& args);

}  // namespace addinhost
