// The next stake: odds position, the MinOdd floor, the rounding to a
// multiple of 100 at exact boundaries, the no-odds branch and the failures.
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/CommandLine.h"
#include "base/Convert.h"
#include "base/DisplayFields.h"
#include "base/Exceptions.h"
#include "base/RunState.h"
#include "base/Texts.h"
#include "env/test/MemEnv.h"
#include "ledger/NextStake.h"
#include "ledger/SettingsBatches.h"
#include "support/recording_fields.h"

namespace korvu {
namespace {

using F = Field;

// 32 arguments; every odds position p holds "<p>.5" unless overridden, so a
// test sees which argument was taken.
TCommandLine MakeCommandLine(const std::map<int, std::string>& overrides = {}) {
  // The first seven arguments are fixed: position 4 is the race number "5" and position 7 the last
  // result "3.5". The odds follow at positions 8 to 32.
  std::vector<std::string> args = {"3", "AB", "x", "5", "4", "1015", "3.5"};
  for (int p = 8; p <= 32; ++p) args.push_back(std::to_string(p) + ".5");
  // Positions count from 1 as on the command line, so position 24 is element 23 of the vector. An
  // override outside 1 to 32 would write past the vector; callers keep to that range.
  for (const auto& [position, text] : overrides) args[static_cast<std::size_t>(position - 1)] = text;
  return TCommandLine("/opt/korvu/Korvu.exe", args);
}

// A run as it stands before the next stake, with the ledger of an earlier pass. R 4, Step 2, Bet
// 300 and Odd 6.6 all differ from what a booked step writes in these tests, so a value left alone
// can be told from one written. ExpectLedgerUntouched repeats these numbers; change both together.
TRunState MakeRun(const char* type, int32_t popularity, int32_t total, int32_t plus,
                  const char* min_odd) {
  TRunState run;
  // The race number is taken from this field and not from the command line, so a test of a bad
  // race number changes it here and leaves the arguments alone.
  run.Arg_r = "5";
  run.Ledger.Type = type;
  run.Ledger.Popularity = popularity;
  run.Ledger.Total = total;
  run.Ledger.Plus = plus;
  run.Ledger.MinOdd = min_odd;
  run.Ledger.Step = 2;
  run.Ledger.R = 4;
  run.Ledger.Bet = 300;
  run.Ledger.Odd = "6.6";
  run.Ledger.PN = 1000;
  // Values that no failed or skipped step may touch.
  run.NextOdds = -1;
  run.MinOddValue = -1;
  run.RawStake = -1;
  return run;
}

// Type U starts at position 23 for popularity 1, so popularity 2 reads 23 + 1 = 24. Tests that use
// this constant must build their run with "U" and 2, or their override lands on odds that are
// never read.
constexpr int kUPos = 24;  // "U" with popularity 2

struct StakeCase {
  int32_t total, plus;
  const char* odds;
  const char* min_odd;
  int32_t stake;
  double next_odds;
};

TEST(ComputeNextStakeTest, LeastMultipleOfHundredThatWinsBackTotalPlusPlus) {
  // The amount to win is S = total + plus, and the raw stake is S / (odds - 1), rounded up to a
  // multiple of 100. First row: 1000 / 2.4 = 416.7, so 500. Second row: 2.0 is raised to 2.5, and
  // 2500 / 1.5 = 1666.7 gives 1700.
  const StakeCase cases[] = {
      {0, 1000, "3.4", "1.0", 500, 3.4},
      {1500, 1000, "2.0", "2.5", 1700, 2.5},  // raised to MinOdd
      {3000, 1000, "5.0", "1.0", 1000, 5.0},  // exact quotient: not rounded up
      {300, 100, "5.0", "1.0", 100, 5.0},
      // 1.2, 1.7 and 1.4 have no exact base-2 form: the quotient lands just
      // above the multiple of 100 and takes the next one.
      {100, 0, "1.2", "1.0", 600, 1.2},
      {700, 0, "1.7", "1.0", 1100, 1.7},
      {200, 0, "1.4", "1.0", 600, 1.4},
      {0, 0, "3.0", "1.0", 0, 3.0},            // nothing to win: stake 0, still a step
      {1000, 0, "0.5", "0", -2000, 0.5},       // odds below 1.0
      {-250, 0, "2.0", "1.0", -200, 2.0},      // Q = -2.5 rounds toward zero
      {-50, 0, "2.0", "1.0", 0, 2.0},          // Q = -0.5 gives 0
      {1000, 0, "0", "2.0", 1000, 2.0},        // "0" is no marker: floored
      {1000, 0, "0.00", "2.0", 1000, 2.0},
      {1000, 0, "2.5", "2.5", 700, 2.5},       // equal values: no floor
      {1000, 0, " 3.0 ", "1.0", 500, 3.0},     // blanks around a number
  };
  for (const StakeCase& c : cases) {
    SCOPED_TRACE(std::string("odds '") + c.odds + "' MinOdd " + c.min_odd + " S " +
                 std::to_string(c.total + c.plus));
    RecordingFields fields;
    TRunState run = MakeRun("U", 2, c.total, c.plus, c.min_odd);
    ComputeNextStake(run, fields, MakeCommandLine({{kUPos, c.odds}}), '.');

    EXPECT_EQ(run.NextStake, c.stake);
    EXPECT_EQ(run.NextOdds, c.next_odds);
    EXPECT_EQ(run.Ledger.Bet, c.stake);
    // The stake joins the amount to recover as soon as it is computed: with total 1500 and stake
    // 1700 the ledger holds 3200.
    EXPECT_EQ(run.Ledger.Total, c.total + c.stake);
    EXPECT_EQ(run.Ledger.Step, 3);
    EXPECT_EQ(run.Ledger.R, 5);
    EXPECT_EQ(run.Ledger.Odd, c.odds);  // as given, never the floored number
    EXPECT_EQ(run.Ledger.PN, 1000);     // only the commit takes the stake off
    const std::vector<std::pair<Field, std::string>> expected = {
        {F::Edit_Type, "\x94\x6E\x98\x41  "},  // "馬連  "
        {F::Edit_nextBet, std::to_string(c.stake)},
        {F::Edit_Total3, std::to_string(c.total + c.stake)},
        {F::Edit_nextOdd, c.odds},
        {F::Edit_Plus, std::to_string(c.plus)},
        {F::Edit_nStep, "3"},
    };
    // The whole log is compared, so a missing field, an extra one or another order of writing
    // fails too.
    EXPECT_EQ(fields.log, expected);
  }
}

TEST(ComputeNextStakeTest, RawStakeAtTheBoundaries) {
  struct RawCase {
    int32_t total;
    const char* odds;
    double raw;
  };
  // In doubles 1.2 - 1 is slightly less than 0.2, so 100 / (1.2 - 1) comes out just above 500.
  // That tiny excess is why the table of stakes expects 600 for these odds.
  const RawCase cases[] = {
      {100, "1.2", 500.00000000000011},
      {4000, "5.0", 1000.0},
      {1000, "0.5", -2000.0},
  };
  for (const RawCase& c : cases) {
    SCOPED_TRACE(c.odds);
    RecordingFields fields;
    // A MinOdd of 0 never raises the odds used here, so even 0.5 reaches the division as it is:
    // 1000 / -0.5 = -2000.
    TRunState run = MakeRun("U", 2, c.total, 0, "0");
    ComputeNextStake(run, fields, MakeCommandLine({{kUPos, c.odds}}), '.');
    // The comparison is exact on purpose: a tolerance would hide the last-place excess that
    // decides between two multiples of 100.
    EXPECT_EQ(run.RawStake, c.raw);
  }
}

TEST(ComputeNextStakeTest, OddsPositionFollowsTypeAndPopularity) {
  struct PositionCase {
    const char* type;
    int32_t popularity;
    int32_t position;
    std::string shown_type;
    std::string name;
  };
  // Each type owns five positions in a row: T 8 to 12, F 13 to 17, W 18 to 22, U 23 to 27 and K 28
  // to 32. The position is the type's first one plus popularity - 1, so F with 3 gives 13 + 2 =
  // 15. The shown text is padded to 6 bytes and the type name to 12; both are Shift-JIS, two bytes
  // a character.
  const PositionCase cases[] = {
      {"T", 1, 8, "\x92\x50\x8F\x9F  ", "\x92\x50\x8F\x9F        "},           // 単勝
      {"F", 3, 15, "\x95\xA1\x8F\x9F  ", "\x95\xA1\x8F\x9F        "},          // 複勝
      {"W", 1, 18, "\x98\x67\x98\x41  ", "\x98\x67\x98\x41        "},          // 枠連
      {"U", 5, 27, "\x94\x6E\x98\x41  ", "\x94\x6E\x98\x41        "},          // 馬連
      {"K", 5, 32, "\x83\x8F\x83\x43\x83\x68", "\x83\x8F\x83\x43\x83\x68      "},  // ワイド
      // No range check on the popularity: 0 points at $h itself.
      {"T", 0, 7, "\x92\x50\x8F\x9F  ", "\x92\x50\x8F\x9F        "},
  };
  for (const PositionCase& c : cases) {
    SCOPED_TRACE(std::string(c.type) + std::to_string(c.popularity));
    RecordingFields fields;
    TRunState run = MakeRun(c.type, c.popularity, 1000, 0, "1.0");
    const TCommandLine command_line = MakeCommandLine();
    ComputeNextStake(run, fields, command_line, '.');
    EXPECT_EQ(run.OddsPos, c.position);
    EXPECT_EQ(run.TypeName, c.name);
    // The default odds differ at every position, so equal text proves that this very argument was
    // read and not a neighbour.
    EXPECT_EQ(run.Ledger.Odd, command_line.At(c.position));
    EXPECT_EQ(fields.Text(F::Edit_Type), c.shown_type);
    EXPECT_EQ(fields.Text(F::Edit_nextOdd), command_line.At(c.position));
  }
}

TEST(ComputeNextStakeTest, NoOddsOfferedBooksNoStake) {
  RecordingFields fields;
  // MinOdd is no number: the no-odds branch never reads it.
  TRunState run = MakeRun("F", 3, 1500, 1000, "junk");
  // F with popularity 3 reads position 15, and the text "0.0" there is the marker for no odds.
  ComputeNextStake(run, fields, MakeCommandLine({{15, "0.0"}}), '.');

  EXPECT_EQ(run.NextStake, 0);
  EXPECT_EQ(run.Ledger.Bet, 0);
  EXPECT_EQ(run.Ledger.Odd, "0.0");
  // The race number moves on although nothing is staked, while Step and Total below stay as they
  // were.
  EXPECT_EQ(run.Ledger.R, 5);
  EXPECT_EQ(run.Ledger.Step, 2);
  EXPECT_EQ(run.Ledger.Total, 1500);
  // The three values still hold the -1 from MakeRun, which shows that this branch neither converts
  // the odds nor divides.
  EXPECT_EQ(run.NextOdds, -1);
  EXPECT_EQ(run.MinOddValue, -1);
  EXPECT_EQ(run.RawStake, -1);
  const std::vector<std::pair<Field, std::string>> expected = {
      {F::Edit_Type, "\x95\xA1\x8F\x9F  "},   // "複勝  "
      {F::Edit_nextBet, "\x82\xC8\x82\xB5"},  // "なし"
  };
  EXPECT_EQ(fields.log, expected);
}

// What a failing run must leave as it was, with the values it may have set.
void ExpectLedgerUntouched(const TRunState& run) {
  // Total is not checked here because each caller of MakeRun picks its own; tests that care
  // compare it themselves.
  EXPECT_EQ(run.Ledger.R, 4);
  EXPECT_EQ(run.Ledger.Step, 2);
  EXPECT_EQ(run.Ledger.Bet, 300);
  EXPECT_EQ(run.Ledger.Odd, "6.6");
  EXPECT_EQ(run.Ledger.PN, 1000);
}

// Runs the step and returns the message of the expected exception type E. Another library
// exception comes back with a prefix, and a run without error as "no error", so either fails the
// caller's comparison. The handler for E must stay first, or the one for the base type would take
// it. The run is passed by reference so that the caller can look at what the failure left behind.
template <typename E>
std::string MessageOf(TRunState& run, RecordingFields& fields, const TCommandLine& command_line) {
  try {
    ComputeNextStake(run, fields, command_line, '.');
  } catch (const E& e) {
    return e.Message();
  } catch (const Exception& e) {
    return "wrong exception: " + e.Message();
  }
  return "no error";
}

TEST(ComputeNextStakeTest, FloatingPointFaultsAtOddsOfOne) {
  struct FaultCase {
    int32_t total;
    const char* odds;
    const char* min_odd;
    bool invalid;  // 0 / 0 rather than S / 0
  };
  // Odds of exactly 1.0 make the divisor zero. With S = 500 that is a division by zero, with S = 0
  // the undefined 0 / 0, and each has its own exception type.
  const FaultCase cases[] = {
      {500, "1.0", "1.0", false},
      {500, "0.8", "1.0", false},  // floored to exactly 1.0
      {500, "1", "0", false},
      {0, "1.0", "1.0", true},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(std::string(c.odds) + " S " + std::to_string(c.total));
    RecordingFields fields;
    TRunState run = MakeRun("U", 2, c.total, 0, c.min_odd);
    const TCommandLine command_line = MakeCommandLine({{kUPos, c.odds}});
    if (c.invalid) {
      // "不正な浮動小数点数演算命令"
      EXPECT_EQ(MessageOf<EInvalidOp>(run, fields, command_line), std::string(texts::kInvalidOp));
    } else {
      // "0 による浮動小数点数除算"
      EXPECT_EQ(MessageOf<EZeroDivide>(run, fields, command_line), std::string(texts::kZeroDivide));
    }
    // The odds are stored after the floor and before the division, so 0.8 with MinOdd 1.0 shows
    // 1.0 here while RawStake keeps its -1.
    EXPECT_EQ(run.NextOdds, 1.0);
    EXPECT_EQ(run.RawStake, -1);
    EXPECT_EQ(run.NextStake, 0);
    EXPECT_EQ(run.Ledger.Total, c.total);
    ExpectLedgerUntouched(run);
    EXPECT_EQ(fields.Order(), std::vector<Field>{F::Edit_Type});
  }
}

TEST(ComputeNextStakeTest, ConversionFailures) {
  {
    SCOPED_TRACE("$r not an integer in the stake branch");
    RecordingFields fields;
    TRunState run = MakeRun("U", 2, 3000, 1000, "1.0");
    run.Arg_r = "5R";
    // The raw stake is 4000 / 4 = 1000, so the stake is complete when the race number fails to
    // convert. The ledger is written only after that conversion.
    EXPECT_EQ(MessageOf<EConvertError>(run, fields, MakeCommandLine({{kUPos, "5.0"}})),
              Format(texts::kNotAnInteger, "5R"));
    EXPECT_EQ(run.NextStake, 1000);  // set before the race number is read
    EXPECT_EQ(run.Ledger.Total, 3000);
    ExpectLedgerUntouched(run);
    EXPECT_EQ(fields.Order(), std::vector<Field>{F::Edit_Type});
  }
  {
    SCOPED_TRACE("$r not an integer in the no-odds branch");
    RecordingFields fields;
    TRunState run = MakeRun("U", 2, 3000, 1000, "1.0");
    run.Arg_r = "";
    EXPECT_EQ(MessageOf<EConvertError>(run, fields, MakeCommandLine({{kUPos, "0.0"}})),
              Format(texts::kNotAnInteger, ""));
    EXPECT_EQ(run.Ledger.R, 4);
    // This branch stores the odds text before it reads the race number, so Odd has already changed
    // when the conversion fails. ExpectLedgerUntouched would not hold here.
    EXPECT_EQ(run.Ledger.Odd, "0.0");
  }
  // Only the exact text "0.0" marks missing odds, so "0.0 x" goes on to the conversion and fails
  // there. "2,5" fails because the decimal separator passed in is a point.
  for (const char* odds : {"abc", "", "2,5", "0.0 x"}) {
    SCOPED_TRACE(std::string("odds '") + odds + "'");
    RecordingFields fields;
    TRunState run = MakeRun("U", 2, 3000, 1000, "1.0");
    EXPECT_EQ(MessageOf<EConvertError>(run, fields, MakeCommandLine({{kUPos, odds}})),
              Format(texts::kNotADecimal, odds));
    EXPECT_EQ(run.NextOdds, -1);
    ExpectLedgerUntouched(run);
  }
  {
    SCOPED_TRACE("odds beyond the double range");
    RecordingFields fields;
    TRunState run = MakeRun("U", 2, 3000, 1000, "1.0");
    // The text is a well-formed number but lies above the largest double, about 1.8E308, so it
    // raises an overflow and not a conversion error.
    EXPECT_EQ(MessageOf<EOverflow>(run, fields, MakeCommandLine({{kUPos, "1E400"}})),
              std::string(texts::kOverflow));
    ExpectLedgerUntouched(run);
  }
  {
    SCOPED_TRACE("a section without MinOdd");
    MemEnv env;
    env.files["/opt/korvu/KorvuG.ini"] = "[Group3]\r\nType=U\r\nPopularity=2\r\nTotal=3000\r\n";
    TRunState run;
    run.Arg_r = "5";
    run.SettingsPath = "/opt/korvu/KorvuG.ini";
    run.SectionName = "Group3";
    LoadRun(run, env);
    ASSERT_EQ(run.Ledger.Type, "U");
    RecordingFields fields;
    // The default arguments offer 24.5 at position 24, which converts, so the failure can only
    // come from MinOdd. The expected message takes whatever text LoadRun left in that field.
    EXPECT_EQ(MessageOf<EConvertError>(run, fields, MakeCommandLine()),
              Format(texts::kNotADecimal, run.Ledger.MinOdd));
    EXPECT_EQ(run.NextStake, 0);
    EXPECT_EQ(run.Ledger.Total, 3000);
  }
}

TEST(ComputeNextStakeTest, TypeOutsideTheTableIsRefusedBeforeAnythingChanges) {
  // The type must match a table entry exactly: lower case, a second letter or a trailing blank is
  // refused.
  for (const char* type : {"", " ", "t", "X", "TF", "U "}) {
    SCOPED_TRACE(std::string("Type '") + type + "'");
    RecordingFields fields;
    TRunState run = MakeRun(type, 2, 3000, 1000, "1.0");
    const TRunState before = run;
    EXPECT_EQ(MessageOf<ERefused>(run, fields, MakeCommandLine()),
              Format(texts::kNotABetType, type));
    EXPECT_EQ(run.Ledger, before.Ledger);
    EXPECT_EQ(run.OddsPos, 0);
    EXPECT_EQ(run.TypeName, "");
    EXPECT_EQ(run.NextStake, 0);
    EXPECT_EQ(run.NextOdds, -1);
    // Other failures come after the type has been shown; this one comes before any field is
    // written.
    EXPECT_TRUE(fields.log.empty());
  }
}

// The whole-number rounding of raw stakes below 2^31 gives what the
// quotient in extended precision gives: at multiples of 100 and a few units
// in the last place around them, at whole numbers and halves, on random
// raw stakes of every size; other raw stakes take the quotient.
TEST(ComputeNextStakeTest, RoundingToHundredsAgreesWithTheExtendedQuotient) {
  std::vector<double> raws = {0.0, -0.0, 1e-300, 0.5, 1.0, 99.0, 99.999999999999986, 100.0, 100.5,
                              2147483600.0, 2147483600.5, 2147483647.0, 2147483647.9999998};
  // A fixed seed gives the same raw stakes on every run, so a failure can be repeated.
  std::mt19937_64 random(5);
  for (int i = 0; i < 200000; ++i) {
    // The factor is at most 21474836, which gives 2147483600, the last multiple of 100 below 2^31.
    double near = static_cast<double>(random() % 21474837) * 100.0;
    // Each round adds the current value and its upper neighbour, then moves one double down.
    // Together the three rounds cover the multiple itself, one double above it and two below,
    // where rounding up can go wrong by a whole hundred.
    for (int ulps = 0; ulps < 3; ++ulps) {
      raws.push_back(near);
      raws.push_back(std::nextafter(near, 1e300));
      near = std::nextafter(near, -1e300);
    }
    const double whole = static_cast<double>(random() % 2147483648u);
    raws.push_back(whole + 0.5);
    // The shift leaves 53 random bits, which a double holds exactly. Scaling them by 2^0 down to
    // 2^-59 spreads the raw stakes from near 2^53 to below 1.
    raws.push_back(std::ldexp(static_cast<double>(random() >> 11), -static_cast<int>(random() % 60)));
  }
  for (double raw : raws) {
    // Drops what the whole-number path does not accept: the values below zero made by stepping
    // down from 0, and scaled ones of 2^31 or more.
    if (!(raw >= 0 && raw < 2147483648.0)) continue;
    int64_t stake = -1;
    ASSERT_TRUE(money_detail::LeastHundredsOfSmall(raw, &stake)) << raw;
    const Extended by_quotient = money_detail::LeastHundredsByQuotient(raw);
    ASSERT_EQ(static_cast<Extended>(stake), by_quotient) << std::setprecision(17) << raw;
  }
  int64_t untouched = 7;
  // Values outside 0 to below 2^31, among them not-a-number and infinity, must be turned down
  // without writing the result, which therefore keeps its 7.
  for (double raw : {-1e-300, -0.5, -100.0, 2147483648.0, 1e300, std::nan(""), HUGE_VAL}) {
    EXPECT_FALSE(money_detail::LeastHundredsOfSmall(raw, &untouched)) << raw;
  }
  EXPECT_EQ(untouched, 7);
}

TEST(ComputeNextStakeTest, AmountsThatWouldLeaveTheIntegerRangeAreRefused) {
  struct RangeCase {
    int32_t total, plus;
    const char* odds;
    const char* value;
  };
  // In the first row 1.00001 - 1 is slightly above 0.00001, so the quotient falls just short of
  // 3000000000 and is rounded up to it. In the third the same quotient is negative, and rounding
  // toward zero gives -2999999900. In the last the stake of 2147483000 fits, but adding it to
  // Total does not.
  const RangeCase cases[] = {
      {29000, 1000, "1.00001", "3000000000"},       // the stake itself
      {2147483601, 0, "2.0", "2147483700"},         // just past the range
      {-29000, -1000, "1.00001", "-2999999900"},
      {INT32_MAX, 1, "2.0", "2147483648"},          // Total + Plus
      {2147483000, 0, "2.0", "4294966000"},         // Total + the stake
  };
  for (const RangeCase& c : cases) {
    // The sum is widened first because INT32_MAX + 1 would overflow in 32 bits.
    SCOPED_TRACE(std::string("S ") + std::to_string(int64_t{c.total} + c.plus) + " at " + c.odds);
    RecordingFields fields;
    TRunState run = MakeRun("U", 2, c.total, c.plus, "1.0");
    EXPECT_EQ(MessageOf<ERangeError>(run, fields, MakeCommandLine({{kUPos, c.odds}})),
              Format(texts::kOutOfRange, c.value));
    EXPECT_EQ(run.Ledger.Total, c.total);
    ExpectLedgerUntouched(run);
    EXPECT_EQ(fields.Order(), std::vector<Field>{F::Edit_Type});
  }
}

TEST(ComputeNextStakeTest, StepPastTheIntegerRangeIsRefusedBeforeAnythingChanges) {
  // The last step that fits is booked; one more is refused with the ledger as
  // it was. The no-odds branch counts no step, so it is never refused.
  const struct {
    int32_t step;
    const char* odds;
    const char* refused;  // null: booked
    int32_t step_after;
  } cases[] = {
      {INT32_MAX - 1, "8.5", nullptr, INT32_MAX},
      {INT32_MAX, "8.5", "2147483648", INT32_MAX},
      {INT32_MAX, "0.0", nullptr, INT32_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "Step " << c.step << " at odds " << c.odds);
    RecordingFields fields;
    TRunState run = MakeRun("U", 2, 1500, 1000, "1.0");
    run.Ledger.Step = c.step;
    const TCommandLine command_line = MakeCommandLine({{kUPos, c.odds}});
    if (c.refused == nullptr) {
      ComputeNextStake(run, fields, command_line, '.');
      EXPECT_EQ(run.Ledger.Step, c.step_after);
      EXPECT_EQ(run.Ledger.R, 5);
      continue;
    }
    EXPECT_EQ(MessageOf<ERangeError>(run, fields, command_line), Format(texts::kOutOfRange, c.refused));
    // The ledger is checked field by field because ExpectLedgerUntouched expects Step 2, while
    // this case starts at INT32_MAX.
    EXPECT_EQ(run.Ledger.Step, c.step);
    EXPECT_EQ(run.Ledger.Total, 1500);
    EXPECT_EQ(run.Ledger.R, 4);
    EXPECT_EQ(run.Ledger.Bet, 300);
    EXPECT_EQ(run.Ledger.Odd, "6.6");
    EXPECT_EQ(run.Ledger.PN, 1000);
    // The type is the only field shown, so the step is refused before the stake, total and step
    // count reach the display.
    EXPECT_EQ(fields.Order(), std::vector<Field>{F::Edit_Type});
  }
}

}  // namespace
}  // namespace korvu
