// OpenPort and ClosePort: the script's own port.
#include "status/status.h"

namespace ostrel::status {

// A current port that hung up is not "already open": it is released and
// the device opened again.
// The arguments are read only when the port is to be opened.
Outcome OpenPort(CommandContext& context, Arg numberArg, Arg baudArg) {
  if (context.port().open && !context.currentHungUp()) return Outcome::Answer(uint8_t{kOpenAlreadyOpen});
  int32_t number = 0;
  int32_t baud = 0;
  if (!numberArg.integer(number) || !baudArg.integer(baud)) return Outcome::Refused();
  uint8_t port = static_cast<uint8_t>(number & 0xFF);
  return Outcome::Answer(context.openScriptPort(port, static_cast<uint32_t>(baud), serialDeviceForNumber(port)));
}

Outcome ClosePort(CommandContext& context) {
  context.closeCurrentPort();
  return Outcome::Answer();
}

}  // namespace ostrel::status
