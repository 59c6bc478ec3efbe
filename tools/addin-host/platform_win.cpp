#include <windows.h>

#include <cstdio>
#include <io.h>

#include "platform.h"

namespace addinhost {

const char kLibraryName[] = "AddInNativeOstrel.dll";

std::string programDir() {
  char buf[MAX_PATH + 1];
  DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return ".";
  std::string path(buf, n);
  for (char& c : path)
    if (c == '\\') c = '/';
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// A device name (\\.\COM5) is looked up among the system's devices, a path
// among the files.
bool exists(const std::string& path) {
  const std::string devicePrefix = "\\\\.\\";
  if (path.compare(0, devicePrefix.size(), devicePrefix) == 0) {
    char target[512];
    return QueryDosDeviceA(path.c_str() + devicePrefix.size(), target, sizeof target) != 0;
  }
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Windows has no pseudo-terminal ports: every COM port may be a printer.
bool isPseudoTerminal(const std::string&) { return false; }

bool stdinIsTerminal() { return _isatty(_fileno(stdin)) != 0; }

}  // namespace addinhost
