/*
 * Opens a pseudo-terminal pair and puts its terminals in raw mode, keeping the master, an
 * optionally held slave and the slave's path as the pair's state. open() resets that state before
 * it starts, and fail() records the reason and closes whatever was opened.
 */
#include "pty/pty.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

namespace pty {

bool makeRaw(int fd, int vmin) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  cfmakeraw(&t);
  // cfmakeraw leaves these flags alone, so they are set here to turn the receiver on and ignore
  // the modem lines.
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cc[VMIN] = static_cast<cc_t>(vmin);
  t.c_cc[VTIME] = 0;
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

bool Pair::open(const Options& options) {
  // Reopening a pair closes its earlier descriptors first, so they do not leak.
  close();
  error_.clear();
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return fail("cannot open a pty pair");
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) return fail("cannot open a pty pair");
  slavePath_ = name;
  if (options.holdSlave) {
    slaveHold_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slaveHold_ < 0) return fail("cannot open the pty " + slavePath_);
    makeRaw(slaveHold_, options.slaveVmin);
  }
  if (options.nonblockingMaster && fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK) != 0)
    return fail("cannot open a pty pair");
  return true;
}

void Pair::close() {
  if (slaveHold_ >= 0) ::close(slaveHold_);
  if (master_ >= 0) ::close(master_);
  slaveHold_ = master_ = -1;
}

bool Pair::fail(const std::string& what) {
  // errno is read before close(), whose own calls could overwrite it.
  error_ = what + ": " + strerror(errno);
  close();
  return false;
}

}  // namespace pty
