// wait-cpu: the CPU a Windows host process spends while the component waits
// for a printer that never answers.
//
//   wait-cpu LIBRARY PORT WINDOW_MS
//
// Loads LIBRARY through the host library (as the platform does), opens COM
// port PORT with OpenPort, and calls IsRegExist on a thread of its own; the
// process's CPU time and the wall time are taken just before that thread
// starts and again WINDOW_MS later, while the call may still wait
// (GetProcessTimes, GetThreadTimes). Prints one line
//
//   wait-cpu: wall W us, process user U us, kernel K us, call thread T us, waiting 1
//
// and ends the process at once (a call still waiting would go on to its end).
// Under wine these times count in clock ticks (10 ms, a whole 1 % of a 1 s
// window), so a figure is the sum over several runs.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "abihost/host.h"

namespace {

struct Waiting {
  abihost::Component* component;
  long method;
  std::vector<abihost::Value> args;
  std::atomic<bool> done{false};
};

DWORD WINAPI waitForAnswer(LPVOID param) {
  auto* waiting = static_cast<Waiting*>(param);
  waiting->component->callFunc(waiting->method, waiting->args);
  waiting->done = true;
  return 0;
}

uint64_t filetimeUs(FILETIME t) { return ((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10u; }

void processTimes(uint64_t& user, uint64_t& kernel) {
  FILETIME created, ended, k, u;
  GetProcessTimes(GetCurrentProcess(), &created, &ended, &k, &u);
  user = filetimeUs(u);
  kernel = filetimeUs(k);
}

uint64_t wallUs() {
  LARGE_INTEGER now, freq;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&freq);
  return static_cast<uint64_t>(now.QuadPart / (freq.QuadPart / 1000000));
}

// The component with its port open; null, with the reason on standard error,
// when it cannot be.
std::unique_ptr<abihost::Component> openComponent(const char* library, int port) {
  try {
    auto component = std::make_unique<abihost::Component>(std::make_shared<abihost::Library>(library));
    abihost::CallResult opened =
        component->callFunc(component->findMethod(u"OpenPort"), {abihost::Value::i4(port), abihost::Value::i4(9600)});
    if (opened.ok && opened.result.integer == 0) return component;
    std::fprintf(stderr, "wait-cpu: OpenPort(%d) failed\n", port);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "wait-cpu: cannot bring up %s: %s\n", library, e.what());
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s LIBRARY PORT WINDOW_MS\n", argv[0]);
    return 2;
  }
  std::unique_ptr<abihost::Component> component = openComponent(argv[1], std::atoi(argv[2]));
  if (!component) return 1;
  static Waiting waiting;
  waiting.component = component.get();
  waiting.method = component->findMethod(u"IsRegExist");
  waiting.args = component->withDefaults(waiting.method, {});  // the default password

  uint64_t user0, kernel0, user1, kernel1;
  processTimes(user0, kernel0);
  uint64_t wall0 = wallUs();
  HANDLE thread = CreateThread(nullptr, 0, waitForAnswer, &waiting, 0, nullptr);
  Sleep(static_cast<DWORD>(std::atoi(argv[3])));
  processTimes(user1, kernel1);
  uint64_t wall = wallUs() - wall0;
  FILETIME created, ended, k, u;
  GetThreadTimes(thread, &created, &ended, &k, &u);
  std::printf("wait-cpu: wall %llu us, process user %llu us, kernel %llu us, call thread %llu us, waiting %d\n",
              static_cast<unsigned long long>(wall), static_cast<unsigned long long>(user1 - user0),
              static_cast<unsigned long long>(kernel1 - kernel0),
              static_cast<unsigned long long>(filetimeUs(u) + filetimeUs(k)), waiting.done ? 0 : 1);
  std::fflush(stdout);
  TerminateProcess(GetCurrentProcess(), 0);
  return 0;
}
