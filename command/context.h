// The command context: everything a method may touch between the host's
// call and the bytes on the line. It owns the current port, the sequence
// counter, the exchange with its last answer, the LastCmd text and the
// equipment driver's devices, and offers each step of a printer command as
// one call. Ports come from an injected factory, so a method can be driven
// with a fake port and clock.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "device/clock.h"
#include "device/codes.h"
#include "device/link.h"
#include "device/serial_port.h"

namespace ostrel {

class Call;

using PortFactory = std::function<std::unique_ptr<SerialPort>()>;

// The serial line every command travels on.
struct PortState {
  // The port OpenPort opened (the driver's ports belong to their slots).
  std::unique_ptr<SerialPort> scriptPort;
  // The current port: the one the most recent OpenPort or Open made
  // current; null whenever no port is open.
  SerialPort* handle = nullptr;
  uint8_t number = 1;    // the script port's number, property Port
  uint32_t baud = 9600;  // the current port's rate, property Baud
  bool open = false;     // property IsOpen
};

constexpr int kDeviceSlots = 20;

// One device the equipment driver has connected.
struct DeviceSlot {
  std::unique_ptr<SerialPort> port;
  std::u16string identifier;  // the printer's serial number, as Open handed it out
  std::string devicePath;     // the device it opened, to refuse opening it twice
  bool inUse = false;
};

constexpr int kNonCashSums = 3;

// The equipment driver's settings, kept in memory only. The initial values
// are the defaults the settings form announces.
struct DriverSettings {
  std::u16string model;
  std::u16string port;       // "COM3", a device path, or a form index as text
  bool portIsIndex = false;  // the settings form's Port: index 0..8 names COM1..COM9
  int32_t speed = 0;         // a form index 0..7, or a rate
  std::u16string equipmentType;

  // What the standard fiscal methods send: the operator password, the tax
  // group for each VAT rate ("rate=group" pairs, "-" for no VAT), the
  // department for a line without one, and the card payment type for each
  // of CloseCheck's three non-cash sums.
  std::u16string password{std::begin(kDefaultPassword), std::end(kDefaultPassword) - 1};
  std::u16string taxGroups = u"20=1; 14=2; 7=3; 0=4; -=5";
  int32_t department = 1;
  std::array<int32_t, kNonCashSums> nonCashTypes{1, 2, 3};
  // Why the last value given for a setting of these was refused, by name;
  // a method that needs a refused setting fails with this reason rather
  // than use an older value.
  std::vector<std::pair<std::u16string, std::u16string>> refused;
};

// A sale or refund receipt OpenCheck opened and what its lines come to, so
// CloseCheck can tell a short payment before it pays.
struct StandardDocument {
  bool counted = false;  // false: no such receipt, or one the driver did not open
  int64_t totalCents = 0;
};

struct DriverState {
  DriverSettings settings;
  std::array<DeviceSlot, kDeviceSlots> slots;
  StandardDocument document;
};

class CommandContext {
 public:
  CommandContext(Clock& clock, const Timings& timings, PortFactory ports);

  // The state after Init: no port, counter 255, an empty answer, no
  // devices, no port failure. LastCmd and the driver's settings are kept.
  void reset();

  // ---- ports ----
  // The current port and the script's port, read only: the operations below
  // are the only writers, so "current" always names an open port or none.
  const PortState& port() const { return port_; }
  std::unique_ptr<SerialPort> newPort() const { return ports_(); }
  // Closes a port object; if it was the current port, no port is current
  // any more and IsOpen becomes false, so nothing is written to a closed
  // device. The next command is preceded by the status request again.
  bool closePort(SerialPort& port);
  // True when the current port's device has gone away (a pulled adapter).
  bool currentHungUp() const { return port_.open && port_.handle && port_.handle->hungUp(); }
  // OpenPort's work: records the script's port number and rate, lets go of
  // the script's previous port (and of a current port that hung up), opens
  // `device` (none when empty) and makes it current. The open's result code.
  uint8_t openScriptPort(uint8_t number, uint32_t baud, const std::string& device);
  // ClosePort's work: closes the current port, if one is open, with the
  // pause the printer needs, and leaves none current.
  void closeCurrentPort();
  // Makes `port` current at `baud` and open, and hands back what was current
  // before, so a port that fails its first exchange can give way again.
  struct Current {
    SerialPort* handle;
    uint32_t baud;
    bool open;
  };
  Current makeCurrent(SerialPort& port, uint32_t baud);
  void restoreCurrent(const Current& previous);
  // The pause the printer needs after a port closes.
  void pauseAfterClose() { clock_.sleepMs(timings_.closePauseMs); }
  // The pause between the last-receipt query and its copy.
  void pauseBeforeCopy() { clock_.sleepMs(timings_.copyPauseMs); }

  // ---- LastCmd ----
  const std::u16string& lastCmd() const { return lastCmd_; }
  void setLastCmd(std::u16string_view text) { lastCmd_ = text; }
  // Passes the text arguments of `mask` (bit i: argument i) through LastCmd
  // in turn, so afterwards it holds the last of them.
  void passThroughLastCmd(const Call& call, uint16_t mask);

  // ---- the command steps ----
  // Advances the sequence `advances` times, then sends command `code` with
  // `data` on the current port and reads its answer. A current port that
  // hung up is opened again first (see reopenIfHungUp()).
  void send(uint8_t code, std::string_view data, int advances = 1);
  // A further command of the same method: the counter grows by one plainly.
  void sendNext(uint8_t code, std::string_view data);
  // The status request with the password alone.
  void requestStatus(std::string_view data) { send(code::kStatus, data); }
  // Advances the sequence without sending anything.
  void advance() { link_.advanceSequence(); }

  // ---- the last answer ----
  const Answer& answer() const { return link_.answer(); }
  Answer& answer() { return link_.answer(); }
  // True when the printer answered and took the command ("0000").
  bool accepted() const;
  // The device code as text, and its message, for the error properties.
  std::u16string errorCodeText() const;
  std::u16string_view errorMessage() const;

  // ---- a failure of the driver's own ----
  // What GetLastError reports in place of the last answer after the driver
  // failed before or beside the printer (a port it could not use, a setting
  // or an argument it refused, a payment short of the total):
  // "<message>: <code>"; empty when the last answer stands. The next
  // exchange, and Init, clear it.
  const std::u16string& driverError() const { return driverError_; }
  void setDriverError(std::u16string text) { driverError_ = std::move(text); }
  void clearDriverError() { driverError_.clear(); }
  // What GetLastError reports: the driver's own failure, else the last
  // answer's message and code ("Нет ошибки: 0000").
  std::u16string lastErrorText() const;

  // ---- the equipment driver ----
  DriverState& driver() { return driver_; }
  // The port of the connected device with this identifier, or null.
  SerialPort* findDevice(std::u16string_view identifier);

 private:
  bool prime();
  bool reopenIfHungUp();

  Clock& clock_;
  const Timings& timings_;
  PortFactory ports_;
  Link link_;
  PortState port_;
  std::u16string lastCmd_;
  std::u16string driverError_;
  DriverState driver_;
  // False until the printer on the current port has answered once since
  // Init or the last close (see prime()).
  bool primed_ = false;
};

}  // namespace ostrel
