// Payments: ask the printer for its state, print the total when the receipt
// is still before its total, then pay.
#include "command/text.h"
#include "receipts/receipts.h"
#include "status/status.h"

namespace ostrel::receipts {
namespace {

// The three frames of a payment, built and checked before any is sent.
struct PaymentFields {
  std::string status;   // "%s;"
  std::string total;    // "%s;1;"
  std::string payment;  // the payment command's own field
};

bool statusAndTotal(const std::string& password, PaymentFields& out) {
  return FormatDataField("%s;", {password}, kMaxDataField, out.status) &&
         FormatDataField("%s;1;", {password}, kMaxDataField, out.total);
}

// Status request, then the total if `needsTotal` says so for the receipt
// state, then the payment. The later steps add one to the counter plainly.
template <typename NeedsTotal>
void pay(CommandContext& context, const PaymentFields& fields, NeedsTotal needsTotal, uint8_t paymentCode) {
  context.requestStatus(fields.status);
  uint8_t state = status::ReceiptStateOf(context.answer().status);
  if (needsTotal(state)) context.sendNext(code::kTotal, fields.total);
  context.sendNext(paymentCode, fields.payment);
}

}  // namespace

Outcome TotalByCash(CommandContext& context, const std::u16string& password, const std::u16string& amount) {
  PaymentFields fields;
  std::string pw = AnsiFromWide(password);
  if (!statusAndTotal(pw, fields) ||
      !FormatDataField("%s;0;%s;", {pw, AnsiFromWide(amount)}, kMaxDataField, fields.payment))
    return Outcome::Refused();
  context.setLastCmd(amount);
  pay(
      context, fields, [](uint8_t state) { return state == 1 || state == 2; }, code::kCashPayment);
  return Outcome::Answer();
}

Outcome TotalByCard(CommandContext& context, const std::u16string& password, int32_t type, const std::u16string& amount,
                    const std::u16string& text) {
  PaymentFields fields;
  std::string pw = AnsiFromWide(password);
  if (!FormatDataField("%s;%i;%s;%s;", {pw, type, AnsiFromWide(amount), AnsiFromWide(text)}, kMaxDataField,
                       fields.payment) ||
      !statusAndTotal(pw, fields))
    return Outcome::Refused();
  context.setLastCmd(password);
  pay(
      context, fields, [](uint8_t state) { return state == 2; }, code::kCardPayment);
  return Outcome::Answer();
}

}  // namespace ostrel::receipts
