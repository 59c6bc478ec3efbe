// One serial port with the fixed line settings the printer protocol expects
// (8N1, no flow control, DTR/RTS off, no time-outs, 1024-byte queues).
//
// Error contract: open() returns a result code (0 success, 1 cannot open, 252
// queue sizes, 253 time-outs, 254 break, 255 purge); on any failure the device
// is released again and isOpen() is false, and openFailure() says why the
// system refused it. writeAll() and readSome() on a port that is not open fail
// at once. No call throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace ostrel {

// Why a device would not open, as the system said when the open failed: it
// does not exist, another program holds it, access is denied, or something
// else.
enum class OpenFailure { Missing, Busy, Denied, Other };

enum OpenCode : uint8_t {
  kOpenOk = 0,
  kOpenFailed = 1,
  kOpenAlreadyOpen = 8,
  kOpenQueueSizes = 252,
  kOpenTimeouts = 253,
  kOpenBreak = 254,
  kOpenPurge = 255,
};

class SerialPort {
 public:
  virtual ~SerialPort() = default;

  // Opens `device` exclusively (a port held by anyone else fails with 1) and
  // applies the line settings at `baud`. A rate the system refuses keeps the
  // previous rate and the sequence goes on. Steps a device cannot do at all
  // (a pseudo-terminal has no modem lines and no break) count as done.
  virtual uint8_t open(const std::string& device, uint32_t baud) = 0;
  // Why the last open() that answered kOpenFailed failed (Other before any).
  virtual OpenFailure openFailure() const = 0;
  virtual bool isOpen() const = 0;
  // Closes the device; true when the system reported it closed. The port is
  // not open afterwards in any case, and no longer counts as hung up.
  virtual bool close() = 0;
  // The device went away under an open port: the line hung up (a cable or a
  // USB adapter pulled, the far end of a pseudo-terminal closed) or a read or
  // write failed, and no close() came since. Asks the system without waiting.
  virtual bool hungUp() = 0;
  // Releases a port that hung up and opens the device of its last successful
  // open again at the same rate, as open() does; the result code of that
  // open. A port that did not come back stays hung up, so a later reopen()
  // may try again.
  virtual uint8_t reopen() = 0;
  // Writes every byte or fails (false) on the first error; returns once the
  // bytes have left the port, so the caller's clock then runs from the end
  // of the request on the line.
  virtual bool writeAll(const uint8_t* data, size_t size) = 0;
  // Waits up to `timeoutMs` for input without spinning and reads what has
  // arrived, at most `capacity` bytes. Returns the count (> 0), 0 when the
  // time passed in silence, -1 when the port is not open or failed (hang-up,
  // I/O error): such a port will not deliver.
  virtual int readSome(uint8_t* buffer, size_t capacity, uint32_t timeoutMs) = 0;
};

// The backend of this operating system.
std::unique_ptr<SerialPort> createSystemSerialPort();

// Port names, one backend file per system (port_names_posix.cpp,
// port_names_win.cpp; what they share is in port_names.cpp).

// The settings form's Port list: the label it shows for index i, i below
// kFormPortCount. On POSIX the labels are the devices (/dev/ttyS0 to
// /dev/ttyS8, /dev/ttyUSB0 to 3, /dev/ttyACM0 to 3), on Windows COM1 to COM9.
extern const char* const kFormPorts[];
extern const size_t kFormPortCount;

// The settings form's Speed list: the rate of index i.
constexpr uint32_t kFormSpeeds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

// The rate of a Speed setting: a form index is that index's rate, any other
// value is a rate as it stands.
uint32_t serialSpeedForSetting(int32_t speed);

// n of "COMn" (exactly "COM" and digits, at most INT_MAX), or -1.
long long comPortNumber(const std::string& setting);

// Device name of COM port number n: "/dev/ttyS{n-1}" on POSIX, "\\.\COMn" on
// Windows. Empty for n < 1 (no such port).
std::string serialDeviceForNumber(int n);

// Device name of the settings form's Port value `index`: the device of the
// label kFormPorts[index]; on Windows an index up to 254 beyond the list
// names COM(index+1) too. Empty for any other index.
std::string serialDeviceForFormIndex(long long index);

// Device name for the driver's Port setting: "COMn" names port n; on POSIX a
// text starting with "/" is a device path used as it stands; on Windows any
// other text is taken as a device name after "\\.\". Empty when nothing is
// named.
std::string serialDeviceForSetting(const std::string& setting);

}  // namespace ostrel
