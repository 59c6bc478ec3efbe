// The serial port on Windows: the kernel's communications calls. Waits are
// the driver's read time-outs, so no call spins while the line is quiet.
#include <windows.h>

#include <climits>
#include <string>

#include "device/serial_port.h"

namespace ostrel {

namespace {

constexpr DWORD kQueueSize = 1024;

// Why CreateFileA refused a port, from its error code at that moment. A COM
// port that another program holds answers "access denied", so that means
// busy here.
OpenFailure fromSystemError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: return OpenFailure::Missing;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return OpenFailure::Busy;
    default: return OpenFailure::Other;
  }
}

class WindowsSerialPort final : public SerialPort {
 public:
  ~WindowsSerialPort() override { close(); }

  uint8_t open(const std::string& device, uint32_t baud) override {
    if (handle_ != INVALID_HANDLE_VALUE) return kOpenAlreadyOpen;
    if (device.empty()) return refuse(OpenFailure::Missing);

    // Exclusive (no sharing), synchronous.
    const HANDLE handle =
        CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return refuse(fromSystemError(::GetLastError()));

    // The settings record from zero: 8N1, every flag (flow control, DTR and
    // RTS control, parity check, ...) and every character 0. A rate the
    // driver refuses leaves the previous settings, so the outcome is not
    // checked.
    DCB dcb;
    ZeroMemory(&dcb, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    dcb.BaudRate = baud;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    SetCommState(handle, &dcb);

    if (!PurgeComm(handle, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR))
      return fail(handle, kOpenPurge);
    if (!ClearCommBreak(handle)) return fail(handle, kOpenBreak);
    if (!setTimeouts(handle, 0, 0, 0)) return fail(handle, kOpenTimeouts);
    if (!SetupComm(handle, kQueueSize, kQueueSize)) return fail(handle, kOpenQueueSizes);

    handle_ = handle;
    device_ = device;
    baud_ = baud;
    hungUp_ = false;
    return kOpenOk;
  }

  OpenFailure openFailure() const override { return failure_; }

  bool isOpen() const override { return handle_ != INVALID_HANDLE_VALUE; }

  bool close() override {
    hungUp_ = false;
    if (handle_ == INVALID_HANDLE_VALUE) return false;
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return CloseHandle(handle) != 0;
  }

  // A removed device (a USB adapter pulled) fails every call on its handle.
  bool hungUp() override {
    if (hungUp_ || handle_ == INVALID_HANDLE_VALUE) return hungUp_;
    DWORD errors = 0;
    if (!ClearCommError(handle_, &errors, nullptr)) hungUp_ = true;
    return hungUp_;
  }

  uint8_t reopen() override {
    if (handle_ != INVALID_HANDLE_VALUE) {
      CloseHandle(handle_);
      handle_ = INVALID_HANDLE_VALUE;
    }
    const uint8_t code = device_.empty() ? refuse(OpenFailure::Missing) : open(device_, baud_);
    hungUp_ = code != kOpenOk;
    return code;
  }

  bool writeAll(const uint8_t* data, size_t size) override {
    if (handle_ == INVALID_HANDLE_VALUE) return false;
    size_t done = 0;
    while (done < size) {
      const size_t left = size - done;
      const DWORD chunk = left > MAXDWORD ? MAXDWORD : static_cast<DWORD>(left);
      DWORD wrote = 0;
      if (!WriteFile(handle_, data + done, chunk, &wrote, nullptr)) return lost(false);
      if (wrote == 0) return lost(false);  // the port takes nothing: it will not
      done += wrote;
    }
    // Returns once the driver has sent the bytes on the line; a driver that
    // cannot wait for that has them on their way all the same (a removed
    // device fails the write itself).
    FlushFileBuffers(handle_);
    return true;
  }

  // One byte is awaited with the driver's time-outs (interval and multiplier
  // MAXDWORD: the read returns as soon as a byte is there, or after the
  // constant), then whatever else is queued is taken without waiting. The
  // port's all-zero time-outs are restored afterwards.
  int readSome(uint8_t* buffer, size_t capacity, uint32_t timeoutMs) override {
    if (handle_ == INVALID_HANDLE_VALUE) return -1;
    if (buffer == nullptr || capacity == 0) return 0;
    if (capacity > INT_MAX) capacity = INT_MAX;

    const bool waits = timeoutMs > 0;
    const DWORD constant = timeoutMs >= MAXDWORD ? MAXDWORD - 1 : static_cast<DWORD>(timeoutMs);
    if (!setTimeouts(handle_, MAXDWORD, waits ? MAXDWORD : 0, waits ? constant : 0)) return lost(-1);

    int result = -1;
    DWORD got = 0;
    if (ReadFile(handle_, buffer, 1, &got, nullptr)) {
      result = static_cast<int>(got);
      if (got == 1 && capacity > 1) {
        DWORD errors = 0;
        COMSTAT stat;
        ZeroMemory(&stat, sizeof stat);
        if (ClearCommError(handle_, &errors, &stat) && stat.cbInQue > 0) {
          const DWORD more = stat.cbInQue < capacity - 1 ? stat.cbInQue : static_cast<DWORD>(capacity - 1);
          DWORD gotMore = 0;
          if (ReadFile(handle_, buffer + 1, more, &gotMore, nullptr)) result += static_cast<int>(gotMore);
        }
      }
    }
    if (!setTimeouts(handle_, 0, 0, 0) && result == 0) result = -1;
    return result < 0 ? lost(-1) : result;
  }

 private:
  static bool setTimeouts(HANDLE handle, DWORD interval, DWORD multiplier, DWORD constant) {
    COMMTIMEOUTS timeouts;
    ZeroMemory(&timeouts, sizeof timeouts);
    timeouts.ReadIntervalTimeout = interval;
    timeouts.ReadTotalTimeoutMultiplier = multiplier;
    timeouts.ReadTotalTimeoutConstant = constant;
    return SetCommTimeouts(handle, &timeouts) != 0;
  }

  uint8_t refuse(OpenFailure why) {
    failure_ = why;
    return kOpenFailed;
  }

  uint8_t fail(HANDLE handle, uint8_t code) {
    CloseHandle(handle);
    failure_ = OpenFailure::Other;
    return code;
  }

  // The device failed under the open port: it counts as hung up until a
  // close or a reopen. Returns `failed`, the caller's failure value.
  template <typename T>
  T lost(T failed) {
    hungUp_ = true;
    return failed;
  }

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  bool hungUp_ = false;
  OpenFailure failure_ = OpenFailure::Other;
  std::string device_;  // the last successful open's device and rate, for reopen()
  uint32_t baud_ = 0;
};

}  // namespace

std::unique_ptr<SerialPort> createSystemSerialPort() { return std::make_unique<WindowsSerialPort>(); }

}  // namespace ostrel
