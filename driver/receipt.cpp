// The equipment library's receipts: OpenCheck opens a sale, refund or
// non-fiscal receipt on the printer, PrintFiscalString registers a line under
// an article the printer holds with the line's tax group and department,
// CloseCheck pays and closes, PrintNullReceipt prints a receipt of nothing.
// Each answers true only when the printer did the work; otherwise false,
// with the reason for GetLastError.
#include "command/numbers.h"
#include "driver/driver.h"
#include "driver/standard.h"
#include "reports/reports.h"
#include "status/status.h"

namespace ostrel::driver {
namespace {

using Kind = StandardDocument::Kind;

// A receipt the printer shows open is closed (a non-fiscal one) or cancelled
// (any other), so the next receipt can open. False when the printer did not
// answer or refused.
bool clearOpenReceipt(CommandContext& context) {
  if (!SendStandard(context, code::kStatus, "")) return false;
  uint8_t state = status::ReceiptStateOf(context.answer().status);
  if (state == status::kNoReceipt) return true;
  if (state == status::kNonFiscalReceipt) return SendStandard(context, code::kCloseReceipt, ";");
  return SendStandard(context, code::kCancelReceipt, "0;");
}

bool openDocument(CommandContext& context, Kind kind) {
  if (kind == Kind::NonFiscal) return SendStandard(context, code::kOpenNonFiscal, "");
  // Operator 1 at till 1, as the command set's receipts open by default.
  return SendStandard(context, code::kOpenReceipt, kind == Kind::Refund ? "1;1;1;" : "1;1;0;");
}

}  // namespace

// Arguments: identifier, fiscal, refund, cancel an open receipt first, and
// the outputs receipt number and shift number. The receipt number is the
// open command's answer field 0; the printer tells no shift number there,
// so that output keeps what the caller passed.
bool OpenCheck(CommandContext& context, Call& call) {
  if (!DeviceKnown(context, call)) return false;
  int32_t fiscal = 0, refund = 0, cancelOpen = 0;
  if (!call.integer(1, fiscal) || !call.integer(2, refund) || !call.integer(3, cancelOpen)) return false;
  if (!StandardSettingsUsable(context, call, {u"Password"})) return true;
  Kind kind = !fiscal ? Kind::NonFiscal : refund ? Kind::Refund : Kind::Sale;
  context.driver().document = StandardDocument{};
  if (cancelOpen && !clearOpenReceipt(context)) return AnswerVerdict(context, call);
  if (!openDocument(context, kind)) return AnswerVerdict(context, call);
  context.driver().document.kind = kind;
  const Answer& answer = context.answer();
  if (kind != Kind::NonFiscal && answer.fieldCount > 0 && call.has(4)) {
    auto number = ParseWholeInteger(WideFromAnsi(answer.fields[0]));
    if (number && *number >= 0 && *number <= INT32_MAX) call.outI4(4, static_cast<int32_t>(*number));
  }
  return AnswerVerdict(context, call);
}

// Arguments: identifier, name, quantity, price, sum, department, VAT rate.
bool PrintFiscalString(CommandContext& context, Call& call) {
  if (!DeviceKnown(context, call)) return false;
  if (!StandardSettingsUsable(context, call, {u"Password", u"TaxGroups", u"Department"})) return true;
  FiscalLine line;
  std::u16string why;
  if (!ReadFiscalLine(context.driver().settings, call, line, why)) return AnswerFailure(context, call, why);
  uint32_t article = 0;
  if (!FindArticle(context, line, article, why)) {
    return why.empty() ? AnswerVerdict(context, call) : AnswerFailure(context, call, why);
  }
  if (!SellLine(context, line, article)) return AnswerVerdict(context, call);
  context.driver().document.totalCents += line.sumCents;
  return AnswerVerdict(context, call);
}

// Arguments: identifier, cash, and the three non-cash sums. Card payments
// go first, each up to what is due, then cash, which may exceed the rest
// (the printer gives change). A payment refused leaves the receipt open
// for CancelCheck.
bool CloseCheck(CommandContext& context, Call& call) {
  if (!DeviceKnown(context, call)) return false;
  if (!StandardSettingsUsable(context, call, {u"Password", u"NonCashTypes"})) return true;
  Payments payments;
  std::u16string why;
  if (!ReadPayments(call, payments, why)) return AnswerFailure(context, call, why);
  StandardDocument& document = context.driver().document;
  bool fiscal = document.kind == Kind::Sale || document.kind == Kind::Refund;
  if (fiscal && payments.totalCents() < document.totalCents) {
    return AnswerFailure(context, call, ShortPaymentText(payments.totalCents(), document.totalCents));
  }
  if (!SendStandard(context, code::kStatus, "")) return AnswerVerdict(context, call);
  if (status::ReceiptStateOf(context.answer().status) == status::kNonFiscalReceipt || PayReceipt(context, payments)) {
    SendStandard(context, code::kCloseReceipt, ";");
  }
  if (context.accepted()) document = StandardDocument{};
  return AnswerVerdict(context, call);
}

// A sale receipt with nothing on it, opened and closed; cancelled when the
// printer will not close it.
bool PrintNullReceipt(CommandContext& context, Call& call) {
  if (!DeviceKnown(context, call)) return false;
  if (!StandardSettingsUsable(context, call, {u"Password"})) return true;
  if (!openDocument(context, Kind::Sale)) return AnswerVerdict(context, call);
  if (SendStandard(context, code::kCloseReceipt, ";")) return AnswerVerdict(context, call);
  return CancelAfter(context, call);
}

}  // namespace ostrel::driver
