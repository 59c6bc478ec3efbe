// Tax groups, departments and the shift's turnover: each sale takes its
// article's tax group and department, and the X and Z reports total the
// closed receipts' sales and refunds by tax group and by means of payment,
// on the tape and in the model alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "device/codes.h"
#include "sim/printer.h"

using namespace datecs_sim;
namespace code = ostrel::code;

namespace {

const std::string PW = "482915";

using Steps = std::vector<std::pair<uint8_t, std::string>>;  // command, data after the password

// Three articles: Bread in group 1 (short record), Milk in group 2 and
// department 3 (long record), Water in group 4 and department 2.
void programArticles(Printer& p) {
  ASSERT_EQ(p.execute(code::kProgramArticle, PW + ";1;Bread;1;1;00;;").code, "0000");
  ASSERT_EQ(p.execute(code::kProgramArticleLong, PW + ";2;Milk;2;3;00;;;;").code, "0000");
  ASSERT_EQ(p.execute(code::kProgramArticleLong, PW + ";3;Water;4;2;00;;;;").code, "0000");
}

void runSteps(Printer& p, const Steps& steps) {
  for (const auto& s : steps)
    ASSERT_EQ(p.execute(s.first, PW + ";" + s.second).code, "0000") << int(s.first) << " " << s.second;
}

// The turnover lines of one report on the tape: those after its first line
// `title` and before its line `end`, read back into numbers.
ShiftTurnover readReport(const std::vector<std::string>& tape, const std::string& title, const std::string& end) {
  ShiftTurnover t;
  auto line = std::find(tape.begin(), tape.end(), title);
  EXPECT_NE(line, tape.end()) << title;
  for (; line != tape.end() && *line != end; ++line) {
    std::istringstream in(*line);
    std::string w1, w2, sales, refunds;
    double s = 0, r = 0;
    int number = 0;
    in >> w1 >> w2;
    Turnover* into = nullptr;
    if (w1 == "TAX" && w2 == "GROUP" && in >> number) into = &t.taxGroups[number];
    if (w1 == "PAYMENT" && w2 == "CASH") into = &t.cash;
    if (w1 == "PAYMENT" && w2 == "CARD" && in >> number) into = &t.cards[number];
    if (!into) continue;
    EXPECT_TRUE(in >> sales >> s >> refunds >> r && sales == "SALES" && refunds == "REFUNDS") << *line;
    into->sales = std::llround(s * 100);
    into->refunds = std::llround(r * 100);
  }
  EXPECT_NE(line, tape.end()) << end;
  return t;
}

std::string show(const ShiftTurnover& t) {
  std::string s;
  auto amounts = [](const Turnover& x) { return " " + formatFixed(x.sales, 2) + "/" + formatFixed(x.refunds, 2); };
  for (const auto& g : t.taxGroups) s += "group " + std::to_string(g.first) + amounts(g.second) + "; ";
  s += "cash" + amounts(t.cash) + "; ";
  for (const auto& c : t.cards) s += "card " + std::to_string(c.first) + amounts(c.second) + "; ";
  return s;
}

// Both splits of the turnover add up to the shift's counters.
void expectSumsToCounters(const ShiftTurnover& t, int64_t sales, int64_t refunds) {
  Turnover groups, payments = t.cash;
  for (const auto& g : t.taxGroups) groups.sales += g.second.sales, groups.refunds += g.second.refunds;
  for (const auto& c : t.cards) payments.sales += c.second.sales, payments.refunds += c.second.refunds;
  EXPECT_EQ(groups.sales, sales);
  EXPECT_EQ(groups.refunds, refunds);
  EXPECT_EQ(payments.sales, sales);
  EXPECT_EQ(payments.refunds, refunds);
}

}  // namespace

TEST(Turnover, SalesCarryTheirArticlesTaxGroupAndDepartment) {
  Printer p;
  programArticles(p);
  runSteps(p, {{code::kOpenReceipt, "1;1;0;"},
               {code::kSale, "1;2;1.50;"},
               {code::kSale, "2;1;2.00;"},
               {code::kSale, "3;1;0.50;"}});
  const auto t = p.tape();
  for (const auto& pair :
       std::vector<std::pair<std::string, std::string>>{{"Bread  2.000 x 1.50 = 3.00", "TAX GROUP 1 DEPARTMENT 1"},
                                                        {"Milk  1.000 x 2.00 = 2.00", "TAX GROUP 2 DEPARTMENT 3"},
                                                        {"Water  1.000 x 0.50 = 0.50", "TAX GROUP 4 DEPARTMENT 2"}}) {
    auto sale = std::find(t.begin(), t.end(), pair.first);
    ASSERT_NE(sale, t.end()) << pair.first;
    ASSERT_NE(sale + 1, t.end());
    EXPECT_EQ(*(sale + 1), pair.second);
  }
}

// Each case is one shift on a fresh printer: its receipts, then the
// turnover the X report and then the Z report must show.
TEST(Turnover, XThenZReportsTotalByTaxGroupAndPayment) {
  struct Case {
    const char* name;
    Steps steps;
    ShiftTurnover want;
  };
  const Steps open = {{code::kOpenReceipt, "1;1;0;"}};
  auto receipt = [](const char* kind, Steps body) {
    Steps s = {{code::kOpenReceipt, std::string("1;1;") + kind + ";"}};
    s.insert(s.end(), body.begin(), body.end());
    s.push_back({code::kCloseReceipt, ";"});
    return s;
  };
  auto concat = [](Steps a, const Steps& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<Case> cases = {
      {"two groups, cash with change",
       receipt("0", {{code::kSale, "1;2;1.50;"},
                     {code::kSale, "2;1;2.00;"},
                     {code::kTotal, "1;"},
                     {code::kCashPayment, "0;10.00;"}}),
       {{{1, {300, 0}}, {2, {200, 0}}}, {500, 0}, {}}},
      {"a discount and a surcharge on lines, paid by card type 2",
       receipt("0", {{code::kSale, "1;1;10.00;"},
                     {code::kDiscountArticle, "1.00;"},
                     {code::kSale, "2;1;5.00;"},
                     {code::kDiscountPercentArticle, "-10.00;"},
                     {code::kTotal, "1;"},
                     {code::kCardPayment, "2;0;;"}}),
       {{{1, {900, 0}}, {2, {550, 0}}}, {0, 0}, {{2, {1450, 0}}}}},
      // 1.00 off 30.00 falls 0.33 on the 10.00 line and 0.67 on the 20.00 one.
      {"a discount on the subtotal shared out, card and cash",
       receipt("0", {{code::kSale, "1;1;10.00;"},
                     {code::kSale, "2;1;20.00;"},
                     {code::kDiscountSubtotal, "1.00;"},
                     {code::kTotal, "1;"},
                     {code::kCardPayment, "1;10.00;;"},
                     {code::kCashPayment, "0;;"}}),
       {{{1, {967, 0}}, {2, {1933, 0}}}, {1900, 0}, {{1, {1000, 0}}}}},
      {"a surcharge on the subtotal in percent",
       receipt("0", {{code::kSale, "3;3;1.00;"},
                     {code::kSale, "1;1;1.00;"},
                     {code::kDiscountPercentSubtotal, "-10.00;"},
                     {code::kTotal, "1;"},
                     {code::kCashPayment, "0;4.40;"}}),
       {{{1, {110, 0}}, {4, {330, 0}}}, {440, 0}, {}}},
      {"refunds by group and by payment",
       concat(receipt("0", {{code::kSale, "3;1;30.00;"}, {code::kTotal, "1;"}, {code::kCashPayment, "0;;"}}),
              receipt("1", {{code::kSale, "1;1;5.00;"},
                            {code::kSale, "2;1;4.00;"},
                            {code::kTotal, "1;"},
                            {code::kCashPayment, "0;5.00;"},
                            {code::kCardPayment, "3;;;"}})),
       {{{1, {0, 500}}, {2, {0, 400}}, {4, {3000, 0}}}, {3000, 500}, {{3, {0, 400}}}}},
      {"a cancelled receipt counts nothing",
       concat(concat(open, {{code::kSale, "2;1;7.00;"}, {code::kCancelReceipt, "0;"}}),
              receipt("0", {{code::kSale, "1;1;1.00;"}, {code::kTotal, "1;"}, {code::kCashPayment, "0;;"}})),
       {{{1, {100, 0}}}, {100, 0}, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Printer p;
    programArticles(p);
    runSteps(p, c.steps);
    const PrinterState before = p.state();
    EXPECT_EQ(show(before.turnover), show(c.want));
    expectSumsToCounters(before.turnover, before.sales, before.refunds);

    runSteps(p, {{code::kReport, "1;"}});
    EXPECT_EQ(show(readReport(p.tape(), "X REPORT", "END OF X REPORT")), show(c.want));
    EXPECT_EQ(show(p.state().turnover), show(c.want));  // the X report keeps the shift's turnover

    runSteps(p, {{code::kReport, "0;"}});
    EXPECT_EQ(show(readReport(p.tape(), "Z REPORT No 1", "SHIFT 1 CLOSED")), show(c.want));
    const PrinterState after = p.state();
    EXPECT_EQ(after.lastZ.number, 1);
    EXPECT_EQ(show(after.lastZ.turnover), show(c.want));
    EXPECT_EQ(show(after.turnover), show(ShiftTurnover{}));  // the Z report starts the next shift at zero
  }
}

// A receipt counts only once it is closed: neither its sales nor a refused
// payment nor a refused close touch the turnover before that.
TEST(Turnover, RefusedCommandsChangeNothing) {
  Printer p;
  programArticles(p);
  runSteps(p, {{code::kOpenReceipt, "1;1;0;"}, {code::kSale, "1;1;2.00;"}, {code::kTotal, "1;"}});
  EXPECT_EQ(p.execute(code::kCardPayment, PW + ";1;3.00;;").code, "0A0B");
  EXPECT_EQ(p.execute(code::kCloseReceipt, PW + ";;").code, "000B");
  EXPECT_EQ(show(p.state().turnover), show(ShiftTurnover{}));
  runSteps(p, {{code::kCashPayment, "0;;"}, {code::kCloseReceipt, ";"}});
  EXPECT_EQ(show(p.state().turnover), show(ShiftTurnover{{{1, {200, 0}}}, {200, 0}, {}}));
}
