// The scenario language: lines read into steps, the lines refused, the
// steps --port adds, and the variables used before anything gives them a
// value.
#include <gtest/gtest.h>

#include "scenario.h"

namespace addinhost {
namespace {

using abihost::Value;

// Splits the line into words first; either failure is recorded by EXPECT_TRUE while the step is
// still returned for the checks.
Step parsed(const std::string& line) {
  std::vector<std::string> words;
  std::string error;
  EXPECT_TRUE(splitWords(line, words, error)) << line;
  Step s;
  EXPECT_TRUE(parseStep(words, s, error)) << line << ": " << error;
  return s;
}

// Each case gives a line and the fields parseStep must fill from it, covering the "!" forms, proc
// and func, each verb and a trailing == check.
TEST(Scenario, LinesBecomeSteps) {
  const struct {
    const char* line;
    Step::Verb verb;
    Step::Form form;
    const char* name;
    size_t args;
    bool expectFail;
    const char* code;
    bool check;
  } cases[] = {
      {"SellArticul 482915 \"5\" _", Step::Call, Step::Auto, "SellArticul", 3, false, "", false},
      {"!000B SellArticul", Step::Call, Step::Auto, "SellArticul", 0, true, "000B", false},
      {"! proc GetVersion", Step::Call, Step::Proc, "GetVersion", 0, true, "", false},
      {"func ClosePort", Step::Call, Step::Func, "ClosePort", 0, false, "", false},
      {"SumCash == \"0.00\"", Step::Call, Step::Auto, "SumCash", 0, false, "", true},
      {"get ReceiptStatus == ui4:0", Step::Get, Step::Auto, "ReceiptStatus", 0, false, "", true},
      {"set Baud 19200", Step::Set, Step::Auto, "Baud", 1, false, "", false},
      {"attach OstrelX", Step::Attach, Step::Auto, "OstrelX", 0, false, "", false},
      {"! new AddIn.OstrelX.Other", Step::New, Step::Auto, "AddIn.OstrelX.Other", 0, true, "", false},
      {"proc get", Step::Call, Step::Proc, "get", 0, false, "", false},  // after proc a name, not a verb
  };
  for (const auto& c : cases) {
    Step s = parsed(c.line);
    EXPECT_EQ(s.verb, c.verb) << c.line;
    EXPECT_EQ(s.form, c.form) << c.line;
    EXPECT_EQ(s.name, c.name) << c.line;
    EXPECT_EQ(s.args.size(), c.args) << c.line;
    EXPECT_EQ(s.expectFail, c.expectFail) << c.line;
    EXPECT_EQ(s.expectCode, c.code) << c.line;
    EXPECT_EQ(s.checkResult, c.check) << c.line;
  }
}

// Words are given directly, bypassing splitWords; each reason need only appear somewhere in the
// message.
TEST(Scenario, MalformedLinesAreRefusedWithAReason) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"!00B", "SellArticul"}, "four characters"},    {{"!"}, "no method or property name"},
      {{"SumCash", "==", "1", "2"}, "== comes last"},  {{"SumCash", "==", "_"}, "after == comes a value"},
      {{"attach", "A", "B"}, "attach takes one name"}, {{"new", "AddIn.A.B", "==", "1"}, "new takes one name"},
  };
  for (const auto& [words, reason] : cases) {
    Step s;
    std::string error;
    EXPECT_FALSE(parseStep(words, s, error)) << words[0];
    EXPECT_NE(error.find(reason), std::string::npos) << error;
  }
}

TEST(Scenario, CallsSplitAtDoubleDash) {
  // Three calls come out of two "--" separators.
  auto calls = splitCalls({"BegFiscalReceipt", "--", "SellArticul", "1", "--", "CloseReceipt"});
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[1], (std::vector<std::string>{"SellArticul", "1"}));
}

TEST(Scenario, PortStepsByKindOfPort) {
  std::vector<std::vector<std::string>> open, close;
  portStepWords("3", "", open, close);
  // A numeric port with no speed gets "_" as the speed and a check that OpenPort returns 0.
  EXPECT_EQ(open, (std::vector<std::vector<std::string>>{{"OpenPort", "3", "_", "==", "0"}}));
  EXPECT_EQ(close, (std::vector<std::vector<std::string>>{{"ClosePort"}}));
  open.clear(), close.clear();
  portStepWords("/dev/pts/3", "9600", open, close);
  EXPECT_EQ(open, (std::vector<std::vector<std::string>>{{"SetParameter", "\"Speed\"", "9600"},
                                                         {"SetParameter", "\"Port\"", "\"/dev/pts/3\""},
                                                         {"Open", ">device"}}));
  EXPECT_EQ(close, (std::vector<std::vector<std::string>>{{"Close", "$device"}}));
}

TEST(Scenario, VariablesNeedAValueBeforeTheirFirstUse) {
  // Step 0 captures device before step 1 uses it; other is never set; get ErrorCode makes
  // ErrorCode known; port comes from the given variables.
  std::vector<Step> steps = {parsed("Open >device"),
                             parsed("Close $device"),
                             parsed("Close $other"),
                             parsed("get ErrorCode"),
                             parsed("X $ErrorCode $result $port"),
                             parsed("Y $result")};
  steps[4].function = true;  // gives $result to the step after it only
  auto missing = unsetVariables(steps, {{"port", Value::i4(3)}});
  std::vector<std::string> names;
  for (const auto& m : missing) names.push_back(m.second);
  // result is reported because step 4 uses it before any function step has run, the step's own
  // call counting only for the steps after it.
  EXPECT_EQ(names, (std::vector<std::string>{"other", "result"}));
  EXPECT_EQ(missing[1].first, &steps[4]);
}

TEST(Scenario, ValuesCompareByContent) {
  EXPECT_TRUE(sameValue(Value::ui4(3), Value::i4(3)));
  // 12.5 and 12 differ by more than the tolerance.
  EXPECT_FALSE(sameValue(Value::r8(12.5), Value::i4(12)));
  EXPECT_TRUE(sameValue(Value::text_(u"0.00"), Value::text_(u"0.00")));
  // A text and a number fall back to their printed forms, which differ here.
  EXPECT_FALSE(sameValue(Value::text_(u"3"), Value::i4(3)));
  EXPECT_TRUE(sameValue(Value::boolean_(false), Value::boolean_(false)));
}

}  // namespace
}  // namespace addinhost
