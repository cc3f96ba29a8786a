// The integer and decimal rules, the two rounding rules of the money path,
// and the explicit overflow checks.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/Convert.h"
#include "base/Exceptions.h"
#include "base/Texts.h"

namespace korvu {
namespace {

struct IntCase {
  const char* text;
  bool ok;
  int32_t value;
};

TEST(StrToIntTest, AcceptedAndRefusedForms) {
  const IntCase cases[] = {
      {" 42", true, 42},         {"+7", true, 7},
      {"$1F", true, 31},         {"0x1F", true, 31},
      {"0X1f", true, 31},        {"x1F", true, 31},
      {"X1F", true, 31},         {"$FFFFFFFF", true, -1},
      {"$80000000", true, INT32_MIN}, {"$000000001", true, 1},  // leading zeros are not significant
      {"-2147483648", true, INT32_MIN}, {"2147483647", true, INT32_MAX},
      {"007", true, 7},          {"-0", true, 0},
      {"42 ", false, 0},         {"- 7", false, 0},
      {"1,000", false, 0},       {"2147483648", false, 0},
      {"-2147483649", false, 0}, {"$100000000", false, 0},
      {"", false, 0},            {" ", false, 0},
      {"+", false, 0},           {"$", false, 0},
      {"0x", false, 0},          {"12a", false, 0},
      {"\t5", false, 0},         {"1.0", false, 0},
      {"99999999999999999999", false, 0},
  };
  for (const IntCase& c : cases) {
    int32_t value = 12345;
    EXPECT_EQ(TryStrToInt(c.text, &value), c.ok) << "'" << c.text << "'";
    if (c.ok) {
      EXPECT_EQ(value, c.value) << "'" << c.text << "'";
    }
  }
}

TEST(StrToIntTest, FailureCarriesTheTextAsPassed) {
  try {
    StrToInt("12.0");
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), Format(texts::kNotAnInteger, "12.0"));
  }
  EXPECT_EQ(StrToIntDef("abc", -9), -9);
  EXPECT_EQ(StrToIntDef("$1F4", -9), 500);
}

struct FloatCase {
  const char* text;
  bool ok;
  long double value;
};

TEST(StrToFloatTest, AcceptedAndRefusedForms) {
  const FloatCase cases[] = {
      {" 12.5 ", true, 12.5L}, {"-.5", true, -0.5L},  {"1e3", true, 1000.0L},
      {"1E", true, 1.0L},      {"1E+", true, 1.0L},   {".", true, 0.0L},
      {"+3", true, 3.0L},      {"2.", true, 2.0L},    {"1.5E-1", true, 0.15L},
      {"0.0", true, 0.0L},     {"1E500", true, 1e500L}, {"1E600", true, 1e600L},
      {"1,5", false, 0},       {"", false, 0},        {" ", false, 0},
      {"-", false, 0},         {"e5", false, 0},      {"1e5x", false, 0},
      {"1 .5", false, 0},      {"- 1", false, 0},     {"0x10", false, 0},
      {"INF", false, 0},       {"1E5000", false, 0},  {"1E4999", false, 0},
      {"1..2", false, 0},      {"1e3.5", false, 0},
  };
  for (const FloatCase& c : cases) {
    long double value = -77;
    EXPECT_EQ(TryStrToFloat(c.text, '.', &value), c.ok) << "'" << c.text << "'";
    if (!c.ok) continue;
    // The compiler's literals are the nearest extended values; so is the
    // rule's result, powers beyond 10^27 included.
    EXPECT_EQ(value, c.value) << "'" << c.text << "'";
  }
}

TEST(StrToFloatTest, DigitsAccumulateThenDivideByAnExactPowerOfTen) {
  // 12 / 10 in extended precision, not the double nearest to 1.2.
  EXPECT_EQ(StrToFloat("1.2", '.'), 12.0L / 10.0L);
  EXPECT_EQ(StrToFloat("0.9", '.'), 0.9L);
  EXPECT_EQ(StrToFloat("8.25", '.'), 8.25L);
  // Huge digit counts: 5000 digits overflow the extended range; 5000 zeros
  // after the separator give a number too small to hold, which is 0.
  long double huge = 0;
  EXPECT_FALSE(TryStrToFloat(std::string(5000, '9'), '.', &huge));
  long double tiny = -1;
  EXPECT_TRUE(TryStrToFloat("0." + std::string(5000, '0') + "1", '.', &tiny));
  EXPECT_EQ(tiny, 0.0L);
}

// --- The rule's result against exact rational arithmetic --------------------
//
// The rule accumulates the digits as value * 10 + digit in extended precision
// (exact up to 2^64, rounded at each step beyond) and then scales by 10^p,
// p being the exponent less the digits after the separator; the result is
// the accumulated value times 10^p rounded once. The check below knows
// nothing of how the code computes that: it takes the code's result r and
// proves, in whole numbers, that the exact value lies between the midpoints
// from r to its two neighbours (on a midpoint only when r's last bit is 0).

// A non-negative whole number of any size, little-endian 32-bit limbs.
struct Whole {
  std::vector<uint32_t> limbs;

  static Whole Of(uint64_t v) {
    Whole w;
    for (; v != 0; v >>= 32) w.limbs.push_back(static_cast<uint32_t>(v));
    return w;
  }
  Whole& Times(uint32_t factor) {
    uint64_t carry = 0;
    for (uint32_t& limb : limbs) {
      const uint64_t product = uint64_t{limb} * factor + carry;
      limb = static_cast<uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs.push_back(static_cast<uint32_t>(carry));
    return *this;
  }
  Whole& TimesPowerOfTen(int64_t n) {
    for (; n >= 9; n -= 9) Times(1000000000u);
    for (; n > 0; --n) Times(10);
    return *this;
  }
  Whole& TimesPowerOfTwo(int64_t n) {
    for (; n >= 16; n -= 16) Times(1u << 16);
    if (n > 0) Times(1u << n);
    return *this;
  }
  Whole& Plus(const Whole& other) {
    uint64_t carry = 0;
    for (std::size_t i = 0; i < std::max(limbs.size(), other.limbs.size()) || carry != 0; ++i) {
      if (i == limbs.size()) limbs.push_back(0);
      const uint64_t sum = uint64_t{limbs[i]} + (i < other.limbs.size() ? other.limbs[i] : 0) + carry;
      limbs[i] = static_cast<uint32_t>(sum);
      carry = sum >> 32;
    }
    return *this;
  }
  friend int Compare(const Whole& a, const Whole& b) {
    std::size_t na = a.limbs.size(), nb = b.limbs.size();
    while (na > 0 && a.limbs[na - 1] == 0) --na;
    while (nb > 0 && b.limbs[nb - 1] == 0) --nb;
    if (na != nb) return na < nb ? -1 : 1;
    for (std::size_t i = na; i-- > 0;) {
      if (a.limbs[i] != b.limbs[i]) return a.limbs[i] < b.limbs[i] ? -1 : 1;
    }
    return 0;
  }
};

// A non-negative dyadic number: whole * 2^exponent.
struct Dyadic {
  Whole whole;
  int64_t exponent = 0;
};

// A finite non-negative extended value, exactly.
Dyadic DyadicOf(long double x) {
  int e = 0;
  const long double f = std::frexp(x, &e);
  return {Whole::Of(static_cast<uint64_t>(std::ldexp(f, 64))), int64_t{e} - 64};
}

// The exact midpoint of two finite non-negative extended values.
Dyadic Midpoint(long double a, long double b) {
  Dyadic x = DyadicOf(a), y = DyadicOf(b);
  const int64_t low = std::min(x.exponent, y.exponent);
  x.whole.TimesPowerOfTwo(x.exponent - low);
  y.whole.TimesPowerOfTwo(y.exponent - low);
  return {x.whole.Plus(y.whole), low - 1};
}

// The exact value digits * 10^power, compared with a dyadic number.
int CompareExact(long double digits, int64_t power, const Dyadic& other) {
  Dyadic value = DyadicOf(digits);
  Whole right = other.whole;
  if (power >= 0) {
    value.whole.TimesPowerOfTen(power);
  } else {
    right.TimesPowerOfTen(-power);
  }
  const int64_t low = std::min(value.exponent, other.exponent);
  value.whole.TimesPowerOfTwo(value.exponent - low);
  right.TimesPowerOfTwo(other.exponent - low);
  return Compare(value.whole, right);
}

// Whether r is the extended value nearest to digits * 10^power (digits > 0),
// ties to the even last bit; an infinity when the value rounds beyond the
// largest finite one.
testing::AssertionResult IsNearest(long double r, long double digits, int64_t power) {
  // Half a unit above the largest finite value, (2^64 - 1) * 2^16320: from
  // there on (a tie goes to the even 2^16384) the value rounds to infinity.
  Dyadic overflow = DyadicOf(std::numeric_limits<long double>::max());
  overflow.whole.TimesPowerOfTwo(1).Plus(Whole::Of(1));
  overflow.exponent -= 1;
  if (std::isinf(r)) {
    if (CompareExact(digits, power, overflow) >= 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "an infinity for a value within range";
  }
  int e = 0;
  const bool even = r == 0 || (static_cast<uint64_t>(std::ldexp(std::frexp(r, &e), 64)) & 1u) == 0;
  if (r != 0) {
    const int low = CompareExact(digits, power, Midpoint(std::nextafter(r, 0.0L), r));
    if (low < 0 || (low == 0 && !even)) {
      return testing::AssertionFailure() << "the value lies nearer the extended value below";
    }
  }
  const long double above = std::nextafter(r, std::numeric_limits<long double>::infinity());
  const int high = std::isinf(above) ? CompareExact(digits, power, overflow)
                                     : CompareExact(digits, power, Midpoint(r, above));
  if (high > 0 || (high == 0 && !even)) {
    return testing::AssertionFailure() << "the value lies nearer the extended value above";
  }
  return testing::AssertionSuccess();
}

// A decimal text made of digits with the separator after `whole` of them
// and an exponent, with the rule's accumulated digits and power of ten.
struct DecimalText {
  std::string text;
  long double digits = 0;  // accumulated as the rule does
  int64_t power = 0;
};

DecimalText MakeText(const std::string& digits, std::size_t whole, const std::string& exponent) {
  DecimalText t;
  t.text = digits.substr(0, whole) + "." + digits.substr(whole) + exponent;
  for (const char c : digits) t.digits = t.digits * 10 + (c - '0');
  const int64_t e = exponent.empty() ? 0 : std::stoll(exponent.substr(1));
  t.power = e - static_cast<int64_t>(digits.size() - whole);
  return t;
}

// Checks the rule's reading of t: the nearest extended value of the
// accumulated digits times 10^p, or refused exactly when that rounds beyond
// the extended range.
void ExpectNearest(const DecimalText& t) {
  long double value = -1;
  const bool accepted = TryStrToFloat(t.text, '.', &value);
  if (t.digits == 0) {
    EXPECT_TRUE(accepted && value == 0) << t.text;
    return;
  }
  EXPECT_TRUE(IsNearest(accepted ? value : std::numeric_limits<long double>::infinity(), t.digits,
                        t.power))
      << t.text.substr(0, 60) << (t.text.size() > 60 ? "..." : "") << " (p = " << t.power << ")";
}

TEST(StrToFloatTest, ResultIsTheAccumulatedDigitsTimesTheExactPowerRoundedOnce) {
  // The check itself: 1.2 is 12 / 10 rounded once, and neither neighbour of
  // it passes.
  const long double r = StrToFloat("1.2", '.');
  ASSERT_TRUE(IsNearest(r, 12, -1));
  EXPECT_FALSE(IsNearest(std::nextafter(r, 0.0L), 12, -1));
  EXPECT_FALSE(IsNearest(std::nextafter(r, 2.0L), 12, -1));
  EXPECT_FALSE(IsNearest(std::numeric_limits<long double>::infinity(), 1, 4932));
  EXPECT_TRUE(IsNearest(std::numeric_limits<long double>::infinity(), 2, 4932));

  const std::string nines40(40, '9');
  const DecimalText cases[] = {
      // 0.9 with 42 zeros: the 43 digits accumulate (rounding past 2^64) to a
      // little more than 9 * 10^42, so the value is just above 0.9 rounded.
      MakeText("09" + std::string(42, '0'), 1, ""),
      MakeText("1", 1, "E28"), MakeText("1", 1, "E-28"), MakeText("1", 1, "E500"),
      MakeText("1", 1, "E-500"), MakeText("123456789", 1, "E4000"),
      MakeText("123456789", 1, "E-4000"),
      // The ends of the extended range: the largest value, just beyond it,
      // the least normal, subnormals, half the least subnormal and below.
      MakeText("11897314953572317650", 1, "E4932"), MakeText("11897314953572317651", 1, "E4932"),
      MakeText("2", 1, "E4932"), MakeText("33621031431120935063", 1, "E-4932"),
      MakeText("1", 1, "E-4940"), MakeText("36451995318824746025", 1, "E-4951"),
      MakeText("18225997659412373012", 1, "E-4951"), MakeText("18225997659412373013", 1, "E-4951"),
      MakeText("1", 1, "E-4952"),
      // Long digit strings: rounded while they accumulate, then scaled.
      MakeText(nines40, 1, "E-60"), MakeText(nines40, 40, "E-4999"), MakeText(nines40, 40, "E4892"),
      MakeText(nines40, 0, "E4999"), MakeText(std::string(200, '7'), 3, "E-4000"),
      MakeText("1" + std::string(4000, '0'), 1, "E-4999"),
      MakeText(std::string(4900, '3'), 4900, "E-4999"),
  };
  for (const DecimalText& t : cases) ExpectNearest(t);

  // The visible consequence: that 0.9 is a hit (above 0.9), the plain 0.9 is not.
  EXPECT_GT(StrToFloat(cases[0].text, '.'), 0.9L);
  EXPECT_EQ(StrToFloat("0.9", '.'), 0.9L);
}

TEST(StrToFloatTest, RandomTextsAgainstExactArithmetic) {
  std::mt19937_64 random(20240611);
  for (int i = 0; i < 3000; ++i) {
    // 1 to 45 digits (past 19 the accumulation rounds), the separator
    // anywhere, exponents over the whole range the rule reads.
    const int count = 1 + static_cast<int>(random() % 45);
    std::string digits;
    for (int d = 0; d < count; ++d) digits += static_cast<char>('0' + random() % 10);
    const std::size_t whole = random() % (digits.size() + 1);
    const int64_t e = static_cast<int64_t>(random() % 9999) - 4999;
    const std::string exponent = random() % 8 == 0 ? "" : "E" + std::to_string(e);
    ExpectNearest(MakeText(digits, whole, exponent));
  }
}

TEST(StrToFloatTest, TheSeparatorIsTheUsersOne) {
  EXPECT_EQ(StrToFloat("1,5", ','), 1.5L);
  EXPECT_THROW(StrToFloat("1.5", ','), EConvertError);
  try {
    StrToFloat("abc", '.');
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), Format(texts::kNotADecimal, "abc"));
  }
}

TEST(ToDoubleTest, OverflowIsAnErrorNotAnInfinity) {
  EXPECT_EQ(ToDouble(1.5L), 1.5);
  EXPECT_THROW(ToDouble(1e400L), EOverflow);
  EXPECT_THROW(ToDouble(-1e400L), EOverflow);
  // An extended product that overflowed already.
  EXPECT_THROW(ToDouble(1e4932L * 600), EOverflow);
  EXPECT_EQ(ToDouble(1e-400L), 0.0);  // underflow is no error
}

// The same extended number, the sign of a zero included (NaN: any NaN).
bool SameExtended(Extended a, Extended b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::memcmp(&a, &b, 10) == 0;  // the 80 bits, not the padding
}

TEST(TruncExtendedTest, IsStdTruncUnderEveryRoundingMode) {
  std::vector<Extended> values = {0.0L, -0.0L, 0.25L, -0.25L, 0.5L, -0.5L, 0.75L, -0.75L, 1.0L,
                                  -1.0L, 1.5L, -1.5L, 2.5L, -2.5L, 0x1p63L - 0.5L, -(0x1p63L - 0.5L),
                                  0x1p63L, 0x1p64L + 2048.0L, std::numeric_limits<Extended>::denorm_min(),
                                  -std::numeric_limits<Extended>::denorm_min(),
                                  std::numeric_limits<Extended>::max(), -std::numeric_limits<Extended>::max(),
                                  std::numeric_limits<Extended>::infinity(),
                                  -std::numeric_limits<Extended>::infinity(),
                                  std::numeric_limits<Extended>::quiet_NaN()};
  // Random significands at every exponent where a fraction can be, whole
  // numbers and their neighbours, halves.
  std::mt19937_64 random(11);
  for (int i = 0; i < 100000; ++i) {
    const uint64_t significand = random() | (uint64_t{1} << 63);
    const int exponent = static_cast<int>(random() % 80) - 72;
    Extended v = std::ldexp(static_cast<Extended>(significand), exponent);
    if (random() % 2 == 0) v = -v;
    values.push_back(v);
    const Extended whole = static_cast<Extended>(static_cast<int64_t>(random() % 4000000000u)) - 2e9L;
    values.push_back(whole);
    values.push_back(std::nextafter(whole, 1e30L));
    values.push_back(std::nextafter(whole, -1e30L));
    values.push_back(whole + 0.5L);
  }
  const int saved = std::fegetround();
  for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    ASSERT_EQ(std::fesetround(mode), 0);
    int wrong = 0;
    for (Extended v : values) {
      if (!SameExtended(TruncExtended(v), std::trunc(v)) && ++wrong <= 5) {
        ADD_FAILURE() << "mode " << mode << ": " << static_cast<double>(v);
      }
    }
    EXPECT_EQ(wrong, 0) << "mode " << mode;
  }
  std::fesetround(saved);
}

TEST(CheckedInt32Test, RangeEnds) {
  EXPECT_EQ(CheckedInt32(INT32_MAX), INT32_MAX);
  EXPECT_EQ(CheckedInt32(INT32_MIN), INT32_MIN);
  EXPECT_THROW(CheckedInt32(int64_t{INT32_MAX} + 1), ERangeError);
  EXPECT_THROW(CheckedInt32(int64_t{INT32_MIN} - 1), ERangeError);
}

struct FixedCase {
  double value;
  const char* text;
};

TEST(FixedText8Test, HalvesAwayFromZeroAndExponentFormPastEightDigits) {
  const FixedCase cases[] = {
      {252.5, "253"},          {151.5, "152"},         {-252.5, "-253"},
      {0.4, "0"},              {-0.4, "0"},            {0.5, "1"},
      {0.49999999999999994, "0"},                      {99999999.4, "99999999"},
      {99999999.5, "1E8"},     {100000000.0, "1E8"},   {123456789.0, "1.2345679E8"},
      {-123456789.0, "-1.2345679E8"},                  {999999995.0, "1E9"},
      {120000000.0, "1.2E8"},  {1e20, "1E20"},         {1.5e300, "1.5E300"},
  };
  for (const FixedCase& c : cases) {
    EXPECT_EQ(FixedText8(c.value, '.'), c.text) << c.value;
  }
  EXPECT_EQ(FixedText8(123456789.0, ','), "1,2345679E8");
}

TEST(FixedText8Test, ReadingBackFailsForTheExponentForm) {
  EXPECT_EQ(RoundThroughFixed8(99999999.4, '.'), 99999999);
  EXPECT_EQ(RoundThroughFixed8(-2.5, '.'), -3);
  try {
    RoundThroughFixed8(123456789.0, '.');
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), Format(texts::kNotAnInteger, "1.2345679E8"));
  }
}

// The integer rounding of RoundThroughFixed8 gives what its text route reads
// back, the same value or the same refusal with the same message.
TEST(FixedText8Test, IntegerRoundingEqualsTheTextRoute) {
  const auto same = [](double v) {
    std::string fast_error, text_error;
    int32_t fast = 0, text = 0;
    try {
      fast = RoundThroughFixed8(v, ',');
    } catch (const EConvertError& e) {
      fast_error = e.Message();
    }
    try {
      text = RoundThroughFixed8ByText(v, ',');
    } catch (const EConvertError& e) {
      text_error = e.Message();
    }
    EXPECT_EQ(fast, text) << std::hexfloat << v;
    EXPECT_EQ(fast_error, text_error) << std::hexfloat << v;
  };
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> values = {0.0, -0.0, std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::quiet_NaN(), inf, -inf, 2147483647.0,
                                2147483648.0, -2147483649.0, 1e300, -1e300};
  // Halves, the doubles on either side of them, and the 8-digit end.
  for (double base : {0.0, 1.0, 2.0, 99.0, 12345.0, 1048575.0, 9999999.0, 16777215.0, 67108863.0,
                      99999998.0, 99999999.0, 100000000.0, 100000001.0, 134217727.0}) {
    for (double x : {base, base + 0.5}) {
      for (double v : {x, std::nextafter(x, -inf), std::nextafter(x, inf)}) {
        values.push_back(v);
        values.push_back(-v);
      }
    }
  }
  std::mt19937_64 random(8);
  for (int i = 0; i < 200000; ++i) {
    const uint64_t bits = random();
    double v = 0;
    switch (i % 3) {
      case 0:  // any magnitude up to 2^32
        v = std::ldexp(double(bits >> 11), int(random() % 85) - 85 + 32);
        break;
      case 1:  // a whole number and a half, or next to one
        v = double(bits % 200000000) + (random() % 2 ? 0.5 : 0.0);
        v = random() % 3 == 0 ? v : std::nextafter(v, random() % 2 ? inf : -inf);
        break;
      default:  // any double
        std::memcpy(&v, &bits, sizeof v);
        break;
    }
    values.push_back(random() % 2 ? v : -v);
  }
  for (double v : values) same(v);
}

TEST(IntToStrTest, Forms) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-3200), "-3200");
  EXPECT_EQ(IntToStr(INT32_MIN), "-2147483648");
  EXPECT_EQ(FirstBytes("abc", 6), "abc");
  EXPECT_EQ(FirstBytes("\x83\x8F\x83\x43\x83\x68", 5), "\x83\x8F\x83\x43\x83");
}

}  // namespace
}  // namespace korvu
