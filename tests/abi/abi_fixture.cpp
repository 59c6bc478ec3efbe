#include "abi_fixture.h"

#include <cstdlib>

namespace abitest {

namespace {

// The library's path: the environment variable `name` when it is set (the
// Windows builds run under wine, and the package check loads the packaged
// libraries), else the path the build compiled in, else none.
std::string libraryPath(const char* name, const char* built) {
  const char* given = std::getenv(name);
  if (given && *given) return given;
  if (built) return built;
  throw abihost::HostError(std::string("no library: set ") + name);
}

#if defined(OSTREL_PRODUCT_LIBRARY)
constexpr const char* kBuiltProduct = OSTREL_PRODUCT_LIBRARY;
#else
constexpr const char* kBuiltProduct = nullptr;
#endif
#if defined(OSTREL_TEST_LIBRARY)
constexpr const char* kBuiltTest = OSTREL_TEST_LIBRARY;
#else
constexpr const char* kBuiltTest = nullptr;
#endif

}  // namespace

// Both libraries stay loaded until the process ends: unloading one that
// carries its own copy of the C++ runtime strands that runtime's exception
// buffer, which leak checkers then report at exit.

std::shared_ptr<Library> productLibrary() {
  static auto* lib =
      new std::shared_ptr<Library>(std::make_shared<Library>(libraryPath("OSTREL_PRODUCT_LIBRARY", kBuiltProduct)));
  return *lib;
}

std::shared_ptr<Library> testLibrary() {
  static auto* lib =
      new std::shared_ptr<Library>(std::make_shared<Library>(libraryPath("OSTREL_TEST_LIBRARY", kBuiltTest)));
  return *lib;
}

}  // namespace abitest
