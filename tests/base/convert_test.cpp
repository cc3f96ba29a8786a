// The integer and decimal rules, the two rounding rules of the money path,
// and the explicit overflow checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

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
    // Powers of ten beyond 10^27 are not exact in extended precision; the
    // rule only promises the nearest few units in the last place there.
    if (c.value > 1e27L) {
      EXPECT_NEAR(value / c.value, 1.0L, 1e-17L) << "'" << c.text << "'";
    } else {
      EXPECT_EQ(value, c.value) << "'" << c.text << "'";
    }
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

TEST(IntToStrTest, Forms) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-3200), "-3200");
  EXPECT_EQ(IntToStr(INT32_MIN), "-2147483648");
  EXPECT_EQ(FirstBytes("abc", 6), "abc");
  EXPECT_EQ(FirstBytes("\x83\x8F\x83\x43\x83\x68", 5), "\x83\x8F\x83\x43\x83");
}

}  // namespace
}  // namespace korvu
