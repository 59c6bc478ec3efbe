/*
 * Converts between the host's variants and native values for one method call. Readers check the
 * type code first, then widen integers through integerOf, parse texts, or turn automation dates
 * into calendar dates through civilFromDays; they answer false where no conversion applies.
 * Writers zero the value part of a variant, store the value and set the type code last. Texts are
 * copied into memory from the host's allocator first. HostCall binds an argument array and an
 * optional result variant to the Call interface and sends each access through these readers and
 * writers.
 */
#include "addin/call.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "command/numbers.h"
#include "command/text.h"

namespace ostrel {

// Asks for room for the text plus a terminating zero unit: three characters need (3 + 1) * 2 = 8
// bytes. Each char16_t is copied as one 16-bit unit, so surrogate pairs pass through as they are.
WCHAR_T* AllocPlatformText(IMemoryManager* memory, std::u16string_view text) {
  if (!memory) return nullptr;
  void* buffer = nullptr;
  unsigned long bytes = static_cast<unsigned long>((text.size() + 1) * sizeof(WCHAR_T));
  if (!memory->AllocMemory(&buffer, bytes) || !buffer) return nullptr;
  auto* out = static_cast<WCHAR_T*>(buffer);
  for (size_t i = 0; i < text.size(); ++i) out[i] = static_cast<WCHAR_T>(text[i]);
  out[text.size()] = 0;
  return out;
}

namespace {
// Zeroes only the union, the bytes before cbElements, so no bytes of an earlier, wider value stay
// under a narrower one; cbElements is kept, and each writer then sets vt.
void clearValue(tVariant* target) { std::memset(static_cast<void*>(target), 0, offsetof(tVariant, cbElements)); }
}  // namespace

// Allocation comes before clearing, so a failed allocation leaves the old content and type code in
// place. wstrLen counts 16-bit units without the terminating zero.
bool WriteText(IMemoryManager* memory, tVariant* target, std::u16string_view text) {
  if (!target) return false;
  WCHAR_T* buffer = AllocPlatformText(memory, text);
  if (!buffer) return false;
  clearValue(target);
  target->pwstrVal = buffer;
  target->wstrLen = static_cast<uint32_t>(text.size());
  target->vt = VTYPE_PWSTR;
  return true;
}

// The scalar writers all clear the union, store into the member that matches the type code, and
// set vt last; they cannot fail and expect a non-null target.
void WriteBool(tVariant* target, bool value) {
  clearValue(target);
  target->bVal = value;
  target->vt = VTYPE_BOOL;
}
void WriteI4(tVariant* target, int32_t value) {
  clearValue(target);
  target->lVal = value;
  target->vt = VTYPE_I4;
}
void WriteUI1(tVariant* target, uint8_t value) {
  clearValue(target);
  target->ui8Val = value;
  target->vt = VTYPE_UI1;
}
void WriteUI2(tVariant* target, uint16_t value) {
  clearValue(target);
  target->ushortVal = value;
  target->vt = VTYPE_UI2;
}
void WriteUI4(tVariant* target, uint32_t value) {
  clearValue(target);
  target->ulVal = value;
  target->vt = VTYPE_UI4;
}
void WriteR8(tVariant* target, double value) {
  clearValue(target);
  target->dblVal = value;
  target->vt = VTYPE_R8;
}

namespace {

// The integer value of an integer-typed variant, widened.
bool integerOf(const tVariant& v, int64_t& out, bool& unsignedBig) {
  unsignedBig = false;
  switch (v.vt) {
    case VTYPE_I1: out = v.i8Val; return true;
    case VTYPE_I2: out = v.shortVal; return true;
    case VTYPE_I4: out = v.lVal; return true;
    case VTYPE_INT: out = v.intVal; return true;
    case VTYPE_I8: out = v.llVal; return true;
    case VTYPE_UI1: out = v.ui8Val; return true;
    case VTYPE_UI2: out = v.ushortVal; return true;
    case VTYPE_UI4: out = v.ulVal; return true;
    case VTYPE_UINT: out = v.uintVal; return true;
    // An unsigned 64-bit value above the int64_t maximum, for example 2^63, cannot be widened:
    // unsignedBig is set, out keeps its old value, and the caller must read ullVal itself.
    case VTYPE_UI8:
      if (v.ullVal > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        unsignedBig = true;
        return true;
      }
      out = static_cast<int64_t>(v.ullVal);
      return true;
    default: return false;
  }
}

}  // namespace

bool ReadText(const tVariant& v, std::u16string& out) {
  int64_t whole = 0;
  bool big = false;
  if (v.vt == VTYPE_PWSTR) {
    out.clear();
    if (!v.pwstrVal) return true;
    // Up to the terminating NUL; a length the host set bounds the read.
    size_t limit = v.wstrLen ? v.wstrLen : std::numeric_limits<size_t>::max();
    for (size_t i = 0; i < limit && v.pwstrVal[i] != 0; ++i) out.push_back(static_cast<char16_t>(v.pwstrVal[i]));
    return true;
  }
  if (v.vt == VTYPE_EMPTY) {
    out.clear();
    return true;
  }
  if (integerOf(v, whole, big)) {
    // A UI8 above the int64_t range is printed from ullVal directly, because integerOf left whole
    // unset for it.
    std::string text = big ? std::to_string(v.ullVal) : DecimalText(whole);
    out.assign(text.begin(), text.end());
    return true;
  }
  if (v.vt == VTYPE_R8 || v.vt == VTYPE_R4) {
    std::string text = v.vt == VTYPE_R8 ? ShortestText(v.dblVal) : ShortestText(v.fltVal);
    if (text.empty()) return false;
    out.assign(text.begin(), text.end());
    return true;
  }
  return false;
}

bool ReadInteger(const tVariant& v, int32_t& out) {
  int64_t whole = 0;
  bool big = false;
  if (integerOf(v, whole, big)) {
    if (big || whole < std::numeric_limits<int32_t>::min() || whole > std::numeric_limits<int32_t>::max()) {
      // Unsigned 32-bit values keep their bits, as the host's 32-bit field would.
      if (!big && (v.vt == VTYPE_UI4 || v.vt == VTYPE_UINT)) {
        // For example 4294967295 becomes -1 and 3000000000 becomes -1294967296.
        out = static_cast<int32_t>(static_cast<uint32_t>(whole));
        return true;
      }
      // Any other integer outside the int32_t range, a big UI8 included, is refused rather than
      // truncated.
      return false;
    }
    out = static_cast<int32_t>(whole);
    return true;
  }
  switch (v.vt) {
    case VTYPE_EMPTY: out = 0; return true;
    case VTYPE_BOOL: out = v.bVal ? 1 : 0; return true;
    case VTYPE_R8:
    case VTYPE_R4: {
      double d = v.vt == VTYPE_R8 ? v.dblVal : static_cast<double>(v.fltVal);
      // A real is taken only when it is finite, whole and within int32_t: 3.0 gives 3, while 3.5,
      // NaN or 3e9 give false.
      if (!std::isfinite(d) || d != std::floor(d) || d < std::numeric_limits<int32_t>::min() ||
          d > std::numeric_limits<int32_t>::max())
        return false;
      out = static_cast<int32_t>(d);
      return true;
    }
    case VTYPE_PWSTR: {
      std::u16string text;
      if (!ReadText(v, text)) return false;
      auto parsed = ParseWholeInteger(text);
      if (!parsed || *parsed < std::numeric_limits<int32_t>::min() || *parsed > std::numeric_limits<int32_t>::max())
        return false;
      out = static_cast<int32_t>(*parsed);
      return true;
    }
    default: return false;
  }
}

bool ReadReal(const tVariant& v, double& out) {
  int64_t whole = 0;
  bool big = false;
  if (integerOf(v, whole, big)) {
    out = big ? static_cast<double>(v.ullVal) : static_cast<double>(whole);
    return true;
  }
  switch (v.vt) {
    case VTYPE_EMPTY: out = 0; return true;
    case VTYPE_R8: out = v.dblVal; return std::isfinite(out);
    case VTYPE_R4: out = v.fltVal; return std::isfinite(out);
    case VTYPE_PWSTR: {
      std::u16string text;
      if (!ReadText(v, text)) return false;
      std::string ascii;
      for (char16_t c : text) {
        // Only ASCII is accepted, and each comma becomes a dot, so "1,5" reads as 1.5.
        if (c > 0x7F) return false;
        ascii.push_back(static_cast<char>(c == ',' ? '.' : c));
      }
      size_t i = 0;
      while (i < ascii.size() && ascii[i] == ' ') ++i;
      // Leading spaces are skipped; an empty text or one of spaces only is refused.
      if (i == ascii.size()) return false;
      const char* first = ascii.c_str() + i;
      const char* last = ascii.c_str() + ascii.size();
      bool negative = false;
      // The sign is consumed here, so a leading "+" is accepted as well as "-".
      if (*first == '-' || *first == '+') negative = *first++ == '-';
      double d = 0;
      // The fixed format takes no exponent, so "1e3" stops at 'e'; any text left over, trailing
      // spaces included, makes the read fail.
      auto res = std::from_chars(first, last, d, std::chars_format::fixed);
      if (res.ec != std::errc() || res.ptr != last) return false;
      out = negative ? -d : d;
      return std::isfinite(out);
    }
    default: return false;
  }
}

namespace {

// The civil date of a day count from 1970-01-01 (the proleptic Gregorian
// calendar).
CalendarDate civilFromDays(int64_t days) {
  // Moves the epoch from 1970-01-01 to 0000-03-01, 719468 days earlier, so each year runs from
  // March to February and the leap day comes last; an era is 400 years, 146097 days. For days 0:
  // era 4, dayOfEra 135080, yearOfEra 369, dayOfYear 306, mp 10, which gives day 1, month 1 and
  // year 369 + 1600 + 1 = 1970.
  days += 719468;
  int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  int64_t dayOfEra = days - era * 146097;
  int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  int64_t mp = (5 * dayOfYear + 2) / 153;
  CalendarDate date;
  date.day = static_cast<int32_t>(dayOfYear - (153 * mp + 2) / 5 + 1);
  date.month = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
  date.year = static_cast<int32_t>(yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0));
  return date;
}

bool plausible(const CalendarDate& d) {
  return d.year >= 1 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31;
}

}  // namespace

bool ReadDate(const tVariant& v, CalendarDate& out) {
  CalendarDate date;
  if (v.vt == VTYPE_TM) {
    date.year = v.tmVal.tm_year + 1900;
    date.month = v.tmVal.tm_mon + 1;
    date.day = v.tmVal.tm_mday;
  } else if (v.vt == VTYPE_DATE) {
    // Days since 1899-12-30, which is 25569 days before 1970-01-01.
    if (!std::isfinite(v.date) || v.date < -700000 || v.date > 3000000) return false;
    // The bounds keep the day count small before conversion; floor takes a fractional day back to
    // its date, so 25569.75 gives day 0, 1970-01-01.
    date = civilFromDays(static_cast<int64_t>(std::floor(v.date)) - 25569);
  } else {
    return false;
  }
  if (!plausible(date)) return false;
  out = date;
  return true;
}

// Booleans, dates and every other code count as Other, not Number.
Call::Kind KindOf(const tVariant& v) {
  switch (v.vt) {
    case VTYPE_EMPTY: return Call::Kind::Empty;
    case VTYPE_PWSTR: return Call::Kind::Text;
    case VTYPE_I1:
    case VTYPE_I2:
    case VTYPE_I4:
    case VTYPE_I8:
    case VTYPE_INT:
    case VTYPE_UI1:
    case VTYPE_UI2:
    case VTYPE_UI4:
    case VTYPE_UI8:
    case VTYPE_UINT:
    case VTYPE_R4:
    case VTYPE_R8: return Call::Kind::Number;
    default: return Call::Kind::Other;
  }
}

bool HostCall::resultText(std::u16string_view text) {
  // The procedure form has no result variant; a text result is then dropped and reported as
  // written.
  if (!result_) return true;
  return WriteText(memory_, result_, text);
}

// The out writers overwrite the argument variant itself, for parameters the host passes by
// reference; an index that has() rejects gives false.
bool HostCall::outText(int i, std::u16string_view text) {
  if (!has(i)) return false;
  return WriteText(memory_, &args_[i], text);
}

bool HostCall::outI4(int i, int32_t value) {
  if (!has(i)) return false;
  WriteI4(&args_[i], value);
  return true;
}

bool HostCall::outBool(int i, bool value) {
  if (!has(i)) return false;
  WriteBool(&args_[i], value);
  return true;
}

}  // namespace ostrel
