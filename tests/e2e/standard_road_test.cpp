// The equipment library's sale through the standard methods, as the library
// calls them: receipts, lines, payments, slips and cash movements reach the
// printer, and every false answer has its reason in GetLastError.
#include <string>
#include <vector>

#include "fixture.h"

namespace e2e {
namespace {

using Frames = std::vector<std::pair<int, std::string>>;

class StandardRoad : public Printer {
 protected:
  void SetUp() override {
    Printer::SetUp();
    id = connect();
  }
  // The frames the printer received since the last call of this.
  Frames frames() {
    Frames out;
    for (const auto& r : sent()) out.emplace_back(r.command, r.data);
    sim.clearRequests();
    return out;
  }
  std::string lastError() { return utf8(func(u"GetLastError", {T(u"")}).args[0].text); }
  bool open(bool fiscal = true, bool refund = false, bool cancelOpen = true) {
    auto r = func(u"OpenCheck",
                  {T(id), Value::boolean_(fiscal), Value::boolean_(refund), Value::boolean_(cancelOpen), I(0), I(0)});
    EXPECT_TRUE(r.ok);
    receiptNumber = r.args.size() > 4 ? r.args[4].integer : -1;
    return r.result.boolean;
  }
  abihost::CallResult line(const std::u16string& name, double qty, double price, double sum, int32_t department,
                           Value vat) {
    return func(u"PrintFiscalString",
                {T(id), T(name), Value::r8(qty), Value::r8(price), Value::r8(sum), I(department), vat});
  }
  abihost::CallResult close(double cash, double card1 = 0, double card2 = 0, double card3 = 0) {
    return func(u"CloseCheck", {T(id), Value::r8(cash), Value::r8(card1), Value::r8(card2), Value::r8(card3)});
  }
  uint8_t receiptState() {
    proc(u"IsRegExist");
    return static_cast<uint8_t>(propNumber(u"ReceiptStatus"));
  }

  std::u16string id;
  int32_t receiptNumber = -1;
};

TEST_F(StandardRoad, ASaleReachesThePrinterLineByLine) {
  ASSERT_TRUE(open());
  EXPECT_EQ(receiptNumber, 1);
  Frames opened = frames();
  ASSERT_EQ(opened.size(), 2u);  // the status, then the receipt
  EXPECT_EQ(opened[1], (Frames::value_type{99, "482915;1;1;0;"}));

  // 2 x 10.50 is 21.00; 1C's sum of 20.00 takes 1.00 off the line.
  ASSERT_TRUE(line(u"Milk", 2, 10.5, 20, 0, Value::r8(20)).result.boolean);
  Frames first = frames();
  ASSERT_EQ(first.size(), 4u);
  const std::string code = first[0].second.substr(7, first[0].second.size() - 8);
  EXPECT_EQ(first[0], (Frames::value_type{89, "482915;" + code + ";"}));  // not there yet
  EXPECT_EQ(first[1], (Frames::value_type{87, "482915;" + code + ";Milk;1;1;00;;;;"}));
  EXPECT_EQ(first[2], (Frames::value_type{100, "482915;" + code + ";2.000;10.50;"}));
  EXPECT_EQ(first[3], (Frames::value_type{105, "482915;1.00;"}));

  // The same article again is sold under its code without programming; a
  // surcharge where 1C's sum is above the product; "без НДС" as Неопределено.
  ASSERT_TRUE(line(u"Milk", 1, 10.5, 11, 0, Value::r8(20)).result.boolean);
  EXPECT_EQ(frames(),
            (Frames{{89, "482915;" + code + ";"}, {100, "482915;" + code + ";1.000;10.50;"}, {105, "482915;-0.50;"}}));
  ASSERT_TRUE(line(u"Bread", 1.5, 4, 6, 3, Value::empty()).result.boolean);
  Frames bread = frames();
  ASSERT_EQ(bread.size(), 3u);
  EXPECT_NE(bread[1].second.find(";Bread;5;3;00;;;;"), std::string::npos) << bread[1].second;

  // 37.00 due: the card first, then cash with change.
  auto closed = close(22, 15);
  EXPECT_TRUE(closed.ok) << lastError();
  EXPECT_TRUE(closed.result.boolean) << lastError();
  EXPECT_EQ(frames(), (Frames{{128, "482915;"},
                              {109, "482915;1;"},
                              {120, "482915;1;15.00;;"},
                              {103, "482915;0;22.00;"},
                              {101, "482915;;"}}));
  EXPECT_EQ(sim.state().sales, 3700);
  EXPECT_EQ(receiptState(), 0u);
}

TEST_F(StandardRoad, RefundSlipNullReceiptAndCashMovements) {
  ASSERT_TRUE(func(u"CashInOutcome", {T(id), Value::r8(500)}).result.boolean) << lastError();
  EXPECT_EQ(frames(), (Frames{{99, "482915;1;1;2;"}, {119, "482915;0;500.00;"}, {101, "482915;;"}}));
  ASSERT_TRUE(func(u"CashInOutcome", {T(id), Value::r8(-100)}).result.boolean) << lastError();
  EXPECT_EQ(frames(), (Frames{{99, "482915;1;1;2;"}, {119, "482915;0;-100.00;"}, {101, "482915;;"}}));
  EXPECT_EQ(sim.state().deposits, 50000);
  EXPECT_EQ(sim.state().withdrawals, 10000);

  ASSERT_TRUE(open(true, true));
  EXPECT_EQ(frames().back(), (Frames::value_type{99, "482915;1;1;1;"}));
  ASSERT_TRUE(line(u"Milk", 1, 10, 10, 0, Value::r8(7)).result.boolean);
  ASSERT_TRUE(close(10).result.boolean) << lastError();
  EXPECT_EQ(sim.state().refunds, 1000);

  ASSERT_TRUE(open(false));
  EXPECT_EQ(frames().back(), (Frames::value_type{96, "482915;"}));
  ASSERT_TRUE(func(u"PrintNonFiscalString", {T(id), T(u"Slip line")}).result.boolean);
  ASSERT_TRUE(close(0).result.boolean) << lastError();
  EXPECT_EQ(frames(), (Frames{{97, "482915;Slip line;"}, {128, "482915;"}, {101, "482915;;"}}));

  ASSERT_TRUE(func(u"PrintNullReceipt", {T(id)}).result.boolean) << lastError();
  EXPECT_EQ(frames(), (Frames{{99, "482915;1;1;0;"}, {101, "482915;;"}}));
}

// Cash above what the card leaves due is change: the card goes first, or the
// printer would find nothing due for it after the cash.
TEST_F(StandardRoad, CashAboveTheRestGivesChange) {
  ASSERT_TRUE(open());
  ASSERT_TRUE(line(u"Milk", 1, 10, 10, 0, Value::r8(20)).result.boolean);
  const int64_t drawer = sim.state().cash;
  frames();
  auto closed = close(20, 5);
  EXPECT_TRUE(closed.result.boolean) << lastError();
  EXPECT_EQ(frames(), (Frames{{128, "482915;"},
                              {109, "482915;1;"},
                              {120, "482915;1;5.00;;"},
                              {103, "482915;0;20.00;"},
                              {101, "482915;;"}}));
  EXPECT_EQ(sim.state().sales, 1000);
  EXPECT_EQ(sim.state().cash - drawer, 500);  // 20.00 taken, 15.00 given back
}

// Each refusal answers false with its reason, and what the library does
// next (CancelCheck) leaves the printer with no receipt open.
TEST_F(StandardRoad, RefusalsNameTheirReason) {
  ASSERT_TRUE(open());
  frames();
  auto unmapped = line(u"Milk", 1, 10, 10, 0, Value::r8(18));
  EXPECT_TRUE(unmapped.ok);
  EXPECT_FALSE(unmapped.result.boolean);
  EXPECT_EQ(lastError(), "Ставка НДС 18 не сопоставлена налоговой группе (параметр TaxGroups): 09FF");
  EXPECT_TRUE(frames().empty());

  ASSERT_TRUE(line(u"Milk", 1, 10, 10, 0, Value::r8(20)).result.boolean);
  frames();
  auto shortPaid = close(4, 5);
  EXPECT_FALSE(shortPaid.result.boolean);
  EXPECT_EQ(lastError(), "Оплата 9.00 меньше суммы чека 10.00: 0AFF");
  EXPECT_TRUE(frames().empty());
  EXPECT_EQ(receiptState(), 2u);  // still open for CancelCheck

  sim.setErrorFor(100, "010B");
  EXPECT_FALSE(line(u"Milk", 1, 10, 10, 0, Value::r8(20)).result.boolean);
  EXPECT_EQ(lastError(), "Недостаточно свободного места для выполнения команды: 010B");
  sim.clearFaults();
  EXPECT_TRUE(func(u"CancelCheck", {T(id)}).result.boolean);
  EXPECT_EQ(receiptState(), 0u);

  // A receipt left open: refused unless OpenCheck may cancel it.
  proc(u"BegFiscalReceipt");
  EXPECT_FALSE(open(true, false, false));
  EXPECT_EQ(lastError(), "Неверное состояние документа: 000B");
  frames();
  EXPECT_TRUE(open());
  EXPECT_EQ(frames(), (Frames{{128, "482915;"}, {107, "482915;0;"}, {99, "482915;1;1;0;"}}));

  // A withdrawal the drawer cannot cover: the service receipt is cancelled.
  proc(u"ResetReceipt");
  frames();
  EXPECT_FALSE(func(u"CashInOutcome", {T(id), Value::r8(-1e6)}).result.boolean);
  EXPECT_EQ(lastError().substr(lastError().size() - 4), "080B");
  EXPECT_EQ(frames().back(), (Frames::value_type{107, "482915;0;"}));
  EXPECT_EQ(receiptState(), 0u);
}

TEST_F(StandardRoad, SettingsShapeWhatIsSent) {
  proc(u"SetOperatorParam", {T(u"482915"), Value::ui4(2), T(u"1234"), T(u"Оператор")});
  struct Setting {
    const char16_t* name;
    Value value;
    bool taken;
    std::string error;
  } settings[] = {
      {u"TaxGroups", T(u"20=1; x=2"), false,
       "Неверное значение параметра TaxGroups: ставка «x» не число от 0 до 100 и не «-»: 08FF"},
      {u"TaxGroups", T(u"20=1;20=2"), false,
       "Неверное значение параметра TaxGroups: ставка в паре «20=2» задана дважды: 08FF"},
      {u"TaxGroups", T(u""), false,
       "Неверное значение параметра TaxGroups: не задано ни одной пары ставка=группа: 08FF"},
      {u"NonCashTypes", T(u"1;2"), false,
       "Неверное значение параметра NonCashTypes: нужны три типа оплаты от 0 до 99 через «;»: 08FF"},
      {u"Department", I(0), false, "Неверное значение параметра Department: отдел не число от 1 до 99: 08FF"},
      {u"Password", T(u"12;34"), false,
       "Неверное значение параметра Password: пароль пуст, длиннее 20 знаков или содержит «;»: 08FF"},
      {u"TaxGroups", T(u" 20 = 7 ; 16,67=2; -=3 ;"), true, "Нет ошибки: 0000"},
      {u"NonCashTypes", T(u"4; 5; 6"), true, "Нет ошибки: 0000"},
      {u"Department", I(4), true, "Нет ошибки: 0000"},
      {u"Password", T(u"1234"), true, "Нет ошибки: 0000"},
  };
  for (const auto& s : settings) {
    SCOPED_TRACE(s.error);
    auto r = func(u"SetParameter", {T(s.name), s.value});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.result, Value::boolean_(s.taken));
    if (!s.taken) {
      EXPECT_EQ(lastError(), s.error);
    }
  }
  frames();
  ASSERT_TRUE(open()) << lastError();
  ASSERT_TRUE(line(u"Tea", 1, 3, 3, 0, Value::r8(16.67)).result.boolean) << lastError();
  ASSERT_TRUE(line(u"Jam", 1, 2, 2, 9, Value::empty()).result.boolean) << lastError();
  ASSERT_TRUE(close(0, 0, 5).result.boolean) << lastError();
  Frames all = frames();
  EXPECT_EQ(all.front(), (Frames::value_type{128, "1234;"}));
  EXPECT_NE(all[3].second.find(";Tea;2;4;00;;;;"), std::string::npos) << all[3].second;
  EXPECT_NE(all[6].second.find(";Jam;3;9;00;;;;"), std::string::npos) << all[6].second;
  EXPECT_EQ(all[all.size() - 2], (Frames::value_type{120, "1234;5;5.00;;"}));

  // A refused value is not replaced by an older one: the lines that need it
  // fail with its reason until it is set right.
  func(u"SetParameter", {T(u"TaxGroups"), T(u"20")});
  ASSERT_TRUE(open());
  EXPECT_FALSE(line(u"Tea", 1, 3, 3, 0, Value::r8(20)).result.boolean);
  EXPECT_EQ(lastError(), "Неверное значение параметра TaxGroups: пара «20» не вида ставка=группа: 08FF");
}

// A refused password stops the connection too, and a device the driver
// does not hold is named in GetLastError.
TEST_F(StandardRoad, ARefusedPasswordIsNotReplacedByTheOldOne) {
  ASSERT_TRUE(func(u"Close", {T(id)}).result.boolean);
  EXPECT_FALSE(func(u"SetParameter", {T(u"Password"), T(u"")}).result.boolean);
  const std::string refused =
      "Неверное значение параметра Password: пароль пуст, длиннее 20 знаков или содержит «;»: 08FF";
  frames();
  auto opened = func(u"Open", {T(u"")});
  EXPECT_TRUE(opened.ok);
  EXPECT_FALSE(opened.result.boolean);
  EXPECT_EQ(lastError(), refused);
  auto test = func(u"DeviceTest", {T(u""), T(u"")});
  EXPECT_FALSE(test.result.boolean);
  EXPECT_EQ(utf8(test.args[0].text), "Тест Устройства (X-отчет) - ошибка: " + refused);
  EXPECT_TRUE(frames().empty());

  EXPECT_FALSE(func(u"Close", {T(id)}).ok);
  EXPECT_EQ(lastError(), "Устройство «DT000001» не подключено: 0DFF");
}

// An article code the printer holds for another article moves the search
// on; each article keeps its own code across receipts.
TEST_F(StandardRoad, ArticlesAreFoundOrProgrammedOnce) {
  ASSERT_TRUE(open());
  frames();
  ASSERT_TRUE(line(u"Salt", 1, 1, 1, 1, Value::r8(20)).result.boolean);
  Frames first = frames();
  ASSERT_EQ(first[1].first, 87);
  std::string code = first[0].second.substr(7, first[0].second.size() - 8);
  ASSERT_TRUE(line(u"Salt", 1, 1, 1, 2, Value::r8(20)).result.boolean);  // another department
  Frames second = frames();
  std::string next = std::to_string(std::stoul(code) + 1);
  EXPECT_EQ(second[0], (Frames::value_type{89, "482915;" + code + ";"}));
  EXPECT_EQ(second[1], (Frames::value_type{89, "482915;" + next + ";"}));
  EXPECT_EQ(second[2], (Frames::value_type{87, "482915;" + next + ";Salt;1;2;00;;;;"}));
  ASSERT_TRUE(close(2).result.boolean);
  ASSERT_TRUE(open());
  frames();
  ASSERT_TRUE(line(u"Salt", 3, 1, 3, 2, Value::r8(20)).result.boolean);
  EXPECT_EQ(
      frames(),
      (Frames{{89, "482915;" + code + ";"}, {89, "482915;" + next + ";"}, {100, "482915;" + next + ";3.000;1.00;"}}));
}

// Values the printer must never see: the call answers false and nothing is
// sent.
TEST_F(StandardRoad, BadLineValuesSendNothing) {
  ASSERT_TRUE(open());
  frames();
  struct Case {
    double qty, price, sum;
    int32_t department;
  } cases[] = {{0, 1, 0, 0}, {-1, 1, 1, 0}, {1, -1, 1, 0}, {1, 1, -1, 0}, {1, 1, 1, 100}, {1e13, 1e13, 1, 0}};
  for (const auto& k : cases) {
    auto r = line(u"Milk", k.qty, k.price, k.sum, k.department, Value::r8(20));
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.result.boolean);
    EXPECT_EQ(lastError(), "Неверные количество, цена, сумма или отдел строки «Milk»: 0BFF");
  }
  EXPECT_FALSE(func(u"CashInOutcome", {T(id), Value::r8(0)}).result.boolean);
  EXPECT_EQ(lastError(), "Неверная сумма внесения или выемки: 0BFF");
  EXPECT_TRUE(frames().empty());
}

}  // namespace
}  // namespace e2e
