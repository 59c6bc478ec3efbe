// The pieces the standard fiscal methods share: commands with the configured
// password, the verdict a method answers, a line of a fiscal receipt and the
// payments of CloseCheck.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "driver/driver.h"

namespace ostrel::driver {

// Sends `code` with the configured password and then `rest`; true when the
// printer took it. A field that cannot be sent goes nowhere: false, with the
// reason for GetLastError.
bool SendStandard(CommandContext& context, uint8_t code, std::string_view rest);

// A standard method's verdict: true when the printer took the last command
// and the driver found nothing wrong; the call itself succeeds.
Outcome Verdict(const CommandContext& context);
// A standard method that failed with `reason` for GetLastError: result
// false, the call itself succeeds.
Outcome Failure(CommandContext& context, std::u16string reason);

// The failure of a method that needs a setting of `names` SetParameter
// refused (GetLastError names the first); none when all were taken.
std::optional<Outcome> SettingsRefused(CommandContext& context, std::initializer_list<const char16_t*> names);
// What a standard method answers before it sends anything: an unknown
// device fails the call, a refused setting of `names` fails the method;
// none when it may go on.
std::optional<Outcome> NotReady(CommandContext& context, const std::u16string& id,
                                std::initializer_list<const char16_t*> names);

// A text as one field of one printed line: ";" becomes "," and line breaks
// and other control characters blanks (the article names' cleaning, and
// more), in the printer's code page.
std::string OneLine(const std::u16string& text);

// After a refusal inside an open receipt: cancels the receipt and fails
// with the refusal's reason (not the cancel's).
Outcome CancelAfter(CommandContext& context);

// One line of a fiscal receipt as the library passes it, checked and in the
// printer's units.
struct FiscalLine {
  std::string name;  // cleaned: one field, no control characters
  int64_t quantityMilli = 0;
  int64_t priceCents = 0;
  int64_t sumCents = 0;  // what the line comes to in 1C
  int32_t department = 0;
  int32_t taxGroup = 0;
  // What the printer computes for quantity × price, rounded to kopecks.
  int64_t printerCents() const;
};
// False with the reason for a line the printer must not see: a quantity,
// price or sum that is not a number or out of range, a department out of
// range, a VAT rate the map does not give.
struct LineArgs {
  const std::u16string& name;
  Arg quantity, price, sum, department, vatRate;
};
bool ReadFiscalLine(const DriverSettings& settings, const LineArgs& args, FiscalLine& line, std::u16string& why);
// The code of the article for the line: one the printer holds with the same
// name, tax group and department, else a free code programmed for it.
// False when the printer refused or did not answer (the last answer says
// why; `why` empty), or no code was free (`why` set).
bool FindArticle(CommandContext& context, const FiscalLine& line, uint32_t& code, std::u16string& why);
// Sells the line under `code`, then takes off or adds the difference between
// the printer's product and 1C's sum. True when the printer took both.
bool SellLine(CommandContext& context, const FiscalLine& line, uint32_t code);

// CloseCheck's sums in kopecks: cash, then the three non-cash sums.
struct Payments {
  int64_t cash = 0;
  std::array<int64_t, kNonCashSums> nonCash{};
  int64_t totalCents() const;
};
bool ReadPayments(const std::array<Arg, 1 + kNonCashSums>& sums, Payments& payments, std::u16string& why);
std::u16string ShortPaymentText(int64_t paid, int64_t due);
// The total, each non-cash sum by its configured card payment type, then
// cash; true when the printer took them all.
bool PayReceipt(CommandContext& context, const Payments& payments);

}  // namespace ostrel::driver
