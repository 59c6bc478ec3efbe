// A printer command as a method declares it, and the data fields methods
// build. The whole data field is built and checked before anything changes,
// so a refused call sends nothing and changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "command/call.h"
#include "command/context.h"
#include "command/handler.h"
#include "device/codes.h"

namespace ostrel {

// The longest data field a command sends: one built from a format, and one
// that joins the password and a fixed text (the receipt's fixed commands,
// the X and Z reports, a line of text).
constexpr size_t kMaxDataField = 199;
constexpr size_t kMaxShortDataField = 99;

constexpr int kMaxConversions = 12;

// Which text arguments pass through the LastCmd text, bit i for argument i;
// afterwards LastCmd shows the last of them.
constexpr uint16_t PassesThrough(std::initializer_list<int> indices) {
  uint16_t mask = 0;
  for (int i : indices) mask = static_cast<uint16_t>(mask | (1u << i));
  return mask;
}
// What most commands pass through: the password, argument 0.
constexpr uint16_t kPasswordThroughLastCmd = 1;

// The answer field a command hands back as the function's result.
struct ResultField {
  enum class Kind : uint8_t { None, Text, Number };
  Kind kind = Kind::None;
  int8_t field = 0;
};

// The conversion letters of a format in order ('s' or 'i'), or 0 past the
// last one.
constexpr char ConversionAt(const char* format, int index) {
  for (const char* p = format; *p; ++p) {
    if (p[0] == '%' && (p[1] == 's' || p[1] == 'i')) {
      if (index-- == 0) return p[1];
      ++p;
    }
  }
  return 0;
}

constexpr int ConversionCount(const char* format) {
  int n = 0;
  while (ConversionAt(format, n)) ++n;
  return n;
}

// One printer command filled from the call's arguments. A row says only
// where it differs from the usual command: conversion k takes argument k,
// the password passes through LastCmd, the sequence advances once, the
// field is a long one, and nothing is handed back.
struct CommandDef {
  uint8_t code = 0;
  // "%s" takes a text argument, "%i" an integer argument written in decimal;
  // every other character is literal.
  const char* format = nullptr;
  // The argument each conversion of the format takes, in order.
  int8_t args[kMaxConversions] = {};
  int conversions = 0;
  uint16_t lastCmd = kPasswordThroughLastCmd;
  uint8_t advances = 1;  // sequence advances before the exchange
  size_t limit = kMaxDataField;
  ResultField result;

  // Conversion k takes argument fields[k].
  constexpr CommandDef taking(std::initializer_list<int> fields) const {
    CommandDef def = *this;
    def.conversions = 0;
    for (int index : fields) def.args[def.conversions++] = static_cast<int8_t>(index);
    return def;
  }
  constexpr CommandDef passing(uint16_t mask) const {
    CommandDef def = *this;
    def.lastCmd = mask;
    return def;
  }
  // The sequence advances twice before the exchange, as the receipt openers
  // and the discounts do.
  constexpr CommandDef advancingTwice() const {
    CommandDef def = *this;
    def.advances = 2;
    return def;
  }
  constexpr CommandDef shortField() const {
    CommandDef def = *this;
    def.limit = kMaxShortDataField;
    return def;
  }
  // The function's result is answer field `field`, as a text or a number.
  constexpr CommandDef answeringText(int field) const { return answering(ResultField::Kind::Text, field); }
  constexpr CommandDef answeringNumber(int field) const { return answering(ResultField::Kind::Number, field); }

 private:
  constexpr CommandDef answering(ResultField::Kind kind, int field) const {
    CommandDef def = *this;
    def.result = {kind, static_cast<int8_t>(field)};
    return def;
  }
};

// A command whose conversions take the arguments in order.
constexpr CommandDef Command(uint8_t code, const char* format) {
  CommandDef def;
  def.code = code;
  def.format = format;
  def.conversions = ConversionCount(format);
  for (int k = 0; k < def.conversions; ++k) def.args[k] = static_cast<int8_t>(k);
  return def;
}

// False when the data holds a byte that delimits frames (0x01 to 0x05): such
// a text would end the frame early or start another one at the printer, so
// it is refused rather than sent.
bool SendableDataField(std::string_view data);

// Formats with ready byte texts and integers ("%s" and "%i" in order); false
// when longer than `limit` or not sendable.
struct FieldValue {
  FieldValue() = default;
  FieldValue(const std::string& text) : text(&text) {}
  FieldValue(int64_t number) : number(number) {}
  const std::string* text = nullptr;
  int64_t number = 0;
};
bool FormatDataField(const char* format, std::initializer_list<FieldValue> values, size_t limit, std::string& out);

// Builds a data field from a format and the call's arguments; false when an
// argument is missing or of the wrong kind, the field would be longer
// than `limit`, or it is not sendable.
bool BuildDataField(const Call& call, const char* format, const int8_t* args, size_t limit, std::string& out);

// What a row names for a method's own work, where a command row is not
// enough: Bind<handler> (command/handler.h). The answer is what the host
// gets back from the call: false for a call refused (an argument of the
// wrong kind, a data field too long, nothing done).
using Handler = bool (*)(CommandContext& context, Call& call);

// Builds the data field, passes the LastCmd arguments through, advances and
// exchanges, and hands back the result field if the row names one; false
// (nothing sent, nothing changed) when the field cannot be built.
bool RunCommand(CommandContext& context, Call& call, const CommandDef& def);

}  // namespace ostrel
