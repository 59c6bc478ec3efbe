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
// is the call's second argument. A refused value is remembered with its reason.
SettingOutcome SetStandardSetting(DriverSettings& settings, std::u16string_view name, const Arg& value);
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
Outcome GetVersion(CommandContext& context, CallForm form, Out version);
Outcome GetDescription(CommandContext& context, CallForm form, Out name, Out text, Out type, Out revision,
                       Out integration, Out mainDriver, Out url);
Outcome GetLastError(CommandContext& context, Out message);
Outcome GetParameters(CommandContext& context, Out settings);
Outcome SetParameter(CommandContext& context, const std::u16string& name, Arg value);

// Device connection.
Outcome Open(CommandContext& context, Out identifier);
Outcome Close(CommandContext& context, const std::u16string& identifier);
Outcome DeviceTest(CommandContext& context, Out description, Out second);
Outcome GetAdditionalActions(CommandContext& context, Out actions);
Outcome DoAdditionalAction(CommandContext& context, Arg action);

// Standard fiscal methods. Each checks its device identifier first: an
// unknown one fails the call with result false and sends nothing.
using Id = const std::u16string&;
Outcome OpenShift(CommandContext& context, Id id);
Outcome OpenCheck(CommandContext& context, Id id, bool fiscal, bool refund, bool cancelOpen, Out receiptNumber,
                  Out shiftNumber);
Outcome PrintFiscalString(CommandContext& context, Id id, const std::u16string& name, Arg quantity, Arg price, Arg sum,
                          Arg department, Arg vatRate);
Outcome PrintNonFiscalString(CommandContext& context, Id id, const std::u16string& text);
Outcome PrintBarCode(CommandContext& context, Id id, const std::u16string& type, const std::u16string& barcode);
Outcome CloseCheck(CommandContext& context, Id id, Arg cash, Arg nonCash1, Arg nonCash2, Arg nonCash3);
Outcome CancelCheck(CommandContext& context, Id id);
Outcome CashInOutcome(CommandContext& context, Id id, Arg amount);
Outcome PrintXReport(CommandContext& context, Id id);
Outcome PrintZReport(CommandContext& context, Id id);
Outcome OpenCashDrawer(CommandContext& context, Id id);
Outcome GetLineLength(CommandContext& context, Id id, Out width);
Outcome PrintPReportDate(CommandContext& context, Id id, CalendarDate first, CalendarDate last, bool detailed);
Outcome PrintPReportNumber(CommandContext& context, Id id, int32_t first, int32_t last, bool detailed);
Outcome PrintNullReceipt(CommandContext& context, Id id);
Outcome PrintSoldReport(CommandContext& context, Id id);

// The device check: true when `id` names a connected device; otherwise
// GetLastError names it.
bool DeviceKnown(CommandContext& context, const std::u16string& id);
// A standard method whose device is unknown: the call fails, its result is
// false.
inline Outcome NotConnected() { return Outcome::Refused(false); }

}  // namespace ostrel::driver
