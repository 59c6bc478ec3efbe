// Connecting a printer for the equipment library: device slots, Open, Close,
// DeviceTest.
#include "command/numbers.h"
#include "command/text.h"
#include "device/errors.h"
#include "driver/driver.h"

namespace ostrel::driver {
namespace {

constexpr char16_t kTestPassed[] = u"Тест Устройства (X-отчет) выполнен успешно!";
constexpr char16_t kTestFailed[] = u"Тест Устройства (X-отчет) - ошибка ";
// The test's verdict when it could not run, before the reason.
constexpr char16_t kTestNotRun[] = u"Тест Устройства (X-отчет) - ошибка: ";

uint32_t settingSpeed(const DriverSettings& settings) { return serialSpeedForSetting(settings.speed); }

}  // namespace

std::string SettingDevice(const DriverSettings& settings) {
  if (settings.portIsIndex) {
    auto index = ParseWholeInteger(settings.port);
    return index ? serialDeviceForFormIndex(*index) : std::string();
  }
  return serialDeviceForSetting(AnsiFromWide(settings.port));
}

namespace {

// Makes `port` the current port and asks the printer for its identity;
// false, with everything as it was and the port closed, when it gives none.
bool identify(CommandContext& context, SerialPort& port, uint32_t speed, const std::u16string& incoming,
              std::u16string& identifier) {
  const CommandContext::Current previous = context.makeCurrent(port, speed);
  context.setLastCmd(incoming);
  context.send(code::kIdentity, PasswordField(context.driver().settings));

  const Answer& answer = context.answer();
  identifier = answer.fieldCount > 0 ? WideFromAnsi(answer.fields[0]) : std::u16string();
  if (!answer.timedOut && !identifier.empty()) return true;
  // Closed through the context, so the next first command is guarded again.
  context.closePort(port);
  context.restoreCurrent(previous);
  return false;
}

}  // namespace

// Connects the printer on the Port setting. A port already held by a slot,
// or no free slot, refuses the call; anything that keeps the printer from
// connecting answers the result false, with the reason for GetLastError: the
// port's failure, or the printer's last answer (its refusal, or silence).
Outcome Open(CommandContext& context, Out identifierOut) {
  if (!identifierOut.present()) return Outcome::Refused();
  context.clearDriverError();
  std::u16string incoming = identifierOut.incomingText();
  const DriverSettings& settings = context.driver().settings;
  std::string device = SettingDevice(settings);
  auto notConnected = [&](bool callDone) {
    bool emptied = identifierOut.text(u"");
    return Outcome{emptied && callDone, false};
  };
  auto portFailed = [&](PortProblem problem) {
    context.setDriverError(PortFailureText(problem, PortLabel(settings, device)));
    return notConnected(true);
  };

  DeviceSlot* free = nullptr;
  for (auto& slot : context.driver().slots) {
    // A slot in use holds its device until Close frees it, even when
    // ClosePort has closed the port under it.
    if (slot.inUse && !device.empty() && slot.devicePath == device) return notConnected(false);
    if (!slot.inUse && !free) free = &slot;
  }
  if (!free) return notConnected(false);
  if (device.empty()) return portFailed(PortProblem::Missing);
  // A password SetParameter refused is not replaced by an older one.
  std::u16string refused = RefusedSetting(settings, u"Password");
  if (!refused.empty()) {
    context.setDriverError(refused);
    return notConnected(true);
  }

  uint32_t speed = settingSpeed(settings);
  auto port = context.newPort();
  uint8_t opened = port->open(device, speed);
  if (opened != kOpenOk) return portFailed(DiagnoseOpen(device, opened, port->openFailure()));

  std::u16string identifier;
  if (!identify(context, *port, speed, incoming, identifier)) {
    // An accepted answer without the number is no printer's identity.
    if (context.accepted()) return portFailed(PortProblem::NoIdentity);
    return notConnected(true);
  }
  if (!identifierOut.text(identifier)) {
    context.closePort(*port);
    return Outcome::Refused();
  }
  free->port = std::move(port);
  free->identifier = identifier;
  free->devicePath = device;
  free->inUse = true;
  return Outcome::Answer(true);
}

// Disconnects a device: the result says whether its port closed.
Outcome Close(CommandContext& context, const std::u16string& identifier) {
  if (!DeviceKnown(context, identifier)) return NotConnected();
  context.clearDriverError();
  for (auto& slot : context.driver().slots) {
    if (slot.inUse && slot.identifier == identifier) {
      bool closed = slot.port ? context.closePort(*slot.port) : false;
      context.pauseAfterClose();
      if (!closed) {
        const std::u16string label = PortLabel(context.driver().settings, slot.devicePath);
        context.setDriverError(PortFailureText(PortProblem::NotClosed, label));
      }
      slot = DeviceSlot{};
      return Outcome::Answer(closed);
    }
  }
  return Outcome::Refused();
}

// Prints an X report on the Port setting's printer without connecting it;
// the result says whether the printer took it.
Outcome DeviceTest(CommandContext& context, Out description, Out second) {
  context.clearDriverError();
  std::u16string incoming = description.incomingText();
  const DriverSettings& settings = context.driver().settings;
  // The test's verdict in its two outputs.
  auto verdict = [&](const std::u16string& text, bool passed) {
    bool ok = description.text(text);
    ok &= !second.present() || second.text(u"");
    return Outcome{ok, passed};
  };
  std::u16string refused = RefusedSetting(settings, u"Password");
  if (!refused.empty()) {
    context.setDriverError(refused);
    return verdict(kTestNotRun + refused, false);
  }
  std::string device = SettingDevice(settings);
  uint32_t speed = settingSpeed(settings);
  auto port = context.newPort();
  uint8_t opened = device.empty() ? static_cast<uint8_t>(kOpenFailed) : port->open(device, speed);
  if (opened != kOpenOk) {
    std::u16string label = PortLabel(settings, device);
    const OpenFailure why = device.empty() ? OpenFailure::Missing : port->openFailure();
    context.setDriverError(PortFailureText(DiagnoseOpen(device, opened, why), label));
    return verdict(std::u16string(kTestNotRun) + u"не удалось открыть порт " + (label.empty() ? u"?" : label), false);
  }

  // The port under test becomes the current port for its exchange, then
  // is closed; the previous current port is no longer current.
  context.makeCurrent(*port, speed);
  context.setLastCmd(incoming);
  context.send(code::kReport, PasswordField(context.driver().settings, "1;"));

  bool passed = context.accepted();
  std::u16string text =
      passed ? std::u16string(kTestPassed)
             : std::u16string(kTestFailed) + context.errorCodeText() + std::u16string(context.errorMessage());
  context.closePort(*port);
  context.pauseAfterClose();
  Outcome outcome = verdict(text, passed);
  // Outputs that cannot be written leave the result as it was.
  if (!outcome.answered) outcome.result = {};
  return outcome;
}

Outcome GetAdditionalActions(CommandContext&, Out actions) {
  if (!actions.text(u"")) return Outcome::Refused();
  return Outcome::Answer(true);
}

// There are no additional actions: any name fails the call.
Outcome DoAdditionalAction(CommandContext&, Arg) { return Outcome::Refused(true); }

}  // namespace ostrel::driver
