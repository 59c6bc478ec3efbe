/*
 * Relays bytes between a real serial device and a pty pair whose slave the component is given,
 * decoding each direction with its own WireReader and printing the frames with milliseconds since
 * start. start opens the device in raw mode, opens the pty, creates a wake pipe and launches run
 * on its own thread. run polls the pty master, the device and the wake pipe, passes bytes each way
 * and flushes an unfinished frame after 500 ms of silence in its direction. stop sets stopping_,
 * writes to the wake pipe so poll returns at once, joins the thread and closes every descriptor.
 */
#include "relay.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <vector>

namespace addinhost {
namespace {

// Leaves fd at -1, so closing twice or closing a descriptor that was never opened does nothing.
void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Silence after which an unfinished frame is shown as it is.
constexpr int kFlushAfterMs = 500;

}  // namespace

bool Relay::start(const std::string& device, std::string& error) {
  device_ = device;
  // O_NONBLOCK keeps a read in pass from stalling the relay loop; O_NOCTTY keeps the port from
  // becoming this process's controlling terminal.
  deviceFd_ = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (deviceFd_ < 0) {
    error = "cannot open port " + device + ": " + strerror(errno);
    return false;
  }
  // Only a terminal is switched to raw mode; a device for which isatty is false is relayed as it
  // is.
  if (isatty(deviceFd_) && !pty::makeRaw(deviceFd_)) {
    error = "cannot set up port " + device + ": " + strerror(errno);
    closeFd(deviceFd_);
    return false;
  }
  // Holding the slave open keeps the master readable while the component
  // has the port closed.
  if (!line_.open({/*holdSlave=*/true, /*slaveVmin=*/0, /*nonblockingMaster=*/true})) {
    error = line_.error();
    closeFd(deviceFd_);
    return false;
  }
  // The wake pipe lets stop break run out of poll without waiting for its 100 ms timeout; on
  // failure stop closes what was already opened, since no thread is running yet.
  if (pipe2(wake_, O_CLOEXEC) != 0) {
    error = "cannot open the pty " + line_.slavePath() + ": " + strerror(errno);
    stop();
    return false;
  }
  // The zero point for the millisecond stamps that print writes.
  begin_ = std::chrono::steady_clock::now();
  stopping_ = false;
  std::fprintf(out_, "trace: %s, relayed through the pty %s that the component is given\n", device_.c_str(),
               line_.slavePath().c_str());
  std::fflush(out_);
  thread_ = std::thread([this] { run(); });
  return true;
}

void Relay::stop() {
  if (thread_.joinable()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stopping_ = true;
    char c = 0;
    // Even without the wake byte, run sees stopping_ after at most one 100 ms poll timeout.
    if (::write(wake_[1], &c, 1) < 0) {
    }
    thread_.join();
  }
  // Also reached after a failed start; closeFd skips descriptors still at -1.
  closeFd(wake_[0]);
  closeFd(wake_[1]);
  line_.close();
  closeFd(deviceFd_);
}

void Relay::print(std::vector<WireEvent>& events, const char* direction) {
  if (events.empty()) return;
  // Example: 1234.5 ms after start every event of this batch is stamped 1234.5.
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin_).count();
  for (const auto& e : events) std::fputs(describe(e, direction, ms).c_str(), out_);
  std::fflush(out_);
  events.clear();
}

// The component sets the line speed on the pty; the real port follows it.
void Relay::followSpeed() {
  termios t{};
  if (tcgetattr(line_.master(), &t) != 0) return;
  speed_t speed = cfgetospeed(&t);
  // currentSpeed_ begins at 0, so the first speed read from the pty is copied unless it equals 0.
  if (speed == currentSpeed_ || !isatty(deviceFd_)) return;
  termios d{};
  if (tcgetattr(deviceFd_, &d) != 0) return;
  cfsetispeed(&d, speed);
  cfsetospeed(&d, speed);
  // currentSpeed_ changes only on success, so a failed set is tried again with the next bytes from
  // the component.
  if (tcsetattr(deviceFd_, TCSANOW, &d) == 0) currentSpeed_ = speed;
}

void Relay::pass(int from, int to, WireReader& reader, const char* direction) {
  uint8_t buf[512];
  // n <= 0 (EAGAIN on a non-blocking descriptor, or end of file) passes nothing on.
  ssize_t n = ::read(from, buf, sizeof buf);
  if (n <= 0) return;
  // Printed before it is passed on, so a frame shows before the call that
  // waits for it returns.
  std::vector<WireEvent> events;
  reader.feed(buf, static_cast<size_t>(n), events);
  print(events, direction);
  size_t done = 0;
  // Partial writes resume where they stopped; EAGAIN or EINTR waits up to 100 ms for room; any
  // other error is reported and the rest of this chunk is not passed on.
  while (done < static_cast<size_t>(n)) {
    ssize_t w = ::write(to, buf + done, static_cast<size_t>(n) - done);
    if (w > 0) {
      done += static_cast<size_t>(w);
    } else if (w < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd p{to, POLLOUT, 0};
      ::poll(&p, 1, 100);
    } else {
      std::fprintf(out_, "trace: writing to %s failed: %s\n",
                   to == deviceFd_ ? device_.c_str() : line_.slavePath().c_str(), strerror(errno));
      break;
    }
  }
}

void Relay::run() {
  using Clock = std::chrono::steady_clock;
  // Both clocks start now, so no idle flush can happen in the first 500 ms.
  Clock::time_point lastToPrinter = Clock::now(), lastToHost = Clock::now();
  bool deviceGone = false;
  while (!stopping_) {
    // Once the device has hung up it is polled for no events, so its hangup no longer wakes poll
    // on every pass.
    pollfd fds[3] = {{line_.master(), POLLIN, 0},
                     {deviceFd_, static_cast<short>(deviceGone ? 0 : POLLIN), 0},
                     {wake_[0], POLLIN, 0}};
    int r = ::poll(fds, 3, 100);
    if (r < 0 && errno != EINTR) break;
    if (fds[0].revents & POLLIN) {
      // The speed is copied before the bytes are passed, so bytes written after a speed change
      // leave at the new speed.
      followSpeed();
      pass(line_.master(), deviceFd_, toPrinter_, "PC>FP");
      lastToPrinter = Clock::now();
    }
    if (!deviceGone && (fds[1].revents & POLLIN)) {
      pass(deviceFd_, line_.master(), toHost_, "FP>PC");
      lastToHost = Clock::now();
    }
    // A hangup counts only when no data arrives with it, so the last bytes are read before the
    // device is marked gone.
    if (!deviceGone && (fds[1].revents & (POLLHUP | POLLERR)) && !(fds[1].revents & POLLIN)) {
      deviceGone = true;
      std::fprintf(out_, "trace: %s hung up\n", device_.c_str());
      std::fflush(out_);
    }
    auto idle = [&](Clock::time_point t) {
      return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count() > kFlushAfterMs;
    };
    std::vector<WireEvent> events;
    // Example: half a frame arrived and nothing followed for 600 ms; it is printed as it is rather
    // than waiting for the rest.
    if (toPrinter_.pending() && idle(lastToPrinter)) toPrinter_.flush(events), print(events, "PC>FP");
    if (toHost_.pending() && idle(lastToHost)) toHost_.flush(events), print(events, "FP>PC");
  }
  // After the loop, frames still half-read in either direction are printed as they stand.
  std::vector<WireEvent> events;
  toPrinter_.flush(events);
  print(events, "PC>FP");
  toHost_.flush(events);
  print(events, "FP>PC");
}

}  // namespace addinhost
