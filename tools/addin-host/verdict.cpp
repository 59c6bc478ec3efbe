#include "verdict.h"

#include "device/serial_port.h"

namespace addinhost {
namespace {

// What the properties around a failed call add to its reason: an error state
// this call left as it found it, a port that was closed before and after.
std::string notes(const Outcome& o) {
  std::string out;
  if (o.state == o.stateBefore) out = "the error state is the same as before this call";
  if (!o.openBefore && !o.openAfter && !o.opensPort)
    out += (out.empty() ? "" : "; ") + std::string("the port is not open");
  return out.empty() ? out : " (" + out + ")";
}

// Whether the call failed, and why.
bool failure(const Step& s, const Outcome& o, const abihost::Value& expected, const std::u16string& noError,
             std::string& why) {
  const abihost::CallResult& r = o.result;
  bool deviceError = o.code != "0000" || o.description != noError;
  bool failed = !r.ok || deviceError;
  if (!r.ok)
    why = "the component answered false";
  else if (deviceError)
    why = (o.code != "0000" ? "printer error " + o.code : "no answer from the printer") + notes(o);
  bool opened = r.result.integer == ostrel::kOpenOk || r.result.integer == ostrel::kOpenAlreadyOpen;
  if (o.reportsOpenInResult && o.function && r.ok && !opened) {
    failed = true;
    why = "OpenPort answered " + std::to_string(r.result.integer) + ": the port was not opened";
  }
  // The driver's methods say in a Boolean result whether the printer did
  // what was asked; a check of the result ("== false") judges it instead.
  if (!failed && !s.checkResult && o.function && r.ok && r.result.type == abihost::layout::VT_BOOL &&
      !r.result.boolean) {
    failed = true;
    why = "the result is false";
  }
  if (s.checkResult && !failed && !sameValue(r.result, expected))
    failed = true, why = "result " + formatValue(r.result) + ", expected " + formatValue(expected);
  for (const auto& p : r.problems) why += (why.empty() ? "" : "; ") + std::string("host-side problem: ") + p;
  return failed || !r.problems.empty();
}

}  // namespace

Verdict judge(const Step& s, const Outcome& o, const abihost::Value& expected, const std::u16string& noError) {
  std::string why;
  bool failed = failure(s, o, expected, noError, why);
  Verdict v;
  if (s.expectFail) {
    bool codeMatches = s.expectCode.empty() || s.expectCode == o.code;
    v.good = failed && codeMatches && o.result.problems.empty();
    v.text = v.good   ? "ok, failed as expected (" + why + ")"
             : failed ? "FAIL: failed with " + o.code + ", expected " + s.expectCode
                      : "FAIL: succeeded, expected to fail";
  } else {
    v.good = !failed;
    v.text = v.good ? "ok" : "FAIL: " + why;
  }
  if (failed && !o.missingPort.empty()) v.text += " (port " + o.missingPort + " does not exist)";
  return v;
}

std::string Tally::summary(size_t total) const {
  size_t ran = static_cast<size_t>(ok + expectedFailures + unexpected);
  std::string notRun = ran < total ? ", " + std::to_string(total - ran) + " not run" : "";
  return "addin-host: " + std::to_string(ran) + " calls: " + std::to_string(ok) + " ok, " +
         std::to_string(expectedFailures) + " failed as expected, " + std::to_string(unexpected) + " unexpected" +
         notRun;
}

}  // namespace addinhost
