// The printer model's command table and the steps every command takes: the
// code is looked up, the password and the field count are checked, the
// command's handler runs and the answer's busy time is set.
#include "sim/printer.h"

#include <string_view>

#include "device/codes.h"
#include "sim/model_fields.h"

namespace datecs_sim {

namespace code = ostrel::code;

// One row per command. The handlers live beside what they model: receipts
// and payments, counters and reports, articles and operators, status, and
// what is printed besides receipt lines. The last column lists the fields
// the component sends in a fixed shape; a request that breaks one is refused
// before the handler runs.
const Printer::Command Printer::kCommands[] = {
    {code::kProgramArticle, 7, 0, [](Printer& p, const Fields& f) { return p.programArticle(false, f); }},
    {code::kSetOperator, 4, 0, [](Printer& p, const Fields& f) { return p.setOperator(f); }},
    {code::kIdentity, 1, 0, [](Printer& p, const Fields&) { return p.identity(); }},
    {code::kProgramArticleLong, 9, 0, [](Printer& p, const Fields& f) { return p.programArticle(true, f); }},
    {code::kReadArticle, 2, 0, [](Printer& p, const Fields& f) { return p.readArticle(f); }},
    {code::kCommandParams, 2, 0, [](Printer& p, const Fields& f) { return p.parameters(f); }},
    {code::kOpenNonFiscal, 1, 0, [](Printer& p, const Fields&) { return p.openNonFiscal(); }},
    {code::kPrintText, 1, 0, [](Printer& p, const Fields& f) { return p.comment(f); }},
    {code::kOpenReceipt,
     4,
     0,
     [](Printer& p, const Fields& f) { return p.openReceipt(f); },
     {{3, Fixed::OneOf, "012"}}},
    {code::kSale, 4, 0, [](Printer& p, const Fields& f) { return p.sale(f); }},
    {code::kCloseReceipt, 2, 0, [](Printer& p, const Fields&) { return p.closeReceipt(); }, {{1, Fixed::Empty}}},
    {code::kCashPayment, 3, 0, [](Printer& p, const Fields& f) { return p.payCash(f); }, {{1, Fixed::OneOf, "0"}}},
    {code::kDiscountPercentArticle, 2, 0, [](Printer& p, const Fields& f) { return p.discount(true, false, f); }},
    {code::kDiscountArticle, 2, 0, [](Printer& p, const Fields& f) { return p.discount(false, false, f); }},
    {code::kCancelReceipt, 2, 0, [](Printer& p, const Fields&) { return p.cancelReceipt(); }, {{1, Fixed::OneOf, "0"}}},
    {code::kTotal, 2, 0, [](Printer& p, const Fields&) { return p.total(); }, {{1, Fixed::OneOf, "01"}}},
    {code::kBarcode,
     6,
     0,
     [](Printer& p, const Fields& f) { return p.barcode(f); },
     {{1, Fixed::Integer}, {2, Fixed::Integer}, {3, Fixed::Integer}, {4, Fixed::Integer}}},
    {code::kDiscountPercentSubtotal, 2, 0, [](Printer& p, const Fields& f) { return p.discount(true, true, f); }},
    {code::kDiscountSubtotal, 2, 0, [](Printer& p, const Fields& f) { return p.discount(false, true, f); }},
    {code::kCashInOut, 3, 0, [](Printer& p, const Fields& f) { return p.cashInOut(f); }, {{1, Fixed::OneOf, "0"}}},
    {code::kCardPayment, 3, 0, [](Printer& p, const Fields& f) { return p.payCard(f); }, {{1, Fixed::Integer}}},
    {code::kPayout, 1, 0, [](Printer& p, const Fields& f) { return p.record("CASH PAYOUT:", f); }},
    {code::kElectronicPayment,
     2,
     0,
     [](Printer& p, const Fields& f) { return p.record("ELECTRONIC PAYMENT:", f); },
     {{1, Fixed::Integer}}},
    {code::kExciseSale,
     2,
     0,
     [](Printer& p, const Fields& f) { return p.record("EXCISE SALE:", f); },
     {{1, Fixed::Integer}}},
    {code::kStatus, 1, 0, [](Printer& p, const Fields&) { return p.statusFields(); }},
    {code::kCashDrawer, 1, 0, [](Printer&, const Fields&) { return Outcome{}; }},
    {code::kNetworkTest, 1, 0, [](Printer& p, const Fields&) { return p.networkTest(); }},
    {code::kReport, 2, 1500, [](Printer& p, const Fields& f) { return p.report(f); }, {{1, Fixed::OneOf, "01"}}},
    {code::kPeriodicByDate, 4, 2000, [](Printer& p, const Fields& f) { return p.periodicByDate(f); }},
    {code::kPeriodicByNumber, 4, 2000, [](Printer& p, const Fields& f) { return p.periodicByNumber(f); }},
    {code::kGoodsReport,
     3,
     1500,
     [](Printer& p, const Fields&) { return p.goodsReport(); },
     {{1, Fixed::Integer}, {2, Fixed::Integer}}},
    {code::kCounters,
     4,
     0,
     [](Printer& p, const Fields& f) { return p.counters(f); },
     {{2, Fixed::Integer}, {3, Fixed::OneOf, "0"}}},
    {code::kLastReceipt,
     2,
     0,
     [](Printer& p, const Fields&) { return p.lastReceiptNumber(); },
     {{1, Fixed::OneOf, "3"}}},
    {code::kQrCode, 3, 0, [](Printer& p, const Fields& f) { return p.qrCode(f); }, {{2, Fixed::Integer}}},
    {code::kQrInfo, 3, 0, [](Printer& p, const Fields& f) { return p.qrInfo(f); }},
    {code::kQrData, 1, 0, [](Printer& p, const Fields&) { return p.qrData(); }},
    {code::kCopyReceipt,
     3,
     800,
     [](Printer& p, const Fields& f) { return p.copyReceipt(f); },
     {{2, Fixed::SameAsPrevious}}},
};

// Linear search in table order, so the first row with the code wins; returns nullptr for an
// unknown code.
const Printer::Command* Printer::find(uint8_t code) {
  for (const Command& c : kCommands)
    if (c.code == code) return &c;
  return nullptr;
}

// The date starts as today until setDate changes it.
Printer::Printer(std::string serial) : serial_(std::move(serial)), date_(today()) {
  operators_[1] = Operator{ostrel::kDefaultPassword, "OPERATOR 1"};
}

Outcome Printer::execute(uint8_t command, const std::string& data) {
  const Command* known = find(command);
  Outcome o;
  if (!known) {
    // An unknown command answers defaultCode_ ("0002" unless setDefaultCode changes it), and its
    // data is never split.
    o = fail(defaultCode_);
  } else {
    // Field 0 is always the password, and every row's field count includes it. An empty split is
    // refused before any password check.
    Fields f = splitFields(data);
    if (f.empty())
      o = fail("0003");
    else if (!passwordOk(f[0]))
      o = fail("0006");
    else
      o = dispatch(*known, f);
  }
  // A refusal carries only its code. Handlers that fail part way may have filled fields, and these
  // are dropped here.
  if (o.code != "0000") o.fields.clear();
  // Busy time is worked out from the final code, so a failed command waits only if setBusyMs
  // forced a time for it.
  o.busyMs = busyFor(command, known, o);
  // Recorded after every answer, known or not, so status byte 0 bit 5 reflects this command.
  noteAnswerCode(o.code);
  return o;
}

Outcome Printer::dispatch(const Command& command, const Fields& f) {
  // The count check comes first, so handlers may index any field below the row's count.
  // missingField gets the number of fields received, which is the index of the first missing one.
  // For example, a sale (4 fields) sent with 3 reports field 3.
  if (f.size() < command.fields) return fail(missingField(f.size()));
  // A result of 0 can mean "no break" because no row fixes field 0, the password.
  if (size_t broken = brokenField(command, f)) return fail(wrongValue(broken));
  return command.run(*this, f);
}

size_t Printer::brokenField(const Command& command, const Fields& f) {
  for (const Fixed& x : command.fixed) {
    // Rows fill their up to four rules from the front, and unused entries default to None. The
    // first None ends the list.
    if (x.rule == Fixed::None) break;
    // A rule on a field that was not sent reports that field as broken.
    if (x.field >= f.size()) return x.field;
    const std::string& text = f[x.field];
    int number = 0;
    bool holds = true;
    switch (x.rule) {
      case Fixed::OneOf:
        // The text must be exactly one character found in values. With "012", "1" holds but "12"
        // and "" do not.
        holds = text.size() == 1 && std::string_view(x.values).find(text[0]) != std::string_view::npos;
        break;
      // Only whether the text parses matters; the parsed number is discarded.
      case Fixed::Integer: holds = parseInt(text, number); break;
      case Fixed::Empty: holds = text.empty(); break;
      // For copyReceipt, field 2 must repeat field 1 exactly as text, so "5" and "05" do not
      // agree.
      case Fixed::SameAsPrevious: holds = x.field > 0 && text == f[x.field - 1]; break;
      case Fixed::None: break;
    }
    // The first rule to fail in row order is reported, not necessarily the lowest field index.
    if (!holds) return x.field;
  }
  return 0;
}

int Printer::busyFor(uint8_t code, const Command* command, const Outcome& o) const {
  auto forced = forcedBusy_.find(code);
  // A time set by setBusyMs wins for that code every time: unknown, failed or instant.
  if (forced != forcedBusy_.end()) return forced->second;
  // Otherwise only a known command that succeeded with instant mode off waits its row's slowMs.
  // For example, a report takes 1500 ms after setInstant(false) and 0 by default.
  return command && !instant_ && o.code == "0000" ? command->slowMs : 0;
}

}  // namespace datecs_sim
