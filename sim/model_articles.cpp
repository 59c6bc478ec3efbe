// Articles and operators: programming and reading the article database, and
// the operators whose passwords the printer accepts.
#include <string>

#include "sim/model_fields.h"
#include "sim/printer.h"

namespace datecs_sim {

// Copies the stored article into out and returns true; for an unknown code it returns false and
// leaves out unchanged.
bool Printer::article(uint32_t code, Article& out) const {
  auto it = articles_.find(code);
  if (it == articles_.end()) return false;
  out = it->second;
  return true;
}

Outcome Printer::programArticle(bool longRecord, const Fields& f) {
  uint32_t code = 0;
  // Code 0 is refused as well as text that is not a number, and an existing code is refused with
  // 040A, so a programmed article is never replaced here.
  if (!parseUnsigned(f[1], code) || code == 0) return fail("0104");
  if (articles_.count(code)) return fail("040A");
  int n1 = 0, n2 = 0;
  if (!parseInt(f[3], n1)) return fail("0303");
  if (!parseInt(f[4], n2)) return fail("0403");
  Article a;
  a.code = code;
  a.name = f[2];
  a.longRecord = longRecord;
  a.taxGroup = n1;
  a.department = n2;
  // The row requires 7 fields, or 9 for the long record, so these bounds exist: fields 2..6 (name,
  // n1, n2, t1, t2) or 2..8 are kept for readArticle.
  a.fields.assign(f.begin() + 2, f.begin() + (longRecord ? 9 : 7));
  articles_[code] = a;
  return Outcome{};
}

Outcome Printer::readArticle(const Fields& f) const {
  uint32_t code = 0;
  // Code 0 parses here but is never stored, so it ends in 020A.
  if (!parseUnsigned(f[1], code)) return fail("0103");
  auto it = articles_.find(code);
  if (it == articles_.end()) return fail("020A");
  Outcome o;
  o.fields.push_back(std::to_string(code));
  o.fields.insert(o.fields.end(), it->second.fields.begin(), it->second.fields.end());
  return o;
}

Outcome Printer::setOperator(const Fields& f) {
  int n = 0;
  if (!parseInt(f[1], n)) return fail("0103");
  // Numbers 0 to 30 are accepted; setting an existing number replaces its password and name.
  if (n < 0 || n > 30) return fail("0104");
  if (f[2].empty()) return fail("0204");
  operators_[n] = Operator{f[2], f[3]};
  return Outcome{};
}

bool Printer::passwordOk(const std::string& pw) const {
  // Any operator's password is accepted, whatever operator number the command names. The
  // constructor seeds operator 1, so a check can pass before any setOperator.
  for (const auto& op : operators_)
    if (op.second.password == pw) return true;
  return false;
}

}  // namespace datecs_sim
