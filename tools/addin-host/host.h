// One component as addin-host drives it: steps resolved against its names,
// run in order with their output and verdicts, the ports they open followed
// for the trace, and the lists of its methods and properties.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "abihost/host.h"
#include "ports.h"
#include "printing.h"
#include "relay.h"
#include "scenario.h"
#include "verdict.h"

namespace addinhost {

// " (did you mean X?)" for a mistyped name, from `names`; `lister` is the
// command that lists them.
std::string suggestion(const std::string& name, const std::vector<std::u16string>& names, const char* lister);

class Host {
 public:
  Host(std::unique_ptr<abihost::Component> c, bool trace);

  std::map<std::string, abihost::Value>& vars() { return vars_; }

  // Reads the words of one step and resolves its name; false with a message
  // when they are wrong.
  bool parse(const std::vector<std::string>& words, Step& s, std::string& error);
  // Runs a step and prints it; false when its outcome was unexpected.
  bool run(const Step& s);
  const Tally& tally() const { return tally_; }
  // The steps as the real-printer check sees them.
  std::vector<PlannedCall> plan(const std::vector<Step>& steps);

  void listMethods();
  void listProps();
  std::vector<std::string> problems() const { return c_->problems(); }
  void finish() { relay_.stop(); }

 private:
  bool resolve(Step& s, std::string& error);
  bool argsToValues(const Step& s, std::vector<abihost::Value>& values, std::string& error);
  abihost::Value expectedValue(const Step& s);
  bool runCall(const Step& s);
  bool runProperty(const Step& s);
  bool setProperty(const Step& s, std::string& detail);
  bool runObjectStep(const Step& s);
  void followPort(PortUse use, std::vector<abihost::Value>& values);
  std::string describeAnswer(const Step& s, const std::vector<abihost::Value>& values, const abihost::CallResult& r,
                             bool function);
  std::string errorState(std::string& code, std::u16string& description);
  bool isOpen();
  std::string suggest(const std::string& name, bool property);
  std::u16string english(const Step& s);

  std::unique_ptr<abihost::Component> c_;
  bool trace_;
  Relay relay_;
  std::u16string noError_;
  std::u16string extension_;              // the name RegisterExtensionAs gave
  std::vector<std::u16string> attached_;  // the names the component is attached under
  std::map<std::string, abihost::Value> vars_;
  std::string lastDevice_;
  Tally tally_;
};

}  // namespace addinhost
