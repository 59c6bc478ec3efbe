// The noisy line: a lost answer recovered through the product library over
// a paced line, the suite's soak with a day of 1,000 receipts, and the CPU of
// a host process that waits for a silent printer (the Linux library here,
// the Windows DLL under wine through bench/windows/wait_cpu.cpp).
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "abihost/host.h"
#include "peers.h"
#include "scenarios.h"
#include "sim/frame.h"
#include "sim/simulator.h"

namespace bench {
namespace {

using abihost::Value;
using datecs_sim::Fault;

int64_t processCpuNs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto ns = [](const timeval& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_usec * 1000; };
  return ns(u.ru_utime) + ns(u.ru_stime);
}

std::unique_ptr<abihost::Component> connected(const std::string& library, const std::string& port) {
  auto c = std::make_unique<abihost::Component>(std::make_shared<abihost::Library>(library));
  const bool set = c->callFunc(u"SetParameter", {Value::text_(u"Port"), Value::text_(abihost::fromUtf8(port))}).ok;
  if (!set || !c->callFunc(u"Open", {Value::text_(u"")}).ok) throw std::runtime_error("Open failed on " + port);
  return c;
}

// IsRegExist (a status request) timed in milliseconds; false when it did not
// answer 1.
bool timedStatus(abihost::Component& c, double& ms) {
  const int64_t t0 = nowNs();
  const auto r = c.callFunc(u"IsRegExist", {Value::text_(u"482915")});
  ms = (nowNs() - t0) / 1e6;
  return r.ok && r.result.integer == 1;
}

// The product library over a line paced both ways: a clean status request
// and one whose answer the simulator loses after running it, alternately.
void lostAnswerAt(const Settings& s, uint32_t baud, Report& r) {
  datecs_sim::Simulator sim;
  if (!sim.start()) throw std::runtime_error("simulator: no pty");
  Line line(sim.slavePath(), baud, true, true);
  if (!line.start()) throw std::runtime_error("line: no pty");
  auto c = connected(s.library, line.nearPath());
  const int rounds = s.quick ? 2 : 6;
  std::vector<int64_t> clean, lost;
  bool ok = true;
  double ms = 0;
  for (int i = 0; i < rounds; ++i) {
    ok = timedStatus(*c, ms) && ok;
    clean.push_back(static_cast<int64_t>(ms * 1000));
    sim.inject(Fault(Fault::DropAnswer, 128));
    ok = timedStatus(*c, ms) && ok;
    lost.push_back(static_cast<int64_t>(ms * 1000));
  }
  const bool once = sim.injected(Fault::DropAnswer) == static_cast<uint64_t>(rounds) &&
                    sim.repeats() == static_cast<uint64_t>(rounds);
  const double worst = *std::max_element(lost.begin(), lost.end()) / 1000.0;
  const double med = median(lost) / 1000.0, cleanMed = median(clean) / 1000.0;
  const bool goal = baud == 9600;
  r.add(std::string(goal ? "5a" : "5b") +
            fmt(". Lost answer recovered, product library, %.0f baud (worst of %.0f)", baud, rounds),
        fmt("%.0f ms (median %.0f ms; clean exchange %.0f ms)", worst, med, cleanMed), goal ? "<= 600 ms" : "(no goal)",
        goal ? (ok && once && worst <= 600 ? "met" : "missed") : (ok && once ? "-" : "missed"), goal);
  r.notes.push_back(fmt("lost answer at %.0f baud: %.0f rounds of a clean status request and one whose answer is lost",
                        baud, rounds) +
                    fmt("; recovered in %.0f..%.0f ms, clean %.0f..%.0f ms; ", percentile(lost, 0) / 1000, worst,
                        percentile(clean, 0) / 1000, percentile(clean, 1) / 1000) +
                    (ok && once ? "every answer right, each lost answer resent once and answered from memory"
                                : "an answer was wrong or a command ran twice"));
  line.stop();
  sim.stop();
}

// One call timed in milliseconds; false unless it ended in the time-out
// state (the script reads "unknown error or time-out").
bool timedOut(abihost::Component& c, const char16_t* method, bool function, double& ms) {
  const int64_t t0 = nowNs();
  const auto result =
      function ? c.callFunc(method, {Value::text_(u"482915")}) : c.callProc(method, {Value::text_(u"482915")});
  ms = (nowNs() - t0) / 1e6;
  const auto text = c.getProperty(u"ErrorDescription");
  return result.ok && text && abihost::toUtf8(text->text) == "Неизвестная ошибка или таймаут регистратора";
}

constexpr double kDeadBoundGoalMs = 4000;

// A printer that answers nothing any more, through the line at 9600 baud: a
// connected instance's status request, the script's cancel after it, and a
// new instance's Open (its status request first).
void deadPrinter(const Settings& s, Report& r) {
  datecs_sim::Simulator sim;
  if (!sim.start()) throw std::runtime_error("simulator: no pty");
  Line line(sim.slavePath(), 9600, true, true);
  if (!line.start()) throw std::runtime_error("line: no pty");
  auto c = connected(s.library, line.nearPath());
  Fault silence(Fault::Silence, 0);
  silence.count = 0;
  sim.inject(silence);
  double status = 0, cancel = 0, open = 0;
  bool ok = timedOut(*c, u"IsRegExist", true, status);
  ok = timedOut(*c, u"ResetReceipt", false, cancel) && ok;
  c.reset();
  abihost::Component fresh(std::make_shared<abihost::Library>(s.library));
  fresh.callFunc(u"SetParameter", {Value::text_(u"Port"), Value::text_(abihost::fromUtf8(line.nearPath()))});
  const int64_t t0 = nowNs();
  ok = !fresh.callFunc(u"Open", {Value::text_(u"")}).result.boolean && ok;
  open = (nowNs() - t0) / 1e6;
  const double worst = std::max({status, cancel, open});
  r.add(
      "5c. A dead printer reported, product library, 9600 baud (worst of a status request, the cancel after it, a new "
      "instance's Open)",
      fmt("%.0f ms (status %.0f ms, cancel %.0f ms, Open %.0f ms)", worst, status, cancel, open),
      "<= 4000 ms (60 s before)", ok && worst <= kDeadBoundGoalMs ? "met" : "missed", true);
  line.stop();
  sim.stop();
}

// A talker that is no printer on the port, straight on the pty: every call
// ends in the time-out state within the dead-printer bound.
void noisyPort(const Settings& s, Report& r) {
  datecs_sim::Simulator sim;
  if (!sim.start()) throw std::runtime_error("simulator: no pty");
  auto c = connected(s.library, sim.slavePath());
  const int calls = s.quick ? 1 : 3;
  double worst = 0;
  bool ok = true;
  std::string detail = "noise on the port:";
  for (const auto kind : {datecs_sim::Noise::NmeaLines, datecs_sim::Noise::RandomBytes}) {
    datecs_sim::Noise noise;
    noise.kind = kind;
    noise.everyMs = kind == datecs_sim::Noise::NmeaLines ? 100 : 10;
    sim.setNoise(noise);
    std::vector<int64_t> times;
    for (int i = 0; i < calls; ++i) {
      double ms = 0;
      ok = timedOut(*c, i % 2 ? u"ResetReceipt" : u"IsRegExist", i % 2 == 0, ms) && ok;
      times.push_back(static_cast<int64_t>(ms));
      worst = std::max(worst, ms);
    }
    detail += std::string(kind == datecs_sim::Noise::NmeaLines ? " NMEA lines every 100 ms"
                                                               : " 16 random bytes every 10 ms") +
              fmt(": %.0f calls, %.0f..%.0f ms, each in the time-out state;", calls, percentile(times, 0),
                  percentile(times, 1));
  }
  r.add("5d. A port streaming noise, product library: every call ends in the time-out state (worst call)",
        fmt("%.0f ms", worst), "<= 4000 ms (held for ever before)", ok && worst <= kDeadBoundGoalMs ? "met" : "missed",
        true);
  r.notes.push_back(detail);
  sim.stop();
}

// One run of the suite's soak: the figures it prints and whether it passed
// (the tape and counters equal to the clean line's, every call in bound).
void soakRun(const Settings& s, int receipts, double percent, Report& r) {
  const std::string command = "OSTREL_SOAK_RECEIPTS=" + std::to_string(receipts) +
                              " OSTREL_SOAK_PERCENT=" + fmt("%g", percent) + " '" + s.soakProgram +
                              "' --gtest_filter=Printer.SoakThroughAnUnreliableLineLosesNothing 2>&1";
  FILE* child = popen(command.c_str(), "r");
  if (!child) throw std::runtime_error("soak: cannot start " + s.soakProgram);
  std::string figures, failures;
  char line[2048];
  bool message = false;  // the line after the first failure is its message
  while (std::fgets(line, sizeof line, child)) {
    if (std::strncmp(line, "soak:", 5) == 0) figures = line;
    if (message) failures += line, message = false;
    if (std::strstr(line, "Failure") && failures.empty()) failures = line, message = true;
  }
  std::replace(failures.begin(), failures.end(), '\n', ' ');
  const bool passed = pclose(child) == 0 && !figures.empty();
  if (!figures.empty() && figures.back() == '\n') figures.pop_back();
  int calls = 0;
  unsigned long long faults = 0, resends = 0;
  long cleanMs = 0, noisyMs = 0, longest = 0, bound = 0;
  double more = 0;
  const char* p = figures.c_str();
  std::sscanf(p, "soak: %*d receipts, %*d cash in, %*d cash out, %*d X reports, %d calls", &calls);
  if (const char* q = std::strstr(p, "per fault; ")) std::sscanf(q + 11, "%llu faults", &faults);
  if (const char* q = std::strstr(p, "), ")) std::sscanf(q + 3, "%llu resends", &resends);
  if (const char* q = std::strstr(p, "clean "))
    std::sscanf(q, "clean %ld ms, unreliable %ld ms (%lf", &cleanMs, &noisyMs, &more);
  if (const char* q = std::strstr(p, "longest call ")) std::sscanf(q, "longest call %ld ms", &longest);
  if (const char* q = std::strstr(p, "bound ")) std::sscanf(q, "bound %ld", &bound);
  r.add(fmt("6. Soak: %.0f receipts, every fault at %g%% per frame; tape and counters against the clean line's",
            receipts, percent),
        std::string(passed ? "identical" : "NOT identical") +
            fmt("; %.0f calls, %.0f faults, %.0f resends; ", calls, static_cast<double>(faults),
                static_cast<double>(resends)) +
            fmt("%.1f s against %.1f s clean, %.0f ms more a receipt; longest call %.0f ms", noisyMs / 1e3,
                cleanMs / 1e3, more, longest) +
            fmt(" (bound %.0f ms)", bound),
        "identical, every call in bound", passed ? "met" : "missed", true);
  r.notes.push_back(figures.empty() ? "soak: no figures printed" : figures);
  if (!passed && !failures.empty()) r.notes.push_back("soak: " + failures);
}

}  // namespace

// ---- 5. a lost answer ---------------------------------------------------------------

void lostAnswer(const Settings& s, Report& r) {
  for (uint32_t baud : {9600u, 115200u}) lostAnswerAt(s, baud, r);
  deadPrinter(s, r);
  noisyPort(s, r);
}

// ---- 6. the soak ----------------------------------------------------------------------

void soak(const Settings& s, Report& r) {
  if (s.soakProgram.empty()) throw std::runtime_error("soak: no reliability_tests program");
  soakRun(s, s.quick ? 20 : 1000, 2, r);
  if (!s.quick) soakRun(s, 200, 5, r);
}

// ---- 2b. a host process waiting for a silent printer ------------------------------

void silentWaitLinux(const Settings& s, Report& r) {
  std::string detail = "cpu, Linux host process, silent printer:";
  int64_t cpuSum = 0, wallSum = 0;
  const std::vector<int> windows = s.quick ? std::vector<int>{1000} : std::vector<int>{1000, 1000, 1000, 3000};
  for (int windowMs : windows) {
    Responder responder(
        [](uint8_t seq, uint8_t command) {
          return datecs_sim::encodeAnswer(seq, command, "0000", {"DT000001"},
                                          datecs_sim::Status{0x80, 0x80, 0x80, 0x80, 0x80, 0x80});
        },
        1);
    if (!responder.start()) throw std::runtime_error("responder: no pty");
    auto c = connected(s.library, responder.slavePath(0));
    responder.setSilent(true);
    std::atomic<bool> done{false};
    const int64_t cpu0 = processCpuNs(), wall0 = nowNs();
    std::thread waiter([&] {
      c->callFunc(u"IsRegExist", {Value::text_(u"482915")});
      done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(windowMs));
    const int64_t cpu = processCpuNs() - cpu0, wall = nowNs() - wall0;
    const bool waiting = !done;
    responder.stop();  // the port hangs up: the call ends at once
    waiter.join();
    if (!waiting) throw std::runtime_error("cpu: the call on a silent printer ended before the window");
    if (windowMs == 1000) cpuSum += cpu, wallSum += wall;
    detail += fmt(" %.0f ms window: %.0f us CPU (%.4f%%);", wall / 1e6, cpu / 1e3, 100.0 * cpu / wall);
  }
  const double share = 100.0 * static_cast<double>(cpuSum) / static_cast<double>(wallSum);
  r.add("2b. CPU while waiting 1 s for a silent printer, Linux library: host process CPU / wall", fmt("%.4f%%", share),
        "<= 1%", share <= 1.0 ? "met" : "missed", true);
  r.notes.push_back(detail +
                    " (getrusage of the whole process: the waiting call, the idle responder and the "
                    "sleeping main thread; the goal's figure is the 1 s windows together" +
                    (s.quick ? std::string(")") : std::string("; the 3 s window holds five resends)")));
}

// ---- 2c. the Windows DLL under wine, waiting for a silent printer ------------------

namespace {

std::string windowsPath(const std::string& path) {
  std::string out = "Z:" + path;
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

// One wait-cpu process under wine; its figures line, empty when it failed.
std::string wineWait(const Settings& s, int port, int windowMs) {
  const std::string command = "WINEPREFIX='" + s.winePrefix + "' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' " +
                              "DISPLAY= timeout 120 wine '" + windowsPath(s.windowsHost) + "' '" +
                              windowsPath(s.windowsLibrary) + "' " + std::to_string(port) + " " +
                              std::to_string(windowMs) + " 2>&1";
  FILE* child = popen(command.c_str(), "r");
  if (!child) return "";
  std::string figures;
  char line[512];
  while (std::fgets(line, sizeof line, child))
    if (std::strncmp(line, "wait-cpu: wall", 14) == 0) figures = line;
  pclose(child);
  return figures;
}

}  // namespace

void silentWaitWine(const Settings& s, Report& r) {
  const char* figure =
      "2c. CPU while waiting 1 s for a silent printer, Windows DLL under wine: host process CPU / wall";
  if (s.windowsHost.empty() || s.windowsLibrary.empty() || s.winePrefix.empty()) {
    r.add(figure, "not run (no Windows build or no wine)", "<= 1%", "missed", true);
    return;
  }
  // The silent printer on COM7 of the prefix. wineserver is stopped before
  // the simulator closes its pty: a master closed under it hangs it up.
  const int port = 7;
  datecs_sim::Options options;
  options.link = s.winePrefix + "/dosdevices/com7";
  ::unlink(options.link.c_str());
  datecs_sim::Simulator sim(options);
  Fault silence(Fault::Silence, 0);
  silence.count = 0;
  sim.inject(silence);
  if (!sim.start()) throw std::runtime_error("wine: simulator: no pty");
  wineWait(s, port, 100);  // starts wineserver and loads the prefix, outside the figures
  // GetProcessTimes counts whole 10 ms ticks under wine: the sum over the
  // runs, over their wall time, resolves 10 ms / runs s.
  const int runs = s.quick ? 3 : 20;
  int64_t cpuSum = 0, wallSum = 0;
  std::string detail =
      "cpu, Windows DLL under wine (" + s.windowsLibrary + "), silent printer, process/call thread ms per run:";
  bool ok = true;
  for (int i = 0; i < runs; ++i) {
    const std::string line = wineWait(s, port, 1000);
    unsigned long long wall = 0, user = 0, kernel = 0, thread = 0;
    int waiting = 0;
    const bool read = std::sscanf(line.c_str(),
                                  "wait-cpu: wall %llu us, process user %llu us, kernel %llu us, call thread %llu us, "
                                  "waiting %d",
                                  &wall, &user, &kernel, &thread, &waiting) == 5;
    ok = ok && read && waiting == 1;
    cpuSum += static_cast<int64_t>(user + kernel);
    wallSum += static_cast<int64_t>(wall);
    detail += fmt(" %.0f/%.0f", static_cast<double>(user + kernel) / 1000, static_cast<double>(thread) / 1000);
  }
  (void)!std::system(("WINEPREFIX='" + s.winePrefix + "' wineserver -k >/dev/null 2>&1").c_str());
  sim.stop();
  const double share = wallSum ? 100.0 * static_cast<double>(cpuSum) / static_cast<double>(wallSum) : 100.0;
  r.add(figure,
        ok ? fmt("%.2f%% (%.0f ms CPU in %.1f s over %.0f runs)", share, cpuSum / 1e3, wallSum / 1e6, runs)
           : "run failed",
        "<= 1%", ok && share <= 1.0 ? "met" : "missed", true);
  r.notes.push_back(detail +
                    fmt("; %.0f runs of 1 s, each a new process; GetProcessTimes counts whole 10 ms ticks under "
                        "wine, so one run reads 0 or 10 ms and the sum resolves %.2f%%; wineserver's own CPU "
                        "is not the host's",
                        runs, 1.0 / runs));
}

}  // namespace bench
