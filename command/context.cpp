#include "command/context.h"

#include <cstring>

#include "command/call.h"
#include "command/text.h"
#include "device/errors.h"

namespace ostrel {

CommandContext::CommandContext(Clock& clock, const Timings& timings, PortFactory ports)
    : clock_(clock), timings_(timings), ports_(std::move(ports)), link_(clock, timings) {}

void CommandContext::reset() {
  link_.reset();
  primed_ = false;
  port_ = PortState{};
  driverError_.clear();
  for (auto& slot : driver_.slots) slot = DeviceSlot{};
  driver_.document = StandardDocument{};
}

bool CommandContext::closePort(SerialPort& port) {
  bool closed = port.close();
  primed_ = false;
  if (port_.handle == &port) {
    port_.handle = nullptr;
    port_.open = false;
  }
  return closed;
}

uint8_t CommandContext::openScriptPort(uint8_t number, uint32_t baud, const std::string& device) {
  if (currentHungUp()) closePort(*port_.handle);
  port_.number = number;
  port_.baud = baud;
  // A new open replaces the script's previous port object; if it is still
  // open (another port became current since), it is released first.
  if (port_.scriptPort) {
    closePort(*port_.scriptPort);
    port_.scriptPort.reset();
  }
  port_.handle = nullptr;
  if (device.empty()) return kOpenFailed;
  auto opened = newPort();
  uint8_t code = opened->open(device, baud);
  if (code == kOpenOk) {
    port_.scriptPort = std::move(opened);
    port_.handle = port_.scriptPort.get();
    port_.open = true;
  }
  return code;
}

void CommandContext::closeCurrentPort() {
  if (port_.open) {
    if (port_.handle) closePort(*port_.handle);
    pauseAfterClose();
  }
  port_.open = false;
  port_.handle = nullptr;
}

CommandContext::Current CommandContext::makeCurrent(SerialPort& port, uint32_t baud) {
  Current previous{port_.handle, port_.baud, port_.open};
  port_.handle = &port;
  port_.baud = baud;
  port_.open = true;
  return previous;
}

void CommandContext::restoreCurrent(const Current& previous) {
  port_.handle = previous.handle;
  port_.baud = previous.baud;
  port_.open = previous.open;
}

void CommandContext::passThroughLastCmd(const Call& call, uint16_t mask) {
  for (int i = 15; i >= 0; --i) {
    if (mask & (1u << i)) {
      std::u16string text;
      if (call.text(i, text)) lastCmd_ = text;
      return;
    }
  }
}

void CommandContext::send(uint8_t code, std::string_view data, int advances) {
  for (int i = 0; i < advances; ++i) link_.advanceSequence();
  driverError_.clear();
  reopenIfHungUp();
  if (!primed_ && !prime()) return;
  link_.exchange(port_.handle, code, data);
}

// A USB adapter pulled and plugged back, or the far end of a line that closed
// and opened again: the current port is opened again, once per exchange,
// before the exchange would end in the time-out state on it. A reopened port
// is a closed one opened anew, so the status request goes first again.
bool CommandContext::reopenIfHungUp() {
  SerialPort* port = port_.handle;
  if (port == nullptr || !port->hungUp()) return false;
  primed_ = false;
  port->reopen();
  return true;
}

// A printer answers a frame whose sequence byte equals the last one it served
// from memory, without running it. A new instance's first byte comes from
// the clock and may meet the printer's last one, so before its first command
// a status request goes out with the byte just before the command's. The
// printer either serves it or repeats what it served under that byte (for
// any command: either is taken, and dropped), and in both cases its last
// byte is then the one before the command's, so the command's own byte is
// new for certain. When nothing comes back, the printer is not there: the
// command is not sent, and the time-out state stands for it.
bool CommandContext::prime() {
  const uint32_t counter = link_.sequenceCounter();
  link_.setSequenceCounter(counter - 1);
  link_.exchange(port_.handle, code::kStatus, std::string(kDefaultPassword) + ";", Link::Accept::AnyCommand);
  link_.setSequenceCounter(counter);
  primed_ = !link_.answer().timedOut;
  return primed_;
}

void CommandContext::sendNext(uint8_t code, std::string_view data) {
  link_.stepSequence();
  driverError_.clear();
  if (reopenIfHungUp() && !prime()) return;
  link_.exchange(port_.handle, code, data);
}

bool CommandContext::accepted() const {
  return !link_.answer().timedOut && std::strcmp(link_.answer().errorCode, "0000") == 0;
}

std::u16string CommandContext::errorCodeText() const {
  const char* code = link_.answer().errorCode;
  size_t n = 0;
  while (n < 4 && code[n]) ++n;
  return WideFromAnsi(std::string_view(code, n));
}

std::u16string_view CommandContext::errorMessage() const {
  return deviceErrorMessage(errorCodeText(), link_.answer().timedOut);
}

std::u16string CommandContext::lastErrorText() const {
  if (!driverError_.empty()) return driverError_;
  return std::u16string(errorMessage()).append(u": ").append(errorCodeText());
}

SerialPort* CommandContext::findDevice(std::u16string_view identifier) {
  SerialPort* found = nullptr;
  for (auto& slot : driver_.slots) {
    if (slot.inUse && slot.identifier == identifier) found = slot.port.get();
  }
  return found;
}

}  // namespace ostrel
