/*
 * Decides, before any call is made, whether a run must be confirmed as a real-printer run.
 * confirmPrinting walks the planned calls in order. It collects the names of methods whose traits
 * mark them as printing, and the devices those calls open or name. Pseudo-terminals are then
 * dropped, and the user is asked (or --yes is checked) only when both lists are non-empty.
 */
#include "printing.h"

#include <cstdio>
#include <iostream>

#include "addin/registry.h"
#include "abihost/text.h"
#include "platform.h"
#include "ports.h"

namespace addinhost {

bool printsOrOpensDrawer(std::u16string_view english) {
  long n = ostrel::findMethod(english);
  // The kPrints trait also covers the methods that open the drawer.
  return n >= 0 && (ostrel::methodDef(static_cast<int>(n)).traits & ostrel::kPrints);
}

namespace {

// The devices a call opens or names, added to `ports`; `named` once the port
// is set, so an Open after that adds nothing.
void portsOf(const PlannedCall& call, bool& named, std::vector<std::string>& ports) {
  PortUse use = portUse(call.method);
  // When a step's values are known only during the run, a placeholder is recorded; it is not a
  // pseudo-terminal, so it counts as a real port.
  if (!call.valuesKnown) {
    if (use == PortUse::Setting || use == PortUse::OpensNumber) ports.push_back("(a port known only during the run)");
    return;
  }
  if (use == PortUse::Setting && setsPort(call.values)) {
    named = true;
    std::string device = portDevice(call.values[1]);
    ports.push_back(device.empty() ? "(an empty Port setting)" : device);
  } else if (use == PortUse::OpensNumber) {
    ports.push_back(openPortDevice(call.values));
  } else if (use == PortUse::OpensSetting && !named) {
    named = true;
    ports.push_back("(the component's default port)");
  }
}

bool confirmRealPrinter(const std::string& devices, const std::string& methods, bool yes) {
  std::fprintf(stderr,
               "addin-host: REAL PRINTER on %s: these calls print fiscal documents or reports\n"
               "  or open the drawer: %s. None of it can be taken back.\n",
               devices.c_str(), methods.c_str());
  // --yes skips the question, but the warning is still printed.
  if (yes) return true;
  if (!stdinIsTerminal()) {
    std::fprintf(stderr, "addin-host: no terminal to confirm on: nothing was sent; add --yes to run it\n");
    return false;
  }
  std::fprintf(stderr, "Type YES to go on: ");
  std::fflush(stderr);
  std::string answer;
  std::getline(std::cin, answer);
  // Only the exact answer "YES" goes on; "yes" or an empty line is treated as a refusal.
  if (answer == "YES") return true;
  std::fprintf(stderr, "addin-host: not confirmed: nothing was sent\n");
  return false;
}

}  // namespace

bool confirmPrinting(const std::vector<PlannedCall>& calls, bool yes) {
  std::string printing, real;
  std::vector<std::string> ports;
  bool named = false;
  for (const PlannedCall& c : calls) {
    portsOf(c, named, ports);
    std::string method = abihost::toUtf8(c.method);
    // Empty names are skipped, and a name already listed (found as a substring of the list) is not
    // added again.
    if (!method.empty() && printsOrOpensDrawer(c.method) && printing.find(method) == std::string::npos)
      printing += (printing.empty() ? "" : ", ") + method;
  }
  for (const auto& p : ports)
    if (!isPseudoTerminal(p) && real.find(p) == std::string::npos) real += (real.empty() ? "" : ", ") + p;
  // Printing calls on pseudo-terminal ports only, or real ports with no printing call, need no
  // confirmation.
  if (printing.empty() || real.empty()) return true;
  return confirmRealPrinter(real, printing, yes);
}

}  // namespace addinhost
