/*
 * Linux side of the platform functions. It finds the program's directory through /proc/self/exe,
 * tests existence with stat, and treats a device as a pseudo-terminal when its resolved path lies
 * under /dev/pts/.
 */
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform.h"

namespace addinhost {

const char kLibraryName[] = "libAddInNativeOstrel.so";

std::string programDir() {
  char buf[PATH_MAX];
  // One byte is held back because readlink does not write a terminating NUL.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  buf[n] = 0;
  std::string path = buf;
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool isPseudoTerminal(const std::string& device) {
  char resolved[PATH_MAX];
  if (!realpath(device.c_str(), resolved)) return false;
  // Because realpath follows symbolic links, a link that points to a pts device also counts.
  return std::string(resolved).rfind("/dev/pts/", 0) == 0;
}

bool stdinIsTerminal() { return isatty(STDIN_FILENO) != 0; }

}  // namespace addinhost
