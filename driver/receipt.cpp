// The equipment library's receipts: OpenCheck opens a sale, refund or
// non-fiscal receipt on the printer, PrintFiscalString registers a line under
// an article the printer holds with the line's tax group and department,
// CloseCheck pays and closes, PrintNullReceipt prints a receipt of nothing.
// Each answers true only when the printer did the work; otherwise false,
// with the reason for GetLastError.
#include "command/numbers.h"
#include "driver/driver.h"
#include "driver/standard.h"
#include "status/status.h"

namespace ostrel::driver {
namespace {

enum class Kind { Sale, Refund, NonFiscal };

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

// The receipt number is the open command's answer field 0; the printer
// tells no shift number there, so that output keeps what the caller passed.
Outcome OpenCheck(CommandContext& context, Id id, bool fiscal, bool refund, bool cancelOpen, Out receiptNumber, Out) {
  if (auto stop = NotReady(context, id, {u"Password"})) return *stop;
  Kind kind = !fiscal ? Kind::NonFiscal : refund ? Kind::Refund : Kind::Sale;
  context.driver().document = StandardDocument{};
  if (cancelOpen && !clearOpenReceipt(context)) return Verdict(context);
  if (!openDocument(context, kind)) return Verdict(context);
  context.driver().document.counted = kind != Kind::NonFiscal;
  const Answer& answer = context.answer();
  if (kind != Kind::NonFiscal && answer.fieldCount > 0 && receiptNumber.present()) {
    auto number = ParseWholeInteger(WideFromAnsi(answer.fields[0]));
    if (number && *number >= 0 && *number <= INT32_MAX) receiptNumber.i4(static_cast<int32_t>(*number));
  }
  return Verdict(context);
}

Outcome PrintFiscalString(CommandContext& context, Id id, const std::u16string& name, Arg quantity, Arg price, Arg sum,
                          Arg department, Arg vatRate) {
  if (auto stop = NotReady(context, id, {u"Password", u"TaxGroups", u"Department"})) return *stop;
  FiscalLine line;
  std::u16string why;
  if (!ReadFiscalLine(context.driver().settings, {name, quantity, price, sum, department, vatRate}, line, why))
    return Failure(context, why);
  uint32_t article = 0;
  if (!FindArticle(context, line, article, why)) return why.empty() ? Verdict(context) : Failure(context, why);
  if (!SellLine(context, line, article)) return Verdict(context);
  context.driver().document.totalCents += line.sumCents;
  return Verdict(context);
}

// Card payments go first, each up to what is due, then cash, which may
// exceed the rest (the printer gives change). A payment refused leaves the
// receipt open for CancelCheck.
Outcome CloseCheck(CommandContext& context, Id id, Arg cash, Arg nonCash1, Arg nonCash2, Arg nonCash3) {
  if (auto stop = NotReady(context, id, {u"Password", u"NonCashTypes"})) return *stop;
  Payments payments;
  std::u16string why;
  if (!ReadPayments({cash, nonCash1, nonCash2, nonCash3}, payments, why)) return Failure(context, why);
  StandardDocument& document = context.driver().document;
  if (document.counted && payments.totalCents() < document.totalCents) {
    return Failure(context, ShortPaymentText(payments.totalCents(), document.totalCents));
  }
  if (!SendStandard(context, code::kStatus, "")) return Verdict(context);
  if (status::ReceiptStateOf(context.answer().status) == status::kNonFiscalReceipt || PayReceipt(context, payments)) {
    SendStandard(context, code::kCloseReceipt, ";");
  }
  if (context.accepted()) document = StandardDocument{};
  return Verdict(context);
}

// A sale receipt with nothing on it, opened and closed; cancelled when the
// printer will not close it.
Outcome PrintNullReceipt(CommandContext& context, Id id) {
  if (auto stop = NotReady(context, id, {u"Password"})) return *stop;
  if (!openDocument(context, Kind::Sale)) return Verdict(context);
  if (SendStandard(context, code::kCloseReceipt, ";")) return Verdict(context);
  return CancelAfter(context);
}

}  // namespace ostrel::driver
