// What makes a run irreversible on a real printer: the methods that print a
// fiscal document or a report, or open the cash drawer, and whether a port is
// the simulator's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "abihost/value.h"

namespace addinhost {

// True for a method (by its English name) that prints a fiscal receipt or a
// report, registers money on a receipt, or opens the cash drawer. DirectIO
// counts: it sends whatever command it is given.
bool printsOrOpensDrawer(std::u16string_view english);
// One call of a run as the real-printer check sees it before the run.
struct PlannedCall {
  std::u16string method;     // the English name; empty for a property, attach or new
  bool valuesKnown = false;  // false when a value is kept only during the run
  std::vector<abihost::Value> values;
};

// Whether the calls may run. When one prints or opens the drawer and a port
// they name (SetParameter "Port", OpenPort's number; Open or DeviceTest
// before either: the component's own setting) is not a pseudo-terminal, it
// asks on the terminal: true when the user types YES, or at once with `yes`
// (--yes). Without a terminal on standard input it refuses with a message
// naming --yes.
bool confirmPrinting(const std::vector<PlannedCall>& calls, bool yes);

}  // namespace addinhost
