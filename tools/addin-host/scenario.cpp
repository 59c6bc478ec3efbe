/*
 * Reads the words of a scenario line into a Step in a fixed order: an optional "!" or "!CODE", an
 * optional proc or func, then a verb only if no form was given, the name, its arguments and a
 * trailing "== VALUE". It also splits the words after "call" at "--", builds the steps --port
 * adds, lists variables used before any earlier step sets them, and compares a result with an
 * expected value. parseStep refuses a line with an error message rather than guessing.
 */
#include "scenario.h"

#include <cmath>

namespace addinhost {
namespace {

namespace L = abihost::layout;

// A leading "!" or "!CODE": the step is expected to fail (with that code).
bool parseExpectation(const std::vector<std::string>& words, size_t& i, Step& s, std::string& error) {
  if (i >= words.size() || words[i][0] != '!') return true;
  s.expectFail = true;
  // Example: "!000B" keeps the code "000B"; a bare "!" keeps an empty code, so any failure is
  // accepted.
  s.expectCode = words[i].substr(1);
  if (!s.expectCode.empty() && s.expectCode.size() != 4) {
    error = "an expected error code has four characters: " + words[i];
    return false;
  }
  ++i;
  return true;
}

// The arguments after the name, and a trailing "== VALUE".
bool parseArguments(std::vector<std::string> rest, Step& s, std::string& error) {
  // Example: SumCash == "0.00" gives the check value "0.00" and leaves no arguments once the last
  // two words are dropped.
  if (rest.size() >= 2 && rest[rest.size() - 2] == "==") {
    s.checkResult = true;
    if (!parseArg(rest.back(), s.expected, error)) return false;
    // Other argument kinds, such as "_", are refused after ==.
    if (s.expected.kind != Arg::Given && s.expected.kind != Arg::Variable) {
      error = "after == comes a value or $name";
      return false;
    }
    rest.resize(rest.size() - 2);
  }
  for (const auto& w : rest) {
    // An == still present is misplaced, as in SumCash == 1 2.
    if (w == "==") {
      error = "== comes last, followed by one value";
      return false;
    }
    Arg a;
    if (!parseArg(w, a, error)) return false;
    s.args.push_back(a);
  }
  return true;
}

// The verb words before a name: get, set, attach, new.
Step::Verb verbOf(const std::string& word, bool& isVerb) {
  static const std::pair<const char*, Step::Verb> kVerbs[] = {
      {"get", Step::Get}, {"set", Step::Set}, {"attach", Step::Attach}, {"new", Step::New}};
  // The comma expression sets isVerb and returns the verb in one statement.
  for (const auto& [text, verb] : kVerbs)
    if (word == text) return isVerb = true, verb;
  return isVerb = false, Step::Call;
}

bool isNumeric(const abihost::Value& v, double& out) {
  switch (v.type) {
    case L::VT_I1:
    case L::VT_I2:
    case L::VT_I4:
    case L::VT_I8:
    case L::VT_INT:
    case L::VT_UI1:
    case L::VT_UI2:
    case L::VT_UI4:
    // All signed kinds and the unsigned ones up to 32 bits are read from integer; VT_UI8 has its
    // own field.
    case L::VT_UINT: out = static_cast<double>(v.integer); return true;
    case L::VT_UI8: out = static_cast<double>(v.unsigned64); return true;
    case L::VT_R4:
    case L::VT_R8: out = v.real; return true;
    default: return false;
  }
}

}  // namespace

bool parseStep(const std::vector<std::string>& words, Step& s, std::string& error) {
  size_t i = 0;
  if (!parseExpectation(words, i, s, error)) return false;
  // After proc or func no verb is looked for, so "proc get" calls a method named get.
  if (i < words.size() && (words[i] == "proc" || words[i] == "func"))
    s.form = words[i++] == "proc" ? Step::Proc : Step::Func;
  bool isVerb = false;
  if (i < words.size() && s.form == Step::Auto) s.verb = verbOf(words[i], isVerb);
  if (isVerb) ++i;
  if (i >= words.size()) {
    error = "no method or property name";
    return false;
  }
  s.name = words[i++];
  // A copy of the words after the name; parseArguments trims its own copy.
  if (!parseArguments(std::vector<std::string>(words.begin() + static_cast<long>(i), words.end()), s, error))
    return false;
  // Example: "attach A B" has an argument and "new X == 1" a check, so both are refused.
  if ((s.verb == Step::Attach || s.verb == Step::New) && (!s.args.empty() || s.checkResult)) {
    error = std::string(s.verb == Step::Attach ? "attach" : "new") + " takes one name";
    return false;
  }
  return true;
}

std::vector<std::vector<std::string>> splitCalls(const std::vector<std::string>& words) {
  // Starts with one empty list, so no words give one empty call and a leading "--" an empty first
  // call.
  std::vector<std::vector<std::string>> calls(1);
  for (const auto& w : words) {
    if (w == "--")
      calls.emplace_back();
    else
      calls.back().push_back(w);
  }
  return calls;
}

void portStepWords(const std::string& port, const std::string& speed, std::vector<std::vector<std::string>>& opening,
                   std::vector<std::vector<std::string>>& closing) {
  // A port of digits only is a port number; an empty port also takes this branch.
  if (port.find_first_not_of("0123456789") == std::string::npos) {
    // "_" stands for the speed when none is given, and OpenPort must return 0.
    opening.push_back({"OpenPort", port, speed.empty() ? "_" : speed, "==", "0"});
    closing.push_back({"ClosePort"});
    return;
  }
  if (!speed.empty()) opening.push_back({"SetParameter", "\"Speed\"", speed});
  opening.push_back({"SetParameter", "\"Port\"", quote(port)});
  // ">device" keeps Open's result so the closing step can pass it as $device.
  opening.push_back({"Open", ">device"});
  closing.push_back({"Close", "$device"});
}

std::vector<std::pair<const Step*, std::string>> unsetVariables(const std::vector<Step>& steps,
                                                                const std::map<std::string, abihost::Value>& vars) {
  std::vector<std::pair<const Step*, std::string>> missing;
  std::map<std::string, bool> known;
  for (const auto& v : vars) known[v.first] = true;
  for (const Step& s : steps) {
    std::vector<const Arg*> used;
    for (const Arg& a : s.args) used.push_back(&a);
    if (s.checkResult) used.push_back(&s.expected);
    // A name is marked known once reported, so each is reported only at its first use; captures
    // and get on this step count only for later steps.
    for (const Arg* a : used)
      if (a->kind == Arg::Variable && !known.count(a->name)) missing.emplace_back(&s, a->name), known[a->name] = true;
    for (const Arg& a : s.args)
      if (a.kind == Arg::Capture) known[a.name] = true;
    if (s.verb == Step::Get) known[s.name] = true;
    // Only a call already resolved in the function form gives later steps $result.
    if (s.verb == Step::Call && s.function) known["result"] = true;
  }
  return missing;
}

bool sameValue(const abihost::Value& got, const abihost::Value& want) {
  double a = 0, b = 0;
  // Example: ui4 3 and i4 3 are equal; r8 12.5 and i4 12 differ by 0.5 and are not.
  if (isNumeric(got, a) && isNumeric(want, b)) return std::fabs(a - b) < 1e-9;
  if (got.type == L::VT_BOOL && want.type == L::VT_BOOL) return got.boolean == want.boolean;
  if (got.type == L::VT_PWSTR && want.type == L::VT_PWSTR) return got.text == want.text;
  // Mixed kinds, such as the text "3" and i4 3, fall back to comparing their printed forms.
  return formatValue(got) == formatValue(want);
}

}  // namespace addinhost
