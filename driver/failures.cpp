// The driver's own failures and how GetLastError says them: "<message>:
// <code>", with codes that end in FF, which no printer code does. 00FF to
// 07FF are the port's, 08FF on the standard methods'.
#include "command/text.h"
#include "driver/driver.h"

namespace ostrel::driver {
namespace {

// One row of kTexts: the message is `before`, the port's label, then `after`, and withCode appends
// ": " and `code`.
struct ProblemText {
  PortProblem problem;
  const char16_t* before;  // the text before the port's name
  const char16_t* after;   // the text after it
  const char16_t* code;
};

// For example, "Порт не задан" with "00FF" gives "Порт не задан: 00FF".
std::u16string withCode(std::u16string_view message, std::u16string_view code) {
  return std::u16string(message).append(u": ").append(code);
}

// Rows are found by their `problem` field, not by position, and they give PortProblem's order the
// codes 01FF to 07FF.
constexpr ProblemText kTexts[] = {
    {PortProblem::Missing, u"Порт ", u" не найден", u"01FF"},
    {PortProblem::Busy, u"Порт ", u" занят другой программой", u"02FF"},
    {PortProblem::Denied, u"Нет доступа к порту ", u"", u"03FF"},
    {PortProblem::NotConfigured, u"Не удалось настроить порт ", u"", u"04FF"},
    {PortProblem::NotOpened, u"Не удалось открыть порт ", u"", u"05FF"},
    {PortProblem::NotClosed, u"Не удалось закрыть порт ", u"", u"06FF"},
    {PortProblem::NoIdentity, u"Регистратор на порту ", u" не сообщил заводской номер", u"07FF"},
};

}  // namespace

PortProblem DiagnoseOpen(const std::string& device, uint8_t openCode, OpenFailure failure) {
  // No device is Missing whatever the open code says. A code other than kOpenFailed means the port
  // opened but could not be configured. Only a failed open maps the system's reason, and
  // OpenFailure::Other falls through to NotOpened.
  if (device.empty()) return PortProblem::Missing;
  if (openCode != kOpenFailed) return PortProblem::NotConfigured;
  switch (failure) {
    case OpenFailure::Missing: return PortProblem::Missing;
    case OpenFailure::Busy: return PortProblem::Busy;
    case OpenFailure::Denied: return PortProblem::Denied;
    case OpenFailure::Other: break;
  }
  return PortProblem::NotOpened;
}

std::u16string PortLabel(const DriverSettings& settings, const std::string& device) {
  if (device.empty()) return settings.port;
  constexpr std::string_view kWindowsPrefix = "\\\\.\\";
  std::string_view name = device;
  if (name.substr(0, kWindowsPrefix.size()) == kWindowsPrefix) name.remove_prefix(kWindowsPrefix.size());
  return WideFromAnsi(name);
}

std::u16string PortFailureText(PortProblem problem, std::u16string_view label) {
  // An empty label gives 00FF, whatever the problem.
  if (label.empty()) return withCode(u"Порт не задан", u"00FF");
  for (const ProblemText& t : kTexts) {
    if (t.problem == problem) return withCode(std::u16string(t.before).append(label).append(t.after), t.code);
  }
  return std::u16string();
}

std::u16string DriverErrorText(std::u16string_view message, DriverError error) {
  // Indexed by the enumerator's value: Setting (0) is 08FF and Text (6) is 0EFF, so this array
  // must keep DriverError's seven members in order.
  static constexpr const char16_t* kCodes[] = {u"08FF", u"09FF", u"0AFF", u"0BFF", u"0CFF", u"0DFF", u"0EFF"};
  return withCode(message, kCodes[static_cast<int>(error)]);
}

}  // namespace ostrel::driver
