// The method table: one row per method, numbered by position. A row holds
// the method's English and Russian names, its parameters with their types
// and defaults, whether it returns a value, the call forms that run it, and
// its work: a printer command (code, format, the argument each conversion
// takes, the LastCmd arguments, sequence advances, the longest data field),
// a money counter, or a handler.
#include "addin/registry.h"
#include "driver/driver.h"
#include "receipts/receipts.h"
#include "reports/reports.h"
#include "status/status.h"

namespace ostrel {
namespace {

using namespace status;
using namespace receipts;
using namespace reports;
using namespace driver;

// Row order is fixed: the host addresses methods by number, and numberedInOrder below keeps each
// number equal to its index. A Command row needs no handler; its format is checked against the
// parameters at compile time, and taking lists the parameter each conversion uses, so row 36 fills
// both %i from parameter 1. Row 25 has an empty Work(), so runMethod answers false for it. Rows 13
// and 47, and rows 63 and 70, share a Russian name; findMethod returns the lower number for such a
// name.
constexpr MethodDef kMethods[] = {
    {0, u"OpenPort", u"ОткрытьПорт", {UI1(1), UI4(115200)}, true, kBoth, Bind<OpenPort>, kOpensNumberedPort},
    {1, u"ClosePort", u"ЗакрытьПорт", {}, false, kProc, Bind<ClosePort>},
    {2, u"DirectIO", u"Команда", {Password(), UI1(0), Text("")}, false, kProc, Bind<DirectIO>, kPrints},
    {3, u"RetItem", u"Результат", {Password(), UI1(0)}, true, kFunc, Bind<RetItem>},
    {4, u"BegRefundReceipt", u"ОткрытьВозврЧек", {Password(), UI4(1), UI4(1)}, false, kProc, Command(code::kOpenReceipt, "%s;%i;%i;1;").advancingTwice(), kPrints},
    {5, u"ResetReceipt", u"АннулироватьЧек", {Password()}, false, kProc, Command(code::kCancelReceipt, "%s;0;").shortField(), kPrints},
    {6, u"OpenCashReceipt", u"ОткрытьЧекСлужВнВын", {Password(), UI4(1), UI4(1)}, false, kProc, Command(code::kOpenReceipt, "%s;%i;%i;2;").advancingTwice(), kPrints},
    {7, u"ServCashInOut", u"ВносВынос", {Password(), Text("0.00")}, false, kProc, Command(code::kCashInOut, "%s;0;%s;").passing(PassesThrough({0, 1})).advancingTwice(), kPrints},
    {8, u"PrintXReportL", u"ПечатьXОтчет", {Password()}, false, kProc, Command(code::kReport, "%s;1;").shortField(), kPrints},
    {9, u"PrintZReportL", u"ПечатьZОтчет", {Password()}, false, kProc, Command(code::kReport, "%s;0;").shortField(), kPrints},
    {10, u"BegFiscalReceipt", u"ОткрытьФискЧек", {Password(), UI4(1), UI4(1)}, false, kProc, Command(code::kOpenReceipt, "%s;%i;%i;0;").advancingTwice(), kPrints},
    {11, u"BeginNonFiscal", u"ОткрытьНефискЧек", {Password()}, false, kProc, Command(code::kOpenNonFiscal, "%s;").shortField(), kPrints},
    {12, u"TotalByCash", u"ОплатитьНал", {Password(), Text("0.00")}, false, kProc, Bind<TotalByCash>, kPrints},
    {13, u"CloseReceipt", u"ЗакрытьЧек", {Password()}, false, kProc, Command(code::kCloseReceipt, "%s;;").shortField(), kPrints},
    {14, u"PrintComment", u"ПечатьТекста", {Password(), Text("")}, false, kProc, Command(code::kPrintText, "%s;%s;").passing(PassesThrough({0, 1})).shortField(), kPrints},
    {15, u"PrintBarCodeL", u"ПечатьШтрихКод", {Password(), UI4(1), UI4(2), UI4(1), UI4(0), Text("")}, false, kProc, Command(code::kBarcode, "%s;%i;%i;%i;%i;%s;").passing(PassesThrough({0, 5})), kPrints},
    {16, u"SellArticul", u"ПродатьАртикул", {Password(), Text("1"), Text("1.000"), Text("1.00")}, false, kProc, Command(code::kSale, "%s;%s;%s;%s;"), kPrints},
    {17, u"DiscountPersArt", u"СкидкаПроцАрт", {Password(), Text("0.00")}, false, kProc, Command(code::kDiscountPercentArticle, "%s;%s;").passing(PassesThrough({0, 1})).advancingTwice(), kPrints},
    {18, u"DiscountAbsArt", u"СкидкаАбсАрт", {Password(), Text("0.00")}, false, kProc, Command(code::kDiscountArticle, "%s;%s;").passing(PassesThrough({0, 1})).advancingTwice(), kPrints},
    {19, u"DiscountPersSum", u"СкидкаПроцСум", {Password(), Text("0.00")}, false, kProc, Command(code::kDiscountPercentSubtotal, "%s;%s;").passing(PassesThrough({0, 1})).advancingTwice(), kPrints},
    {20, u"DiscountAbsSum", u"СкидкаАбсСум", {Password(), Text("0.00")}, false, kProc, Command(code::kDiscountSubtotal, "%s;%s;").passing(PassesThrough({0, 1})).advancingTwice(), kPrints},
    {21, u"PrintTotal", u"ПечататьИтог", {Password(), UI4(0)}, false, kProc, Command(code::kTotal, "%s;%i;"), kPrints},
    {22, u"TotalByCard", u"ОплатитьПлатКартой", {Password(), UI1(0), Text("0.00"), Text("")}, false, kProc, Bind<TotalByCard>, kPrints},
    {23, u"ProgramArticle", u"ЗапрограммироватьАртикул", {Password(), Text("1"), Text(""), UI4(0), UI4(1), Text("00"), Text("")}, false, kProc, Command(code::kProgramArticle, "%s;%s;%s;%i;%i;%s;%s;")},
    {24, u"GetStatusBit", u"БитСтатуса", {Password(), UI4(0), UI4(0), UI4(0)}, true, kFunc, Bind<GetStatusBit>},
    {25, u"GetStatusByte", u"БайтСтатуса", {}, false, kNoForm, Work()},
    {26, u"IsRegExist", u"ЗапросНаСвязь", {Password()}, true, kFunc, Bind<IsRegExist>},
    {27, u"SumCash", u"СуммаНаличКасса", {Password()}, true, kFunc, Command(code::kCounters, "%s;3;0;0;").answeringText(0)},
    {28, u"SumRefund", u"СуммаВозвратов", {Password(), UI4(0)}, true, kFunc, Command(code::kCounters, "%s;2;%i;0;").answeringText(1)},
    {29, u"SumTrade", u"СуммаПродаж", {Password(), UI4(0)}, true, kFunc, Command(code::kCounters, "%s;2;%i;0;").answeringText(0)},
    {30, u"SetOperatorParam", u"УстановитьПараметрыОператора", {Password(), UI4(0), Password(), Text(" ")}, false, kProc, Command(code::kSetOperator, "%s;%i;%s;%s;")},
    {31, u"PrintGoodsReport", u"ТоварныйОтчет", {Password(), UI4(0), UI4(0)}, false, kProc, Command(code::kGoodsReport, "%s;%i;%i;"), kPrints},
    {32, u"ServiceIn", u"СуммаВнесений", {Password()}, true, kFunc, Command(code::kCounters, "%s;3;1;0;").answeringText(0)},
    {33, u"ServiceOut", u"СуммаВыносов", {Password()}, true, kFunc, Command(code::kCounters, "%s;3;1;0;").answeringText(1)},
    {34, u"PeriodicReportByDate", u"ПериодическийОтчетПоДатам", {Password(), Text("01012016"), Text("01012016"), UI4(0)}, false, kProc, Bind<PeriodicReportByDate>, kPrints},
    {35, u"PeriodicReportByNum", u"ПериодическийОтчетПоНомерам", {Password(), UI4(0), UI4(0), UI4(0)}, false, kProc, Command(code::kPeriodicByNumber, "%s;%i;%i;%i;"), kPrints},
    {36, u"CopyReceipt", u"КопияЧека", {Password(), UI4(0)}, false, kProc, Command(code::kCopyReceipt, "%s;%i;%i;").taking({0, 1, 1}), kPrints},
    {37, u"CopyLastReceipt", u"КопияПоследнегоЧека", {Password()}, false, kProc, Bind<CopyLastReceipt>, kPrints},
    {38, u"ServiceInF", u"СуммаВнесенийПл", {Password()}, true, kFunc, Command(code::kCounters, "%s;3;1;0;").answeringNumber(0)},
    {39, u"ServiceOutF", u"СуммаВыносовПл", {Password()}, true, kFunc, Command(code::kCounters, "%s;3;1;0;").answeringNumber(1)},
    {40, u"SumCashF", u"СуммаНаличКассаПл", {Password(), UI4(0)}, true, kFunc, Command(code::kCounters, "%s;3;0;0;").answeringNumber(0)},
    {41, u"SumRefundF", u"СуммаВозвратовПл", {Password(), UI4(0)}, true, kFunc, Command(code::kCounters, "%s;2;%i;0;").answeringNumber(1)},
    {42, u"SumTradeF", u"СуммаПродажПл", {Password(), NoDefault(Type::UI4)}, true, kFunc, Command(code::kCounters, "%s;2;%i;0;").answeringNumber(0)},
    {43, u"OpenCheck", u"ОткрытьЧек", {Text(""), Bool(false), Bool(false), Bool(false), UI4(0), UI4(0)}, true, kFunc, Bind<OpenCheck>, kPrints},
    {44, u"PrintFiscalString", u"НапечататьФискСтроку", {Text(""), Text(""), R8(1.0), R8(1.0), R8(0.0), UI4(0), R8(0.0)}, true, kFunc, Bind<PrintFiscalString>, kPrints},
    {45, u"PrintNonFiscalString", u"НапечататьНефискСтроку", {Text(""), Text("")}, true, kFunc, Bind<PrintNonFiscalString>, kPrints},
    {46, u"PrintBarCode", u"НапечататьШтрихКод", {Text(""), Text(""), Text("")}, true, kFunc, Bind<PrintBarCode>, kPrints},
    {47, u"CloseCheck", u"ЗакрытьЧек", {Text(""), R8(0.0), R8(0.0), R8(0.0), R8(0.0)}, true, kFunc, Bind<CloseCheck>, kPrints},
    {48, u"CancelCheck", u"ОтменитьЧек", {Text("")}, true, kFunc, Bind<CancelCheck>, kPrints},
    {49, u"CashInOutcome", u"НапечататьЧекВнесенияВыемки", {Text(""), R8(0.0)}, true, kFunc, Bind<CashInOutcome>, kPrints},
    {50, u"PrintXReport", u"НапечататьОтчетБезГашения", {Text("")}, true, kFunc, Bind<PrintXReport>, kPrints},
    {51, u"PrintZReport", u"НапечататьОтчетСГашением", {Text("")}, true, kFunc, Bind<PrintZReport>, kPrints},
    {52, u"OpenCashDrawer", u"ОткрытьДенежныйЯщик", {Text("")}, true, kFunc, Bind<OpenCashDrawer>, kPrints},
    {53, u"GetLineLength", u"ПолучитьШиринуСтроки", {Text(""), I4(0)}, true, kFunc, Bind<GetLineLength>},
    {54, u"PrintPReportDate", u"НапечататьПериодическийОтчетПОДатам", {Text(""), TypeOnly(Type::Date), TypeOnly(Type::Date), Bool(true)}, true, kFunc, Bind<PrintPReportDate>, kPrints},
    {55, u"PrintPReportNumber", u"НапечататьПериодическийОтчетПоНомерам", {I4(0), I4(0), TypeOnly(Type::I4), Bool(true)}, true, kFunc, Bind<PrintPReportNumber>, kPrints},
    {56, u"PrintNullReceipt", u"НапечататьНулевойЧек", {Text("")}, true, kFunc, Bind<PrintNullReceipt>, kPrints},
    {57, u"PrintSoldReport", u"НапечататьОтчетПоПроданнымТоварам", {Text("")}, true, kFunc, Bind<PrintSoldReport>, kPrints},
    {58, u"OpenShift", u"ОткрытьСмену", {Text("")}, true, kFunc, Bind<OpenShift>},
    {59, u"ProgSaleArticle", u"ЗапрограммироватьПродать", {Password(), Text(""), UI4(0), UI4(1), Text("00"), Text(""), Text("1.000"), Text("1.00")}, false, kProc, Bind<ProgSaleArticle>, kPrints},
    {60, u"GetVersion", u"ПолучитьНомерВерсии", {}, true, kBoth, Bind<GetVersion>},
    {61, u"GetDescription", u"ПолучитьОписание", {Text(""), Text(""), Text(""), I4(0), Bool(true), Bool(true), Text("")}, true, kBoth, Bind<GetDescription>},
    {62, u"GetLastError", u"ПолучитьОшибку", {Text("")}, true, kFunc, Bind<GetLastError>},
    {63, u"GetParameters", u"ПолучитьПараметры", {Text("")}, true, kBoth, Bind<GetParameters>},
    {64, u"SetParameter", u"УстановитьПараметр", {Text(""), TypeOnly(Type::Variant)}, true, kFunc, Bind<SetParameter>, kSetsPort},
    {65, u"Open", u"Подключить", {Text("")}, true, kBoth, Bind<Open>, kOpensSetPort},
    {66, u"Close", u"Отключить", {Text("")}, true, kBoth, Bind<Close>},
    {67, u"DeviceTest", u"ТестУстройства", {Text(""), Text("")}, true, kBoth, Bind<DeviceTest>, kPrints | kOpensSetPort},
    {68, u"GetAdditionalActions", u"ПолучитьДополнительныеДействия", {Text("")}, true, kBoth, Bind<GetAdditionalActions>},
    {69, u"DoAdditionalAction", u"ВыполнитьДополнительноеДействие", {Text("")}, true, kBoth, Bind<DoAdditionalAction>},
    {70, u"GetCommandParams", u"ПолучитьПараметры", {Password(), UI4(0)}, false, kProc, Command(code::kCommandParams, "%s;%i;")},
    {71, u"MakeExciseSale", u"ПродатьАкцызныйТовар", {Password(), UI4(0), Text(""), Text(""), Text(""), Text(""), Text(""), Text(""), Text(""), Text("")}, false, kProc, Command(code::kExciseSale, "%s;%i;%s;%s;%s;%s;%s;%s;%s;%s;"), kPrints},
    {72, u"MakeElektrPayment", u"ЭлектронныйПлатеж", {Password(), UI4(0), Text(""), Text(""), Text(""), Text(""), Text(""), Text(""), Text(""), Text(""), Text(""), Text("")}, false, kProc, Command(code::kElectronicPayment, "%s;%i;%s;%s;%s;%s;%s;%s;%s;%s;%s;%s;"), kPrints},
    {73, u"PayCash2", u"ВыплатаНаличных2", {Password(), UI4(0), Text(""), Text(""), Text(""), Text(""), Text(""), Text(""), Text(""), Text("")}, false, kProc, Command(code::kPayout, "%s;%i;%s;%s;%s;%s;%s;%s;%s;%s;"), kPrints},
    {74, u"PayCash3", u"ВыплатаНаличных3", {Password(), Text(""), Text(""), Text(""), Text(""), Text(""), Text(""), Text(""), Text("")}, false, kProc, Command(code::kPayout, "%s;%s;%s;%s;%s;%s;%s;%s;%s;"), kPrints},
    {75, u"TestTCPconn", u"ПроверкаTcpСоединения", {Password()}, false, kProc, Command(code::kNetworkTest, "%s;")},
    {76, u"PrgSaleArticleNew", u"ЗапрограммироватьПродатьНовый", {Password(), Text(""), UI4(0), UI4(1), Text("00"), Text(""), Text(""), Text(""), Text("1.000"), Text("1.00")}, false, kProc, Bind<PrgSaleArticleNew>, kPrints},
    {77, u"ProgramArticleNew", u"ЗапрограммироватьАртикулНовый", {Password(), Text("1"), Text(""), UI4(0), UI4(1), Text("00"), Text(""), Text(""), Text("")}, false, kProc, Command(code::kProgramArticleLong, "%s;%s;%s;%i;%i;%s;%s;%s;%s;")},
    {78, u"ReadArticulCod", u"ЧтениеПараметровТоваров", {Password(), UI4(0)}, false, kProc, Command(code::kReadArticle, "%s;%i;")},
    {79, u"PrintQRcode", u"ПечатьQrКод", {Password(), Text(""), UI4(4)}, false, kProc, Command(code::kQrCode, "%s;%s;%i;"), kPrints},
    {80, u"QRInfo", u"ДобавлениеИнформацииQrКод", {Password(), UI4(0), Text("")}, false, kProc, Command(code::kQrInfo, "%s;%i;%s;")},
    {81, u"ReadQRExt", u"ДанныеQrКод", {Password()}, false, kProc, Command(code::kQrData, "%s;")},
};

// std::size counts the rows, so methodCount() follows the table with no separate constant to keep
// in step.
constexpr long kMethodCount = static_cast<long>(std::size(kMethods));

// Evaluated at compile time: a row inserted, removed or moved without renumbering stops the build,
// where at run time it would move every later method to a number the host does not expect.
constexpr bool numberedInOrder() {
  for (long i = 0; i < kMethodCount; ++i) {
    // Row i must carry number i; inserting a row after row 3, for example, leaves the old row 4 at
    // index 5 still numbered 4, and this returns false.
    if (kMethods[i].number != i) return false;
  }
  // Reached only when every row's number equals its index.
  return true;
}
static_assert(numberedInOrder(), "each row's number is its position");

// Each conversion of a format takes a declared parameter of its kind: "%s"
// a text, "%i" an integer.
constexpr bool conversionsMatch(const char* format, const int8_t* args, int count, const Params& params) {
  // Checked first, so the loop below never reads past the format's last conversion or leaves one
  // unchecked: "%s;%i;%i;" has three conversions and needs three argument entries.
  if (ConversionCount(format) != count) return false;
  // Entry k of args belongs to conversion k.
  for (int k = 0; k < count; ++k) {
    // A negative entry, or one at or beyond params.count, names no declared parameter and fails
    // the check instead of reading outside the list.
    if (args[k] < 0 || args[k] >= params.count) return false;
    // Only the declared type matters here; defaults play no part.
    Type type = params.list[args[k]].type;
    char conversion = ConversionAt(format, k);
    // 's' requires a Text parameter; any other conversion requires a type that IsInteger accepts.
    // Row 36 traced: "%s;%i;%i;" with entries 0, 1, 1 pairs the text with parameter 0 and both
    // integers with the UI4 parameter 1, so it passes; pointing an %i at a Text parameter would
    // fail.
    if (conversion == 's' ? type != Type::Text : !IsInteger(type)) return false;
  }
  // Every conversion found a parameter of its kind.
  return true;
}

// Also evaluated at compile time over every row, so a mismatch between a format and its parameters
// is a build error rather than a wrong argument sent at run time.
constexpr bool formatsMatchParameters() {
  // Rows are visited in table order; the first mismatch ends the check with false.
  for (const MethodDef& m : kMethods) {
    // Every row carries a command part, handler rows too; here it is read only for its format.
    const CommandDef& c = m.work.command;
    // A null format marks a row without a printer command, such as the Bind handler rows and the
    // empty Work(), and that row is skipped.
    if (c.format && !conversionsMatch(c.format, c.args, c.conversions, m.params)) return false;
  }
  return true;
}
// With the assertion above, the table's shape is settled at compile time; the run-time code below
// makes no such checks.
static_assert(formatsMatchParameters(), "a command's conversions match the parameters they take");

}  // namespace

// The host's method count; valid numbers run from 0 to this minus one.
long methodCount() { return kMethodCount; }
// No range check: the caller must pass a number in 0..methodCount()-1, for example one returned by
// findMethod after testing it for -1.
const MethodDef& methodDef(int number) { return kMethods[number]; }

// Runs one method against the shared context and the call's arguments and result; its answer is
// the handler's or the command's own result.
bool runMethod(const MethodDef& method, CommandContext& context, Call& call) {
  // A handler takes precedence over a command in the same row.
  if (method.work.handler) return method.work.handler(context, call);
  // RunCommand receives the whole command definition, so the format, the argument mapping and the
  // answer settings travel together.
  if (method.work.command.format) return RunCommand(context, call, method.work.command);
  // The row has neither a handler nor a format, as row 25 does, and the call fails.
  return false;
}

}  // namespace ostrel
