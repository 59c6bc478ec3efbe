// OpenPort and ClosePort: the script's own port.
#include "status/status.h"

namespace ostrel::status {

// A current port that hung up is not "already open": it is released and
// the device opened again.
bool OpenPort(CommandContext& context, Call& call) {
  if (context.port().open && !context.currentHungUp()) {
    call.resultUI1(kOpenAlreadyOpen);
    return true;
  }
  uint8_t number = 0;
  int32_t baud = 0;
  if (!call.byte(0, number) || !call.integer(1, baud)) return false;
  call.resultUI1(context.openScriptPort(number, static_cast<uint32_t>(baud), serialDeviceForNumber(number)));
  return true;
}

bool ClosePort(CommandContext& context, Call&) {
  context.closeCurrentPort();
  return true;
}

}  // namespace ostrel::status
