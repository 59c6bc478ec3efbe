// The standard fiscal methods other than the receipt's own: text and barcode
// lines, cancel, cash in and out, reports, the drawer, the line width and
// the shift. Each first checks that its device identifier names a connected
// device, sends with the configured operator password, and answers true only
// when the printer did the work; otherwise false, with the reason for
// GetLastError.
#include "command/numbers.h"
#include "driver/standard.h"

namespace ostrel::driver {
namespace {

Outcome sendFixed(CommandContext& context, Id id, uint8_t code, std::string_view rest) {
  if (auto stop = NotReady(context, id, {u"Password"})) return *stop;
  SendStandard(context, code, rest);
  return Verdict(context);
}

// DDMMYY, as the periodic report by dates takes its dates.
std::string shortDate(const CalendarDate& date) {
  auto two = [](int32_t n) {
    return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
  };
  return two(date.day) + two(date.month) + two(date.year % 100);
}

// The report's mode from the library's flag: 1 (detailed) or 0.
std::string mode(bool detailed) { return detailed ? "1" : "0"; }

}  // namespace

// Ready when the printer answers its status and takes the password.
Outcome OpenShift(CommandContext& context, Id id) { return sendFixed(context, id, code::kStatus, ""); }

// The text is kept on one line: ";" becomes "," and control characters blanks.
Outcome PrintNonFiscalString(CommandContext& context, Id id, const std::u16string& text) {
  if (auto stop = NotReady(context, id, {u"Password"})) return *stop;
  context.setLastCmd(text);
  std::string line = OneLine(text);
  if (PasswordField(context.driver().settings, line).size() + 1 > kMaxShortDataField) {
    return Failure(context, DriverErrorText(u"Строка слишком длинная", DriverError::Text));
  }
  SendStandard(context, code::kPrintText, line + ";");
  return Verdict(context);
}

// The identifier, the type and the barcode pass through LastCmd in turn:
// afterwards it reads the barcode, or the type when the type is refused.
Outcome PrintBarCode(CommandContext& context, Id id, const std::u16string& type, const std::u16string& barcode) {
  if (!DeviceKnown(context, id)) return NotConnected();
  int typeCode = type == u"EAN13" ? 1 : type == u"CODE39" ? 5 : 0;
  if (typeCode == 0) {
    // An unknown type: taken in, nothing is sent.
    context.setLastCmd(type);
    return Outcome::Refused(false);
  }
  if (auto refused = SettingsRefused(context, {u"Password"})) return *refused;
  std::string data;
  std::string password = AnsiFromWide(context.driver().settings.password);
  if (!FormatDataField("%s;50;2;%i;1;%s;", {password, typeCode, AnsiFromWide(barcode)}, kMaxDataField, data)) {
    return Outcome::Refused(false);
  }
  context.setLastCmd(barcode);
  context.send(code::kBarcode, data);
  return Verdict(context);
}

Outcome CancelCheck(CommandContext& context, Id id) {
  Outcome outcome = sendFixed(context, id, code::kCancelReceipt, "0;");
  if (outcome.answered && context.accepted()) context.driver().document = StandardDocument{};
  return outcome;
}

// The whole service receipt: open, the movement (positive in, negative out),
// close. A refusal inside it cancels the receipt and answers the refusal.
Outcome CashInOutcome(CommandContext& context, Id id, Arg amount) {
  if (auto stop = NotReady(context, id, {u"Password"})) return *stop;
  double value = 0;
  int64_t cents = 0;
  if (!amount.real(value) || !ToFixed(value, 2, cents) || cents == 0) {
    return Failure(context, DriverErrorText(u"Неверная сумма внесения или выемки", DriverError::Line));
  }
  context.setLastCmd(WideFromAnsi(FixedText(cents, 2)));
  if (!SendStandard(context, code::kOpenReceipt, "1;1;2;")) return Verdict(context);
  if (!SendStandard(context, code::kCashInOut, "0;" + FixedText(cents, 2) + ";") ||
      !SendStandard(context, code::kCloseReceipt, ";"))
    return CancelAfter(context);
  return Verdict(context);
}

Outcome PrintXReport(CommandContext& context, Id id) { return sendFixed(context, id, code::kReport, "1;"); }
Outcome PrintZReport(CommandContext& context, Id id) { return sendFixed(context, id, code::kReport, "0;"); }
Outcome OpenCashDrawer(CommandContext& context, Id id) { return sendFixed(context, id, code::kCashDrawer, ""); }
Outcome PrintSoldReport(CommandContext& context, Id id) { return sendFixed(context, id, code::kGoodsReport, "0;0;"); }

Outcome GetLineLength(CommandContext& context, Id id, Out width) {
  if (!DeviceKnown(context, id)) return NotConnected();
  if (!width.present()) return Outcome::Refused();
  if (auto refused = SettingsRefused(context, {u"Password"})) return *refused;
  SendStandard(context, code::kStatus, "");
  const Answer& answer = context.answer();
  width.i4(answer.fieldCount > 8 ? ParseLeadingInteger(answer.fields[8]) : 0);
  return Verdict(context);
}

Outcome PrintPReportDate(CommandContext& context, Id id, CalendarDate first, CalendarDate last, bool detailed) {
  return sendFixed(context, id, code::kPeriodicByDate,
                   shortDate(first) + ";" + shortDate(last) + ";" + mode(detailed) + ";");
}

Outcome PrintPReportNumber(CommandContext& context, Id id, int32_t first, int32_t last, bool detailed) {
  return sendFixed(context, id, code::kPeriodicByNumber,
                   DecimalText(first) + ";" + DecimalText(last) + ";" + mode(detailed) + ";");
}

}  // namespace ostrel::driver
