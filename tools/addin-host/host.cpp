/*
 * Drives one loaded component through a script's steps. parse resolves a step's name against the
 * component and offers near names for misspellings; run dispatches to runCall, runProperty or
 * runObjectStep and counts the outcome in tally_. runCall builds argument values, prints the
 * header, lets followPort send a port setting through the relay's pty under --trace, records the
 * error state and IsOpen around the call, then hands an Outcome to judge. vars_ is shared across
 * paths: get results, captured outputs and function results are stored there and read by later
 * $name arguments and expectations.
 */
#include "host.h"

#include <cstdio>
#include <cstdlib>

#include "abihost/text.h"
#include "names.h"
#include "platform.h"
#include "ports.h"

namespace addinhost {
namespace {

using abihost::Value;
namespace L = abihost::layout;

std::string u8(const std::u16string& s) { return abihost::toUtf8(s); }
std::u16string u16(const std::string& s) { return abihost::fromUtf8(s); }

// A traced port that cannot be relayed ends the run: its calls would reach
// the printer untraced.
constexpr int kTraceFailed = 2;

}  // namespace

// With no near name the message only points at the listing command.
std::string suggestion(const std::string& name, const std::vector<std::u16string>& names, const char* lister) {
  auto near = closestNames(u16(name), names);
  if (near.empty()) return std::string(" (") + lister + " lists them)";
  // A name that differs only in letter case is the one meant.
  bool caseOnly = foldCase(near[0]) == foldCase(u16(name));
  if (caseOnly) near.resize(1);
  std::string out = " (did you mean ";
  // Joins candidates as "A", "A or B", or "A, B or C".
  for (size_t i = 0; i < near.size(); ++i) out += (i == 0 ? "" : i + 1 == near.size() ? " or " : ", ") + u8(near[i]);
  return out + (caseOnly ? "? names are case-sensitive)" : std::string("? ") + lister + " lists them)");
}

// The ErrorDescription read before any call is kept as the text of a no-error state and handed to
// judge; it is empty when the property cannot be read.
Host::Host(std::unique_ptr<abihost::Component> c, bool trace) : c_(std::move(c)), trace_(trace), relay_(stdout) {
  auto d = c_->getProperty(u"ErrorDescription");
  noError_ = d ? d->text : u"";
  // The extension name is used to form object type names for attach and new steps.
  auto extension = c_->extensionName();
  extension_ = extension ? *extension : u"";
}

std::string Host::suggest(const std::string& name, bool property) {
  std::vector<std::u16string> names;
  // Names are gathered in both languages, 0 and 1, so either spelling can be suggested.
  long n = property ? c_->getNProps() : c_->getNMethods();
  for (long i = 0; i < n; ++i)
    for (long lang = 0; lang < 2; ++lang) {
      auto m = property ? c_->propName(i, lang) : c_->methodName(i, lang);
      if (m) names.push_back(*m);
    }
  return suggestion(name, names, property ? "addin-host props" : "addin-host methods");
}

bool Host::parse(const std::vector<std::string>& words, Step& s, std::string& error) {
  // resolve runs only after parseStep succeeds, so it always sees a parsed step.
  return parseStep(words, s, error) && resolve(s, error);
}

// The step's method or property number, and the form a call takes.
bool Host::resolve(Step& s, std::string& error) {
  if (s.verb == Step::Attach || s.verb == Step::New) return true;
  if (s.verb != Step::Call) {
    s.number = c_->findProp(u16(s.name));
    // The comma expression sets the message and returns false.
    if (s.number < 0) return error = "unknown property " + s.name + suggest(s.name, true), false;
    // get takes no value and set exactly one.
    if (s.args.size() != (s.verb == Step::Get ? 0u : 1u))
      return error = s.verb == Step::Get ? "get takes a property name only" : "set takes a property name and one value",
             false;
    return true;
  }
  s.number = c_->findMethod(u16(s.name));
  if (s.number < 0) return error = "unknown method " + s.name + suggest(s.name, false), false;
  long params = c_->getNParams(s.number);
  // Fewer arguments than parameters are allowed; argsToValues fills the rest with defaults.
  if (static_cast<long>(s.args.size()) > params) {
    error = s.name + " takes " + std::to_string(params) + " argument" + (params == 1 ? "" : "s") + ", " +
            std::to_string(s.args.size()) + " given";
    return false;
  }
  // Func forces a function call and Proc a procedure; Auto follows hasRetVal.
  s.function = s.form == Step::Func || (s.form == Step::Auto && c_->hasRetVal(s.number));
  return true;
}

bool Host::argsToValues(const Step& s, std::vector<Value>& values, std::string& error) {
  long params = c_->getNParams(s.number);
  values.clear();
  // One value per parameter, however many arguments the step gave.
  for (long i = 0; i < params; ++i) {
    const Arg* a = i < static_cast<long>(s.args.size()) ? &s.args[i] : nullptr;
    // A missing or Default argument takes the component's parameter default, or an empty value
    // when it has none.
    if (!a || a->kind == Arg::Default) {
      auto d = c_->paramDefault(s.number, i);
      values.push_back(d ? *d : Value::empty());
    } else if (a->kind == Arg::Capture) {
      // A capture slot passes an empty value; describeAnswer stores what comes back.
      values.push_back(Value::empty());
    } else if (a->kind == Arg::Variable) {
      auto it = vars_.find(a->name);
      if (it == vars_.end()) {
        // An unset variable fails the step before anything is called.
        error = "$" + a->name + " has no value (give it with --var or keep it with >" + a->name + ")";
        return false;
      }
      values.push_back(it->second);
    } else {
      values.push_back(a->value);
    }
  }
  return true;
}

// "ErrorCode 0000 "...", Counter 2 [0]"..." [1]"...": the error state and
// the answer fields (read through RetItem).
std::string Host::errorState(std::string& code, std::u16string& description) {
  auto ec = c_->getProperty(u"ErrorCode");
  auto ed = c_->getProperty(u"ErrorDescription");
  auto cn = c_->getProperty(u"Counter");
  code = ec ? u8(ec->text) : "?";
  description = ed ? ed->text : u"?";
  // An unreadable Counter counts as 0, so no RetItem calls are made.
  long counter = cn ? static_cast<long>(cn->integer) : 0;
  std::string state = "ErrorCode " + code + " " + quote(u8(description)) + ", Counter " + std::to_string(counter);
  long retItem = c_->findMethod(u"RetItem");
  for (long i = 0; i < counter && retItem >= 0; ++i) {
    // RetItem is called as a function with an empty text and the index; a failed call shows "?".
    auto r = c_->callFunc(retItem, {Value::text_(u""), Value::i4(static_cast<int32_t>(i))});
    state += " [" + std::to_string(i) + "]" + quote(r.ok ? u8(r.result.text) : "?");
  }
  return state;
}

bool Host::isOpen() {
  auto open = c_->getProperty(u"IsOpen");
  // Only a VT_BOOL that is true counts; an unreadable property or another type reads as closed.
  return open && open->type == L::VT_BOOL && open->boolean;
}

Value Host::expectedValue(const Step& s) {
  if (s.expected.kind != Arg::Variable) return s.expected.value;
  // count before operator[] keeps a missing name from being added to vars_; it yields an empty
  // value.
  return vars_.count(s.expected.name) ? vars_[s.expected.name] : Value::empty();
}

bool Host::run(const Step& s) {
  // Call goes to runCall, Attach and New to runObjectStep, every other verb to runProperty.
  bool good = s.verb == Step::Call                            ? runCall(s)
              : s.verb == Step::Attach || s.verb == Step::New ? runObjectStep(s)
                                                              : runProperty(s);
  tally_.count(s, good);
  return good;
}

// attach NAME: the component is attached under NAME, as the platform's
// attaching call names it. new TYPE: the object is created by type name, and
// the type is found as the platform finds it.
bool Host::runObjectStep(const Step& s) {
  bool ok = true;
  std::string detail;
  if (s.verb == Step::Attach) {
    attached_.push_back(u16(s.name));
    detail = "objects are " + u8(objectTypeName(attached_.back(), extension_));
  } else {
    ok = resolvesObjectType(u16(s.name), attached_, extension_);
    detail = ok ? "created" : std::string(kTypeUndefined) + " (" + s.name + ")";
  }
  // A step marked to fail is good only when it fails.
  bool good = ok != s.expectFail;
  std::printf("[%s] %-4s %s %s: %s\n", s.where.c_str(), good ? "ok" : "FAIL", s.verb == Step::Attach ? "attach" : "new",
              s.name.c_str(), detail.c_str());
  std::fflush(stdout);
  return good;
}

bool Host::runProperty(const Step& s) {
  bool ok = true;
  std::string detail;
  if (s.verb == Step::Get) {
    auto v = c_->getProperty(s.number);
    ok = v.has_value();
    detail = ok ? formatValue(*v) : "refused";
    if (ok && s.checkResult) {
      Value want = expectedValue(s);
      if (!sameValue(*v, want)) ok = false, detail += ", expected " + formatValue(want);
    }
    // The value read is kept under the property's name even when it did not match the expectation.
    if (v) vars_[s.name] = *v;
  } else {
    ok = setProperty(s, detail);
  }
  bool good = ok != s.expectFail;
  std::printf("[%s] %-4s %s %s %s %s\n", s.where.c_str(), good ? "ok" : "FAIL", s.verb == Step::Get ? "get" : "set",
              s.name.c_str(), s.verb == Step::Get ? "=" : "->", detail.c_str());
  std::fflush(stdout);
  return good;
}

// Writes a property and reads it back: a write counts only when the property
// then reads the value written.
bool Host::setProperty(const Step& s, std::string& detail) {
  const Arg& a = s.args[0];
  Value want = a.kind == Arg::Variable ? vars_[a.name] : a.value;
  // The value before the write tells "still reads", when the property did not change, apart from a
  // different wrong value.
  auto before = c_->getProperty(s.number);
  bool accepted = c_->setProperty(s.number, want);
  auto after = c_->getProperty(s.number);
  bool took = after && sameValue(*after, want);
  bool same = before && after && sameValue(*after, *before);
  std::string reads = !after ? s.name + " cannot be read"
                             : s.name + (same && !took ? " still reads " : " reads ") + formatValue(*after);
  // A write accepted but ignored reads as "accepted, but X still reads 5", and counts as failed.
  if (!accepted)
    detail = "refused, " + reads;
  else if (took)
    detail = "accepted, " + reads;
  else
    detail = "accepted, but " + reads;
  return accepted && took;
}

// Notes the device a call opens; under --trace the component gets the pty
// and the relay the real port.
void Host::followPort(PortUse use, std::vector<Value>& values) {
  // For a port setting, values[1] names the device; under --trace the relay restarts on that
  // device and the component is given the pty path instead, so its traffic passes through the
  // relay.
  if (use == PortUse::Setting && setsPort(values)) {
    lastDevice_ = portDevice(values[1]);
    if (trace_) {
      // Any earlier relay is stopped first, so one port is relayed at a time.
      relay_.stop();
      std::string err;
      if (lastDevice_.empty() || !relay_.start(lastDevice_, err)) {
        std::fprintf(stderr, "addin-host: --trace: %s\n", lastDevice_.empty() ? "no port named" : err.c_str());
        // The run ends rather than letting the call reach the printer untraced.
        std::exit(kTraceFailed);
      }
      // Only the passed copy is changed; the header already printed the device as given.
      values[1] = Value::text_(u16(relay_.ptyPath()));
    }
  }
  if (use == PortUse::OpensNumber) {
    // OpenPort takes the device from its numbers and cannot be redirected, so it is only noted.
    lastDevice_ = openPortDevice(values);
    if (trace_)
      std::printf("trace: OpenPort opens %s itself and is not traced; use SetParameter \"Port\" and Open\n",
                  lastDevice_.c_str());
  }
}

// "answer true, result ..., out[i] ...": the outputs of a call; captured
// outputs and the result are kept as variables.
std::string Host::describeAnswer(const Step& s, const std::vector<Value>& values, const abihost::CallResult& r,
                                 bool function) {
  std::string answer = std::string("answer ") + (r.ok ? "true" : "false");
  if (function) answer += ", result " + formatValue(r.result);
  for (size_t i = 0; i < r.args.size() && i < values.size(); ++i) {
    bool captured = i < s.args.size() && s.args[i].kind == Arg::Capture;
    if (captured) vars_[s.args[i].name] = r.args[i];
    // An output is shown when it is captured or differs from what was passed, so an argument
    // returned unchanged is not printed.
    if (captured || !(r.args[i] == values[i])) answer += ", out[" + std::to_string(i) + "] " + formatValue(r.args[i]);
  }
  // result is overwritten by each function call.
  if (function) vars_["result"] = r.result;
  return answer;
}

bool Host::runCall(const Step& s) {
  std::vector<Value> values;
  std::string error;
  if (!argsToValues(s, values, error)) {
    std::printf("[%s] FAIL %s: %s\n", s.where.c_str(), s.name.c_str(), error.c_str());
    return false;
  }
  Outcome o;
  // Port use is judged on the English method name, so either language's name behaves alike.
  PortUse use = portUse(english(s));
  o.function = s.function;
  // The header first, with the values as given: the trace's lines for this
  // call (the relay's start, its frames) come under it.
  std::string header = s.name + "(";
  for (size_t i = 0; i < values.size(); ++i) header += (i ? ", " : "") + formatValue(values[i]);
  std::printf("[%s] %s%s)\n", s.where.c_str(),
              s.form == Step::Auto ? ""
              : o.function         ? "func "
                                   : "proc ",
              header.c_str());
  std::fflush(stdout);
  // followPort may redirect the port in this copy; the call and describeAnswer use it.
  std::vector<Value> passed = values;
  followPort(use, passed);
  std::string code;
  std::u16string description;
  // The state before the call is recorded for judge alongside the state after it.
  o.stateBefore = errorState(code, description);
  o.openBefore = isOpen();
  o.result = o.function ? c_->callFunc(s.number, passed) : c_->callProc(s.number, passed);
  o.openAfter = isOpen();
  std::string answer = describeAnswer(s, passed, o.result, o.function);
  o.state = errorState(o.code, o.description);
  o.opensPort = use == PortUse::OpensSetting || use == PortUse::OpensNumber;
  o.reportsOpenInResult = use == PortUse::OpensNumber;
  // A port opened on a device that does not exist is passed to judge as missingPort.
  if (o.opensPort && !lastDevice_.empty() && !exists(lastDevice_)) o.missingPort = lastDevice_;

  Verdict v = judge(s, o, expectedValue(s), noError_);
  const std::string pad(6, ' ');
  std::printf("%s%s\n%s%s\n%s=> %s\n", pad.c_str(), answer.c_str(), pad.c_str(), o.state.c_str(), pad.c_str(),
              v.text.c_str());
  std::fflush(stdout);
  return v.good;
}

std::u16string Host::english(const Step& s) {
  // Language 0 is the English name; a step that is not a call gives an empty string.
  auto name = s.verb == Step::Call ? c_->methodName(s.number, 0) : std::nullopt;
  return name ? *name : std::u16string();
}

std::vector<PlannedCall> Host::plan(const std::vector<Step>& steps) {
  std::vector<PlannedCall> calls;
  for (const Step& s : steps) {
    PlannedCall c;
    c.method = english(s);
    std::string error;
    // argsToValues only reads parameter counts and defaults, so planning calls no method; non-call
    // steps and argument errors leave valuesKnown false.
    c.valuesKnown = s.verb == Step::Call && argsToValues(s, c.values, error);
    calls.push_back(c);
  }
  return calls;
}

void Host::listMethods() {
  long n = c_->getNMethods();
  for (long i = 0; i < n; ++i) {
    auto en = c_->methodName(i, 0);
    auto ru = c_->methodName(i, 1);
    std::string e = en ? u8(*en) : "?", r = ru ? u8(*ru) : "?";
    long params = c_->getNParams(i);
    std::printf("%2ld %s / %s (%ld)%s%s\n", i, e.c_str(), r.c_str(), params, c_->hasRetVal(i) ? " -> value" : "",
                en && printsOrOpensDrawer(*en) ? " [prints]" : "");
    for (long p = 0; p < params; ++p) {
      auto d = c_->paramDefault(i, p);
      std::printf("     %ld: %s\n", p, d ? ("default " + formatValue(*d)).c_str() : "no default");
    }
  }
}

void Host::listProps() {
  long n = c_->getNProps();
  for (long i = 0; i < n; ++i) {
    auto en = c_->propName(i, 0);
    auto ru = c_->propName(i, 1);
    // Each property's current value is read for the listing; an unreadable one prints as not
    // readable.
    auto v = c_->getProperty(i);
    std::printf("%2ld %s / %s%s = %s\n", i, en ? u8(*en).c_str() : "?", ru ? u8(*ru).c_str() : "?",
                c_->isPropWritable(i) ? " (writable)" : "", v ? formatValue(*v).c_str() : "(not readable)");
  }
}

}  // namespace addinhost
