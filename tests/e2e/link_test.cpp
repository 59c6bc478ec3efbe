// The device link seen by a script: the answer's fields, code and status,
// the time-out state, hostile answers, a closed port, and OpenPort by number.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <chrono>

#include "fixture.h"
#include "tests/support/comma_locale.h"
#include "tests/support/texts.h"

namespace e2e {
namespace {

using datecs_sim::Fault;

// Checks what a script sees of an exchange: RetItem fields, Counter, ErrorCode and
// ErrorDescription after answers, refusals, silence, broken or oversized answers, noise and a
// vanished line, as well as status bits, money counters and OpenPort by number. kUnknown is the
// time-out text, which is also the description given to codes the table lacks. After a failed
// exchange the next command must work again, so most tests end with a plain IsRegExist.
const std::string kUnknown = testsupport::timeoutTextUtf8();

// Returns answer field i through RetItem; an index out of range gives an empty string.
std::string retItem(Printer* p, abihost::Component& c, int i) {
  auto r = c.callFunc(u"RetItem", {T(u""), I(i)});
  EXPECT_TRUE(r.ok);
  return utf8(r.result.text);
}

TEST_F(Printer, AnswerFieldsCodeAndStatusReachTheScript) {
  connect();
  auto r = func(u"IsRegExist");
  EXPECT_EQ(r.result.integer, 1);
  EXPECT_EQ(lastSent().command, 128);
  EXPECT_EQ(lastSent().data, "482915;");
  // Counter is the number of fields in the last answer; a status answer has at least nine.
  uint32_t count = propNumber(u"Counter");
  ASSERT_GE(count, 9u);
  EXPECT_EQ(retItem(this, *c, 8), "48");  // the line width
  EXPECT_EQ(retItem(this, *c, -1), "");
  // Index Counter is one past the last field, so it reads empty, like -1.
  EXPECT_EQ(retItem(this, *c, static_cast<int>(count)), "");
  EXPECT_EQ(utf8(propText(u"ErrorCode")), "0000");
  EXPECT_EQ(utf8(propText(u"ErrorDescription")), "Нет ошибки");
}

TEST_F(Printer, PrinterErrorsShowTheirMessage) {
  connect();
  // Codes are looked up exactly: 0a05 misses the entry for 0A05, and an unknown code gets kUnknown
  // as its description.
  struct Case {
    std::string code, message;
  } cases[] = {
      {"0A05", "Необходимо скорректировать время"},
      {"110B", "Аннуляция : удаляемая последовательность заблокирована"},
      {"0006", "Неверный пароль доступа"},
      {"0a05", kUnknown},  // lower case is not in the table
      {"7777", kUnknown},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.code);
    sim.setErrorFor(128, k.code);
    // Any complete answer means the printer is there, whatever its code.
    EXPECT_EQ(func(u"IsRegExist").result.integer, 1);
    // ErrorCode and LastTextError both carry the raw code, known or not.
    EXPECT_EQ(utf8(propText(u"ErrorCode")), k.code);
    EXPECT_EQ(utf8(propText(u"LastTextError")), k.code);
    EXPECT_EQ(utf8(propText(u"ErrorDescription")), k.message);
    // GetLastError joins description and code with ": ".
    EXPECT_EQ(utf8(func(u"GetLastError", {T(u"")}).args.at(0).text), k.message + ": " + k.code);
  }
}

TEST_F(Printer, SilenceLeavesTheTimeOutStateAndKeepsTheCode) {
  connect();
  // A refusal first leaves 0A05, so the checks after silence show the code is kept, not reset.
  sim.setErrorFor(128, "0A05");
  func(u"IsRegExist");
  sim.clearFaults();
  ASSERT_GE(propNumber(u"Counter"), 0u);
  sim.inject(Fault{Fault::Silence, 128});
  EXPECT_EQ(func(u"IsRegExist").result.integer, 0);
  // Silence empties the fields and ReceiptStatus reads 0, yet ErrorCode keeps the previous
  // answer's code.
  EXPECT_EQ(propNumber(u"Counter"), 0u);
  EXPECT_EQ(utf8(propText(u"ErrorCode")), "0A05");
  EXPECT_EQ(utf8(propText(u"ErrorDescription")), kUnknown);
  EXPECT_EQ(propNumber(u"ReceiptStatus"), 0u);
  EXPECT_EQ(retItem(this, *c, 0), "");
  // All eight bits of status byte 0 read 0 with refresh 0, from the emptied status.
  for (int b = 0; b < 8; ++b) {
    EXPECT_EQ(func(u"GetStatusBit", {T(u"482915"), I(0), I(b), I(0)}).result.integer, 0);
  }
  // The next command works again.
  EXPECT_EQ(func(u"IsRegExist").result.integer, 1);
}

TEST_F(Printer, NakAndJunkFirstStillEndWithTheAnswer) {
  connect();
  // A NAK, or stray bytes ahead of the answer, must not lose it; the second IsRegExist shows the
  // link stays in step afterwards.
  for (auto kind : {Fault::Nak, Fault::JunkBefore}) {
    Fault f{kind, 128};
    if (kind == Fault::JunkBefore) f.bytes = {'x', 'y', 'z'};
    sim.inject(f);
    EXPECT_EQ(func(u"IsRegExist").result.integer, 1);
    EXPECT_EQ(utf8(propText(u"ErrorDescription")), "Нет ошибки");
    EXPECT_EQ(func(u"IsRegExist").result.integer, 1);
  }
}

TEST_F(Printer, SplitAnswersAndSynBytesAreAssembled) {
  connect();
  Fault split{Fault::Split, 128};
  // The answer arrives in five pieces 50 ms apart and must be put back together.
  split.pieces = 5;
  split.delayMs = 50;
  sim.inject(split);
  EXPECT_EQ(func(u"IsRegExist").result.integer, 1);
  EXPECT_GE(propNumber(u"Counter"), 9u);
  Fault syn{Fault::SynStorm, 128};
  syn.delayMs = 600;  // longer than the test build's silence limit: SYN bytes keep the line alive
  sim.inject(syn);
  EXPECT_EQ(func(u"IsRegExist").result.integer, 1);
  EXPECT_GE(propNumber(u"Counter"), 9u);
}

TEST_F(Printer, HostileAnswersStayWithinTheirBounds) {
  connect();
  // Cases mix many short fields and few very long ones: Counter must stay between 1 and 20, each
  // field within 149 characters, and the link must work afterwards.
  struct Case {
    int fields, length;
  } cases[] = {{30, 10}, {5, 400}, {25, 160}, {10, 390}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.fields) + " x " + std::to_string(k.length));
    Fault f{Fault::Oversized, 0x80};
    f.fields = k.fields;
    f.fieldLength = k.length;
    sim.inject(f);
    // DirectIO sends command 0x80 with 482915 alone, the command the Oversized fault is aimed at.
    proc(u"DirectIO", {T(u"482915"), I(0x80), T(u"")});
    uint32_t count = propNumber(u"Counter");
    EXPECT_LE(count, 20u);
    EXPECT_GT(count, 0u);
    for (uint32_t i = 0; i < count; ++i) EXPECT_LE(retItem(this, *c, static_cast<int>(i)).size(), 149u);
    EXPECT_TRUE(func(u"IsRegExist").result.integer);
  }
}

TEST_F(Printer, StatusBitsAndPropertiesFollowTheReceipt) {
  connect();
  EXPECT_EQ(propNumber(u"ReceiptStatus"), 0u);
  proc(u"BegFiscalReceipt");
  EXPECT_EQ(propNumber(u"ReceiptStatus"), 2u);
  EXPECT_EQ(propNumber(u"ShiftStatus"), 1u);
  // Arguments are the 482915 text, byte index, bit and refresh; refresh 1 reads status with frame
  // 128, and byte 5 bit 4 is set once a receipt is open.
  EXPECT_EQ(func(u"GetStatusBit", {T(u"482915"), I(5), I(4), I(1)}).result.integer, 1);
  EXPECT_EQ(lastSent().command, 128);
  sim.clearRequests();
  // Bits outside 0 to 7 and byte indexes outside 0 to 5 read 0; with refresh 0 the stored status
  // is used and no frame goes out.
  for (int bit : {8, 31, 32, -1}) {
    EXPECT_EQ(func(u"GetStatusBit", {T(u"482915"), I(5), I(bit), I(0)}).result.integer, 0);
  }
  for (int index : {6, -1, 1000}) {
    EXPECT_EQ(func(u"GetStatusBit", {T(u"482915"), I(index), I(4), I(0)}).result.integer, 0);
  }
  EXPECT_TRUE(sent().empty());  // without refresh nothing is sent
  // ... so any password will do: there is no data field to refuse.
  auto longPassword = func(u"GetStatusBit", {T(std::u16string(250, u'1')), I(5), I(4), I(0)});
  EXPECT_TRUE(longPassword.ok);
  EXPECT_EQ(longPassword.result.integer, 1);
  EXPECT_EQ(propText(u"LastCmd"), std::u16string(250, u'1'));
  // With refresh 1 the same 250-character text is refused before anything is sent, since a frame
  // would have to carry it.
  EXPECT_FALSE(func(u"GetStatusBit", {T(std::u16string(250, u'1')), I(5), I(4), I(1)}).ok);
  EXPECT_TRUE(sent().empty());
  proc(u"ResetReceipt");
  // ReceiptStatus reads 3 for a refund receipt, 1 for a non-fiscal one and 4 for a cash receipt,
  // against 2 for the sale receipt above.
  proc(u"BegRefundReceipt");
  EXPECT_EQ(propNumber(u"ReceiptStatus"), 3u);
  proc(u"ResetReceipt");
  proc(u"BeginNonFiscal");
  EXPECT_EQ(propNumber(u"ReceiptStatus"), 1u);
  proc(u"CloseReceipt");
  proc(u"OpenCashReceipt");
  EXPECT_EQ(propNumber(u"ReceiptStatus"), 4u);
}

TEST_F(Printer, MoneyCountersAsTextAndNumber) {
  connect();
  proc(u"OpenCashReceipt");
  proc(u"ServCashInOut", {T(u"482915"), T(u"1234.50")});
  proc(u"CloseReceipt");
  // SumCash gives the counter as text and sends 224 with 3;0;0;; ServiceInF sends 1 in the second
  // field instead.
  EXPECT_EQ(utf8(func(u"SumCash").result.text), "1234.50");
  EXPECT_EQ(lastSent().command, 224);
  EXPECT_EQ(lastSent().data, "482915;3;0;0;");
  EXPECT_DOUBLE_EQ(func(u"SumCashF", {T(u"482915"), I(77)}).result.real, 1234.5);
  EXPECT_EQ(lastSent().data, "482915;3;0;0;");  // the second argument is not used
  EXPECT_DOUBLE_EQ(func(u"ServiceInF").result.real, 1234.5);
  EXPECT_EQ(lastSent().data, "482915;3;1;0;");
  EXPECT_DOUBLE_EQ(func(u"ServiceOutF").result.real, 0.0);
  // SumTrade passes its second argument, -1 included, as the second field.
  func(u"SumTrade", {T(u"482915"), I(-1)});
  EXPECT_EQ(lastSent().data, "482915;2;-1;0;");
  EXPECT_TRUE(func(u"SumRefund").ok);
  // Numbers are read the same whatever C locale the host sets.
  {
    // CommaLocale sets the host's C locale to one with a decimal comma through the component's
    // setLocale; the check runs only where such a locale exists.
    CommaLocale comma([&](const char* name) { c->setLocale(abihost::fromUtf8(name).c_str()); });
    if (comma.active()) {
      EXPECT_DOUBLE_EQ(func(u"SumCashF").result.real, 1234.5);
    }
  }
  EXPECT_FALSE(proc(u"SumCash").ok);  // functions only
}

TEST_F(Printer, CommandOnAClosedPortEndsAtOnce) {
  // The product library: a wait here would be the full minute of silence.
  auto product = newComponent(OSTREL_PRODUCT_LIBRARY);
  auto start = std::chrono::steady_clock::now();
  // No Open was made, so both calls end at once: the function returns 0, the procedure still
  // reports ok, and no request reaches the simulator.
  EXPECT_EQ(product->callFunc(u"IsRegExist", {T(u"482915")}).result.integer, 0);
  EXPECT_TRUE(product->callProc(u"PrintXReportL", {T(u"482915")}).ok);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_LT(waited, std::chrono::seconds(5));
  EXPECT_TRUE(sim.requests().empty());
}

TEST_F(Printer, HangUpEndsTheExchangeAndLaterCommandsAtOnce) {
  connect();
  // After a hang-up the first command fails with the unknown description, and the line stays gone
  // for the next one.
  sim.inject(Fault{Fault::Hangup, 128});
  EXPECT_EQ(func(u"IsRegExist").result.integer, 0);
  EXPECT_EQ(utf8(propText(u"ErrorDescription")), kUnknown);
  EXPECT_EQ(func(u"IsRegExist").result.integer, 0);
}

// CPU time of the calling thread in milliseconds: 1 s and 500000000 ns give 1000 + 500 = 1500.
double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// A device on the port that is no printer and never stops talking: every
// call ends in the time-out state within the bound (4 s is the product's),
// and the waiting thread does not spin.
TEST_F(Printer, NoiseOnThePortEndsEveryCallInTheTimeOutState) {
  connect();
  for (auto kind : {datecs_sim::Noise::NmeaLines, datecs_sim::Noise::RandomBytes}) {
    SCOPED_TRACE(kind);
    datecs_sim::Noise noise;
    noise.kind = kind;
    // Lines every 100 ms or bytes every 10 ms keep the line busy, so a silence time-out alone
    // would never end the call.
    noise.everyMs = kind == datecs_sim::Noise::NmeaLines ? 100 : 10;
    sim.setNoise(noise);
    for (const char16_t* method : {u"IsRegExist", u"ResetReceipt"}) {
      const bool isFunction = std::u16string(method) == u"IsRegExist";
      const double cpu = threadCpuMs();
      const auto start = std::chrono::steady_clock::now();
      EXPECT_TRUE((isFunction ? func(method, {T(u"482915")}) : proc(method, {T(u"482915")})).ok);
      const auto took = std::chrono::steady_clock::now() - start;
      const double tookMs = std::chrono::duration_cast<std::chrono::microseconds>(took).count() / 1e3;
      EXPECT_LT(took, std::chrono::seconds(4));
      EXPECT_EQ(utf8(propText(u"ErrorDescription")), kUnknown);
      EXPECT_EQ(propNumber(u"Counter"), 0u);
      // CPU below a quarter of the wall time shows the wait sleeps rather than polling.
      EXPECT_LT(threadCpuMs() - cpu, tookMs / 4);
    }
  }
  // With the noise gone the very next command must succeed.
  sim.setNoise({});
  EXPECT_EQ(func(u"IsRegExist").result.integer, 1);
}

// The far end of the line closes and opens again behind the same device
// name (a USB adapter pulled and plugged back): a command while it is away
// ends at once in the time-out state, and once it is back the next command
// reaches it, without ClosePort or a new Open.
TEST_F(Printer, TheNextCommandReachesALineThatCameBack) {
  // mkdtemp fills in the XXXXXX; the simulator places its device link inside as ttyUSB0.
  char dir[] = "/tmp/ostrel-e2e-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  datecs_sim::Options options;
  options.link = std::string(dir) + "/ttyUSB0";
  datecs_sim::Simulator printer(options);
  ASSERT_TRUE(printer.start());
  ASSERT_TRUE(func(u"SetParameter", {T(u"Port"), T(abihost::fromUtf8(options.link))}).ok);
  ASSERT_TRUE(func(u"Open", {T(u"")}).result.boolean);
  EXPECT_EQ(func(u"IsRegExist").result.integer, 1);

  // With the far end stopped, the command fails within 100 ms instead of waiting out the silence
  // limit.
  printer.stop();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(func(u"IsRegExist").result.integer, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  EXPECT_EQ(utf8(propText(u"ErrorDescription")), kUnknown);

  // The same component, still reporting IsOpen, reaches the restarted simulator on its next
  // command.
  ASSERT_TRUE(printer.start());
  printer.clearRequests();
  EXPECT_EQ(func(u"IsRegExist").result.integer, 1);
  ASSERT_FALSE(printer.requests().empty());
  EXPECT_EQ(printer.requests().back().command, 128);
  EXPECT_TRUE(prop(u"IsOpen").boolean);
  printer.stop();
  rmdir(dir);
}

// OpenPort takes a port number: n names /dev/ttyS{n-1}. In a private mount
// namespace the simulator's pty stands in for /dev/ttyS0.
TEST_F(Printer, OpenPortByNumberOpensTheSerialDevice) {
  // The shared simulator is stopped; the child starts its own.
  sim.stop();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int failures = 0;
    // Failures are counted and handed to the parent through the child's exit status.
    auto check = [&](bool ok, const char* what) {
      if (!ok) {
        fprintf(stderr, "failed: %s\n", what);
        ++failures;
      }
    };
    // A private mount namespace whose mounts do not reach the host; exit 77 tells the parent to
    // skip where this is not allowed.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(77);
    datecs_sim::Simulator printer;
    if (!printer.start()) _exit(2);
    // The slave is opened before /dev is covered, so its /proc/self/fd entry can still serve as
    // the bind source after tmpfs hides /dev.
    int slave = open(printer.slavePath().c_str(), O_RDWR | O_NOCTTY);
    std::string source = "/proc/self/fd/" + std::to_string(slave);
    if (mount("tmpfs", "/dev", "tmpfs", 0, nullptr) != 0) _exit(77);
    // An empty file is the mount point for the bind.
    close(open("/dev/ttyS0", O_CREAT | O_WRONLY, 0600));
    if (mount(source.c_str(), "/dev/ttyS0", nullptr, MS_BIND, nullptr) != 0) _exit(77);
    close(slave);
    {
      // The scope ends before _exit, which runs no destructors, so the components and library are
      // torn down first.
      auto lib = std::make_shared<abihost::Library>(OSTREL_TEST_LIBRARY);
      abihost::Component component(lib);
      // OpenPort returns a VT_UI1 code: 0 on success, 8 when a port is already open, 1 when the
      // device cannot be opened.
      auto open1 = component.callFunc(u"OpenPort", {Value::ui1(1), Value::ui4(9600)});
      check(open1.ok && open1.result.type == abihost::layout::VT_UI1 && open1.result.integer == 0, "OpenPort(1) = 0");
      check(component.getProperty(u"IsOpen")->boolean, "IsOpen");
      auto again = component.callFunc(u"OpenPort", {Value::ui1(2), Value::ui4(19200)});
      check(again.result.integer == 8, "second OpenPort = 8");
      check(component.getProperty(u"Port")->integer == 1, "Port stays 1");
      check(component.getProperty(u"Baud")->integer == 9600, "Baud stays 9600");
      check(component.callFunc(u"IsRegExist", {T(u"482915")}).result.integer == 1, "printer answers");
      check(component.callProc(u"ClosePort", {}).ok, "ClosePort");
      check(!component.getProperty(u"IsOpen")->boolean, "closed");
      auto missing = component.callFunc(u"OpenPort", {Value::ui1(2), Value::ui4(9600)});
      check(missing.result.integer == 1, "OpenPort(2) on a missing device = 1");
      auto zero = component.callFunc(u"OpenPort", {Value::ui1(0), Value::ui4(9600)});
      check(zero.result.integer == 1, "OpenPort(0) = 1");
      // A rate outside the usual list is still accepted and reported as given.
      auto odd = component.callFunc(u"OpenPort", {Value::ui1(1), Value::ui4(12345)});
      check(odd.result.integer == 0, "an odd rate still opens");
      check(component.getProperty(u"Baud")->integer == 12345, "Baud reports the odd rate");
      // The port is exclusive: a second component cannot open it.
      abihost::Component other(lib);
      check(other.callFunc(u"OpenPort", {Value::ui1(1), Value::ui4(9600)}).result.integer == 1, "exclusive");
      component.callProc(u"ClosePort", {});
      check(other.callFunc(u"OpenPort", {Value::ui1(1), Value::ui4(9600)}).result.integer == 0, "released");
      other.callProc(u"ClosePort", {});
    }
    _exit(failures == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // Exit 77 from the child means the namespace or mounts were not allowed.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
}  // namespace e2e
