/*
 * Builds and checks printer data fields and runs one declared command row against a Call.
 * RunCommand has BuildDataField read each conversion's argument from the call, and formatValues
 * turns those values into the field. It then passes the LastCmd text through, sends the command
 * through the CommandContext and, if the row names an answer field, writes it back as the call's
 * result.
 */
#include "command/command.h"

#include "command/numbers.h"
#include "command/text.h"

namespace ostrel {

bool SendableDataField(std::string_view data) {
  for (char c : data) {
    if (c >= 0x01 && c <= 0x05) return false;
  }
  return true;
}

namespace {

// The one format walker: "%s" takes the next value's text, "%i" its number.
bool formatValues(const char* format, const FieldValue* values, size_t count, size_t limit, std::string& out) {
  out.clear();
  size_t next = 0;
  // Each conversion takes the next value; once the values run out, a further "%s" or "%i" is
  // copied literally. Example: "%s;%i" with "30" and 5 gives "30;5".
  for (const char* p = format; *p; ++p) {
    if (p[0] == '%' && (p[1] == 's' || p[1] == 'i') && next < count) {
      const FieldValue& value = values[next++];
      // A "%s" whose value carries no text writes the value's number instead.
      out += p[1] == 's' && value.text ? *value.text : DecimalText(value.number);
      ++p;
    } else {
      out.push_back(*p);
    }
    // Checked after every character or conversion, so building stops as soon as the field passes
    // the limit.
    if (out.size() > limit) return false;
  }
  return SendableDataField(out);
}

}  // namespace

bool FormatDataField(const char* format, std::initializer_list<FieldValue> values, size_t limit, std::string& out) {
  return formatValues(format, values.begin(), values.size(), limit, out);
}

bool BuildDataField(const Call& call, const char* format, const int8_t* args, size_t limit, std::string& out) {
  // The converted texts are kept here because FieldValue holds only a pointer to its text, so they
  // must outlive the call to formatValues.
  std::string texts[kMaxConversions];
  FieldValue values[kMaxConversions];
  int count = ConversionCount(format);
  // Refused before any argument is read, since both arrays hold only kMaxConversions entries.
  if (count > kMaxConversions) return false;
  for (int k = 0; k < count; ++k) {
    if (ConversionAt(format, k) == 's') {
      std::u16string text;
      if (!call.text(args[k], text)) return false;
      texts[k] = AnsiFromWide(text);
      values[k] = FieldValue(texts[k]);
    } else {
      int32_t number = 0;
      if (!call.integer(args[k], number)) return false;
      values[k] = FieldValue(static_cast<int64_t>(number));
    }
  }
  return formatValues(format, values, static_cast<size_t>(count), limit, out);
}

namespace {

// The answer field a row hands back: a text as it came, or the number it
// starts with; an absent field is empty, or 0.
bool answerResult(const CommandContext& context, Call& call, const ResultField& result) {
  const Answer& answer = context.answer();
  const char* field = result.field < answer.fieldCount ? answer.fields[result.field] : "";
  if (result.kind == ResultField::Kind::Number) {
    call.resultR8(ParseLeadingDecimal(field));
    return true;
  }
  return call.resultText(WideFromAnsi(field));
}

}  // namespace

bool binding::writeResult(Call& call, const Result& result) {
  struct Writer {
    Call& call;
    // A result with nothing to write counts as success; only the text writer can fail.
    bool operator()(std::monostate) const { return true; }
    bool operator()(bool v) const { return call.resultBool(v), true; }
    bool operator()(int32_t v) const { return call.resultI4(v), true; }
    bool operator()(uint8_t v) const { return call.resultUI1(v), true; }
    bool operator()(uint32_t v) const { return call.resultUI4(v), true; }
    bool operator()(double v) const { return call.resultR8(v), true; }
    bool operator()(const std::u16string& v) const { return call.resultText(v); }
  };
  return std::visit(Writer{call}, result);
}

bool RunCommand(CommandContext& context, Call& call, const CommandDef& def) {
  std::string data;
  if (!BuildDataField(call, def.format, def.args, def.limit, data)) return false;
  // Reached only after the field is built, so a refused call leaves LastCmd as it was.
  context.passThroughLastCmd(call, def.lastCmd);
  context.send(def.code, data, def.advances);
  if (def.result.kind == ResultField::Kind::None) return true;
  return answerResult(context, call, def.result);
}

}  // namespace ostrel
