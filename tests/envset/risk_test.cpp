// The risk view's computation: where its odds come from (the journal's own
// races or the default, named), a run that is cancelled, the worker's
// rounds, and the korvu-sim command line quoted for a shell and for cmd.
#include "envset/Risk.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "base/Exceptions.h"
#include "envset/risk_support.h"
#include "process/e2e_support.h"
#include "sim/engine/DefaultOdds.h"

namespace korvu {
namespace {

using e2e::TempFolder;
using e2e::WriteBytes;

// The baseline the tests below edit. Total 1500 and Plus 1000 leave 2500 to win, so a case must
// change a field before the group is refused. Bankroll equals PN here, and Seasons and Days are
// kept small so that a run ends quickly.
RiskRequest Group3(const std::string& journal_path) {
  RiskRequest r;
  r.Group = "3";
  r.Ledger.Active = "True";
  r.Ledger.Type = "U";
  r.Ledger.Popularity = 2;
  r.Ledger.Plus = 1000;
  r.Ledger.MinOdd = "2.0";
  r.Ledger.Total = 1500;
  r.Ledger.Step = 2;
  r.Ledger.PN = 50000;
  r.Bankroll = 50000;
  r.Seasons = 200;
  r.Days = 20;
  r.SettingsPath = "/nowhere/KorvuG.ini";
  r.JournalPath = journal_path;
  return r;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Sixty races must be fitted and 49 must not, so the two journals stand on either side of the
// limit of fifty.
TEST(RiskModel, FitsTheGroupsOwnJournalRacesFromFiftyOnAndNamesTheDefaultOtherwise) {
  TempFolder dir;
  const std::string journal = (dir.Path() / "KorvuG-journal.csv").string();
  const auto fitted = risk_test::Races(60);
  // The group's name matched as a pass matches it, without regard to case.
  WriteBytes(journal, risk_test::JournalOf("Ab", fitted));
  RiskRequest request = Group3(journal);
  request.Group = "aB";
  const RiskModel model = RiskModelOf(request);
  EXPECT_TRUE(model.FromJournal);
  EXPECT_EQ(model.JournalRaces, 60);
  // The journal also holds the other group's bookings and a last booking without a result, all at
  // odds 4.0. Counting any of them would move the mean of the logs far beyond this tolerance, and
  // the pending one would make 61 races.
  EXPECT_NEAR(model.Mu, risk_test::MeanLogOdds(fitted), 1e-12);
  EXPECT_GT(model.Sigma, 0.3);
  EXPECT_DOUBLE_EQ(model.ReturnRate, 0.775);  // the pool's share, whatever the journal paid
  // Ten hits in sixty races, each at its own odds, per 100 staked on each.
  double paid = 0;
  // The hits are races 6, 12, ... 60, whose odds add up to 90.1, so the realised return is 90.1 /
  // 60, about 1.50. It is reported beside ReturnRate, which stays at 0.775.
  for (const auto& r : fitted) paid += r.result == "0.0" ? 0 : std::stod(r.odds);
  ASSERT_TRUE(model.RealisedReturn);
  EXPECT_NEAR(model.RealisedReturn->Value, paid / 60, 1e-9);
  EXPECT_LT(model.RealisedReturn->Low, model.RealisedReturn->Value);
  EXPECT_TRUE(Has(model.Description, "60")) << model.Description;

  struct Case {
    const char* what;
    std::string journal;  // "": no file
    std::string reason;   // in the description (Shift-JIS or ASCII)
  };
  // Shift-JIS bytes without the byte-order mark that the helper's journals begin with.
  const std::string sjis_journal = "No,\x93\xFA\x8E\x9E\r\n";  // saved again by a spreadsheet
  const Case cases[] = {
      {"no journal", "", "no journal"},
      {"49 races of the group", risk_test::JournalOf("Ab", risk_test::Races(49)), "49 judged races"},
      {"60 races of another group", risk_test::JournalOf("7", fitted), "0 judged races"},
      {"not a journal", sjis_journal, "cannot be read"},
  };
  for (const Case& c : cases) {
    // A new folder for each case, so that "no journal" really finds none and no case reads the
    // journal of the one before.
    TempFolder other;
    const std::string path = (other.Path() / "KorvuG-journal.csv").string();
    if (!c.journal.empty()) WriteBytes(path, c.journal);
    request.JournalPath = path;
    const RiskModel fallback = RiskModelOf(request);
    EXPECT_FALSE(fallback.FromJournal) << c.what;
    EXPECT_FALSE(fallback.RealisedReturn) << c.what;
    const auto odds = sim::DefaultOdds("U", 2);
    // Compared exactly, unlike the fitted Mu: the default's A and B must be handed on as Mu and
    // Sigma without any arithmetic.
    EXPECT_EQ(fallback.Mu, odds->A) << c.what;
    EXPECT_EQ(fallback.Sigma, odds->B) << c.what;
    // Named as the default and as an assumption, with why.
    EXPECT_TRUE(Has(fallback.Description, "the default model, an assumption")) << c.what;
    EXPECT_TRUE(Has(fallback.Description, c.reason)) << c.what << "\n" << fallback.Description;
  }
}

// Both entry points must refuse by themselves. ComputeRisk is given an empty model, so it cannot
// lean on RiskModelOf having looked at the request first. With Plus at -1500 the target is 1500 -
// 1500 = 0, and "2,0" has a decimal comma.
TEST(RiskModel, RefusesAGroupThatStakesNothingOrCannotBeSimulated) {
  const struct {
    const char* what;
    void (*edit)(TGroupLedger&);
  } cases[] = {
      {"no bet type", [](TGroupLedger& l) { l.Type = "X"; }},
      {"popularity 6", [](TGroupLedger& l) { l.Popularity = 6; }},
      {"Total + Plus 0", [](TGroupLedger& l) { l.Plus = -1500; }},
      {"MinOdd no number", [](TGroupLedger& l) { l.MinOdd = "2,0"; }},
  };
  for (const auto& c : cases) {
    // Built afresh for each case, so one edit does not hide behind another.
    RiskRequest request = Group3("");
    c.edit(request.Ledger);
    EXPECT_THROW(RiskModelOf(request), EIniFileException) << c.what;
    EXPECT_THROW(ComputeRisk(request, RiskModel{}, nullptr, nullptr), EIniFileException) << c.what;
  }
}

TEST(RiskDefaultOdds, EveryTypeAndPopularityHasOddsTheMarketCanPay) {
  for (const char* type : {"T", "F", "W", "U", "K"}) {
    // Starts again for each type: the odds must rise with popularity within a type, and nothing is
    // asked between types.
    double previous = 0;
    for (int p = 1; p <= 5; ++p) {
      const auto odds = sim::DefaultOdds(type, p);
      ASSERT_TRUE(odds) << type << p;
      // A longer shot offers higher odds; a hit's probability stays below 1.
      EXPECT_GT(odds->A, previous) << type << p;
      // A hit's chance is the return rate divided by the odds, so odds below the rate would give a
      // chance above 1: a rate of 0.775 at odds of 0.7 makes about 1.11.
      EXPECT_LE(sim::PoolReturnRate(type), sim::LeastOdds(*odds)) << type << p;
      previous = odds->A;
    }
  }
  EXPECT_FALSE(sim::DefaultOdds("T", 6));
  EXPECT_FALSE(sim::DefaultOdds("X", 1));
}

TEST(RiskCompute, GivesTheFiguresOrNothingOnceCancelled) {
  RiskRequest request = Group3("");
  const RiskModel model = RiskModelOf(request);
  const auto figures = ComputeRisk(request, model, nullptr, nullptr);
  ASSERT_TRUE(figures);
  EXPECT_EQ(figures->Seasons, 200);
  // The low end may meet the value, as it can when no season ends in ruin.
  EXPECT_LE(figures->Ruin.Low, figures->Ruin.Value);
  // The curve rises with the bankroll's fall passed less often.
  ASSERT_GE(figures->Curve.size(), 10u);
  EXPECT_LE(figures->Curve.front().Bankroll, 25000);
  for (std::size_t k = 1; k < figures->Curve.size(); ++k) {
    EXPECT_GT(figures->Curve[k].Bankroll, figures->Curve[k - 1].Bankroll);
    // No allowance is made for sampling noise: a larger bankroll may show the same ruin as a
    // smaller one, but not a higher one.
    EXPECT_LE(figures->Curve[k].Ruin.Value, figures->Curve[k - 1].Ruin.Value);
  }
  // The curve must have a point at exactly the request's own bankroll, and its ruin must be the
  // headline figure itself, not a second estimate.
  const auto at = std::find_if(figures->Curve.begin(), figures->Curve.end(),
                               [](const RuinPoint& p) { return p.Bankroll == 50000; });
  ASSERT_NE(at, figures->Curve.end());
  EXPECT_EQ(at->Ruin.Value, figures->Ruin.Value);

  // Set before: nothing is run.
  std::atomic<bool> cancel{true};
  std::atomic<int64_t> progress{0};
  EXPECT_FALSE(ComputeRisk(request, model, &progress, &cancel));
  // Set while it runs: it ends early, with nothing.
  request.Seasons = 1'000'000;
  request.Days = 100;
  cancel = false;
  // Reset before the thread starts, since the thread takes a count of 100 as the sign that the run
  // is under way.
  progress = 0;
  std::thread canceller([&] {
    while (progress.load() < 100) std::this_thread::yield();
    cancel = true;
  });
  EXPECT_FALSE(ComputeRisk(request, model, &progress, &cancel));
  // Joined before the atomics it refers to go out of scope; destroying a thread that is still
  // joinable would end the program.
  canceller.join();
  EXPECT_LT(progress.load(), 1'000'000);
}

TEST(RiskRunTest, RoundsReplaceTheFiguresUntilCancelledAndFailuresAreSaid) {
  RiskRequest request = Group3("");
  request.Seasons = 20;
  request.Days = 5;
  // Atomic because the callback counts on the worker's side while the test reads it here.
  std::atomic<int> changes{0};
  {
    RiskRun run(request, [&] { ++changes; });
    while (!run.Finished()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(run.Latest());
    // 20, 200, ... up to 200,000 seasons: five rounds.
    EXPECT_EQ(run.Latest()->Seasons, 200'000);
    // One call for each round, with none added for the finish.
    EXPECT_EQ(changes.load(), 5);
    EXPECT_FALSE(run.Failure());
    EXPECT_EQ(run.Progress(), 1);
  }
  {
    request.Seasons = 1'000'000;
    request.Days = 100;
    RiskRun run(request, {});
    run.Cancel();
    while (!run.Finished()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(run.Cancelled());
    // A round cut short publishes nothing, so cancelling in the first round leaves no figures at
    // all.
    EXPECT_FALSE(run.Latest());
  }
  {
    // Destroyed while it runs: cancelled and waited for.
    request.Seasons = 1'000'000;
    RiskRun run(request, {});
  }
  request.Ledger.Type = "X";
  // The constructor does not throw for a bad ledger; the error turns up as text in Failure() once
  // the run has finished.
  RiskRun failing(request, {});
  while (!failing.Finished()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(failing.Failure());
  EXPECT_TRUE(Has(*failing.Failure(), "not a bet type")) << *failing.Failure();
}

TEST(RiskCommandTextTest, QuotesEachArgumentForTheShellAndForCmd) {
  // Quoting must go by characters, not bytes. Taken bytewise, the first would look like a
  // backslash to double and the second like a pipe to escape, yet cmd gets both bare.
  const std::string so = "\x83\x5C";   // ソ: its trail byte is a backslash
  const std::string po = "\x83\x7C";   // ポ: its trail byte is "|"
  const struct {
    // For cmd, blanks call for quotes, and backslashes double only before a quote, the closing one
    // included. Once an argument holds a character special to cmd or a quote of its own, its outer
    // quotes take carets too. So x\"y turns its one backslash into two, adds a third for the
    // quote, and puts a caret before that quote.
    std::string argument, posix, cmd;
  } cases[] = {
      {"--plus", "--plus", "--plus"},
      {"", "''", "\"\""},
      {"C:\\My Folder\\KorvuG.ini", "'C:\\My Folder\\KorvuG.ini'", "\"C:\\My Folder\\KorvuG.ini\""},
      {"a\"b", "'a\"b'", "^\"a\\^\"b^\""},
      {"it's", "'it'\\''s'", "it's"},
      {"C:\\dir with blank\\", "'C:\\dir with blank\\'", "\"C:\\dir with blank\\\\\""},
      {"x\\\"y", "'x\\\"y'", "^\"x\\\\\\^\"y^\""},
      {"%PATH%", "%PATH%", "^%PATH^%"},
      {"a&b|c<d>e^f", "'a&b|c<d>e^f'", "a^&b^|c^<d^>e^^f"},
      {"(x) !y", "'(x) !y'", "^\"^(x^) ^!y^\""},
      {so + po, "'" + so + po + "'", so + po},
      {"C:\\" + so + " " + po + "\\", "'C:\\" + so + " " + po + "\\'", "\"C:\\" + so + " " + po + "\\\\\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RiskCommandText({c.argument}, CommandStyle::kPosix), "korvu-sim " + c.posix)
        << c.argument;
    EXPECT_EQ(RiskCommandText({c.argument}, CommandStyle::kCmd), "korvu-sim.exe " + c.cmd)
        << c.argument;
  }
  EXPECT_EQ(RiskCommandText({"--group", "a b", "--seed", "1"}, CommandStyle::kPosix),
            "korvu-sim --group 'a b' --seed 1");
}

TEST(RiskCommandLineTest, NamesTheSettingsAsTheyStandAndTheModelsOdds) {
  RiskRequest request = Group3("/data/KorvuG-journal.csv");
  request.Ledger.Plus = 700;  // not saved yet
  RiskModel model;
  model.Mu = sim::DefaultOdds("U", 2)->A;
  model.Sigma = 0.5;
  const auto args = RiskCommandLine(request, model, "/tmp/r.html");
  // Gives the word after an option, or "(none)" when the option is absent or last, so a missing
  // option shows as a plain mismatch.
  const auto value = [&](const std::string& option) {
    const auto at = std::find(args.begin(), args.end(), option);
    return at == args.end() || at + 1 == args.end() ? std::string("(none)") : *(at + 1);
  };
  EXPECT_EQ(value("--ini"), "/nowhere/KorvuG.ini");
  EXPECT_EQ(value("--plus"), "700");
  EXPECT_EQ(value("--pn"), "50000");
  EXPECT_EQ(value("--bankroll"), "50000");
  EXPECT_EQ(value("--odds"), "lognormal:2.197,0.5");
  EXPECT_EQ(value("--fit"), "(none)");
  EXPECT_EQ(value("--report"), "/tmp/r.html");
  model.FromJournal = true;
  // One third has no finite decimal form, so writing it out would round it. With a fitted model
  // the command names the journal through --fit and leaves --odds out.
  model.Mu = 1.0 / 3;  // fitted: korvu-sim fits the same journal itself
  const auto fitted = RiskCommandLine(request, model, "");
  EXPECT_EQ(std::find(fitted.begin(), fitted.end(), "--odds"), fitted.end());
  EXPECT_EQ(std::find(fitted.begin(), fitted.end(), "--report"), fitted.end());
  EXPECT_EQ(*(std::find(fitted.begin(), fitted.end(), "--fit") + 1), "/data/KorvuG-journal.csv");
}

}  // namespace
}  // namespace korvu
