/*
 * Tests the system serial-port backend against a pseudo-terminal pair. The test plays the printer
 * on the master descriptor and the port under test opens the slave by its path. The checks cover
 * the line settings, which are read back through the master, and exclusive opening. They also
 * cover byte transparency, read timeouts, hang-up detection and reopening through a symlinked
 * name, a whole Link exchange, and the mapping of port numbers and settings to device paths.
 * Thread CPU time taken around each wait shows that the port blocks rather than spins.
 */
#include <fcntl.h>
#include <sys/ioctl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "device/clock.h"
#include "device/frame.h"
#include "device/link.h"
#include "device/serial_port.h"
#include "pty/pty.h"

namespace ostrel {
namespace {

using Bytes = std::vector<uint8_t>;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Two readings taken around a wait differ by almost nothing when the thread slept, and by roughly
// the elapsed time when it spun; for example, tv_sec 2 and tv_nsec 500000 give 2000.5 ms.
double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Whole milliseconds, truncated, on the monotonic clock, so changes to the wall clock cannot skew
// the timing checks.
long long msSince(steady_clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(steady_clock::now() - start).count();
}

// A pseudo-terminal pair: the test plays the printer on the master side,
// the backend opens the slave by its path.
class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(line_.open()) << line_.error();
    master_ = line_.master();
    slavePath_ = line_.slavePath();
  }
  void TearDown() override { closeMaster(); }

  // Tests call this in the middle of a test to hang up the far end; setting master_ to -1 marks
  // that there is no printer side any more.
  void closeMaster() {
    line_.close();
    master_ = -1;
  }

  // What the printer side receives within `ms`.
  Bytes masterRead(size_t want, int ms = 1000) {
    // Polls in 50 ms slices so the overall deadline `ms` is checked between slices; an empty slice
    // just loops, and a read of 0 or an error ends the loop early. The result may be shorter than
    // `want`, and callers compare it with the bytes they expect.
    Bytes out;
    const auto start = steady_clock::now();
    while (out.size() < want && msSince(start) < ms) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      uint8_t buf[256];
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.insert(out.end(), buf, buf + n);
    }
    return out;
  }

  void masterWrite(const Bytes& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }

  termios slaveSettings() {
    termios t{};
    EXPECT_EQ(tcgetattr(master_, &t), 0);  // a master reports its slave's settings
    return t;
  }

  pty::Pair line_;
  int master_ = -1;
  std::string slavePath_;
  // Each test gets a fresh port from the system factory, built with the fixture before SetUp runs.
  std::unique_ptr<SerialPort> port_ = createSystemSerialPort();
};

// A raw 8N1 line: 8 data bits with no parity, one stop bit and no hardware flow control; the
// receiver is on and the modem lines are ignored. There is no software flow control, no CR/LF
// mapping, no canonical mode, echo or signals, and no output processing. VMIN and VTIME of 0 make
// reads return at once, leaving the waiting to the port.
TEST_F(PtyTest, OpenAppliesTheLineSettings) {
  ASSERT_EQ(port_->open(slavePath_, 115200), kOpenOk);
  EXPECT_TRUE(port_->isOpen());
  const termios t = slaveSettings();
  EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP), 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_cc[VMIN], 0);
  EXPECT_EQ(t.c_cc[VTIME], 0);
  EXPECT_EQ(cfgetospeed(&t), speed_t(B115200));
  EXPECT_EQ(cfgetispeed(&t), speed_t(B115200));
}

// 12345 has no termios speed constant, yet open still succeeds. The 4800 set beforehand stays,
// while the rest of the line settings are still applied.
TEST_F(PtyTest, RefusedRateKeepsThePreviousOneAndOpens) {
  termios t = slaveSettings();
  cfsetspeed(&t, B4800);
  ASSERT_EQ(tcsetattr(master_, TCSANOW, &t), 0);
  ASSERT_EQ(port_->open(slavePath_, 12345), kOpenOk);
  t = slaveSettings();
  EXPECT_EQ(cfgetospeed(&t), speed_t(B4800));
  EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
}

// A second open on the same object reports that it is already open, and a second object is refused
// while the first holds the tty. close() returns false when nothing is open.
TEST_F(PtyTest, OpenIsExclusiveAndCloseReleases) {
  ASSERT_EQ(port_->open(slavePath_, 9600), kOpenOk);
  EXPECT_EQ(port_->open(slavePath_, 9600), kOpenAlreadyOpen);
  auto other = createSystemSerialPort();
  EXPECT_EQ(other->open(slavePath_, 9600), kOpenFailed);  // refused even to root
  EXPECT_FALSE(other->isOpen());
  EXPECT_TRUE(port_->close());
  EXPECT_FALSE(port_->isOpen());
  EXPECT_FALSE(port_->close());
  EXPECT_EQ(other->open(slavePath_, 9600), kOpenOk);
}

// An empty path is refused as well.
TEST_F(PtyTest, MissingDeviceFails) {
  EXPECT_EQ(port_->open("/dev/no-such-serial-device", 9600), kOpenFailed);
  EXPECT_EQ(port_->openFailure(), OpenFailure::Missing);
  EXPECT_EQ(port_->open("", 9600), kOpenFailed);
  EXPECT_FALSE(port_->isOpen());
}

// Without an open port, readSome returns -1 far sooner than its 5000 ms timeout.
TEST_F(PtyTest, PortThatIsNotOpenFailsAtOnce) {
  uint8_t buf[4] = {1, 2, 3, 4};
  EXPECT_FALSE(port_->writeAll(buf, sizeof buf));
  const auto start = steady_clock::now();
  EXPECT_EQ(port_->readSome(buf, sizeof buf, 5000), -1);
  EXPECT_LT(msSince(start), 100);
}

TEST_F(PtyTest, BytesGoBothWays) {
  ASSERT_EQ(port_->open(slavePath_, 9600), kOpenOk);
  // Every byte value passes unchanged: no newline or flow-control processing.
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[i] = uint8_t(i);
  ASSERT_TRUE(port_->writeAll(all.data(), all.size()));
  EXPECT_EQ(masterRead(all.size()), all);

  // These bytes include CR, LF, XON, XOFF, the default interrupt, EOF and erase characters, NUL
  // and 0xFF; a cooked tty would alter or swallow some of them.
  const Bytes answer = {0x16, 0x01, 0x0D, 0x0A, 0x11, 0x13, 0x03, 0x04, 0x7F, 0x00, 0xFF};
  masterWrite(answer);
  Bytes got;
  uint8_t buf[64];
  // The answer may come back in several pieces; each readSome must deliver at least one byte
  // within 1 s.
  while (got.size() < answer.size()) {
    const int n = port_->readSome(buf, sizeof buf, 1000);
    ASSERT_GT(n, 0);
    got.insert(got.end(), buf, buf + n);
  }
  EXPECT_EQ(got, answer);
}

TEST_F(PtyTest, SilentReadWaitsWithoutSpinning) {
  ASSERT_EQ(port_->open(slavePath_, 9600), kOpenOk);
  uint8_t buf[16];
  const double cpu = threadCpuMs();
  const auto start = steady_clock::now();
  // With nothing sent, readSome returns 0 only after its full 300 ms. It must use less than 20 ms
  // of CPU, which proves it blocked.
  EXPECT_EQ(port_->readSome(buf, sizeof buf, 300), 0);
  const long long waited = msSince(start);
  EXPECT_GE(waited, 290);
  EXPECT_LT(waited, 1000);
  EXPECT_LT(threadCpuMs() - cpu, 20.0);
}

TEST_F(PtyTest, ReadWakesWhenBytesArrive) {
  ASSERT_EQ(port_->open(slavePath_, 9600), kOpenOk);
  // The printer writes one byte after 150 ms; the read must return it long before its 5 s timeout,
  // which shows that data wakes the wait.
  std::thread printer([this] {
    std::this_thread::sleep_for(milliseconds(150));
    masterWrite({0x16});
  });
  uint8_t buf[16];
  const auto start = steady_clock::now();
  EXPECT_EQ(port_->readSome(buf, sizeof buf, 5000), 1);
  EXPECT_LT(msSince(start), 1000);
  printer.join();
}

// Closing the master hangs up the slave. The read must then report -1 within 500 ms instead of
// sitting out its 5 s timeout, and the write must fail.
TEST_F(PtyTest, HangUpEndsReadsAndWritesPromptly) {
  ASSERT_EQ(port_->open(slavePath_, 9600), kOpenOk);
  closeMaster();
  uint8_t buf[16];
  const auto start = steady_clock::now();
  EXPECT_EQ(port_->readSome(buf, sizeof buf, 5000), -1);
  EXPECT_LT(msSince(start), 500);
  EXPECT_FALSE(port_->writeAll(buf, sizeof buf));
}

// An opener the holder's lock refuses leaves the holder's claim as it was:
// the tty stays exclusive until the holder itself closes it. The refusal's
// reason is the one the system gave at that moment.
TEST_F(PtyTest, ARefusedOpenLeavesTheHoldersExclusiveClaim) {
#ifndef TIOCGEXCL
  GTEST_SKIP() << "this system cannot tell whether a tty is exclusive";
#else
  // A descriptor of the tty taken before anyone holds it, to read the flag.
  const int probe = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(probe, 0);
  // The probe descriptor reads the exclusive flag without becoming the holder itself.
  auto exclusive = [probe] {
    int flag = 0;
    EXPECT_EQ(ioctl(probe, TIOCGEXCL, &flag), 0);
    return flag != 0;
  };
  ASSERT_EQ(port_->open(slavePath_, 9600), kOpenOk);
  EXPECT_TRUE(exclusive());
  auto other = createSystemSerialPort();
  EXPECT_EQ(other->open(slavePath_, 9600), kOpenFailed);
  EXPECT_EQ(other->openFailure(), OpenFailure::Busy);
  EXPECT_TRUE(exclusive());
  EXPECT_TRUE(port_->close());
  EXPECT_FALSE(exclusive());
  ::close(probe);
#endif
}

// The far end closes and opens again behind the same device name (a USB
// adapter pulled and plugged back): the port sees the hang-up without a read,
// and reopen() reaches the new far end at the same rate. A device that does
// not come back leaves the port hung up, so a later reopen() tries again.
TEST_F(PtyTest, AHungUpPortIsSeenAndOpenedAgain) {
  // mkdtemp fills in the XXXXXX and creates the directory; the symlink inside it plays a stable
  // device name.
  char dir[] = "/tmp/ostrel-port-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string name = std::string(dir) + "/ttyUSB0";
  ASSERT_EQ(symlink(slavePath_.c_str(), name.c_str()), 0);
  ASSERT_EQ(port_->open(name, 19200), kOpenOk);
  EXPECT_FALSE(port_->hungUp());

  // hungUp() must notice the closed master without any read.
  closeMaster();
  EXPECT_TRUE(port_->hungUp());
  // The new far end behind the same name.
  pty::Pair again;
  ASSERT_TRUE(again.open()) << again.error();
  master_ = again.master();
  ASSERT_EQ(unlink(name.c_str()), 0);
  ASSERT_EQ(symlink(again.slavePath().c_str(), name.c_str()), 0);
  EXPECT_EQ(port_->reopen(), kOpenOk);
  EXPECT_FALSE(port_->hungUp());
  const termios settings = slaveSettings();
  EXPECT_EQ(cfgetospeed(&settings), speed_t(B19200));
  const uint8_t byte = 0x16;
  ASSERT_TRUE(port_->writeAll(&byte, 1));
  EXPECT_EQ(masterRead(1), Bytes{0x16});

  // Second round: the far end goes away for good and its name is removed. reopen() then fails with
  // Missing and the port stays closed but hung up, so each later reopen() tries again. Only
  // close() clears the hung-up state.
  again.close();
  master_ = -1;
  ASSERT_EQ(unlink(name.c_str()), 0);
  EXPECT_TRUE(port_->hungUp());
  EXPECT_EQ(port_->reopen(), kOpenFailed);
  EXPECT_EQ(port_->openFailure(), OpenFailure::Missing);
  EXPECT_FALSE(port_->isOpen());
  EXPECT_TRUE(port_->hungUp());
  EXPECT_EQ(port_->reopen(), kOpenFailed);
  port_->close();
  EXPECT_FALSE(port_->hungUp());
  // rmdir succeeds only because the link was unlinked above.
  rmdir(dir);
}

// A whole exchange over the pair while the printer takes its time: the
// waiting thread stays idle.
TEST_F(PtyTest, ExchangeWhilePrinterIsSlowUsesAlmostNoCpu) {
  ASSERT_EQ(port_->open(slavePath_, 9600), kOpenOk);
  const Timings timings{2000, 0, 0, 1000};
  auto link = std::make_unique<Link>(systemClock(), timings);
  link->reset();
  link->advanceSequence();
  std::thread printer([this] {
    // A request is 10 bytes; bytes 2 and 3 are the sequence and command, which the answer echoes.
    const Bytes request = masterRead(10);
    if (request.size() != 10) return;
    // The answer to the request's sequence and command, with its checksum.
    Bytes answer = {0x01, 0x00, request[2], request[3], '0',  '0',  '0',  '0',  ';',  '4',
                    '2',  ';',  0x04,       0x80,       0x80, 0x80, 0x80, 0x80, 0x80, 0x05};
    // The length byte counts every byte after the first, plus 0x20: 20 bytes give 19 + 0x20 =
    // 0x33.
    answer[1] = static_cast<uint8_t>(answer.size() - 1 + 0x20);
    unsigned sum = 0;
    for (size_t i = 1; i < answer.size(); ++i) sum += answer[i];
    // The sum of the bytes after 0x01 goes out as four nibbles, high one first, each added to
    // 0x30. For example, 0x04A7 becomes 0x30 0x34 0x3A 0x37.
    for (int shift = 12; shift >= 0; shift -= 4) answer.push_back(static_cast<uint8_t>(0x30 + ((sum >> shift) & 0x0F)));
    answer.push_back(0x03);
    // The answer spreads over 400 ms: a lone 0x16, then 200 ms later another 0x16 with the first
    // 12 bytes, then 200 ms later the rest. That spread is why `took` must be at least 390.
    masterWrite({0x16});
    std::this_thread::sleep_for(milliseconds(200));
    Bytes first = {0x16};
    first.insert(first.end(), answer.begin(), answer.begin() + 12);
    masterWrite(first);
    std::this_thread::sleep_for(milliseconds(200));
    masterWrite(Bytes(answer.begin() + 12, answer.end()));
  });
  const double cpu = threadCpuMs();
  const auto start = steady_clock::now();
  EXPECT_TRUE(link->exchange(port_.get(), 0x80, ""));
  const long long took = msSince(start);
  printer.join();
  EXPECT_FALSE(link->answer().timedOut);
  EXPECT_EQ(link->answer().frameStart, 2);
  // The fields follow the error code "0000", so ';' '4' '2' ';' gives the first field, "42".
  EXPECT_STREQ(link->answer().fields[0], "42");
  EXPECT_GE(took, 390);
  EXPECT_LT(took, 1500);
  EXPECT_LT(threadCpuMs() - cpu, 20.0);
}

// Number N maps to /dev/ttyS(N-1), and zero or a negative number gives "". A setting maps only as
// uppercase COM followed by digits and nothing else, with the number at least 1 and not
// overflowing. Absolute paths pass through unchanged, and a bare relative name gives "".
TEST(SerialNames, PortNumbersAndSettings) {
  const std::pair<int, const char*> numbers[] = {{1, "/dev/ttyS0"}, {4, "/dev/ttyS3"}, {0, ""}, {-2, ""}};
  for (const auto& [n, device] : numbers) EXPECT_EQ(serialDeviceForNumber(n), device) << n;

  const std::pair<const char*, const char*> settings[] = {
      {"COM1", "/dev/ttyS0"},
      {"COM12", "/dev/ttyS11"},
      {"COM0", ""},
      {"COM", ""},
      {"com1", ""},
      {"COM1x", ""},
      {"COM99999999999", ""},
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"/dev/serial/by-id/usb-x-if00", "/dev/serial/by-id/usb-x-if00"},
      {"ttyUSB0", ""},
      {"", ""},
  };
  for (const auto& [setting, device] : settings) EXPECT_EQ(serialDeviceForSetting(setting), device) << setting;
}

}  // namespace
}  // namespace ostrel
