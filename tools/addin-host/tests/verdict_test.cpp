// Verdicts: what makes a call fail, and when a failure was the expected
// outcome.
#include <gtest/gtest.h>

#include "verdict.h"

namespace addinhost {
namespace {

using abihost::Value;

// The test passes kNoError to judge as the "no error" description, and outcome() gives it only to
// code "0000", so any other code also carries a different description.
const std::u16string kNoError = u"no error";

// Builds a function-form call that left the port open before and after and moved the error state
// from "before" to "after", so notes() adds nothing unless a case overrides those fields.
Outcome outcome(bool ok, const char* code, Value result = Value::boolean_(true)) {
  Outcome o;
  o.function = true;
  o.result.ok = ok;
  o.result.result = result;
  o.code = code;
  o.description = std::string(code) == "0000" ? kNoError : u"refused";
  o.state = "after";
  o.stateBefore = "before";
  o.openBefore = o.openAfter = true;
  return o;
}

Step step(bool expectFail = false, const char* code = "") {
  Step s;
  s.expectFail = expectFail;
  s.expectCode = code;
  return s;
}

// Every case runs judge with an EMPTY expected value and without checkResult, so only the answer,
// the device code and description, the OpenPort rule and a false Boolean decide.
TEST(Verdict, OutcomesAndTheirReasons) {
  Outcome refused = outcome(true, "000B");
  Outcome silent = outcome(true, "0000");
  // The code stays 0000, but a description other than kNoError is what judge reports as no answer.
  silent.description = u"time-out";
  Outcome answeredFalse = outcome(false, "0000");
  Outcome falseResult = outcome(true, "0000", Value::boolean_(false));
  // With reportsOpenInResult set, the cases expect ui1 1 to fail as "not opened" and ui1 8 to pass
  // as opened.
  Outcome portNotOpened = outcome(true, "0000", Value::ui1(1));
  portNotOpened.reportsOpenInResult = true;
  Outcome portAlreadyOpen = outcome(true, "0000", Value::ui1(8));
  portAlreadyOpen.reportsOpenInResult = true;
  Outcome missing = refused;
  missing.missingPort = "/dev/ttyS9";
  Outcome closedPort = refused;
  // The port is closed before and after, and the state is equal to the state before, so both notes
  // are added, joined by "; ".
  closedPort.openBefore = closedPort.openAfter = false;
  closedPort.state = closedPort.stateBefore;
  const struct {
    const char* name;
    Step s;
    Outcome o;
    bool good;
    const char* text;
  } cases[] = {
      {"success", step(), outcome(true, "0000"), true, "ok"},
      {"printer refusal", step(), refused, false, "FAIL: printer error 000B"},
      {"silence", step(), silent, false, "FAIL: no answer from the printer"},
      {"answered false", step(), answeredFalse, false, "FAIL: the component answered false"},
      {"false result", step(), falseResult, false, "FAIL: the result is false"},
      {"OpenPort's code", step(), portNotOpened, false, "FAIL: OpenPort answered 1: the port was not opened"},
      {"OpenPort already open", step(), portAlreadyOpen, true, "ok"},
      {"missing port", step(), missing, false, "FAIL: printer error 000B (port /dev/ttyS9 does not exist)"},
      {"closed port, state unchanged", step(), closedPort, false,
       "FAIL: printer error 000B (the error state is the same as before this call; the port is not open)"},
      {"expected failure", step(true), refused, true, "ok, failed as expected (printer error 000B)"},
      {"expected code", step(true, "000B"), refused, true, "ok, failed as expected (printer error 000B)"},
      {"another code", step(true, "0101"), refused, false, "FAIL: failed with 000B, expected 0101"},
      {"unexpected success", step(true), outcome(true, "0000"), false, "FAIL: succeeded, expected to fail"},
  };
  for (const auto& c : cases) {
    Verdict v = judge(c.s, c.o, Value::empty(), kNoError);
    EXPECT_EQ(v.good, c.good) << c.name;
    EXPECT_EQ(v.text, c.text) << c.name;
  }
}

// With checkResult set, a false Boolean that equals the expected value is good, and a differing
// text fails with both values printed by formatValue.
TEST(Verdict, ACheckedResultJudgesTheResult) {
  Step s = step();
  s.checkResult = true;
  EXPECT_TRUE(judge(s, outcome(true, "0000", Value::boolean_(false)), Value::boolean_(false), kNoError).good);
  Verdict v = judge(s, outcome(true, "0000", Value::text_(u"1.00")), Value::text_(u"0.00"), kNoError);
  EXPECT_EQ(v.text, "FAIL: result \"1.00\", expected \"0.00\"");
}

// The property step is good and expected to fail, so it counts as ok rather than as an expected
// failure; 3 calls ran out of a total of 4, which leaves 1 not run.
TEST(Verdict, TallyCountsExpectedFailuresOfCallsOnly) {
  Tally t;
  Step call = step(true), property = step(true);
  property.verb = Step::Set;
  t.count(call, true);
  t.count(property, true);
  t.count(step(), false);
  EXPECT_EQ(t.summary(4), "addin-host: 3 calls: 1 ok, 1 failed as expected, 1 unexpected, 1 not run");
}

}  // namespace
}  // namespace addinhost
