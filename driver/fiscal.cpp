// The standard fiscal methods other than the receipt's own: text and barcode
// lines, cancel, cash in and out, reports, the drawer, the line width and
// the shift. Each first checks that its device identifier names a connected
// device, sends with the configured operator password, and answers true only
// when the printer did the work; otherwise false, with the reason for
// GetLastError.
#include "command/numbers.h"
#include "driver/standard.h"
#include "reports/reports.h"

namespace ostrel::driver {
namespace {

bool sendFixed(CommandContext& context, Call& call, uint8_t code, std::string_view rest) {
  if (!DeviceKnown(context, call)) return false;
  if (!StandardSettingsUsable(context, call, {u"Password"})) return true;
  SendStandard(context, code, rest);
  return AnswerVerdict(context, call);
}

// DDMMYY, as the periodic report by dates takes its dates.
std::string shortDate(const CalendarDate& date) {
  auto two = [](int32_t n) { return std::string(1, static_cast<char>('0' + n / 10 % 10)) + static_cast<char>('0' + n % 10); };
  return two(date.day) + two(date.month) + two(date.year % 100);
}

// The report's mode from the library's flag: 1 (detailed) for true, 0 for
// false.
bool readMode(const Call& call, int i, int32_t& mode) {
  int32_t full = 0;
  if (!call.integer(i, full)) return false;
  mode = full ? 1 : 0;
  return true;
}

}  // namespace

// Ready when the printer answers its status and takes the password.
bool OpenShift(CommandContext& context, Call& call) { return sendFixed(context, call, code::kStatus, ""); }

// The text is kept on one line: ";" becomes "," and control characters blanks.
bool PrintNonFiscalString(CommandContext& context, Call& call) {
  if (!DeviceKnown(context, call)) return false;
  std::u16string text;
  if (!call.text(1, text)) return false;
  if (!StandardSettingsUsable(context, call, {u"Password"})) return true;
  context.setLastCmd(text);
  std::string line = reports::CleanArticleName(AnsiFromWide(text));
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  if (PasswordField(context.driver().settings, line).size() + 1 > kMaxShortDataField) {
    return AnswerFailure(context, call, DriverErrorText(u"Строка слишком длинная", DriverError::Text));
  }
  SendStandard(context, code::kPrintText, line + ";");
  return AnswerVerdict(context, call);
}

// The identifier, the type and the barcode pass through LastCmd in turn:
// afterwards it reads the barcode, or the type when the type is refused.
bool PrintBarCode(CommandContext& context, Call& call) {
  if (!DeviceKnown(context, call)) return false;
  std::u16string type, barcode;
  std::string data;
  if (!call.text(1, type) || !call.text(2, barcode)) return false;
  int typeCode = type == u"EAN13" ? 1 : type == u"CODE39" ? 5 : 0;
  if (typeCode == 0) {
    // An unknown type: taken in, nothing is sent.
    context.setLastCmd(type);
    call.resultBool(false);
    return false;
  }
  if (!StandardSettingsUsable(context, call, {u"Password"})) return true;
  if (!FormatDataField("%s;50;2;%i;1;%s;", {AnsiFromWide(context.driver().settings.password), typeCode,
                                            AnsiFromWide(barcode)},
                       kMaxDataField, data)) {
    call.resultBool(false);
    return false;
  }
  context.setLastCmd(barcode);
  context.send(code::kBarcode, data);
  return AnswerVerdict(context, call);
}

bool CancelCheck(CommandContext& context, Call& call) {
  if (!sendFixed(context, call, code::kCancelReceipt, "0;")) return false;
  if (context.accepted()) context.driver().document = StandardDocument{};
  return true;
}

// The whole service receipt: open, the movement (positive in, negative out),
// close. A refusal inside it cancels the receipt and answers the refusal.
bool CashInOutcome(CommandContext& context, Call& call) {
  if (!DeviceKnown(context, call)) return false;
  if (!StandardSettingsUsable(context, call, {u"Password"})) return true;
  double value = 0;
  int64_t cents = 0;
  if (!call.real(1, value) || !ToFixed(value, 2, cents) || cents == 0) {
    return AnswerFailure(context, call, DriverErrorText(u"Неверная сумма внесения или выемки", DriverError::Line));
  }
  context.setLastCmd(WideFromAnsi(FixedText(cents, 2)));
  if (!SendStandard(context, code::kOpenReceipt, "1;1;2;")) return AnswerVerdict(context, call);
  if (!SendStandard(context, code::kCashInOut, "0;" + FixedText(cents, 2) + ";") ||
      !SendStandard(context, code::kCloseReceipt, ";"))
    return CancelAfter(context, call);
  return AnswerVerdict(context, call);
}

bool PrintXReport(CommandContext& context, Call& call) { return sendFixed(context, call, code::kReport, "1;"); }
bool PrintZReport(CommandContext& context, Call& call) { return sendFixed(context, call, code::kReport, "0;"); }
bool OpenCashDrawer(CommandContext& context, Call& call) { return sendFixed(context, call, code::kCashDrawer, ""); }
bool PrintSoldReport(CommandContext& context, Call& call) { return sendFixed(context, call, code::kGoodsReport, "0;0;"); }

bool GetLineLength(CommandContext& context, Call& call) {
  if (!DeviceKnown(context, call) || !call.has(1)) return false;
  if (!StandardSettingsUsable(context, call, {u"Password"})) return true;
  SendStandard(context, code::kStatus, "");
  const Answer& answer = context.answer();
  int32_t width = answer.fieldCount > 8 ? ParseLeadingInteger(answer.fields[8]) : 0;
  call.outI4(1, width);
  return AnswerVerdict(context, call);
}

// Arguments: identifier, first and last day, detailed.
bool PrintPReportDate(CommandContext& context, Call& call) {
  if (!DeviceKnown(context, call)) return false;
  CalendarDate first, last;
  int32_t mode = 0;
  if (!call.date(1, first) || !call.date(2, last) || !readMode(call, 3, mode)) return false;
  return sendFixed(context, call, code::kPeriodicByDate,
                   shortDate(first) + ";" + shortDate(last) + ";" + DecimalText(mode) + ";");
}

// Arguments: identifier, first and last Z report number, detailed.
bool PrintPReportNumber(CommandContext& context, Call& call) {
  if (!DeviceKnown(context, call)) return false;
  int32_t first = 0, last = 0, mode = 0;
  if (!call.integer(1, first) || !call.integer(2, last) || !readMode(call, 3, mode)) return false;
  return sendFixed(context, call, code::kPeriodicByNumber,
                   DecimalText(first) + ";" + DecimalText(last) + ";" + DecimalText(mode) + ";");
}

}  // namespace ostrel::driver
