// Fuzz target: the integer and decimal conversions and the fixed-point text.
//
// The whole input is read as a text under the integer rule and under the
// decimal rule with "." and with "," as the separator. Checked:
//   - an accepted plain decimal integer text gives back its digits through
//     IntToStr (sign, leading blanks, "+" and leading zeros aside), and the
//     decimal rule reads it as the same value;
//   - an accepted hexadecimal text has the value of its hexadecimal digits,
//     modulo 2^32;
//   - StrToInt, StrToIntDef and StrToFloat agree with the Try forms, and a
//     refused text raises the conversion error;
//   - an accepted decimal text is finite; ToDouble of it, and of its square
//     in extended precision, is the nearest double or the overflow error;
//     the same text with the separators "." and "," swapped reads the same
//     under the other separator; a text of at most 19 significant digits
//     (which accumulate exactly) is read, whatever its power of ten, exactly
//     as the C library rounds it (one rounding only, subnormals included);
//   - the first 8 bytes, as a finite double, give a fixed-point text that is
//     the whole number nearest to it (halves away from zero) below 10^8, and
//     otherwise an exponent form within half a unit of its 8th digit, which
//     RoundThroughFixed8 refuses.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "base/Convert.h"
#include "base/Exceptions.h"
#include "fuzz_support.h"

namespace {

using korvu::Extended;

using korvu::fuzz::Check;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct IntegerText {
  bool negative = false;
  bool hex = false;
  std::string_view digits;
};

// Leading blanks, a sign, a hexadecimal prefix, then only digits of the kind;
// false for any other shape.
bool ShapeOfInteger(std::string_view t, IntegerText* out) {
  std::size_t i = t.find_first_not_of(' ');
  if (i == std::string_view::npos) return false;
  if (t[i] == '-' || t[i] == '+') out->negative = t[i++] == '-';
  if (t.substr(i, 2) == "0x" || t.substr(i, 2) == "0X") {
    out->hex = true;
    i += 2;
  } else if (i < t.size() && (t[i] == '$' || t[i] == 'x' || t[i] == 'X')) {
    out->hex = true;
    i += 1;
  }
  out->digits = t.substr(i);
  if (out->digits.empty()) return false;
  for (const char c : out->digits) {
    if (out->hex ? HexDigit(c) < 0 : !IsDigit(c)) return false;
  }
  return true;
}

void CheckInteger(std::string_view text) {
  int32_t value = 0;
  const bool accepted = korvu::TryStrToInt(text, &value);
  Check(korvu::StrToIntDef(text, -77) == (accepted ? value : -77), "StrToIntDef disagrees");
  bool raised = false;
  try {
    Check(korvu::StrToInt(text) == value, "StrToInt disagrees");
  } catch (const korvu::EConvertError&) {
    raised = true;
  }
  Check(raised == !accepted, "StrToInt raises where TryStrToInt accepts, or the other way");

  IntegerText shape;
  const bool shaped = ShapeOfInteger(text, &shape);
  if (accepted) Check(shaped, "an integer text of another shape was accepted");
  if (!shaped) return;

  std::string_view significant = shape.digits;
  while (significant.size() > 1 && significant.front() == '0') significant.remove_prefix(1);

  if (shape.hex) {
    Check(accepted == (significant.size() <= 8), "hexadecimal acceptance is not up to 8 digits");
    if (!accepted) return;
    uint32_t bits = 0;
    for (const char c : significant) bits = bits * 16 + static_cast<uint32_t>(HexDigit(c));
    if (shape.negative) bits = 0u - bits;
    Check(static_cast<uint32_t>(value) == bits, "a hexadecimal text has another value");
    return;
  }

  const bool zero = significant == "0";
  const std::string expected = (shape.negative && !zero ? "-" : "") + std::string(significant);
  const bool in_range =
      significant.size() < 10 ||
      (significant.size() == 10 &&
       significant <= std::string_view(shape.negative ? "2147483648" : "2147483647"));
  Check(accepted == in_range, "decimal acceptance is not the signed 32-bit range");
  if (!accepted) return;
  Check(korvu::IntToStr(value) == expected, "an integer text does not round-trip through IntToStr");

  // The decimal rule reads a plain integer text as the same value, exactly.
  Extended real = 0;
  Check(korvu::TryStrToFloat(text, '.', &real), "the decimal rule refuses an integer text");
  Check(real == static_cast<Extended>(value), "the decimal rule reads an integer text otherwise");
}

// Significant digits (leading zeros aside) and the power of ten p of an
// accepted decimal text; false when it holds no digit at all.
bool DigitsAndPower(std::string_view t, char separator, std::size_t* significant, long* power) {
  std::size_t i = 0, count = 0;
  long decimals = 0, exponent = 0;
  bool seen_nonzero = false, any_digit = false, after_separator = false;
  while (i < t.size() && t[i] == ' ') ++i;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
  for (; i < t.size() && (IsDigit(t[i]) || (t[i] == separator && !after_separator)); ++i) {
    if (t[i] == separator) {
      after_separator = true;
      continue;
    }
    any_digit = true;
    if (t[i] != '0') seen_nonzero = true;
    if (seen_nonzero) ++count;
    if (after_separator) ++decimals;
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
    for (; i < t.size() && IsDigit(t[i]) && exponent < 100000; ++i) exponent = exponent * 10 + (t[i] - '0');
    if (negative) exponent = -exponent;
  }
  *significant = count;
  *power = exponent - decimals;
  return any_digit;
}

// ToDouble gives the nearest double or raises the overflow error; it never
// gives an infinity.
void CheckToDouble(Extended value) {
  try {
    const double d = korvu::ToDouble(value);
    Check(std::isfinite(d), "ToDouble gave an infinity");
    Check(d == static_cast<double>(value), "ToDouble is not the nearest double");
  } catch (const korvu::EOverflow&) {
    Check(!std::isfinite(static_cast<double>(value)), "ToDouble raised for a value within range");
  }
}

void CheckDecimal(std::string_view text, char separator) {
  Extended value = 0;
  const bool accepted = korvu::TryStrToFloat(text, separator, &value);
  bool raised = false;
  try {
    const Extended again = korvu::StrToFloat(text, separator);
    Check(accepted && (again == value || (std::isnan(again) && std::isnan(value))),
          "StrToFloat disagrees with TryStrToFloat");
  } catch (const korvu::EConvertError&) {
    raised = true;
  }
  Check(raised == !accepted, "StrToFloat raises where TryStrToFloat accepts, or the other way");
  if (!accepted) return;
  Check(std::isfinite(value), "an accepted decimal text is not finite");
  CheckToDouble(value);
  // A product of two such values may leave the extended range.
  CheckToDouble(value * value);

  // The same text with the two separators swapped, under the other one.
  const char other = separator == '.' ? ',' : '.';
  std::string swapped(text);
  for (char& c : swapped) {
    if (c == '.') {
      c = ',';
    } else if (c == ',') {
      c = '.';
    }
  }
  Extended swapped_value = 0;
  Check(korvu::TryStrToFloat(swapped, other, &swapped_value) && swapped_value == value,
        "a decimal text reads otherwise with the other separator");

  std::size_t significant = 0;
  long power = 0;
  if (!DigitsAndPower(text, separator, &significant, &power)) return;
  if (significant > 19) return;
  // One rounding: the C library's correctly rounded reading must agree.
  std::string c_text;
  for (const char c : text) c_text += c == separator ? '.' : c;
  Extended expected = std::strtold(c_text.c_str(), nullptr);
  if (significant == 0) expected = std::copysign(0.0L, expected);
  Check(value == expected && std::signbit(value) == std::signbit(expected),
        "a short decimal text is not read as the nearest extended value");
}

void CheckFixed(double value, char separator) {
  if (!std::isfinite(value)) return;
  const std::string text = korvu::FixedText8(value, separator);
  const long double nearest = std::round(static_cast<long double>(value));  // halves away from zero
  int32_t read = 0;
  bool refused = false;
  try {
    read = korvu::RoundThroughFixed8(value, separator);
  } catch (const korvu::EConvertError&) {
    refused = true;
  }

  if (std::fabs(nearest) < 1e8L) {
    const auto whole = static_cast<int64_t>(nearest);
    Check(text == korvu::IntToStr(whole), "a fixed-point text below 10^8 is not the nearest whole");
    Check(!refused && read == whole, "RoundThroughFixed8 does not read back the nearest whole");
    return;
  }
  Check(refused, "RoundThroughFixed8 accepted an exponent form");
  const std::size_t e = text.find('E');
  Check(e != std::string::npos, "a fixed-point text from 10^8 on has no exponent");
  std::string mantissa = text.substr(0, e);
  const std::string exponent = text.substr(e + 1);
  Check(!exponent.empty() && exponent.find_first_not_of("0123456789") == std::string::npos,
        "the exponent is not plain digits");
  const std::size_t sep = mantissa.find(separator);
  if (sep != std::string::npos) {
    Check(mantissa.back() != '0', "the mantissa ends in a zero");
    mantissa[sep] = '.';
  }
  const std::size_t digits = mantissa.size() - (mantissa[0] == '-') - (sep != std::string::npos);
  Check(digits >= 1 && digits <= 8, "the mantissa does not hold 1 to 8 digits");
  const long double m = std::fabs(std::strtold(mantissa.c_str(), nullptr));
  Check(m >= 1 && m < 10, "the mantissa is not from 1 to below 10");
  const long double shown = std::strtold((mantissa + "E" + exponent).c_str(), nullptr);
  const long double unit = std::pow(10.0L, std::stol(exponent) - 7);  // one unit of the 8th digit
  Check(std::fabs(shown - static_cast<long double>(value)) <= unit * 0.5L * (1 + 1e-15L),
        "the exponent form is further than half a unit from the value");
  Check((value < 0) == (text[0] == '-'), "the exponent form has the wrong sign");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckInteger(text);
  CheckDecimal(text, '.');
  CheckDecimal(text, ',');
  if (size >= sizeof(double)) {
    double value = 0;
    std::memcpy(&value, data, sizeof value);
    CheckFixed(value, size > sizeof(double) && data[sizeof(double)] == ',' ? ',' : '.');
  }
  return 0;
}
