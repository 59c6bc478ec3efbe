// Program and sell in one call: derive the article code from the article's
// identity, search upwards from it until the printer takes the record, then
// sell under the code it took.
#include <array>
#include <cstring>

#include "command/numbers.h"
#include "command/text.h"
#include "reports/reports.h"

namespace ostrel::reports {
namespace {

constexpr uint32_t kCodeModulus = 500000;
// The search stops after this many refused codes, whatever the printer says.
constexpr int kMaxAttempts = 1000;

constexpr std::array<uint32_t, 256> makeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    table[i] = c;
  }
  return table;
}
constexpr auto kCrcTable = makeCrcTable();

// One of the two article records: its command, its format with a derived
// code, and whether it carries texts 3 and 4 (and text 4 joins the identity).
struct Record {
  uint8_t programCode;
  const char* format;
  bool longRecord;
};

constexpr Record kShort{code::kProgramArticle, "%s;%i;%s;%i;%i;%s;%s;", false};
constexpr Record kLong{code::kProgramArticleLong, "%s;%i;%s;%i;%i;%s;%s;%s;%s;", true};

// The article as the caller gave it, in byte texts.
struct Article {
  std::string password, name;  // the name cleaned
  int32_t number1 = 0, number2 = 0;
  std::array<std::string, 4> texts;
  std::string quantity, price;
};

bool buildRecord(const Record& r, const Article& a, uint32_t code, std::string& out) {
  const auto& t = a.texts;
  return FormatDataField(r.format,
                         {a.password, static_cast<int64_t>(code), a.name, a.number1, a.number2, t[0], t[1], t[2], t[3]},
                         kMaxDataField, out);
}

bool buildSale(const std::string& pw, uint32_t code, const std::string& quantity, const std::string& price,
               std::string& out) {
  if (!FormatDataField("%s;%i;%s;%s;", {pw, static_cast<int64_t>(code), quantity, price}, kMaxDataField, out))
    return false;
  for (char& c : out) {
    if (c == ',') c = '.';
  }
  return true;
}

bool programAndSell(CommandContext& context, const Record& r, const Article& a, const std::u16string& price) {
  // The identity: cleaned name, the long record's text 4, number 1 in
  // decimal, in full (no length limit, so long names still get their own code).
  std::string identity = a.name;
  if (r.longRecord) identity += a.texts[3];
  identity += DecimalText(a.number1);
  uint32_t first = ArticleCode(reinterpret_cast<const uint8_t*>(identity.data()), identity.size());

  // The first code's record and sale must fit before anything is sent.
  std::string record;
  std::string sale;
  if (!buildRecord(r, a, first, record) || !buildSale(a.password, first, a.quantity, a.price, sale)) return false;

  context.setLastCmd(price);
  bool accepted = false;
  uint32_t code = first;
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt, ++code) {
    // A later code can be one digit longer: its frames are checked in turn,
    // and the search ends where they no longer fit.
    if (!buildRecord(r, a, code, record) || !buildSale(a.password, code, a.quantity, a.price, sale)) break;
    context.send(r.programCode, record);
    const Answer& answer = context.answer();
    if (answer.timedOut) break;
    if (context.accepted()) {
      accepted = true;
      break;
    }
    if (std::strcmp(answer.errorCode, "040A") != 0) break;  // not an occupied code: trying on will not help
  }
  if (!accepted) return false;

  context.sendNext(code::kSale, sale);
  return true;
}

}  // namespace

std::string CleanArticleName(std::string name) {
  for (char& c : name) {
    if (c == ';') c = ',';
    if (c == '\r' || c == '\n') c = ' ';
  }
  return name;
}

uint32_t ArticleCode(const uint8_t* identity, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) crc = kCrcTable[(crc ^ identity[i]) & 0xFF] ^ (crc >> 8);
  crc = ~crc;
  uint32_t code = crc % kCodeModulus;
  return code == 0 ? kCodeModulus : code;
}

namespace {

// The call's article in byte texts, the name cleaned.
Article article(const std::u16string& password, const std::u16string& name, int32_t number1, int32_t number2,
                std::array<const std::u16string*, 4> texts, const std::u16string& quantity,
                const std::u16string& price) {
  Article a;
  a.password = AnsiFromWide(password);
  a.name = CleanArticleName(AnsiFromWide(name));
  a.number1 = number1;
  a.number2 = number2;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (texts[i]) a.texts[i] = AnsiFromWide(*texts[i]);
  }
  a.quantity = AnsiFromWide(quantity);
  a.price = AnsiFromWide(price);
  return a;
}

Outcome answer(bool sold) { return sold ? Outcome::Answer() : Outcome::Refused(); }

}  // namespace

Outcome ProgSaleArticle(CommandContext& context, const std::u16string& password, const std::u16string& name,
                        int32_t number1, int32_t number2, const std::u16string& text1, const std::u16string& text2,
                        const std::u16string& quantity, const std::u16string& price) {
  Article a = article(password, name, number1, number2, {&text1, &text2, nullptr, nullptr}, quantity, price);
  return answer(programAndSell(context, kShort, a, price));
}

Outcome PrgSaleArticleNew(CommandContext& context, const std::u16string& password, const std::u16string& name,
                          int32_t number1, int32_t number2, const std::u16string& text1, const std::u16string& text2,
                          const std::u16string& text3, const std::u16string& text4, const std::u16string& quantity,
                          const std::u16string& price) {
  Article a = article(password, name, number1, number2, {&text1, &text2, &text3, &text4}, quantity, price);
  return answer(programAndSell(context, kLong, a, price));
}

}  // namespace ostrel::reports
