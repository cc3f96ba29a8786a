#include "base/Convert.h"

#include <cmath>
#include <vector>

#include "base/Exceptions.h"
#include "base/Texts.h"

namespace korvu {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// 10^n in extended precision by repeated squaring: exact up to 10^27.
Extended PowerOfTen(uint64_t n) {
  Extended result = 1.0L;
  Extended base = 10.0L;
  while (n != 0) {
    if (n & 1) result *= base;
    n >>= 1;
    if (n != 0) base *= base;
  }
  return result;
}

// The decimal digits of a non-negative whole number m * 2^e (e >= 0).
std::string WholeNumberDigits(uint64_t m, int e) {
  // Little-endian limbs of nine decimal digits each.
  std::vector<uint32_t> limbs;
  for (uint64_t v = m; v != 0; v /= 1000000000u) limbs.push_back(static_cast<uint32_t>(v % 1000000000u));
  if (limbs.empty()) limbs.push_back(0);
  for (int i = 0; i < e; ++i) {
    uint32_t carry = 0;
    for (auto& limb : limbs) {
      const uint64_t doubled = uint64_t{limb} * 2 + carry;
      limb = static_cast<uint32_t>(doubled % 1000000000u);
      carry = static_cast<uint32_t>(doubled / 1000000000u);
    }
    if (carry != 0) limbs.push_back(carry);
  }
  std::string digits = std::to_string(limbs.back());
  for (auto it = limbs.rbegin() + 1; it != limbs.rend(); ++it) {
    const std::string part = std::to_string(*it);
    digits.append(9 - part.size(), '0');
    digits += part;
  }
  return digits;
}

// |value| split into the exact decimal digits of its whole part and its
// (exact) fraction.
void SplitMagnitude(double value, std::string* whole_digits, double* fraction) {
  const double magnitude = std::fabs(value);
  const double whole = std::floor(magnitude);
  *fraction = magnitude - whole;
  int exponent = 0;
  const double mantissa = std::frexp(whole, &exponent);
  if (whole < 18446744073709551616.0) {  // below 2^64: exact in an integer
    *whole_digits = std::to_string(static_cast<uint64_t>(whole));
    return;
  }
  *whole_digits = WholeNumberDigits(static_cast<uint64_t>(std::ldexp(mantissa, 53)), exponent - 53);
}

}  // namespace

bool TryStrToInt(std::string_view text, int32_t* value) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i == n) return false;
  if (hex) {
    uint64_t v = 0;
    for (; i < n; ++i) {
      const int d = HexValue(text[i]);
      if (d < 0) return false;
      v = v * 16 + static_cast<uint64_t>(d);
      if (v > 0xFFFFFFFFu) return false;  // more than 8 significant digits
    }
    // From 80000000 hex on, the negative number with the same 32 bits; a "-"
    // before a hexadecimal prefix negates those 32 bits.
    const uint32_t bits = negative ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
    *value = static_cast<int32_t>(bits);
    return true;
  }
  int64_t v = 0;
  for (; i < n; ++i) {
    if (!IsDigit(text[i])) return false;
    v = v * 10 + (text[i] - '0');
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  if (v > INT32_MAX) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

int32_t StrToInt(std::string_view text) {
  int32_t value = 0;
  if (!TryStrToInt(text, &value)) throw EConvertError(Format(texts::kNotAnInteger, text));
  return value;
}

int32_t StrToIntDef(std::string_view text, int32_t def) {
  int32_t value = 0;
  return TryStrToInt(text, &value) ? value : def;
}

bool TryStrToFloat(std::string_view text, char separator, Extended* value) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == n || !(IsDigit(text[i]) || text[i] == separator)) return false;

  Extended digits = 0.0L;
  int64_t decimals = 0;
  for (; i < n && IsDigit(text[i]); ++i) digits = digits * 10.0L + (text[i] - '0');
  if (i < n && text[i] == separator) {
    for (++i; i < n && IsDigit(text[i]); ++i) {
      digits = digits * 10.0L + (text[i] - '0');
      ++decimals;
    }
  }
  int64_t exponent = 0;
  if (i < n && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    bool exponent_negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) {
      exponent_negative = text[i] == '-';
      ++i;
    }
    for (; i < n && IsDigit(text[i]); ++i) {
      if (exponent >= 500) return false;  // digits are read until 500 is reached
      exponent = exponent * 10 + (text[i] - '0');
    }
    if (exponent_negative) exponent = -exponent;
  }
  while (i < n && text[i] == ' ') ++i;
  if (i != n) return false;

  Extended result = digits;
  if (result != 0.0L) {
    const int64_t power = exponent - decimals;
    if (power > 0) {
      result *= PowerOfTen(static_cast<uint64_t>(power));
    } else if (power < 0) {
      result /= PowerOfTen(static_cast<uint64_t>(-power));
    }
    if (!std::isfinite(result)) return false;  // beyond the extended range
  }
  *value = negative ? -result : result;
  return true;
}

Extended StrToFloat(std::string_view text, char separator) {
  Extended value = 0.0L;
  if (!TryStrToFloat(text, separator, &value)) throw EConvertError(Format(texts::kNotADecimal, text));
  return value;
}

std::string IntToStr(int64_t value) { return std::to_string(value); }

std::string FirstBytes(std::string_view text, std::size_t n) {
  return std::string(text.substr(0, n));
}

double ToDouble(Extended value) {
  const double rounded = static_cast<double>(value);
  // Also when the extended arithmetic before it overflowed already: an
  // infinity is never a value of the run record.
  if (std::isinf(rounded)) throw EOverflow(std::string(texts::kOverflow));
  return rounded;
}

int32_t CheckedInt32(int64_t value) {
  if (value < INT32_MIN || value > INT32_MAX) {
    throw ERangeError(Format(texts::kOutOfRange, IntToStr(value)));
  }
  return static_cast<int32_t>(value);
}

std::string FixedText8(double value, char separator) {
  std::string whole;
  double fraction = 0;
  SplitMagnitude(value, &whole, &fraction);
  const bool negative = value < 0;

  if (whole.size() <= 8) {
    // Fits in 8 digits before rounding: round the fraction, halves away from zero.
    uint64_t rounded = std::stoull(whole) + (fraction >= 0.5 ? 1 : 0);
    if (rounded < 100000000u) {
      return (negative && rounded != 0 ? "-" : "") + std::to_string(rounded);
    }
    whole = std::to_string(rounded);  // 100000000: one digit more
    fraction = 0;
  }

  // Exponent form: 8 significant digits, halves away from zero (only the first
  // dropped digit decides, since any remainder makes it more than half).
  std::string kept = whole.substr(0, 8);
  int exponent = static_cast<int>(whole.size()) - 1;
  if (whole.size() > 8 && whole[8] >= '5') {
    int k = 7;
    while (k >= 0 && kept[k] == '9') kept[k--] = '0';
    if (k < 0) {
      kept = "10000000";
      ++exponent;
    } else {
      ++kept[k];
    }
  }
  while (kept.size() > 1 && kept.back() == '0') kept.pop_back();
  std::string text = negative ? "-" : "";
  text += kept[0];
  if (kept.size() > 1) {
    text += separator;
    text.append(kept, 1);
  }
  return text + "E" + std::to_string(exponent);
}

int32_t RoundThroughFixed8(double value, char separator) {
  const std::string text = FixedText8(value, separator);
  int32_t result = 0;
  if (!TryStrToInt(text, &result)) throw EConvertError(Format(texts::kNotAnInteger, text));
  return result;
}

}  // namespace korvu
