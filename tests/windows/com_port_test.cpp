// The Windows builds end to end: under wine, COM ports of the prefix lead to
// printer simulators on the Linux side (run-wine.sh). OSTREL_PRINTER_PORT is
// the number of the port of a printer whose serial number is
// OSTREL_PRINTER_SERIAL; OSTREL_SILENT_PORT that of a printer that never
// answers. The tests run in the order written: the X report of the second
// counts the sale of the first, and run-wine.sh reads both on the tape.
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "abi_fixture.h"

namespace abitest {
namespace {

// A number from the environment, 0 when it is not set.
int portSetting(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::atoi(value) : 0;
}

class ComPort : public AbiTest {
 protected:
  void SetUp() override {
    const char* serialSetting = std::getenv("OSTREL_PRINTER_SERIAL");
    serial = abihost::fromUtf8(serialSetting ? serialSetting : "");
    ASSERT_FALSE(serial.empty()) << "OSTREL_PRINTER_SERIAL is not set";
    start(productLibrary(), "OSTREL_PRINTER_PORT");
  }

  // The component on `library`, the port `setting` names, and the operator
  // password: the default every password parameter declares.
  void start(std::shared_ptr<Library> library, const char* setting) {
    port = portSetting(setting);
    ASSERT_GT(port, 0) << setting << " names no COM port";
    c = std::make_unique<Component>(std::move(library));
    std::optional<Value> declared = c->paramDefault(method(u"IsRegExist"), 0);
    ASSERT_TRUE(declared && declared->isText() && !declared->text.empty())
        << "the component declares no default password";
    password = *declared;
  }

  // OpenPort(N) opens \\.\COMN.
  void openPort() {
    CallResult open = c->callFunc(u"OpenPort", {Value::i4(port), Value::i4(115200)});
    EXPECT_TRUE(open.ok);
    EXPECT_EQ(open.result, Value::ui1(0));
    EXPECT_EQ(prop(u"IsOpen"), Value::boolean_(true));
  }

  void closePort() {
    EXPECT_TRUE(c->callProc(u"ClosePort", {}).ok);
    EXPECT_EQ(prop(u"IsOpen"), Value::boolean_(false));
  }

  // After a step: no printer error, and a receipt open (ReceiptStatus not 0)
  // or not, as the last answer's status says.
  void expectState(bool receiptOpen) {
    EXPECT_EQ(prop(u"ErrorCode"), text(u"0000"));
    Value status = prop(u"ReceiptStatus");
    EXPECT_EQ(status.type, layout::VT_UI4);
    EXPECT_EQ(status.integer != 0, receiptOpen) << "ReceiptStatus " << status;
  }

  int port = 0;
  std::u16string serial;
  Value password;
};

TEST_F(ComPort, StatusAndAReceiptThroughOpenPort) {
  openPort();
  CallResult registered = c->callFunc(u"IsRegExist", {password});
  EXPECT_TRUE(registered.ok);
  EXPECT_EQ(registered.result, Value::ui4(1));

  // DirectIO takes the code in the second variant and the data in the
  // third; the status answer's eighth field is the serial number.
  EXPECT_TRUE(c->callProc(u"DirectIO", {password, Value::i4(128), text(u"")}).ok);
  EXPECT_EQ(prop(u"Counter"), Value::ui2(10));
  CallResult item = c->callFunc(u"RetItem", {text(u""), Value::i4(7)});
  EXPECT_TRUE(item.ok);
  EXPECT_EQ(item.result, text(serial));
  expectState(false);

  struct Step {
    std::u16string method;
    std::vector<Value> args;
    bool receiptOpen;
  } steps[] = {
      {u"ProgramArticle",
       {password, text(u"5"), text(u"Bread"), Value::i4(0), Value::i4(1), text(u"00"), text(u"")},
       false},
      {u"BegFiscalReceipt", {password, Value::i4(1), Value::i4(1)}, true},
      {u"SellArticul", {password, text(u"5"), text(u"1.000"), text(u"2.00")}, true},
      {u"TotalByCash", {password, text(u"2.00")}, true},
      {u"CloseReceipt", {password}, false},
      // Goes out in the system's ANSI code page; run-wine.sh looks for it
      // on the tape.
      {u"PrintComment", {password, text(u"Молоко")}, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(utf8(step.method));
    EXPECT_TRUE(c->callProc(step.method, step.args).ok);
    expectState(step.receiptOpen);
  }
  closePort();
}

// The equipment library's road: the Port setting "COMN", Open, an X
// report, Close.
TEST_F(ComPort, DriverMethodsOpenReportAndClose) {
  std::u16string name = abihost::fromUtf8("COM" + std::to_string(port));
  EXPECT_TRUE(c->callFunc(u"SetParameter", {text(u"Port"), text(name)}).ok);
  CallResult open = c->callFunc(u"Open", {text(u"")});
  EXPECT_TRUE(open.ok);
  ASSERT_EQ(open.args.size(), 1u);
  EXPECT_EQ(open.args[0], text(serial)) << "Open yields the printer's identifier";
  CallResult report = c->callFunc(u"PrintXReport", {open.args[0]});
  EXPECT_TRUE(report.ok);
  EXPECT_EQ(report.result, Value::boolean_(true));
  expectState(false);
  EXPECT_TRUE(c->callFunc(u"Close", {open.args[0]}).ok);
}

// The short-wait build against a printer that never answers.
class SilentComPort : public ComPort {
 protected:
  void SetUp() override { start(testLibrary(), "OSTREL_SILENT_PORT"); }
};

TEST_F(SilentComPort, GivesUpAfterItsTriesAndKeepsTheErrorCode) {
  openPort();
  // The short-wait build gives up on a printer that shows no life after its
  // seven tries of 40 ms (280 ms): not before, and not hanging.
  auto start = std::chrono::steady_clock::now();
  CallResult registered = c->callFunc(u"IsRegExist", {password});
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(registered.ok);
  EXPECT_EQ(registered.result, Value::ui4(0));
  EXPECT_GE(took, 250);
  EXPECT_LT(took, 5000);

  CallResult item = c->callFunc(u"RetItem", {text(u""), Value::i4(0)});
  EXPECT_TRUE(item.ok);
  EXPECT_EQ(item.result, text(u""));
  EXPECT_EQ(prop(u"Counter"), Value::ui2(0));
  EXPECT_EQ(prop(u"ErrorCode"), text(u"0000"));
  closePort();
}

}  // namespace
}  // namespace abitest
