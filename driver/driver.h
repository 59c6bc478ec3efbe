// The platform's standard fiscal-register driver methods.
#pragma once

#include <vector>

#include "command/command.h"
#include "command/text.h"

namespace ostrel::driver {

// A data field of the driver's own: the configured operator password, then
// `rest`.
inline std::string PasswordField(const DriverSettings& settings, std::string_view rest = {}) {
  return AnsiFromWide(settings.password) + ";" + std::string(rest);
}

// ---- the settings of the standard fiscal methods ----

// A VAT rate of the equipment library, and in the map the printer's tax
// group for it.
struct TaxGroupRule {
  bool noVat = false;          // "без НДС": the library passes no rate, the map writes "-"
  int64_t rateHundredths = 0;  // 20% is 2000
  int32_t group = 0;
};
// A rate as the map writes it: "-", or a number from 0 to 100 with at most
// two decimals after "." or ",".
bool ParseVatRate(std::u16string_view text, TaxGroupRule& rule);
// "rate=group" pairs separated by ";", blanks allowed; false with the reason
// for a malformed map, a rate given twice or no pair at all.
bool ParseTaxGroups(std::u16string_view text, std::vector<TaxGroupRule>& rules, std::u16string& why);
// The tax group the map gives for a rate; false when it gives none.
bool FindTaxGroup(const std::u16string& taxGroups, const TaxGroupRule& rate, int32_t& group);

enum class SettingOutcome { Unknown, Taken, Refused };
// SetParameter for Password, TaxGroups, Department and NonCashTypes: the value
// is argument 1 of the call. A refused value is remembered with its reason.
SettingOutcome SetStandardSetting(DriverSettings& settings, std::u16string_view name, const Call& call);
// GetLastError's text for a setting whose last value was refused; empty when
// it was taken.
std::u16string RefusedSetting(const DriverSettings& settings, std::u16string_view name);
// The settings form's page for these settings, with their defaults.
std::u16string StandardSettingsPage();

// The driver's own failures, after the port failures' codes 00FF to 07FF.
enum class DriverError { Setting, VatRate, ShortPayment, Line, ArticleCodes, UnknownDevice, Text };
// "<message>: <code>", as GetLastError gives it.
std::u16string DriverErrorText(std::u16string_view message, DriverError error);

// The device the Port setting names: a form index names the device the
// settings form labels with it, "COMn" is port n, and on POSIX a path is
// used as it stands. Empty when it names none.
std::string SettingDevice(const DriverSettings& settings);

// Why the driver could not use a port.
enum class PortProblem { Missing, Busy, Denied, NotConfigured, NotOpened, NotClosed, NoIdentity };

// Why opening `device` failed with `openCode` (device/serial_port.h): a port
// that opened but could not be configured as such, a port that did not open
// for the reason the system gave when it refused (`failure`); no device at
// all is missing.
PortProblem DiagnoseOpen(const std::string& device, uint8_t openCode, OpenFailure failure);
// The port as messages name it: the device ("COM3" without the "\\.\" of
// Windows, "/dev/ttyUSB0"), else the Port setting as it stands.
std::u16string PortLabel(const DriverSettings& settings, const std::string& device);
// GetLastError's "<message>: <code>" for a port failure, the codes 01FF to
// 07FF in the order of PortProblem; "Порт не задан: 00FF" for no label.
std::u16string PortFailureText(PortProblem problem, std::u16string_view label);

// Description and parameters.
bool GetVersion(CommandContext& context, Call& call);
bool GetDescription(CommandContext& context, Call& call);
bool GetLastError(CommandContext& context, Call& call);
bool GetParameters(CommandContext& context, Call& call);
bool SetParameter(CommandContext& context, Call& call);

// Device connection.
bool Open(CommandContext& context, Call& call);
bool Close(CommandContext& context, Call& call);
bool DeviceTest(CommandContext& context, Call& call);
bool GetAdditionalActions(CommandContext& context, Call& call);
bool DoAdditionalAction(CommandContext& context, Call& call);

// Standard fiscal methods. Each checks its device identifier first: an
// unknown one fails the call with result false and sends nothing.
bool OpenShift(CommandContext& context, Call& call);
bool OpenCheck(CommandContext& context, Call& call);
bool PrintFiscalString(CommandContext& context, Call& call);
bool PrintNonFiscalString(CommandContext& context, Call& call);
bool PrintBarCode(CommandContext& context, Call& call);
bool CloseCheck(CommandContext& context, Call& call);
bool CancelCheck(CommandContext& context, Call& call);
bool CashInOutcome(CommandContext& context, Call& call);
bool PrintXReport(CommandContext& context, Call& call);
bool PrintZReport(CommandContext& context, Call& call);
bool OpenCashDrawer(CommandContext& context, Call& call);
bool GetLineLength(CommandContext& context, Call& call);
bool PrintPReportDate(CommandContext& context, Call& call);
bool PrintPReportNumber(CommandContext& context, Call& call);
bool PrintNullReceipt(CommandContext& context, Call& call);
bool PrintSoldReport(CommandContext& context, Call& call);

// The device check: true when argument 0 names a connected device; otherwise
// the result is false and GetLastError names the identifier.
bool DeviceKnown(CommandContext& context, Call& call);
// Ends a standard method with its verdict: true when the printer took the
// last command and the driver found nothing wrong; the call itself succeeds.
bool AnswerVerdict(CommandContext& context, Call& call);
// Ends a standard method that failed with `reason` for GetLastError: result
// false, the call itself succeeds.
bool AnswerFailure(CommandContext& context, Call& call, std::u16string reason);

}  // namespace ostrel::driver
