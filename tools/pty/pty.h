// A pseudo-terminal pair standing in for a serial line, for the simulator,
// the tests, addin-host's trace and the benchmarks: whoever plays the far end
// reads and writes the master, and the side under test opens the slave by
// its path as it would open a serial port.
//
//   pty::Pair line;
//   if (!line.open({/*holdSlave=*/true, /*slaveVmin=*/0, /*nonblockingMaster=*/true}))
//     fail(line.error());
//   serve(line.master());              // the far end
//   port.open(line.slavePath());       // the side under test
//
// POSIX only.
#pragma once

#include <string>

namespace pty {

// Puts the terminal `fd` in raw mode: bytes pass as they are (no echo, no
// line editing, no translation, 8 data bits), the receiver is on and the
// modem lines are ignored, and a read returns once `vmin` bytes are there
// (with 0, at once with whatever is there). False when the terminal's
// settings cannot be read or written.
bool makeRaw(int fd, int vmin = 0);

class Pair {
 public:
  struct Options {
    // Keep the slave open, raw, for the pair's life: then the master never
    // reads end-of-file or a hang-up while the side under test has the
    // port closed.
    bool holdSlave = false;
    // VMIN of the held slave's raw mode.
    int slaveVmin = 0;
    // Reads and writes on the master return at once instead of waiting.
    bool nonblockingMaster = false;
  };

  Pair() = default;
  ~Pair() { close(); }
  Pair(const Pair&) = delete;
  Pair& operator=(const Pair&) = delete;

  // Opens a master (O_RDWR | O_NOCTTY | O_CLOEXEC), grants and unlocks its
  // slave and learns the slave's path; then holds the slave (O_RDWR |
  // O_NOCTTY | O_CLOEXEC) and sets the master non-blocking as `options` ask.
  // False when a step fails: nothing is left open, and error() says which
  // step and the system's reason.
  bool open(const Options& options);
  bool open() { return open(Options{}); }
  // Closes the held slave, then the master. Safe to repeat.
  void close();

  int master() const { return master_; }
  const std::string& slavePath() const { return slavePath_; }
  const std::string& error() const { return error_; }

 private:
  bool fail(const std::string& what);

  int master_ = -1;
  int slaveHold_ = -1;
  std::string slavePath_;
  std::string error_;
};

}  // namespace pty
