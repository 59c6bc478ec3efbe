// What the driver says about itself, and its settings.
#include "command/numbers.h"
#include "command/text.h"
#include "device/errors.h"
#include "driver/driver.h"

namespace ostrel::driver {

extern const std::u16string_view kSettingsXml;

namespace {

constexpr char16_t kVersionFunction[] = u"ver.3.0 17.03.2017";
constexpr char16_t kVersionProcedure[] = u"ver.5.0.3 29.07.2021";
constexpr char16_t kDescriptionName[] = u"1С:драйвер AddInNativeOstrel.dll";
constexpr char16_t kDescriptionText[] = u"Драйвер стандарта 1C Native API для протокола Острел (ДП компания ORVETA)";
constexpr char16_t kEquipmentType[] = u"ФискальныйРегистратор";
constexpr int32_t kInterfaceRevision = 2000;

}  // namespace

// The function form answers one version; the procedure form writes another
// into its argument, if one is passed.
Outcome GetVersion(CommandContext&, CallForm form, Out version) {
  if (form.function) return Outcome::Answer(std::u16string(kVersionFunction));
  if (version.present()) version.text(kVersionProcedure);
  return Outcome::Answer();
}

// Seven outputs, each written when the caller passed it.
Outcome GetDescription(CommandContext&, CallForm form, Out name, Out text, Out type, Out revision, Out integration,
                       Out mainDriver, Out url) {
  bool ok = true;
  if (name.present()) ok &= name.text(kDescriptionName);
  if (text.present()) ok &= text.text(kDescriptionText);
  if (type.present()) ok &= type.text(kEquipmentType);
  if (revision.present()) revision.i4(kInterfaceRevision);
  if (integration.present()) integration.boolean(false);
  if (mainDriver.present()) mainDriver.boolean(!form.function);
  if (url.present()) ok &= url.text(u"");
  if (!ok) return Outcome::Refused();
  return Outcome::Answer(true);
}

// The last answer's message and code; after a failure of the driver's own,
// that failure.
Outcome GetLastError(CommandContext& context, Out message) {
  if (!message.present() || !message.text(context.lastErrorText())) return Outcome::Refused();
  return Outcome::Answer(int32_t{1});
}

Outcome GetParameters(CommandContext&, Out settings) {
  if (!settings.text(kSettingsXml)) return Outcome::Refused();
  return Outcome::Answer(true);
}

Outcome SetParameter(CommandContext& context, const std::u16string& name, Arg value) {
  if (!value.present()) return Outcome::Refused();
  DriverSettings& settings = context.driver().settings;
  std::u16string text;
  if (name == u"Model" || name == u"Port" || name == u"EquipmentType") {
    if (!value.text(text)) return Outcome::Refused();
    if (name == u"Model") settings.model = text;
    if (name == u"EquipmentType") settings.equipmentType = text;
    if (name == u"Port") {
      // The settings form offers the port as an index (0 is COM1); a number,
      // or a text of digits, is such an index. "COM3" or a device path is
      // used as it stands.
      settings.port = text;
      settings.portIsIndex = value.kind() == Call::Kind::Number || ParseWholeInteger(text).has_value();
    }
  } else if (name == u"Speed") {
    int32_t speed = 0;
    if (!value.integer(speed)) return Outcome::Refused();
    settings.speed = speed;
  } else {
    // The standard methods' settings: a value they cannot use answers false
    // with the reason, and the methods that need it fail until it is set
    // right.
    SettingOutcome outcome = SetStandardSetting(settings, name, value);
    if (outcome == SettingOutcome::Unknown) return Outcome::Refused();
    if (outcome == SettingOutcome::Refused) context.setDriverError(RefusedSetting(settings, name));
    return Outcome::Answer(outcome == SettingOutcome::Taken);
  }
  return Outcome::Answer(true);
}

}  // namespace ostrel::driver
