// A line of a fiscal receipt from the equipment library: its values checked
// and in the printer's units, the article it is sold under, and the sale.
//
// Articles carry the tax group in number 1 and the department in number 2
// of the long record (text 1 "00", texts 2 to 4 empty, as the command set
// programs them by default). The first code tried comes from the name and
// the tax group, as the program-and-sell methods derive it; a code the
// printer holds for another article moves the search one code up.
#include <cstring>
#include <limits>

#include "command/numbers.h"
#include "driver/standard.h"
#include "reports/reports.h"

namespace ostrel::driver {
namespace {

constexpr int32_t kMaxDepartment = 99;
// How many codes the search tries before it gives up.
constexpr int kMaxArticleCodes = 50;
constexpr char kArticleMissing[] = "020A";
constexpr char kArticleExists[] = "040A";

// A rate as messages write it: "20", "16.67", "без НДС".
std::u16string rateText(const TaxGroupRule& rate) {
  if (rate.noVat) return u"«без НДС»";
  std::string text = FixedText(rate.rateHundredths, 2);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return WideFromAnsi(text);
}

// The VAT rate argument: no value (Неопределено) or an empty text is "без
// НДС", a number is a percentage, a text is read as the map writes rates.
bool readRate(const Arg& arg, TaxGroupRule& rate) {
  Call::Kind kind = arg.kind();
  if (kind == Call::Kind::Missing || kind == Call::Kind::Empty) {
    rate.noVat = true;
    return true;
  }
  if (kind == Call::Kind::Text) {
    std::u16string text;
    if (!arg.text(text)) return false;
    rate.noVat = text.empty();
    return rate.noVat || ParseVatRate(text, rate);
  }
  double value = 0;
  return arg.real(value) && ToFixed(value, 2, rate.rateHundredths) && rate.rateHundredths >= 0;
}

bool readAmounts(const LineArgs& args, FiscalLine& line) {
  double quantity = 0, price = 0, sum = 0;
  int32_t department = 0;
  bool read = args.quantity.real(quantity) && args.price.real(price) && args.sum.real(sum) &&
              args.department.integer(department) && ToFixed(quantity, 3, line.quantityMilli) &&
              ToFixed(price, 2, line.priceCents) && ToFixed(sum, 2, line.sumCents);
  line.department = department;
  bool fits = line.priceCents == 0 || line.quantityMilli <= std::numeric_limits<int64_t>::max() / line.priceCents;
  return read && fits && line.quantityMilli > 0 && line.priceCents >= 0 && line.sumCents >= 0 && department >= 0 &&
         department <= kMaxDepartment;
}

bool sameArticle(const Answer& answer, const FiscalLine& line) {
  auto number = [&](int i) { return ParseWholeInteger(WideFromAnsi(answer.fields[i])); };
  return answer.fieldCount >= 4 && line.name == answer.fields[1] && number(2) == line.taxGroup &&
         number(3) == line.department;
}

// True when the printer answered the last command with this refusal (not a
// time-out, which keeps an older code, nor a field the driver did not send).
bool refusedWith(const CommandContext& context, const char* code) {
  const Answer& answer = context.answer();
  return !answer.timedOut && context.driverError().empty() && std::strcmp(answer.errorCode, code) == 0;
}

}  // namespace

int64_t FiscalLine::printerCents() const { return (quantityMilli * priceCents + 500) / 1000; }

bool ReadFiscalLine(const DriverSettings& settings, const LineArgs& args, FiscalLine& line, std::u16string& why) {
  TaxGroupRule rate;
  if (!readAmounts(args, line)) {
    why = DriverErrorText(u"Неверные количество, цена, сумма или отдел строки «" + args.name + u"»", DriverError::Line);
    return false;
  }
  line.name = OneLine(args.name);
  if (line.department == 0) line.department = settings.department;
  if (!readRate(args.vatRate, rate) || !FindTaxGroup(settings.taxGroups, rate, line.taxGroup)) {
    why = DriverErrorText(u"Ставка НДС " + rateText(rate) + u" не сопоставлена налоговой группе (параметр TaxGroups)",
                          DriverError::VatRate);
    return false;
  }
  return true;
}

bool FindArticle(CommandContext& context, const FiscalLine& line, uint32_t& code, std::u16string& why) {
  std::string identity = line.name + DecimalText(line.taxGroup);
  code = reports::ArticleCode(reinterpret_cast<const uint8_t*>(identity.data()), identity.size());
  for (int attempt = 0; attempt < kMaxArticleCodes; ++attempt, ++code) {
    if (SendStandard(context, code::kReadArticle, DecimalText(code) + ";")) {
      if (sameArticle(context.answer(), line)) return true;
      continue;
    }
    if (!refusedWith(context, kArticleMissing)) return false;
    std::string record = DecimalText(code) + ";" + line.name + ";" + DecimalText(line.taxGroup) + ";" +
                         DecimalText(line.department) + ";00;;;;";
    if (SendStandard(context, code::kProgramArticleLong, record)) return true;
    if (!refusedWith(context, kArticleExists)) return false;
  }
  why =
      DriverErrorText(u"Нет свободного кода товара для «" + WideFromAnsi(line.name) + u"»", DriverError::ArticleCodes);
  return false;
}

bool SellLine(CommandContext& context, const FiscalLine& line, uint32_t code) {
  std::string sale =
      DecimalText(code) + ";" + FixedText(line.quantityMilli, 3) + ";" + FixedText(line.priceCents, 2) + ";";
  if (!SendStandard(context, code::kSale, sale)) return false;
  // A discount takes a positive amount off the line, a surcharge a negative one.
  int64_t off = line.printerCents() - line.sumCents;
  if (off == 0) return true;
  return SendStandard(context, code::kDiscountArticle, FixedText(off, 2) + ";");
}

}  // namespace ostrel::driver
