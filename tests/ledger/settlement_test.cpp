// Settlement of the previous stake: the hit test, the code texts, the
// payout rounding, the day-end save and the failures.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/Convert.h"
#include "base/DisplayFields.h"
#include "base/Exceptions.h"
#include "base/RunState.h"
#include "base/Texts.h"
#include "env/test/MemEnv.h"
#include "ledger/Booking.h"
#include "ledger/Settlement.h"
#include "support/recording_fields.h"

namespace korvu {
namespace {

// The settlement of a pass; its day-end save books through a ledger of its
// own, as a pass whose start-up let go of the lock does.
bool Settle(TRunState& run, DisplayFields& fields, Env& env) {
  PassLedger book(env);
  return SettlePrevious(run, fields, env, book);
}

constexpr const char* kSettings = "/opt/korvu/KorvuG.ini";
constexpr int32_t kUnset = -777;  // Payout before the settlement

// "的中", "返還", "未判定", "不的中" as the bytes the window must show.
const std::string kHitWord = "\x93\x49\x92\x86";
const std::string kRefundWord = "\x95\xD4\x8A\xD2";
const std::string kUnjudgedWord = "\x96\xA2\x94\xBB\x92\xE8";
const std::string kMissWord = "\x95\x73\x93\x49\x92\x86";

TRunState MakeRun(const char* h, const char* rr, int32_t bet, int32_t total, int32_t pn) {
  TRunState run;
  run.Arg_g = "3";
  run.Arg_r = "5";
  run.Arg_h = h;
  run.Arg_RR = rr;
  run.SettingsPath = kSettings;
  run.SectionName = "Group3";
  run.Ledger.Bet = bet;
  run.Ledger.Total = total;
  run.Ledger.PN = pn;
  run.Ledger.Step = 4;
  run.Ledger.Odd = "7.7";
  run.Payout = kUnset;
  return run;
}

struct SettleCase {
  const char* h;
  const char* rr;
  int32_t bet, total, pn;
  // expected
  int32_t total_after, pn_after, step_after, bet_after;
  int32_t payout;  // kUnset: no hit
  std::string han;  // last text written to Edit_han; "<none>" when never written
  std::vector<Field> order;
};

using F = Field;
const std::vector<Field> kHitOrder = {F::Edit_han, F::Edit_Total2, F::Edit_hai, F::Edit_preOdd,
                                      F::Edit_PN};
const std::vector<Field> kCodeOrder = {F::Edit_han, F::Edit_Total2, F::Edit_PN};
const std::vector<Field> kNoCodeOrder = {F::Edit_Total2, F::Edit_PN};

std::vector<Field> Concat(std::vector<Field> a, const std::vector<Field>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(SettlePreviousTest, JudgementsBookingsAndDisplayOrder) {
  const std::string none = "<none>";
  // 0.9 followed by 42 zeros: its 43 digits accumulate, rounding past 64
  // bits, to a little more than 9 * 10^42, and divided by the exact 10^43
  // that is above 0.9.
  const std::string nine_then_zeros = "0.9" + std::string(42, '0');
  const SettleCase cases[] = {
      // 0.9 is the extended value nearest 0.9: not above it, and no code text.
      {"0.9", "5", 1000, 3000, 100, 3000, 100, 4, 1000, kUnset, none, kNoCodeOrder},
      // Just above it, yet below the double nearest 0.9: already a hit.
      {"0.90000000000000001", "5", 1000, 3000, 100, 2100, 1000, 0, 1000, 900, kHitWord,
       Concat(kHitOrder, kNoCodeOrder)},
      {nine_then_zeros.c_str(), "5", 1000, 3000, 100, 2100, 1000, 0, 1000, 900, kHitWord,
       Concat(kHitOrder, kNoCodeOrder)},
      // Between 0.9 and 1.0: a hit, then the code test, which matches nothing.
      {"0.95", "5", 1000, 3000, 100, 2050, 1050, 0, 1000, 950, kHitWord,
       Concat(kHitOrder, kNoCodeOrder)},
      {"0.95", "0", 1000, 3000, 100, 2050, 1050, 0, 1000, 950, "",
       Concat(Concat(kHitOrder, kNoCodeOrder), {F::Edit_han})},
      // 1.0 is not below 1.0: no code test, so $R "0" empties nothing.
      {"1.0", "0", 700, 3000, 0, 2300, 700, 0, 700, 700, kHitWord, kHitOrder},
      // Halves go away from zero.
      {"2.5", "5", 101, 5000, 0, 4747, 253, 0, 101, 253, kHitWord, kHitOrder},
      {"1.5", "5", 101, 5000, 0, 4848, 152, 0, 101, 152, kHitWord, kHitOrder},
      // A payout above Total leaves Total at 0.
      {"3.2", "5", 1000, 2500, 10, 0, 3210, 0, 1000, 3200, kHitWord, kHitOrder},
      // A hit on no stake pays 0 and still starts the steps again.
      {"2.0", "5", 0, 500, 10, 500, 10, 0, 0, 0, kHitWord, kHitOrder},
      // Refund and skip give the stake back; Step stays.
      {"-1.0", "5", 500, 1500, 200, 1000, 700, 4, 0, kUnset, kRefundWord, kCodeOrder},
      {"-10.0", "5", 500, 1500, 200, 1000, 700, 4, 0, kUnset, "Skip", kCodeOrder},
      // Total is not held at 0 by a refund.
      {"-1.0", "5", 500, 100, 0, -400, 500, 4, 0, kUnset, kRefundWord, kCodeOrder},
      {"-5.0", "5", 500, 1500, 200, 1500, 200, 4, 500, kUnset, kUnjudgedWord, kCodeOrder},
      {"0.0", "5", 500, 1500, 200, 1500, 200, 4, 500, kUnset, kMissWord, kCodeOrder},
      // $R exactly "0" empties the word; "00" does not.
      {"0.0", "0", 500, 1500, 200, 1500, 200, 4, 500, kUnset, "",
       Concat(kCodeOrder, {F::Edit_han})},
      {"0.0", "00", 500, 1500, 200, 1500, 200, 4, 500, kUnset, kMissWord, kCodeOrder},
      {"-1.0", "0", 500, 1500, 200, 1000, 700, 4, 0, kUnset, "",
       Concat(kCodeOrder, {F::Edit_han})},
      // The same numbers written another way match no code text.
      {"-1", "5", 500, 1500, 200, 1500, 200, 4, 500, kUnset, none, kNoCodeOrder},
      {"-1.00", "5", 500, 1500, 200, 1500, 200, 4, 500, kUnset, none, kNoCodeOrder},
      {"-10", "5", 500, 1500, 200, 1500, 200, 4, 500, kUnset, none, kNoCodeOrder},
      {"-5", "5", 500, 1500, 200, 1500, 200, 4, 500, kUnset, none, kNoCodeOrder},
      {"0", "5", 500, 1500, 200, 1500, 200, 4, 500, kUnset, none, kNoCodeOrder},
      {"0.00", "5", 500, 1500, 200, 1500, 200, 4, 500, kUnset, none, kNoCodeOrder},
      {" -1.0", "5", 500, 1500, 200, 1500, 200, 4, 500, kUnset, none, kNoCodeOrder},
  };
  for (const SettleCase& c : cases) {
    SCOPED_TRACE(std::string("$h '") + c.h + "' $R '" + c.rr + "'");
    MemEnv env;
    RecordingFields fields;
    TRunState run = MakeRun(c.h, c.rr, c.bet, c.total, c.pn);

    EXPECT_TRUE(Settle(run, fields, env));

    EXPECT_EQ(run.ResultCode, c.h);
    EXPECT_EQ(run.Ledger.Total, c.total_after);
    EXPECT_EQ(run.Ledger.PN, c.pn_after);
    EXPECT_EQ(run.Ledger.Step, c.step_after);
    EXPECT_EQ(run.Ledger.Bet, c.bet_after);
    EXPECT_EQ(run.Payout, c.payout);
    EXPECT_EQ(fields.Order(), c.order);

    std::string han = none;
    for (const auto& [field, text] : fields.log) {
      if (field == F::Edit_han) han = text;
    }
    EXPECT_EQ(han, c.han);
    EXPECT_EQ(fields.Text(F::Edit_Total2), std::to_string(c.total_after));
    EXPECT_EQ(fields.Text(F::Edit_PN), std::to_string(c.pn_after));
    if (c.payout != kUnset) {
      EXPECT_EQ(fields.Text(F::Edit_hai), std::to_string(c.payout));
      EXPECT_EQ(fields.Text(F::Edit_preOdd), c.h);  // $h in place of the loaded odds
    } else {
      EXPECT_EQ(fields.Text(F::Edit_hai), "");
    }
    EXPECT_TRUE(env.files.empty()) << "nothing is saved before the closing race";
  }
}

// --- Day-end save -----------------------------------------------------------

const std::string kFileBefore =
    "; ledger\r\n"
    "[Group3]\r\n"
    "Active=True\r\n"
    "Type=U\r\n"
    "R=4\r\n"
    "Step=3\r\n"
    "Total=1500\r\n"
    "Bet=500\r\n"
    "Odd=4.5\r\n"
    "PN=200\r\n"
    "[Group4]\r\n"
    "Total=9\r\n"
    "[Dir]\r\n"
    "VontaroRead=/vote/\r\n";

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

struct DayEndCase {
  const char* h;
  const char* rr;
  std::string file_after;
  std::vector<Field> order;
};

TEST(SettlePreviousTest, ClosingRaceSavesItsKeySetAndEndsThePass) {
  // Each save names itself in LastPass: row 3 of a new journal (Group3 and
  // Group4 carried), a pass without arguments.
  const std::string last_pass = "\r\nLastPass=3:";
  // Hit: Total, Step 0 and PN; Bet, R and Odd stay as stored. 0.95 also shows
  // that the code test is not made after a hit at the closing race.
  const std::string after_hit = Replace(
      Replace(Replace(kFileBefore, "Step=3", "Step=0"), "Total=1500", "Total=1025"), "PN=200",
      "PN=675" + last_pass);
  // Result code: Total, Bet and PN; Step, R and Odd stay as stored.
  const std::string after_refund = Replace(
      Replace(Replace(kFileBefore, "Bet=500", "Bet=0"), "Total=1500", "Total=1000"), "PN=200",
      "PN=700" + last_pass);
  const DayEndCase cases[] = {
      {"0.95", "12", after_hit, kHitOrder},
      {"0.95", "012", after_hit, kHitOrder},
      {"-1.0", "12", after_refund, kCodeOrder},
      {"-1.0", " +12", after_refund, kCodeOrder},
      // "未判定" at the closing race: its three keys are written unchanged.
      {"-5.0", "12", Replace(kFileBefore, "PN=200", "PN=200" + last_pass), kCodeOrder},
  };
  for (const DayEndCase& c : cases) {
    SCOPED_TRACE(std::string("$h '") + c.h + "' $R '" + c.rr + "'");
    MemEnv env;
    env.files[kSettings] = kFileBefore;
    RecordingFields fields;
    TRunState run = MakeRun(c.h, c.rr, 500, 1500, 200);
    run.Ledger.Step = 3;

    EXPECT_FALSE(Settle(run, fields, env));
    EXPECT_EQ(env.files[kSettings], c.file_after);
    EXPECT_EQ(fields.Order(), c.order);
    EXPECT_EQ(env.locks_held, 0);
  }
}

TEST(SettlePreviousTest, ClosingRaceWithABadRaceCountOrAProtectedFile) {
  {
    SCOPED_TRACE("$R 12.0 is not an integer");
    MemEnv env;
    env.files[kSettings] = kFileBefore;
    RecordingFields fields;
    TRunState run = MakeRun("2.0", "12.0", 500, 1500, 200);
    try {
      Settle(run, fields, env);
      ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), Format(texts::kNotAnInteger, "12.0"));
    }
    // The bookings before the failing step stay made; nothing is saved.
    EXPECT_EQ(run.Ledger.PN, 1200);
    EXPECT_EQ(run.Ledger.Total, 500);
    EXPECT_EQ(fields.Order(), kHitOrder);
    EXPECT_EQ(env.files[kSettings], kFileBefore);
  }
  {
    SCOPED_TRACE("$R 12.0 after a code");
    MemEnv env;
    RecordingFields fields;
    TRunState run = MakeRun("-1.0", "12.0", 500, 1500, 200);
    EXPECT_THROW(Settle(run, fields, env), EConvertError);
    EXPECT_EQ(run.Ledger.Bet, 0);
    EXPECT_EQ(fields.Order(), kCodeOrder);
    EXPECT_TRUE(env.files.empty());
  }
  {
    SCOPED_TRACE("write-protected settings file");
    MemEnv env;
    env.files[kSettings] = kFileBefore;
    env.write_protected.insert(kSettings);
    RecordingFields fields;
    TRunState run = MakeRun("2.0", "12", 500, 1500, 200);
    try {
      Settle(run, fields, env);
      ADD_FAILURE() << "no error";
    } catch (const EIniFileException& e) {
      EXPECT_EQ(e.Message(), Format(texts::kCannotWrite, kSettings));
    }
    EXPECT_EQ(env.files[kSettings], kFileBefore);
  }
}

// --- Payout limits and failures ---------------------------------------------

struct PayoutCase {
  const char* h;
  int32_t bet;
  double exact;
  const char* failure_text;  // null: pays `payout`
  int32_t payout;
};

TEST(SettlePreviousTest, PayoutOfMoreThanEightDigitsFailsWithItsExponentText) {
  const PayoutCase cases[] = {
      {"99999999.4", 1, 99999999.4, nullptr, 99999999},
      {"99999999.5", 1, 99999999.5, "1E8", 0},
      {"49999999.75", 2, 99999999.5, "1E8", 0},
      {"100000000", 1, 100000000.0, "1E8", 0},
      {"123456789", 1, 123456789.0, "1.2345679E8", 0},
      {"1234567.84", 100, 123456784.0, "1.2345678E8", 0},
  };
  for (const PayoutCase& c : cases) {
    SCOPED_TRACE(std::string("$h ") + c.h);
    MemEnv env;
    RecordingFields fields;
    TRunState run = MakeRun(c.h, "5", c.bet, 1000, 50);
    if (c.failure_text == nullptr) {
      EXPECT_TRUE(Settle(run, fields, env));
      EXPECT_EQ(run.Payout, c.payout);
      EXPECT_EQ(run.Ledger.PN, 50 + c.payout);
      EXPECT_EQ(run.Ledger.Total, 0);
      continue;
    }
    try {
      Settle(run, fields, env);
      ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
      // "'1E8' は整数ではありません"
      EXPECT_EQ(e.Message(), Format(texts::kNotAnInteger, c.failure_text));
    }
    EXPECT_EQ(run.PayoutExact, c.exact);
    EXPECT_EQ(run.Payout, kUnset);
    EXPECT_EQ(run.Ledger.PN, 50);
    EXPECT_EQ(run.Ledger.Total, 1000);
    EXPECT_EQ(run.Ledger.Step, 4);
    EXPECT_TRUE(fields.log.empty());
  }
}

TEST(SettlePreviousTest, ResultThatIsNoNumberOrTooLargeForADouble) {
  for (const char* h : {"abc", "", "1,5", "2.5x", "- 1.0"}) {
    SCOPED_TRACE(std::string("$h '") + h + "'");
    MemEnv env;
    RecordingFields fields;
    TRunState run = MakeRun(h, "5", 500, 1000, 50);
    const TGroupLedger before = run.Ledger;
    try {
      Settle(run, fields, env);
      ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), Format(texts::kNotADecimal, h));
    }
    EXPECT_EQ(run.ResultCode, h);
    EXPECT_EQ(run.PayoutExact, 0);
    EXPECT_EQ(run.Ledger, before);
    EXPECT_TRUE(fields.log.empty());
  }

  // Beyond the double range, and (1E4932 times 600) beyond even the
  // extended range before it is rounded.
  for (const char* h : {"1E400", "1E4932"}) {
    MemEnv env;
    RecordingFields fields;
    TRunState run = MakeRun(h, "5", 1000, 600, 50);
    const TGroupLedger before = run.Ledger;
    try {
      Settle(run, fields, env);
      ADD_FAILURE() << "no error for " << h;
    } catch (const EOverflow& e) {
      EXPECT_EQ(e.Message(), std::string(texts::kOverflow));
    }
    EXPECT_EQ(run.Payout, kUnset);
    EXPECT_EQ(run.Ledger, before);
    EXPECT_TRUE(fields.log.empty());
  }
}

// --- 32-bit limits ------------------------------------------------------------

TEST(SettlePreviousTest, BookingsThatWouldLeaveTheIntegerRangeAreRefused) {
  // Every sum is checked before the first member changes: the ledger stays as
  // it was, and of the display only what the step showed before its sums.
  const struct {
    const char* name;
    const char* h;
    int32_t bet, total, pn;
    const char* value;
    std::vector<Field> shown;
  } cases[] = {
      {"PN + payout", "2.0", 1000, 5000, 2147483000, "2147485000", {}},
      {"PN + payout, a negative stake's", "2.0", -1000, 5000, -2147483000, "-2147485000", {}},
      {"Total - payout, a negative stake's", "2.0", -1000, 2147483000, 0, "2147485000", {}},
      {"Total - Bet of a refund", "-1.0", 1000, -2147483000, 0, "-2147484000", {F::Edit_han}},
      {"PN + Bet of a refund", "-1.0", 1000, 5000, 2147483000, "2147484000", {F::Edit_han}},
      {"Total - Bet of a skip", "-10.0", -1000, 2147483000, 0, "2147484000", {F::Edit_han}},
      {"PN + Bet of a skip", "-10.0", 1000, 5000, 2147483000, "2147484000", {F::Edit_han}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemEnv env;
    RecordingFields fields;
    TRunState run = MakeRun(c.h, "5", c.bet, c.total, c.pn);
    const TGroupLedger before = run.Ledger;
    try {
      Settle(run, fields, env);
      ADD_FAILURE() << "no error";
    } catch (const ERangeError& e) {
      EXPECT_EQ(e.Message(), Format(texts::kOutOfRange, c.value));
    }
    EXPECT_EQ(run.Ledger, before);
    EXPECT_EQ(fields.Order(), c.shown);
    EXPECT_TRUE(env.files.empty());
  }
  // The ends of the range themselves are booked.
  MemEnv env;
  RecordingFields fields;
  TRunState hit = MakeRun("2.0", "5", 1000, 5000, INT32_MAX - 2000);
  EXPECT_TRUE(Settle(hit, fields, env));
  EXPECT_EQ(hit.Ledger.PN, INT32_MAX);
  TRunState refund = MakeRun("-1.0", "5", 1000, INT32_MIN + 1000, INT32_MAX - 1000);
  EXPECT_TRUE(Settle(refund, fields, env));
  EXPECT_EQ(refund.Ledger.Total, INT32_MIN);
  EXPECT_EQ(refund.Ledger.PN, INT32_MAX);
}

}  // namespace
}  // namespace korvu
