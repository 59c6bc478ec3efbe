// What the standard fiscal methods share: the device check, commands with the
// configured password, the verdict, the cancel after a refusal, and the
// payments of CloseCheck.
#include "driver/standard.h"

#include "command/numbers.h"
#include "reports/reports.h"

namespace ostrel::driver {

// Looks the id up with findDevice; on a miss it records an UnknownDevice error naming the id and
// returns false, which NotReady turns into NotConnected.
bool DeviceKnown(CommandContext& context, const std::u16string& id) {
  if (context.findDevice(id)) return true;
  context.setDriverError(DriverErrorText(u"Устройство «" + id + u"» не подключено", DriverError::UnknownDevice));
  return false;
}

// Both conditions must hold, so a driver error set earlier in the same call, such as
// SendStandard's text refusal, makes the answer false even when the printer accepted the last
// command.
Outcome Verdict(const CommandContext& context) {
  return Outcome::Answer(context.accepted() && context.driverError().empty());
}

Outcome Failure(CommandContext& context, std::u16string reason) {
  context.setDriverError(std::move(reason));
  return Outcome::Answer(false);
}

bool SendStandard(CommandContext& context, uint8_t code, std::string_view rest) {
  // The length limit is checked after PasswordField has built the field, so the password's
  // characters count against kMaxDataField along with `rest`.
  std::string data = PasswordField(context.driver().settings, rest);
  if (data.size() > kMaxDataField || !SendableDataField(data)) {
    context.setDriverError(
        DriverErrorText(u"Текст слишком длинный или содержит недопустимый символ", DriverError::Text));
    return false;
  }
  context.send(code, data);
  return context.accepted();
}

// Names are checked in the order given, and the first refused one decides the failure text; later
// refusals are not reported.
std::optional<Outcome> SettingsRefused(CommandContext& context, std::initializer_list<const char16_t*> names) {
  for (const char16_t* name : names) {
    std::u16string refused = RefusedSetting(context.driver().settings, name);
    if (!refused.empty()) return Failure(context, refused);
  }
  return std::nullopt;
}

std::optional<Outcome> NotReady(CommandContext& context, const std::u16string& id,
                                std::initializer_list<const char16_t*> names) {
  // The device check comes first, so an unknown device answers NotConnected before any setting is
  // looked at.
  if (!DeviceKnown(context, id)) return NotConnected();
  return SettingsRefused(context, names);
}

std::string OneLine(const std::u16string& text) {
  std::string line = reports::CleanArticleName(AnsiFromWide(text));
  // Bytes are compared as unsigned, so code-page letters at 0x80 and above stay as they are and
  // only the control range below 0x20 becomes blanks.
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return line;
}

Outcome CancelAfter(CommandContext& context) {
  // The reason is read before the cancel is sent, because the cancel's own answer would replace
  // the last error text; the cancel's result is ignored, and the document state is reset either
  // way.
  std::u16string reason = context.lastErrorText();
  SendStandard(context, code::kCancelReceipt, "0;");
  context.driver().document = StandardDocument{};
  return Failure(context, reason);
}

// The sum of cash and every non-cash sum, for example cash 1000 with non-cash 250, 0 and 0 gives
// 1250 kopecks.
int64_t Payments::totalCents() const {
  int64_t total = cash;
  for (int64_t sum : nonCash) total += sum;
  return total;
}

bool ReadPayments(const std::array<Arg, 1 + kNonCashSums>& sums, Payments& payments, std::u16string& why) {
  // Index 0 is cash and 1 to kNonCashSums are the non-cash sums; the message numbers arguments
  // from 1. The first bad sum stops the loop, so sums before it are already written into
  // `payments`.
  for (int i = 0; i <= kNonCashSums; ++i) {
    double value = 0;
    int64_t cents = 0;
    if (!sums[i].real(value) || !ToFixed(value, 2, cents) || cents < 0) {
      why = DriverErrorText(u"Неверная сумма оплаты (аргумент " + WideFromAnsi(DecimalText(i + 1)) + u")",
                            DriverError::Line);
      return false;
    }
    (i == 0 ? payments.cash : payments.nonCash[i - 1]) = cents;
  }
  return true;
}

std::u16string ShortPaymentText(int64_t paid, int64_t due) {
  return DriverErrorText(
      u"Оплата " + WideFromAnsi(FixedText(paid, 2)) + u" меньше суммы чека " + WideFromAnsi(FixedText(due, 2)),
      DriverError::ShortPayment);
}

// A zero sum is never sent: the printer reads a payment of 0 as "all that is
// due".
bool PayReceipt(CommandContext& context, const Payments& payments) {
  if (!SendStandard(context, code::kTotal, "1;")) return false;
  const DriverSettings& settings = context.driver().settings;
  for (int i = 0; i < kNonCashSums; ++i) {
    if (payments.nonCash[i] == 0) continue;
    std::string rest = DecimalText(settings.nonCashTypes[i]) + ";" + FixedText(payments.nonCash[i], 2) + ";;";
    if (!SendStandard(context, code::kCardPayment, rest)) return false;
  }
  // When every sum is zero, only the total command is sent, and the result is whether the printer
  // took it.
  if (payments.cash == 0) return true;
  return SendStandard(context, code::kCashPayment, "0;" + FixedText(payments.cash, 2) + ";");
}

}  // namespace ostrel::driver
