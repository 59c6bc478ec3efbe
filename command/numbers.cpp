/*
 * Converts between numbers and decimal texts through std::to_chars and std::from_chars, which do
 * not depend on the C locale. ToFixed rounds on ShortestText's digits rather than on the binary
 * value, and FixedText turns that unit count back into text with a point. ParseWholeInteger
 * accepts only a whole signed integer, while the two leading parsers take the longest numeric
 * prefix after blanks and return 0 when there is none.
 */
#include "command/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace ostrel {

std::string DecimalText(int64_t value) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

namespace {

template <typename Real>
std::string shortestFixed(Real value) {
  if (!std::isfinite(value)) return {};
  // Fixed notation of the largest double has 309 digits before the point.
  char buf[400];
  // With no precision given, fixed to_chars writes the fewest digits that read back as the same
  // value.
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (res.ec != std::errc()) return {};
  return std::string(buf, res.ptr);
}

}  // namespace

std::string ShortestText(double value) { return shortestFixed(value); }
std::string ShortestText(float value) { return shortestFixed(value); }

bool ToFixed(double value, int decimals, int64_t& out) {
  std::string text = ShortestText(value);
  if (text.empty() || decimals < 0 || decimals > 6) return false;
  bool negative = text[0] == '-';
  if (negative) text.erase(0, 1);
  size_t point = text.find('.');
  std::string whole = text.substr(0, point);
  std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
  // With at most 18 digits, units stay below 10^18, so neither the loop below nor the rounding
  // step can overflow int64.
  if (whole.size() + decimals > 18) return false;
  // Only the first dropped digit decides, on the magnitude. For 2.675 with 2 decimals, whole is
  // "2", fraction "675" and fraction[2] is '5', so 267 becomes 268. With the sign stripped above,
  // -2.675 gives -268.
  bool roundUp = fraction.size() > static_cast<size_t>(decimals) && fraction[decimals] >= '5';
  fraction.resize(decimals, '0');
  int64_t units = 0;
  for (char c : whole + fraction) units = units * 10 + (c - '0');
  if (roundUp) ++units;
  if (units >= kFixedLimit) return false;
  out = negative ? -units : units;
  return true;
}

std::string FixedText(int64_t units, int decimals) {
  bool negative = units < 0;
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(units) : static_cast<uint64_t>(units);
  std::string digits = std::to_string(magnitude);
  // Padding to decimals+1 digits keeps a digit before the point: 5 with 2 decimals becomes "005",
  // then "0.05".
  if (digits.size() <= static_cast<size_t>(decimals)) digits.insert(0, decimals + 1 - digits.size(), '0');
  if (decimals > 0) digits.insert(digits.size() - decimals, ".");
  return (negative && magnitude != 0 ? "-" : "") + digits;
}

std::optional<int64_t> ParseWholeInteger(std::u16string_view text) {
  // Twenty characters hold a sign and int64's 19 digits, so longer texts are rejected before any
  // conversion.
  if (text.empty() || text.size() > 20) return std::nullopt;
  std::string ascii;
  for (char16_t c : text) {
    if (c > 0x7F) return std::nullopt;
    ascii.push_back(static_cast<char>(c));
  }
  const char* first = ascii.data();
  const char* last = first + ascii.size();
  // from_chars does not accept '+', so it is skipped here; a '-' is left for from_chars to read.
  if (*first == '+') ++first;
  int64_t value = 0;
  auto res = std::from_chars(first, last, value);
  if (res.ec != std::errc() || res.ptr != last || first == last) return std::nullopt;
  return value;
}

int32_t ParseLeadingInteger(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i++] - '0');
    // 2^32 lies beyond both int32 bounds, so the clamps still apply after negation: "-99999999999"
    // caps at 4294967296 and ends as INT32_MIN.
    if (value > int64_t{1} << 32) value = int64_t{1} << 32;  // saturate, never overflow
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

double ParseLeadingDecimal(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  // A sign or point with no digits, such as "-." or ".", reads as 0.
  if (digits == 0) return 0.0;
  size_t end = i;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    size_t expDigits = 0;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j, ++expDigits;
    // An 'e' with no exponent digits is left out, so "1e" reads as 1.
    if (expDigits > 0) end = j;
  }
  std::string number(text.substr(start, end - start));
  const char* first = number.c_str();
  bool negative = false;
  // Both signs are stripped and put back after conversion, because from_chars does not accept a
  // leading '+'.
  if (*first == '+' || *first == '-') negative = *first++ == '-';
  double value = 0.0;
  auto res = std::from_chars(first, number.c_str() + number.size(), value);
  if (res.ec == std::errc::result_out_of_range) {
    value = std::numeric_limits<double>::infinity();
  } else if (res.ec != std::errc()) {
    return 0.0;
  }
  return negative ? -value : value;
}

}  // namespace ostrel
