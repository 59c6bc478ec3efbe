// The scenario language of addin-host, as pure code: a line (or the words
// of one call after "call") read into a Step, a scenario file into steps,
// the steps --port adds, and the variables steps use before anything gives
// them a value. Names are resolved against the component elsewhere (host.h).
#pragma once

#include <istream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "values.h"

namespace addinhost {

// One line of a scenario or the words of one call.
struct Step {
  int line = 0;        // the scenario line, 0 for a call or --port
  std::string where;   // how the output names it: "line 3", "call 2", "--port"
  std::string origin;  // where a message about it points: "shift.txt:3", "call 2"
  bool expectFail = false;
  std::string expectCode;  // "!CODE": the ErrorCode the failure must carry
  // Call a method; get or set a property; attach the component under a
  // name; create its object by type name.
  enum Verb { Call, Get, Set, Attach, New } verb = Call;
  enum Form { Auto, Proc, Func } form = Auto;
  std::string name;  // as written: method, property, attached name, type name
  std::vector<Arg> args;
  bool checkResult = false;  // "== VALUE"
  Arg expected;
  // Filled when the name is resolved against the component.
  long number = -1;       // method or property number
  bool function = false;  // a call made in the function form
};

// Reads the words of one step; false with a message when they are wrong.
bool parseStep(const std::vector<std::string>& words, Step& s, std::string& error);

// The words after "call", one list per call, separated by "--".
std::vector<std::vector<std::string>> splitCalls(const std::vector<std::string>& words);

// The words of the steps --port PORT adds before and after the others: for a
// number OpenPort and ClosePort, else SetParameter "Port" and Open (the
// identifier kept as $device) and Close. `speed` may be empty.
void portStepWords(const std::string& port, const std::string& speed, std::vector<std::vector<std::string>>& opening,
                   std::vector<std::vector<std::string>>& closing);

// The variables the steps use before anything gives them a value: not in
// `known` (--var), not kept by a capture >name, a get NAME or a function
// call's $result on an earlier step. Each step and name once.
std::vector<std::pair<const Step*, std::string>> unsetVariables(const std::vector<Step>& steps,
                                                                const std::map<std::string, abihost::Value>& known);

// Whether a result equals an expected value: numbers by value whatever
// their types, texts and booleans by content, anything else as printed.
bool sameValue(const abihost::Value& got, const abihost::Value& want);

}  // namespace addinhost
