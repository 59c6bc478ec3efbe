// The verdict on one call, as pure code: whether the call failed and why,
// whether that was the expected outcome, and the tally of a run.
#pragma once

#include <string>

#include "abihost/component.h"
#include "scenario.h"

namespace addinhost {

// What one call did.
struct Outcome {
  bool function = false;  // called in the function form
  abihost::CallResult result;
  std::string code;                            // ErrorCode afterwards
  std::u16string description;                  // ErrorDescription afterwards
  std::string state, stateBefore;              // the error state line after and before the call
  bool openBefore = false, openAfter = false;  // IsOpen around the call
  bool opensPort = false;                      // the method opens a port itself
  bool reportsOpenInResult = false;            // OpenPort: a port not opened shows only in the result code
  std::string missingPort;                     // a port the method opens that does not exist, else empty
};

struct Verdict {
  bool good = false;  // the outcome was the expected one
  std::string text;   // the line after "=>"
};

// The verdict on step `s`: a call fails when the component answers false,
// when afterwards ErrorCode is not 0000 or ErrorDescription is not
// `noError`, when OpenPort's result code says the port did not open, when a
// Boolean result is false (unless the step checks the result), or when the
// result differs from `expected` (the step's == value).
Verdict judge(const Step& s, const Outcome& o, const abihost::Value& expected, const std::u16string& noError);

// The counts of a run.
struct Tally {
  int ok = 0, expectedFailures = 0, unexpected = 0;
  // A good call that was expected to fail counts as a failure as expected;
  // a good property or object step counts as ok.
  void count(const Step& s, bool good) {
    (good ? (s.expectFail && s.verb == Step::Call ? expectedFailures : ok) : unexpected)++;
  }
  // "addin-host: N calls: ..., M not run".
  std::string summary(size_t total) const;
};

}  // namespace addinhost
