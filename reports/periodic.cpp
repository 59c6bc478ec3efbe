// Periodic report over a range of dates.
#include "command/text.h"
#include "reports/reports.h"

namespace ostrel::reports {
namespace {

// DDMMYYYY becomes DDMMYY; any other length is refused rather than sent
// half-formed.
bool shortDate(const std::u16string& date, std::string& out) {
  std::string bytes = AnsiFromWide(date);
  if (bytes.size() != 8) return false;
  out = bytes.substr(0, 4) + bytes.substr(6, 2);
  return true;
}

}  // namespace

Outcome PeriodicReportByDate(CommandContext& context, const std::u16string& password, const std::u16string& from,
                             const std::u16string& to, int32_t mode) {
  std::string first;
  std::string last;
  std::string data;
  if (!shortDate(from, first) || !shortDate(to, last)) return Outcome::Refused();
  if (!FormatDataField("%s;%s;%s;%i;", {AnsiFromWide(password), first, last, mode}, kMaxDataField, data))
    return Outcome::Refused();
  context.setLastCmd(password);
  context.send(code::kPeriodicByDate, data);
  return Outcome::Answer();
}

}  // namespace ostrel::reports
