// Text and number conversions that every rule of the pass relies on.
//
// Lengths count bytes; a blank is the byte 0x20 only. Extended precision is
// the x87 long double with a 64-bit significand; every real that the run
// record stores is a double, converted explicitly with ToDouble(), which
// raises the overflow error instead of producing an infinity.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvu {

using Extended = long double;
static_assert(LDBL_MANT_DIG == 64, "extended precision needs the x87 80-bit long double");

// Integer value of a text: leading blanks, one optional sign, then decimal
// digits or "$", "x", "X", "0x", "0X" and up to 8 significant hexadecimal
// digits; nothing after the digits. Raises EConvertError.
int32_t StrToInt(std::string_view text);
// The same rule; a text that does not convert gives def.
int32_t StrToIntDef(std::string_view text, int32_t def);
// True and *value set when text converts under the integer rule.
bool TryStrToInt(std::string_view text, int32_t* value);

// Decimal value of a text in extended precision, with separator as the
// decimal separator. Raises EConvertError.
Extended StrToFloat(std::string_view text, char separator);
bool TryStrToFloat(std::string_view text, char separator, Extended* value);

// Decimal text of an integer: "-" for negatives, no leading zeros.
std::string IntToStr(int64_t value);

// value with its thousands grouped by commas, for people to read
// ("-1,234,500"); never for a file or a value that is read back.
std::string GroupedDigits(int64_t value);

// The first n bytes of text (the whole text when shorter); a double-byte
// character at the cut is split.
std::string FirstBytes(std::string_view text, std::size_t n);

// RoundThroughFixed8 by writing the text and reading it back.
int32_t RoundThroughFixed8ByText(double value, char separator);
// The text that RoundThroughFixed8 writes before reading it back.
std::string FixedText8(double value, char separator);

namespace convert_detail {
[[noreturn]] void ThrowOverflow();
[[noreturn]] void ThrowOutOfRange(int64_t value);
}  // namespace convert_detail

// Rounds an extended value to the nearest double; raises EOverflow when the
// result is beyond the double range.
inline double ToDouble(Extended value) {
  const double rounded = static_cast<double>(value);
  // Also when the extended arithmetic before it overflowed already: an
  // infinity is never a value of the run record.
  if (std::isinf(rounded)) convert_detail::ThrowOverflow();
  return rounded;
}

// The integer part of an extended value, as std::trunc gives it (the sign of
// a zero, infinities and NaN included), without switching the x87 rounding
// mode to toward-zero and back as std::trunc does: two control-word loads
// that cost more than the rest of a stake's arithmetic. frndint rounds to
// one of the two integers beside the value under whatever mode is set, so
// one step down where it went above gives the floor of the magnitude, which
// is its integer part; below 2^63 that step is exact, and from there on every
// extended value is a whole number already.
inline Extended TruncExtended(Extended value) {
  const auto magnitude_part = [](Extended magnitude) {
    const Extended nearest = std::rint(magnitude);
    return nearest > magnitude ? nearest - 1.0L : nearest;
  };
  return value < 0 ? -magnitude_part(-value) : magnitude_part(value);
}

// A 64-bit intermediate result as a ledger integer; raises ERangeError with
// the value when it leaves the signed 32-bit range.
inline int32_t CheckedInt32(int64_t value) {
  if (value < INT32_MIN || value > INT32_MAX) convert_detail::ThrowOutOfRange(value);
  return static_cast<int32_t>(value);
}

// A whole number written as fixed-point decimal text with at most 8
// significant digits and no decimals, then read back as an integer: halves
// go away from zero. Values whose rounded magnitude has more than 8 digits
// come out in exponent form ("1E8", "1.2345679E8"), which does not read
// back: EConvertError with that text.
//
// A value whose rounded magnitude has at most 8 digits is rounded here
// without the text, to the integer the text would read back as; every
// other value (and NaN) takes the text route, RoundThroughFixed8ByText.
inline int32_t RoundThroughFixed8(double value, char separator) {
  const double magnitude = std::fabs(value);
  if (magnitude < 100000000.0) {  // false for NaN
    const double whole = std::floor(magnitude);
    const int32_t rounded = static_cast<int32_t>(whole) + (magnitude - whole >= 0.5 ? 1 : 0);
    if (rounded < 100000000) return value < 0 ? -rounded : rounded;
  }
  return RoundThroughFixed8ByText(value, separator);
}
}  // namespace korvu
