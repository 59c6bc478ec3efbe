// addin-host: loads the component library the way the platform does and
// calls its methods from the command line or from a scenario file, printing
// each call's answer and the error state the printer left. With --trace it
// also shows every frame on the line.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "abihost/host.h"
#include "addin/registry.h"
#include "host.h"
#include "platform.h"
#include "reference.h"
#include "tools/cli/options.h"

namespace {

using abihost::Value;
using addinhost::Arg;
using addinhost::exists;
using addinhost::Host;
using addinhost::kLibraryName;
using addinhost::programDir;
using addinhost::Step;

// Exit statuses of main. Every error that stops the program before a step runs gives kUsage; only
// runSteps gives kFailed.
enum Exit { kOk = 0, kFailed = 1, kUsage = 2 };

// This is a printf format: its single %s receives kArgumentSyntax in usage(), so any other percent
// sign added to the text must be doubled.
const char kUsageText[] =
    "usage: addin-host [options] call [proc|func] METHOD [ARG...] [-- METHOD [ARG...]]...\n"
    "       addin-host [options] run SCENARIO|-\n"
    "       addin-host [options] methods [METHOD]\n"
    "       addin-host [options] props\n"
    "\n"
    "Loads the component library through its exported interface, as the platform\n"
    "does, and calls methods by their English or Russian names, all on one\n"
    "component. After each call it prints the answer, the result and output\n"
    "arguments, ErrorCode, ErrorDescription and Counter with the answer fields,\n"
    "and a verdict. \"methods METHOD\" prints the method's reference.\n"
    "\n"
    "Options:\n"
    "  --lib PATH        the component library (default: libAddInNativeOstrel.so\n"
    "                    next to this program or in a directory above it)\n"
    "  --port PORT       open the port before the first call and close it after\n"
    "                    the last: a path or \"COMn\" through SetParameter \"Port\"\n"
    "                    and Open (the identifier is kept as $device), a number n\n"
    "                    through OpenPort n (COMn: the component's device for it)\n"
    "  --speed BAUD      the line speed for --port (default: the component's)\n"
    "  --yes             print on a real printer without asking (below)\n"
    "  --stop-on-error   stop at the first call with an unexpected outcome\n"
    "  --trace           print every frame both ways, decoded and in hex, under\n"
    "                    the call that sent it (Linux: the port is relayed through\n"
    "                    a pty; Windows: the component's own calls to the port\n"
    "                    are watched).\n"
    "                    The port is the device the component takes from\n"
    "                    SetParameter \"Port\" (a path, \"COMn\", or a settings\n"
    "                    form index); the component gets the pty.\n"
    "  --var NAME=VALUE  a value for $NAME in the arguments\n"
    "  -h, --help        this text\n"
    "\n"
    "Call form: function when the method returns a value, else procedure;\n"
    "\"proc\" or \"func\" before the name chooses. Missing arguments get their\n"
    "declared defaults. After \"call\", \"--\" separates one call from the next\n"
    "(a text argument \"--\" is written in quotes).\n"
    "\n"
    "%s"
    "\n"
    "Scenario files: one call a line, as after \"call\"; blank lines and text after\n"
    "a '#' that starts a word are ignored. A line may also be\n"
    "  get PROPERTY            print a property (kept as $PROPERTY)\n"
    "  set PROPERTY VALUE      write a property; ok only when it then reads VALUE\n"
    "  attach NAME             the component is attached under NAME, as the\n"
    "                          platform attaches it\n"
    "  new TYPE                create the object by type name, as the platform\n"
    "                          does: AddIn.<attached name>.<the component's name>\n"
    "and may end with \"== VALUE\": the result (of get: the property) must equal it.\n"
    "A line that starts with \"!\" expects the call to fail; \"!CODE\" (e.g. !000B)\n"
    "expects it to fail with that ErrorCode. Such a failure counts as ok, and a\n"
    "success there counts as a failure. Every line, and every $name in it, is\n"
    "checked before the first call.\n"
    "\n"
    "Verdict: a call fails when the component answers false, or when afterwards\n"
    "ErrorCode is not 0000 or ErrorDescription is not the no-error text (a printer\n"
    "refusal or a time-out). The error state is that of the printer's last answer,\n"
    "so a call that sends nothing shows the state an earlier call left.\n"
    "\n"
    "Real printers: when the calls include one that prints a fiscal document or\n"
    "a report or opens the drawer (addin-host methods lists them, marked \"prints\")\n"
    "and a port they use is not a pseudo-terminal (where the simulator answers),\n"
    "addin-host asks for YES on the terminal first; without a terminal it\n"
    "refuses unless --yes is given.\n"
    "\n"
    "Exit status: 0 when every call had the expected outcome, 1 when one did not\n"
    "or --port could not open the port, 2 for a usage error, an unknown name, a\n"
    "malformed argument or scenario line, a variable without a value, a library\n"
    "that cannot be loaded, a traced port that cannot be opened, or a run on a\n"
    "real printer that was not confirmed.\n"
    "\n"
    "Examples (against the simulator on /dev/pts/3):\n"
    "  addin-host methods SellArticul\n"
    "  addin-host --port /dev/pts/3 call IsRegExist\n"
    "  addin-host --port /dev/pts/3 call ProgramArticle _ 5 Bread -- BegFiscalReceipt -- SellArticul 482915 '\"5\"' "
    "'\"1.000\"' '\"12.50\"' -- TotalByCash _ '\"12.50\"' -- CloseReceipt\n"
    "  addin-host --var port=/dev/pts/3 run shift.txt\n";

// --help prints to stdout; usage errors print to stderr.
void usage(std::FILE* to) { std::fprintf(to, kUsageText, addinhost::kArgumentSyntax); }

// Command-line text is UTF-8, while method names and values go to the component as UTF-16.
std::u16string u16(const std::string& s) { return abihost::fromUtf8(s); }

// The library next to the program, else in one of the two directories above
// (build/tools/addin-host/addin-host finds build/libAddInNativeOstrel.so).
std::string defaultLibrary(std::vector<std::string>& looked) {
  std::string dir = programDir();
  // At most three directories are tried, and each one is recorded in `looked` for the error
  // message: /a/build/tools/addin-host looks in .../addin-host, then .../tools, then /a/build.
  for (int up = 0; up < 3; ++up) {
    std::string candidate = dir + "/" + kLibraryName;
    looked.push_back(dir);
    if (exists(candidate)) return candidate;
    size_t slash = dir.rfind('/');
    // The loop stops before reaching the root, and also when programDir fell back to ".", which
    // has no slash.
    if (slash == std::string::npos || slash == 0) break;
    dir = dir.substr(0, slash);
  }
  // An empty path tells the caller that nothing was found.
  return {};
}

// The command line: options, then the command and its words.
struct Options {
  // An empty value means the library is searched for next to the program.
  std::string lib;
  std::string port, speed;  // --port, --speed
  bool trace = false, stopOnError = false, yes = false;
  // Values are kept in command-line order; when main copies them into host.vars(), a later NAME
  // overwrites an earlier one.
  std::vector<std::pair<std::string, std::string>> vars;
  // Once readOptions succeeds, rest[0] is one of call, run, methods and props.
  std::vector<std::string> rest;  // the command and its words
};

// Reads the command line; an exit status when the program ends here.
std::optional<int> readOptions(int argc, char** argv, Options& o) {
  // The callback sets this flag; an outcome of Stopped together with the flag means --help was
  // given, which prints the help and exits with 0.
  bool help = false;
  cli::Grammar g;
  g.operands = &o.rest;
  g.verbatimAfter = "call";  // after "call", everything is the call
  // Each callback returns false for a value it refuses; --port refuses an empty value.
  g.options = {
      {"--help", "-h", false, [&](const std::string&) { return help = true; }, true},
      {"--lib", "", true, [&](const std::string& v) { return o.lib = v, true; }},
      {"--trace", "", false, [&](const std::string&) { return o.trace = true; }},
      {"--stop-on-error", "", false, [&](const std::string&) { return o.stopOnError = true; }},
      {"--port", "", true, [&](const std::string& v) { return o.port = v, !v.empty(); }},
      {"--speed", "", true,
       [&](const std::string& v) {
         o.speed = v;
         // Only decimal digits are accepted: "9600" passes, while "9600bps" or an empty value is
         // refused.
         return !v.empty() && v.find_first_not_of("0123456789") == std::string::npos;
       }},
      {"--yes", "", false, [&](const std::string&) { return o.yes = true; }},
      {"--var", "", true,
       [&](const std::string& v) {
         size_t eq = v.find('=');
         // The split is at the first '=', so "a=b=c" gives the name a and the value "b=c". An
         // empty name ("=x") or no '=' at all is refused, but an empty value ("port=") is allowed.
         if (eq == std::string::npos || eq == 0) return false;
         o.vars.emplace_back(v.substr(0, eq), v.substr(eq + 1));
         return true;
       }},
  };
  cli::Outcome r = cli::read(argc, argv, g);
  if (r.kind == cli::Outcome::Stopped && help) {
    usage(stdout);
    return kOk;
  }
  if (r.kind == cli::Outcome::BadValue) {
    // --var and --speed name their expected form; any other option whose value is refused here is
    // --port.
    const char* wants = r.word == "--var" ? "NAME=VALUE" : r.word == "--speed" ? "a rate in bit/s" : "a port";
    std::fprintf(stderr, "addin-host: %s wants %s, not %s\n", r.word.c_str(), wants, r.value.c_str());
    return kUsage;
  }
  if (r.kind == cli::Outcome::MissingValue) {
    std::fprintf(stderr, "addin-host: %s wants a value\n", r.word.c_str());
    return kUsage;
  }
  // Any other outcome than Done is reported as an unknown option.
  if (r.kind != cli::Outcome::Done) {
    std::fprintf(stderr, "addin-host: unknown option %s\n\n", r.word.c_str());
    usage(stderr);
    return kUsage;
  }
  if (o.rest.empty()) {
    usage(stderr);
    return kUsage;
  }
  const std::string& command = o.rest[0];
  if (command != "call" && command != "run" && command != "methods" && command != "props") {
    std::fprintf(stderr, "addin-host: unknown command %s (call, run, methods, props)\n", command.c_str());
    return kUsage;
  }
  return std::nullopt;
}

// The library named by --lib, else the one found next to the program; null
// with a message when there is none or it cannot be loaded.
std::unique_ptr<abihost::Component> loadComponent(std::string lib) {
  // Without --lib the library is searched for; if the search finds nothing, every directory tried
  // is listed.
  if (lib.empty()) {
    std::vector<std::string> looked;
    lib = defaultLibrary(looked);
    if (lib.empty()) {
      std::string where;
      for (const auto& d : looked) where += "\n  " + d;
      std::fprintf(stderr, "addin-host: %s not found; looked in:%s\ngive the library with --lib PATH\n", kLibraryName,
                   where.c_str());
      return nullptr;
    }
  } else if (!exists(lib)) {
    std::fprintf(stderr, "addin-host: no library at %s\n", lib.c_str());
    return nullptr;
  }
  try {
    // Failures while loading are reported by exceptions; any std::exception becomes a message and
    // a null result.
    auto library = std::make_shared<abihost::Library>(lib);
    return std::make_unique<abihost::Component>(library);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "addin-host: cannot load %s: %s\n", lib.c_str(), e.what());
    return nullptr;
  }
}

// The steps of a scenario; every line is checked before the first call
// reaches the printer. False when the file cannot be read or a line is wrong.
bool readScenario(Host& host, const std::vector<std::string>& rest, std::vector<Step>& steps) {
  // rest holds "run" and the file name, nothing more.
  if (rest.size() != 2) {
    std::fprintf(stderr, "addin-host: run takes one scenario file (or - for standard input)\n");
    return false;
  }
  std::ifstream file;
  // The name "-" reads the scenario from standard input.
  std::istream* in = &std::cin;
  if (rest[1] != "-") {
    file.open(rest[1]);
    if (!file) {
      std::fprintf(stderr, "addin-host: cannot read scenario %s\n", rest[1].c_str());
      return false;
    }
    in = &file;
  }
  std::string text;
  // Bad lines are counted rather than ending the loop, so every wrong line is reported in one
  // pass.
  int number = 0, bad = 0;
  while (std::getline(*in, text)) {
    ++number;
    std::vector<std::string> words;
    std::string error;
    Step s;
    s.line = number;
    s.where = "line " + std::to_string(number);
    s.origin = rest[1] + ":" + std::to_string(number);
    // A successful split with no words is a blank or comment-only line. It is skipped, yet
    // `number` still counts it, so the messages give the file's own line numbers.
    if (addinhost::splitWords(text, words, error) && words.empty()) continue;
    // A split error skips parsing; both kinds of error end up in `error` and are reported the same
    // way.
    if (error.empty()) host.parse(words, s, error);
    if (!error.empty()) {
      std::fprintf(stderr, "%s:%d: %s\n", rest[1].c_str(), number, error.c_str());
      ++bad;
      continue;
    }
    steps.push_back(s);
  }
  return bad == 0;
}

// The calls after "call", separated by "--"; false after a message when
// one is wrong.
bool readCalls(Host& host, const std::vector<std::string>& rest, std::vector<Step>& steps) {
  // rest[0] is "call" and is dropped before the words are split at "--".
  auto calls = addinhost::splitCalls(std::vector<std::string>(rest.begin() + 1, rest.end()));
  int bad = 0;
  for (size_t i = 0; i < calls.size(); ++i) {
    Step s;
    // A single call is labelled "call"; several are labelled "call 1", "call 2", and so on, which
    // is also how their messages are prefixed.
    s.where = s.origin = calls.size() == 1 ? "call" : "call " + std::to_string(i + 1);
    std::string error;
    if (!host.parse(calls[i], s, error)) {
      std::fprintf(stderr, "addin-host: %s%s\n", calls.size() == 1 ? "" : (s.origin + ": ").c_str(), error.c_str());
      ++bad;
    }
    // The step is kept even when it failed to parse; the false result stops the run anyway.
    steps.push_back(s);
  }
  return bad == 0;
}

// The calls --port adds around the others (addinhost::portStepWords).
bool portSteps(Host& host, const Options& o, std::vector<Step>& open, std::vector<Step>& close) {
  std::vector<std::vector<std::string>> opening, closing;
  addinhost::portStepWords(o.port, o.speed, opening, closing);
  // The opening steps are parsed first, then the closing ones; the first parse error ends both.
  for (auto* group : {&opening, &closing})
    for (const auto& words : *group) {
      Step s;
      s.where = s.origin = "--port";
      std::string error;
      if (!host.parse(words, s, error)) {
        std::fprintf(stderr, "addin-host: --port %s: %s\n", o.port.c_str(), error.c_str());
        return false;
      }
      (group == &opening ? open : close).push_back(s);
    }
  return true;
}

// The steps of "call" or "run" between those of --port; false after a
// message when a step is wrong or uses a variable nothing gives a value.
bool readSteps(Host& host, const Options& o, std::vector<Step>& open, std::vector<Step>& steps,
               std::vector<Step>& close) {
  // --port steps are parsed before the calls, so an error in them is reported first.
  if (!o.port.empty() && !portSteps(host, o, open, close)) return false;
  bool read = o.rest[0] == "call" ? readCalls(host, o.rest, steps) : readScenario(host, o.rest, steps);
  if (!read) return false;
  std::vector<Step> all = open;
  all.insert(all.end(), steps.begin(), steps.end());
  all.insert(all.end(), close.begin(), close.end());
  // Variables are checked across the opening steps, the calls and the closing steps together, and
  // every missing name is reported before anything runs.
  auto missing = addinhost::unsetVariables(all, host.vars());
  // Scenario steps have line > 0 and an origin of file:line, which already works as a prefix; the
  // other steps get "addin-host: ".
  for (const auto& [step, name] : missing)
    std::fprintf(stderr, "%s%s: $%s has no value: give it with --var %s=VALUE (nothing was run)\n",
                 step->line > 0 ? "" : "addin-host: ", step->origin.c_str(), name.c_str(), name.c_str());
  return missing.empty();
}

// Runs steps in order; false when one had an unexpected outcome and
// --stop-on-error stops there.
bool runEach(Host& host, const std::vector<Step>& steps, const Options& o) {
  for (const auto& s : steps) {
    // A false result from host.run is an unexpected outcome; without --stop-on-error the remaining
    // steps still run.
    if (!host.run(s) && o.stopOnError) {
      std::printf("addin-host: stopped at %s (--stop-on-error)\n", s.where.c_str());
      return false;
    }
  }
  return true;
}

// Runs the opening steps, then the calls, then the closing steps, and turns the tally and the
// host's problems into the exit status.
int runSteps(Host& host, const std::vector<Step>& open, const std::vector<Step>& steps, const std::vector<Step>& close,
             const Options& o) {
  bool opened = true;
  // Because && short-circuits, no opening step after a failed one is run.
  for (const auto& s : open) opened = opened && host.run(s);
  if (opened)
    runEach(host, steps, o);
  else
    std::printf("addin-host: --port %s: the port was not opened, no call was made\n", o.port.c_str());
  // The closing steps run whenever the opening ones succeeded, even when --stop-on-error cut the
  // calls short, so an opened port is closed again.
  if (opened) runEach(host, close, o);
  host.finish();
  // Skipped steps are included in the total: 2 opening steps, 3 calls and 1 closing step give 6.
  size_t total = open.size() + steps.size() + close.size();
  if (o.rest[0] == "run") std::printf("%s\n", host.tally().summary(total).c_str());
  // Any unexpected outcome gives 1, and so does any problem the host noted on its own side, even
  // when every call went as expected.
  int status = host.tally().unexpected ? kFailed : kOk;
  for (const auto& p : host.problems()) {
    std::printf("addin-host: host-side problem: %s\n", p.c_str());
    status = kFailed;
  }
  return status;
}

// "methods NAME": the method's section of the reference; an unknown name is
// an error with the nearest names.
int showMethod(const std::string& name) {
  // A negative index means no English or Russian name matched.
  long n = ostrel::findMethod(u16(name));
  if (n < 0) {
    std::vector<std::u16string> names;
    // Both names of every method are offered, so a mistyped name in either language can be
    // suggested.
    for (long i = 0; i < ostrel::methodCount(); ++i) {
      names.push_back(ostrel::methodDef(static_cast<int>(i)).english);
      names.push_back(ostrel::methodDef(static_cast<int>(i)).russian);
    }
    std::fprintf(stderr, "addin-host: unknown method %s%s\n", name.c_str(),
                 addinhost::suggestion(name, names, "addin-host methods").c_str());
    return kUsage;
  }
  std::fputs(ostrel::methods_doc::renderMethod(static_cast<int>(n)).c_str(), stdout);
  return kOk;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (auto exit = readOptions(argc, argv, o)) return *exit;
  // "methods NAME" is answered from the reference linked into this program, without loading the
  // library; more than one name is a usage error.
  if (o.rest[0] == "methods" && o.rest.size() > 1)
    return o.rest.size() == 2 ? showMethod(o.rest[1]) : (usage(stderr), kUsage);
  std::unique_ptr<abihost::Component> component = loadComponent(o.lib);
  if (!component) return kUsage;
  Host host(std::move(component), o.trace);
  for (const auto& [name, text] : o.vars) {
    Arg a;
    std::string error;
    // Each --var value is first parsed as an argument; if it gives a value, that value is used,
    // otherwise the raw text becomes a text value.
    host.vars()[name] = addinhost::parseArg(text, a, error) && a.kind == Arg::Given ? a.value : Value::text_(u16(text));
  }

  const std::string& command = o.rest[0];
  // Without a name, "methods" and "props" list what the loaded component reports.
  if (command == "methods") {
    host.listMethods();
    return kOk;
  }
  if (command == "props") {
    host.listProps();
    return kOk;
  }
  std::vector<Step> open, steps, close;
  if (!readSteps(host, o, open, steps, close)) return kUsage;
  // The confirmation sees the port-opening steps as well as the calls, so the device given with
  // --port is among the ports it checks.
  std::vector<Step> planned = open;
  planned.insert(planned.end(), steps.begin(), steps.end());
  // A refused or unconfirmed run returns 2 before any step is sent.
  if (!addinhost::confirmPrinting(host.plan(planned), o.yes)) return kUsage;
  return runSteps(host, open, steps, close, o);
}
