// Many passes in a row on one group through the in-memory platform layer:
// settle a random result, compute the next stake at random odds, commit, and
// check after every pass that the stored ledger moved exactly as the money
// rules say.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base/CommandLine.h"
#include "base/DisplayFields.h"
#include "base/RunState.h"
#include "env/test/MemEnv.h"
#include "ledger/Booking.h"
#include "ledger/Commit.h"
#include "ledger/IniDocument.h"
#include "ledger/NextStake.h"
#include "ledger/SettingsBatches.h"
#include "ledger/Settlement.h"

namespace korvu {
namespace {

constexpr const char* kSettings = "/opt/korvu/KorvuG.ini";
constexpr int32_t kPlus = 1000;
constexpr int kMinOddTenths = 30;  // MinOdd 3.0: a stake is at most half of what it wins back

// Odds of k tenths as the calling program writes them ("2.5").
std::string Tenths(int k) { return std::to_string(k / 10) + "." + std::to_string(k % 10); }

struct Stored {
  int32_t R, Step, Total, Bet, PN;
  std::string Odd;
};

Stored ReadStored(const MemEnv& env) {
  const IniDocument doc(env.files.at(kSettings));
  const auto number = [&doc](const char* key) {
    return static_cast<int32_t>(std::stol(doc.Find("Group7", key).value_or("0")));
  };
  return {number("R"), number("Step"), number("Total"), number("Bet"), number("PN"),
          doc.Find("Group7", "Odd").value_or("")};
}

// The least multiple of 100 whose winnings at odds of k tenths cover s,
// in exact integer arithmetic: 100·c·(k − 10) ≥ 10·s.
int64_t ExactStake(int64_t s, int k) {
  const int64_t per_unit = 100 * (k - 10);
  return 100 * ((10 * s + per_unit - 1) / per_unit);
}

TEST(LedgerInvariantTest, RandomPassesKeepTheBooksBalanced) {
  std::mt19937 random(20240607);
  MemEnv env;
  env.folders.insert("/vote/");
  env.files[kSettings] =
      "[Options]\r\nOKStep=False\r\n"
      "[Group7]\r\nType=K\r\nPopularity=3\r\nStep=0\r\nTotal=0\r\nBet=0\r\nOdd=0.0\r\n"
      "Plus=1000\r\nMinOdd=3.0\r\nPN=0\r\n"
      "[Dir]\r\nVontaroRead=/vote/\r\n";
  const std::vector<std::string> codes = {"0.0", "-1.0", "-10.0", "-5.0", "0.00", "-1"};

  int hits = 0, refunds = 0, no_odds = 0;
  int64_t profit = 0;  // what hits paid beyond the amount still to recover
  for (int pass = 0; pass < 2000; ++pass) {
    SCOPED_TRACE("pass " + std::to_string(pass));
    const Stored before = ReadStored(env);

    // The previous race's result: a hit about a third of the time.
    const bool hit = random() % 3 == 0;
    const int hit_tenths = 10 + static_cast<int>(random() % 200);  // 1.0 to 20.9
    const std::string h = hit ? Tenths(hit_tenths) : codes[random() % codes.size()];
    // The group's odds (K, popularity 3: argument 30), sometimes none.
    const bool offered = random() % 10 != 0;
    const int odds_tenths = 5 + static_cast<int>(random() % 150);  // 0.5 to 15.4
    const std::string odds = offered ? Tenths(odds_tenths) : "0.0";
    const int race = 2 + pass % 10;  // 2 to 11: always settled, never the closing race

    std::vector<std::string> args = {"7", "AB", "x", std::to_string(race), std::to_string(race),
                                     "1015", h};
    for (int p = 8; p <= 32; ++p) args.push_back(p == 30 ? odds : "3.3");
    const TCommandLine command_line("/opt/korvu/Korvu.exe", args);

    TRunState run;
    run.Arg_g = "7";
    run.Arg_j = "AB";
    run.Arg_r = args[3];
    run.Arg_RR = args[4];
    run.Arg_T = args[5];
    run.Arg_h = h;
    run.SettingsPath = kSettings;
    run.SectionName = "Group7";
    run.PassIdentity = PassIdentityOf(command_line);
    PassLedger book(env);
    book.Load(run);
    DisplayFields fields;
    ASSERT_TRUE(SettlePrevious(run, fields, env, book));
    ComputeNextStake(run, fields, command_line, '.');
    CommitStake(run, book);
    const Stored after = ReadStored(env);

    // Settlement, in exact integers.
    int64_t total = before.Total, pn = before.PN, step = before.Step;
    if (hit) {
      const int64_t payout = int64_t{hit_tenths} * before.Bet / 10;  // Bet is a multiple of 100
      pn += payout;
      if (payout > total) profit += payout - total;
      total = payout > total ? 0 : total - payout;
      step = 0;
      ++hits;
    } else if (h == "-1.0" || h == "-10.0") {
      total -= before.Bet;
      pn += before.Bet;
      ++refunds;
    }
    // Next stake and commit.
    int64_t stake = 0;
    if (offered) {
      const int floored = odds_tenths < kMinOddTenths ? kMinOddTenths : odds_tenths;
      const int64_t least = ExactStake(total + kPlus, floored);
      // Base-2 odds can put the quotient just above an exact multiple of 100.
      ASSERT_TRUE(after.Bet == least || after.Bet == least + 100)
          << "stake " << after.Bet << ", least " << least << " at " << odds;
      stake = after.Bet;
      ++step;
    } else {
      ASSERT_EQ(after.Bet, 0);
      ++no_odds;
    }
    ASSERT_EQ(after.Total, total + stake);
    ASSERT_EQ(after.PN, pn - stake);
    ASSERT_EQ(after.Step, step);
    ASSERT_EQ(after.R, race);
    ASSERT_EQ(after.Odd, odds);
    ASSERT_EQ(after.Bet % 100, 0);
    // The books: stakes, refunds and payouts only move money between the
    // balance and the amount to recover, except for what a hit paid beyond
    // it; the amount to recover always holds the last stake.
    ASSERT_EQ(int64_t{after.PN} + after.Total, profit);
    ASSERT_GE(after.Total, after.Bet);
    ASSERT_GE(after.Bet, 0);
    // The instruction file carries the committed stake.
    const std::string instruction = env.files.at("/vote/7" + std::to_string(race) + ".INS");
    const std::string amount = std::to_string(stake);
    ASSERT_EQ(instruction.substr(instruction.find("\r\n") - amount.size(), amount.size()), amount);
  }
  // The random choices reached every branch.
  EXPECT_GT(hits, 100);
  EXPECT_GT(refunds, 50);
  EXPECT_GT(no_odds, 50);
}

}  // namespace
}  // namespace korvu
