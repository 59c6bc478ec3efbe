// The settings of the standard fiscal methods: the operator password, the
// map from the equipment library's VAT rates to the printer's tax groups,
// the default department and the card payment types of the non-cash sums.
#include <algorithm>

#include "command/numbers.h"
#include "command/text.h"
#include "driver/driver.h"

namespace ostrel::driver {
namespace {

// The lower bound is left to the callers: 0 for tax groups and payment types, 1 for departments.
constexpr int32_t kMaxGroup = 99;  // tax groups, departments and payment types are two digits at most
constexpr size_t kMaxPasswordLength = 20;

// Only space and tab are trimmed; other whitespace stays part of the value and fails the later
// checks.
bool blank(char16_t c) { return c == u' ' || c == u'\t'; }

// The result is a view into the caller's text, so that text must outlive it.
std::u16string_view trim(std::u16string_view text) {
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The pieces of a ";"-separated list, trimmed; an empty last piece (a
// trailing ";", or no text at all) is dropped.
std::vector<std::u16string_view> splitList(std::u16string_view text) {
  // Each split pushes one piece, so at least one piece exists before the trailing one is examined.
  // For example, "1; 2;" gives "1", "2" and "" and keeps two, "" keeps none, and "1;;2" keeps its
  // empty middle piece.
  std::vector<std::u16string_view> pieces;
  while (true) {
    size_t end = text.find(u';');
    pieces.push_back(trim(text.substr(0, end)));
    if (end == std::u16string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  if (pieces.back().empty()) pieces.pop_back();
  return pieces;
}

// Accepts a whole number from `low` to kMaxGroup after trimming, and writes `out` only on success,
// so a refused value leaves the earlier one in place.
bool smallNumber(std::u16string_view text, int32_t low, int32_t& out) {
  auto value = ParseWholeInteger(trim(text));
  if (!value || *value < low || *value > kMaxGroup) return false;
  out = static_cast<int32_t>(*value);
  return true;
}

std::u16string quoted(std::u16string_view text) { return u"«" + std::u16string(text) + u"»"; }

// Splits at the first '='. For example, "20 = 1" gives the rate 2000 hundredths and group 1, and
// "- = 0" gives the no-VAT rule with group 0.
bool parsePair(std::u16string_view pair, TaxGroupRule& rule, std::u16string& why) {
  size_t equals = pair.find(u'=');
  if (equals == std::u16string_view::npos) {
    why = u"пара " + quoted(pair) + u" не вида ставка=группа";
    return false;
  }
  std::u16string_view rate = trim(pair.substr(0, equals));
  if (!ParseVatRate(rate, rule)) {
    why = u"ставка " + quoted(rate) + u" не число от 0 до 100 и не «-»";
    return false;
  }
  if (!smallNumber(pair.substr(equals + 1), 0, rule.group)) {
    why = u"группа в паре " + quoted(pair) + u" не число от 0 до 99";
    return false;
  }
  return true;
}

bool sameRate(const TaxGroupRule& a, const TaxGroupRule& b) {
  // ParseVatRate resets the rule, so a no-VAT rule always has rateHundredths 0, and "-" and "0"
  // differ only by noVat.
  return a.noVat == b.noVat && a.rateHundredths == b.rateHundredths;
}

// The text checked as a setting's value; `why` says what is wrong.
using Check = bool (*)(std::u16string_view value, DriverSettings& settings, std::u16string& why);

bool checkPassword(std::u16string_view value, DriverSettings& settings, std::u16string& why) {
  // Besides the length limit, any control character or ';' is refused, since ';' separates the
  // fields of a command.
  bool plain = !value.empty() && value.size() <= kMaxPasswordLength &&
               std::none_of(value.begin(), value.end(), [](char16_t c) { return c < 0x20 || c == u';'; });
  if (!plain) {
    why = u"пароль пуст, длиннее 20 знаков или содержит «;»";
    return false;
  }
  // Stored only when accepted; a refused password leaves the previous one in force.
  settings.password = value;
  return true;
}

bool checkTaxGroups(std::u16string_view value, DriverSettings& settings, std::u16string& why) {
  // The parsed rules are only a check and are discarded: the text itself is stored, and
  // FindTaxGroup parses it again each time.
  std::vector<TaxGroupRule> rules;
  if (!ParseTaxGroups(value, rules, why)) return false;
  settings.taxGroups = value;
  return true;
}

bool checkDepartment(std::u16string_view value, DriverSettings& settings, std::u16string& why) {
  if (!smallNumber(value, 1, settings.department)) {
    why = u"отдел не число от 1 до 99";
    return false;
  }
  return true;
}

bool checkNonCashTypes(std::u16string_view value, DriverSettings& settings, std::u16string& why) {
  // The pieces are parsed into a local array, so a list that fails halfway leaves
  // settings.nonCashTypes untouched. For example, "1;2;3;" passes after its trailing piece is
  // dropped, while "1;2" fails the count.
  std::vector<std::u16string_view> pieces = splitList(value);
  std::array<int32_t, kNonCashSums> types{};
  bool ok = pieces.size() == types.size();
  for (size_t i = 0; ok && i < pieces.size(); ++i) ok = smallNumber(pieces[i], 0, types[i]);
  if (!ok) {
    why = u"нужны три типа оплаты от 0 до 99 через «;»";
    return false;
  }
  settings.nonCashTypes = types;
  return true;
}

struct StandardSetting {
  const char16_t* name;
  Check check;
};

// SetStandardSetting matches names exactly against this table; a name not listed is reported as
// Unknown.
constexpr StandardSetting kStandardSettings[] = {
    {u"Password", checkPassword},
    {u"TaxGroups", checkTaxGroups},
    {u"Department", checkDepartment},
    {u"NonCashTypes", checkNonCashTypes},
};

// Any earlier entry for the name is removed first, so the list holds at most one reason per name,
// and an accepted value (empty `why`) clears a past refusal.
void noteRefusal(DriverSettings& settings, std::u16string_view name, std::u16string why) {
  auto& refused = settings.refused;
  refused.erase(std::remove_if(refused.begin(), refused.end(), [&](const auto& r) { return r.first == name; }),
                refused.end());
  if (!why.empty()) refused.emplace_back(std::u16string(name), std::move(why));
}

}  // namespace

// The rule is reset before parsing, so fields from a previous rate never leak into this one.
bool ParseVatRate(std::u16string_view text, TaxGroupRule& rule) {
  text = trim(text);
  rule = TaxGroupRule{};
  rule.noVat = text == u"-";
  if (rule.noVat) return true;
  int64_t value = 0;
  int wholeDigits = 0, fractionDigits = 0;
  bool point = false;
  for (char16_t c : text) {
    // Accepts at most one '.' or ',', up to four whole digits and two fraction digits; a third
    // fraction digit is rejected rather than rounded.
    if ((c == u'.' || c == u',') && !point) {
      point = true;
    } else if (c >= u'0' && c <= u'9' && wholeDigits < 4 && fractionDigits < 2) {
      value = value * 10 + (c - u'0');
      ++(point ? fractionDigits : wholeDigits);
    } else {
      return false;
    }
  }
  // Pads to hundredths. For example, "18" becomes 1800, "10,5" becomes 1050 and "0.25" becomes 25.
  for (int i = fractionDigits; i < 2; ++i) value *= 10;
  rule.rateHundredths = value;
  // At least one whole digit is required, so ".5" and an empty text fail; 10000 hundredths caps
  // the rate at 100.
  return wholeDigits > 0 && value <= 10000;
}

bool ParseTaxGroups(std::u16string_view text, std::vector<TaxGroupRule>& rules, std::u16string& why) {
  // Parsing stops at the first bad or repeated pair, so `rules` may hold the pairs that came
  // before it.
  rules.clear();
  for (std::u16string_view pair : splitList(text)) {
    TaxGroupRule rule;
    if (!parsePair(pair, rule, why)) return false;
    if (std::any_of(rules.begin(), rules.end(), [&](const TaxGroupRule& r) { return sameRate(r, rule); })) {
      why = u"ставка в паре " + quoted(pair) + u" задана дважды";
      return false;
    }
    rules.push_back(rule);
  }
  if (rules.empty()) why = u"не задано ни одной пары ставка=группа";
  return !rules.empty();
}

// Returns false both when the stored text does not parse and when the rate is not in the map,
// leaving `group` unchanged in either case.
bool FindTaxGroup(const std::u16string& taxGroups, const TaxGroupRule& rate, int32_t& group) {
  std::vector<TaxGroupRule> rules;
  std::u16string why;
  if (!ParseTaxGroups(taxGroups, rules, why)) return false;
  for (const TaxGroupRule& rule : rules) {
    if (sameRate(rule, rate)) {
      group = rule.group;
      return true;
    }
  }
  return false;
}

SettingOutcome SetStandardSetting(DriverSettings& settings, std::u16string_view name, const Arg& value) {
  for (const StandardSetting& setting : kStandardSettings) {
    if (name != setting.name) continue;
    std::u16string text, why;
    // A value that is neither text nor number skips the check, but noteRefusal still records it.
    if (!value.text(text)) why = u"значение не текст и не число";
    if (why.empty()) setting.check(text, settings, why);
    // Called on success too, with an empty `why`, so that accepting a value removes its earlier
    // refusal.
    noteRefusal(settings, name, why);
    return why.empty() ? SettingOutcome::Taken : SettingOutcome::Refused;
  }
  return SettingOutcome::Unknown;
}

// An empty result means the setting was not refused; SettingsRefused relies on this.
std::u16string RefusedSetting(const DriverSettings& settings, std::u16string_view name) {
  for (const auto& [refusedName, why] : settings.refused) {
    if (refusedName == name)
      return DriverErrorText(u"Неверное значение параметра " + refusedName + u": " + why, DriverError::Setting);
  }
  return {};
}

std::u16string StandardSettingsPage() {
  const DriverSettings defaults;
  std::u16string types;
  // The types are joined with ';' in the form checkNonCashTypes accepts; defaults of 1, 2 and 3
  // would give "1;2;3".
  for (int32_t type : defaults.nonCashTypes) {
    if (!types.empty()) types += u";";
    types += WideFromAnsi(DecimalText(type));
  }
  return u"<Page Caption=\"Чек\">"
         u"<Group Caption=\"Параметры чека\">"
         u"<Parameter Name=\"Password\" Caption=\"Пароль оператора\" TypeValue=\"String\" DefaultValue=\"" +
         defaults.password +
         u"\"/>"
         u"<Parameter Name=\"TaxGroups\" Caption=\"Налоговые группы (ставка НДС=группа; - без НДС)\" "
         u"TypeValue=\"String\" DefaultValue=\"" +
         defaults.taxGroups +
         u"\"/>"
         u"<Parameter Name=\"Department\" Caption=\"Отдел по умолчанию\" TypeValue=\"Number\" DefaultValue=\"" +
         WideFromAnsi(DecimalText(defaults.department)) +
         u"\"/>"
         u"<Parameter Name=\"NonCashTypes\" Caption=\"Типы безналичной оплаты 1;2;3\" TypeValue=\"String\" "
         u"DefaultValue=\"" +
         types + u"\"/></Group></Page>";
}

}  // namespace ostrel::driver
