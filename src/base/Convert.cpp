#include "base/Convert.h"

#include <algorithm>
#include <bit>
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

// 10^n in extended precision by repeated squaring, for n up to
// kExactPowers: every factor and product is then a whole number of at most
// 64 significant bits (10^27 = 5^27 * 2^27, and 5^27 < 2^64), so exact.
constexpr int64_t kExactPowers = 27;
Extended ExactPowerOfTen(int64_t n) {
  Extended result = 1.0L;
  Extended base = 10.0L;
  while (n != 0) {
    if (n & 1) result *= base;
    n >>= 1;
    if (n != 0) base *= base;
  }
  return result;
}

// A non-negative whole number of any size in little-endian 32-bit limbs,
// with just what an exact power of five and one quotient need.
class Natural {
 public:
  explicit Natural(uint64_t value) {
    for (; value != 0; value >>= 32) limbs_.push_back(static_cast<uint32_t>(value));
  }

  void Multiply(uint32_t factor) {
    uint64_t carry = 0;
    for (uint32_t& limb : limbs_) {
      const uint64_t product = uint64_t{limb} * factor + carry;
      limb = static_cast<uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<uint32_t>(carry));
  }
  // 5^n times this number.
  void MultiplyByPowerOfFive(int64_t n) {
    constexpr uint32_t kFive13 = 1220703125;  // 5^13, the largest power of five in 32 bits
    for (; n >= 13; n -= 13) Multiply(kFive13);
    uint32_t rest = 1;
    for (; n > 0; --n) rest *= 5;
    Multiply(rest);
  }
  void ShiftLeft(int64_t bits) {
    if (limbs_.empty() || bits == 0) return;
    const std::size_t words = static_cast<std::size_t>(bits / 32);
    const int rest = static_cast<int>(bits % 32);
    if (rest != 0) {
      uint32_t carry = 0;
      for (uint32_t& limb : limbs_) {
        const uint32_t next = limb >> (32 - rest);
        limb = (limb << rest) | carry;
        carry = next;
      }
      if (carry != 0) limbs_.push_back(carry);
    }
    limbs_.insert(limbs_.begin(), words, 0u);
  }
  void ShiftRightOne() {
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      const uint32_t high = i + 1 < limbs_.size() ? limbs_[i + 1] << 31 : 0u;
      limbs_[i] = (limbs_[i] >> 1) | high;
    }
    Trim();
  }
  // this - other; other is not larger.
  void Subtract(const Natural& other) {
    int64_t borrow = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      int64_t difference = int64_t{limbs_[i]} - borrow - (i < other.limbs_.size() ? other.limbs_[i] : 0);
      borrow = difference < 0 ? 1 : 0;
      limbs_[i] = static_cast<uint32_t>(difference + (borrow << 32));
    }
    Trim();
  }
  int Compare(const Natural& other) const {
    if (limbs_.size() != other.limbs_.size()) return limbs_.size() < other.limbs_.size() ? -1 : 1;
    for (std::size_t i = limbs_.size(); i-- > 0;) {
      if (limbs_[i] != other.limbs_[i]) return limbs_[i] < other.limbs_[i] ? -1 : 1;
    }
    return 0;
  }
  bool IsZero() const { return limbs_.empty(); }
  bool IsOne() const { return limbs_.size() == 1 && limbs_[0] == 1; }
  int64_t BitLength() const {
    if (limbs_.empty()) return 0;
    return static_cast<int64_t>(limbs_.size() - 1) * 32 + std::bit_width(limbs_.back());
  }
  // Bit i (0 for every bit above the top and for negative i).
  bool Bit(int64_t i) const {
    if (i < 0 || i >= static_cast<int64_t>(limbs_.size()) * 32) return false;
    return (limbs_[static_cast<std::size_t>(i / 32)] >> (i % 32)) & 1u;
  }
  // Whether any bit below bit i is set.
  bool AnyBitBelow(int64_t i) const {
    for (int64_t b = 0; b < i && b < static_cast<int64_t>(limbs_.size()) * 32; b += 32) {
      const uint32_t limb = limbs_[static_cast<std::size_t>(b / 32)];
      const uint32_t mask = i - b >= 32 ? ~0u : (1u << (i - b)) - 1u;
      if ((limb & mask) != 0) return true;
    }
    return false;
  }
  // The 64 bits from bit `from` upward.
  uint64_t Bits64(int64_t from) const {
    uint64_t bits = 0;
    for (int b = 63; b >= 0; --b) bits = (bits << 1) | (Bit(from + b) ? 1u : 0u);
    return bits;
  }
  void SetBit(int64_t i) {
    const auto word = static_cast<std::size_t>(i / 32);
    if (limbs_.size() <= word) limbs_.resize(word + 1, 0u);
    limbs_[word] |= 1u << (i % 32);
  }

 private:
  void Trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }
  std::vector<uint32_t> limbs_;
};

// The extended value nearest to numerator / denominator * 2^scale (ties to
// the even significand), both numbers positive: an infinity beyond the
// extended range, 0 or a subnormal below its normal range.
Extended NearestExtended(Natural numerator, const Natural& denominator, int64_t scale) {
  constexpr int64_t kSignificandBits = 64;
  constexpr int64_t kLowestUnit = -16445;  // the exponent of the least subnormal, 2^-16445

  // The quotient as a whole number of at least 66 bits, with whether
  // anything was left over: two bits beyond the significand decide the
  // rounding, the remainder breaks a tie.
  bool remainder = false;
  Natural quotient(0);
  if (denominator.IsOne()) {
    quotient = std::move(numerator);
  } else {
    const int64_t widen = std::max<int64_t>(
        0, denominator.BitLength() - numerator.BitLength() + kSignificandBits + 2);
    numerator.ShiftLeft(widen);
    scale -= widen;
    // Long division, one quotient bit at a time from the top.
    const int64_t top = numerator.BitLength() - denominator.BitLength();
    Natural shifted = denominator;
    shifted.ShiftLeft(top);
    for (int64_t bit = top; bit >= 0; --bit) {
      if (numerator.Compare(shifted) >= 0) {
        numerator.Subtract(shifted);
        quotient.SetBit(bit);
      }
      shifted.ShiftRightOne();
    }
    remainder = !numerator.IsZero();
  }

  // The value is (quotient + a fraction) * 2^scale; keep the bits from the
  // unit of the result's last place upward: 64 significant bits, fewer in
  // the subnormal range.
  const int64_t leading = quotient.BitLength() - 1 + scale;
  const int64_t unit = std::max(leading - (kSignificandBits - 1), kLowestUnit);
  const int64_t dropped = unit - scale;  // at least 2 unless the quotient is exact
  int64_t exponent = unit;
  uint64_t significand = 0;
  if (dropped <= 0) {
    significand = quotient.Bits64(0) << -dropped;  // 64 bits or fewer: nothing to round
  } else {
    significand = quotient.Bits64(dropped);
    const bool half = quotient.Bit(dropped - 1);
    const bool beyond_half = remainder || quotient.AnyBitBelow(dropped - 1);
    if (half && (beyond_half || (significand & 1u) != 0)) {
      if (significand == UINT64_MAX) {
        significand = uint64_t{1} << 63;  // rounded up to the next power of two
        ++exponent;
      } else {
        ++significand;
      }
    }
  }
  return std::ldexp(static_cast<Extended>(significand), static_cast<int>(exponent));
}

// digits * 10^power rounded once to the nearest extended value: digits is
// the whole number that the digits of a decimal text accumulated to (at
// least 1, finite). An infinity when the result is beyond the extended
// range.
Extended ScaleByPowerOfTen(Extended digits, int64_t power) {
  if (power == 0) return digits;
  // Within 10^27 the power is exact, and one multiplication or division in
  // extended precision rounds the exact result once.
  if (power > 0 && power <= kExactPowers) return digits * ExactPowerOfTen(power);
  if (power < 0 && -power <= kExactPowers) return digits / ExactPowerOfTen(-power);

  // Beyond it, exactly: digits = m * 2^(e - 64) with a 64-bit m, and
  // 10^power = 5^power * 2^power.
  int binary_exponent = 0;
  const Extended fraction = std::frexp(digits, &binary_exponent);  // digits in [2^(e-1), 2^e)
  // Far beyond either end of the range the answer needs no arithmetic
  // (with a bit to spare for the rounding of the estimate).
  constexpr double kLog2Of10 = 3.321928094887362;
  const double log2_low = binary_exponent - 1 + static_cast<double>(power) * kLog2Of10;
  if (log2_low > 16384 + 2) return HUGE_VALL;
  if (log2_low < -16445 - 4) return 0.0L;

  const auto m = static_cast<uint64_t>(std::ldexp(fraction, 64));
  const int64_t scale = int64_t{binary_exponent} - 64 + power;
  Natural numerator(m);
  Natural denominator(1);
  if (power > 0) {
    numerator.MultiplyByPowerOfFive(power);
  } else {
    denominator.MultiplyByPowerOfFive(-power);
  }
  return NearestExtended(std::move(numerator), denominator, scale);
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

// Where a number's text starts: after its leading blanks and one optional
// sign, which sets *negative.
std::size_t SkipBlanksAndSign(std::string_view text, bool* negative) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  *negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  return i;
}

}  // namespace

bool TryStrToInt(std::string_view text, int32_t* value) {
  const std::size_t n = text.size();
  bool negative = false;
  std::size_t i = SkipBlanksAndSign(text, &negative);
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
  const std::size_t n = text.size();
  bool negative = false;
  std::size_t i = SkipBlanksAndSign(text, &negative);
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

  // digits is finite unless the digits alone left the extended range.
  if (!std::isfinite(digits)) return false;
  Extended result = digits;
  if (result != 0.0L) {
    result = ScaleByPowerOfTen(digits, exponent - decimals);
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

std::string GroupedDigits(int64_t value) {
  const bool negative = value < 0;
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  const std::string digits = std::to_string(magnitude);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

namespace convert_detail {

void ThrowOverflow() { throw EOverflow(std::string(texts::kOverflow)); }

void ThrowOutOfRange(int64_t value) { throw ERangeError(Format(texts::kOutOfRange, IntToStr(value))); }

}  // namespace convert_detail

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

int32_t RoundThroughFixed8ByText(double value, char separator) {
  const std::string text = FixedText8(value, separator);
  int32_t result = 0;
  if (!TryStrToInt(text, &result)) throw EConvertError(Format(texts::kNotAnInteger, text));
  return result;
}

}  // namespace korvu
