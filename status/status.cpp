// Raw commands, answer fields and status bits.
#include "command/text.h"
#include "status/status.h"

namespace ostrel::status {

// The receipt state in the low four bits of byte 2 picks the value: none gives 0, non-fiscal 1,
// service 4, and any other state (a sale or refund receipt) gives 2, or 3 when bit 4 marks a
// refund; byte 2 = 0x12 has state 2 with bit 4 set, so 3.
uint32_t ReceiptStatus(const uint8_t status[6]) {
  switch (ReceiptStateOf(status)) {
    case kNoReceipt: return 0;
    case kNonFiscalReceipt: return 1;
    case kServiceReceipt: return 4;
    default: return (status[2] & 0x10) ? 3 : 2;
  }
}

uint32_t ShiftStatus(const uint8_t status[6]) { return (status[5] & 0x10) ? 1 : 0; }

Outcome DirectIO(CommandContext& context, const std::u16string& password, uint8_t code, const std::u16string& data) {
  std::string field = AnsiFromWide(password) + ";" + AnsiFromWide(data);
  // Checked before LastCmd is set, so a field that is too long or cannot be sent leaves the object
  // unchanged.
  if (field.size() > kMaxDataField || !SendableDataField(field)) return Outcome::Refused();
  context.setLastCmd(password);
  context.send(code, field, 2);
  return Outcome::Answer();
}

// Argument 0 is not used.
Outcome RetItem(CommandContext& context, Arg, int32_t index) {
  const Answer& answer = context.answer();
  std::u16string text;
  // An index outside the last answer's fields gives empty text, not a refusal.
  if (index >= 0 && index < answer.fieldCount) text = WideFromAnsi(answer.fields[index]);
  return Outcome::Answer(text);
}

namespace {

// The status request's data field: the password alone; false when it cannot
// be sent.
bool statusField(const std::u16string& password, std::string& data) {
  return FormatDataField("%s;", {AnsiFromWide(password)}, kMaxDataField, data);
}

}  // namespace

Outcome IsRegExist(CommandContext& context, const std::u16string& password) {
  std::string data;
  if (!statusField(password, data)) return Outcome::Refused();
  context.setLastCmd(password);
  context.requestStatus(data);
  // Any answer at all counts as present; only a timeout gives 0.
  return Outcome::Answer(uint32_t{context.answer().timedOut ? 0u : 1u});
}

Outcome GetStatusBit(CommandContext& context, const std::u16string& password, int32_t byteIndex, int32_t bit,
                     int32_t refresh) {
  std::string data;
  // Without refresh nothing is sent, so there is no data field to judge.
  if (refresh == 1 && !statusField(password, data)) return Outcome::Refused();
  context.setLastCmd(password);
  if (refresh == 1) context.requestStatus(data);
  const Answer& answer = context.answer();
  uint32_t value = 0;
  // A byte or bit out of range reads as 0, and without refresh the bit comes from the answer
  // already stored.
  if (byteIndex >= 0 && byteIndex < static_cast<int32_t>(kStatusBytes) && bit >= 0 && bit <= 7) {
    value = (answer.status[byteIndex] >> bit) & 1u;
  }
  return Outcome::Answer(value);
}

}  // namespace ostrel::status
