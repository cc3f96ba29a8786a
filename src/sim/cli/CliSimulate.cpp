// korvu-sim's simulation: seasons of random races, and the report on them.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/Convert.h"
#include "base/SjisUtf8.h"
#include "ledger/MoneyRules.h"
#include "sim/output/Chart.h"
#include "sim/cli/CliCommon.h"
#include "sim/common/Console.h"
#include "sim/common/Progress.h"
#include "sim/stats/Expectation.h"
#include "sim/stats/Figures.h"
#include "sim/stats/Fit.h"
#include "sim/stats/Simulation.h"
#include "sim/output/Report.h"
#include "sim/common/SimText.h"
#include "sim/stats/Stats.h"

namespace korvu::sim {
namespace {

OddsDistribution ParseOdds(const std::string& text) {
  OddsDistribution d;
  const std::size_t colon = text.find(':');
  const std::size_t comma = text.find(',', colon == std::string::npos ? 0 : colon);
  if (colon == std::string::npos || comma == std::string::npos) {
    Usage("--odds " + text + ": expected lognormal:MU,SIGMA or uniform:A,B");
  }
  const std::string kind = text.substr(0, colon);
  d.A = ParseReal("--odds", text.substr(colon + 1, comma - colon - 1));
  d.B = ParseReal("--odds", text.substr(comma + 1));
  if (kind == "lognormal") {
    d.Kind = OddsDistribution::Kind::kLognormal;
    if (d.B < 0) Usage("--odds " + text + ": SIGMA must not be negative");
  } else if (kind == "uniform") {
    d.Kind = OddsDistribution::Kind::kUniform;
    if (d.B < d.A) Usage("--odds " + text + ": B must not be below A");
  } else {
    Usage("--odds " + text + ": expected lognormal:MU,SIGMA or uniform:A,B");
  }
  return d;
}

std::string OddsTextOf(const OddsDistribution& d) {
  return d.Kind == OddsDistribution::Kind::kLognormal
             ? "lognormal(mu " + Fixed(d.A, 3) + ", sigma " + Fixed(d.B, 3) + ")"
             : "uniform(" + Fixed(d.A, 2) + ", " + Fixed(d.B, 2) + ")";
}

// Why an interval cannot be given: of names the values it rests on.
std::string UnreliableText(const Interval& i, int64_t n, const std::string& of) {
  return std::string(kUnreliableMark) + " unreliable: the largest " +
         Grouped(i.Tail.Top) + " of " + Grouped(n) + " seasons carry " + PercentText(i.Tail.Share, 0) +
         " of the spread of " + of + ", too few for a 95% interval";
}

// The value and its 95% interval, or why there is none.
std::string IntervalText(const Interval& i, int digits, int64_t n, const std::string& of) {
  if (!i.Reliable()) return Fixed(i.Value, digits) + " (" + UnreliableText(i, n, of) + ")";
  return Fixed(i.Value, digits) + " (95% CI " + Fixed(i.Low, digits) + " to " + Fixed(i.High, digits) + ")";
}

std::string MoneyInterval(const Interval& i, int64_t n, const std::string& of) {
  const auto m = [](double v) { return Grouped(std::llround(v)); };
  if (!i.Reliable()) return m(i.Value) + " (" + UnreliableText(i, n, of) + ")";
  return m(i.Value) + " (95% CI " + m(i.Low) + " to " + m(i.High) + ")";
}

// The reset rule in one line (UTF-8): リセット, as KorvuEnvSet --reset does it.
std::string ResetRuleText(const ResetRule& rule) {
  std::string when;
  if (rule.Above) when = "once the next stake would exceed " + Grouped(*rule.Above);
  if (rule.After > 0) {
    when += (when.empty() ? "" : " or ") + std::string("after ") + Grouped(rule.After) + " misses in a row";
  }
  return "\xE3\x83\xAA\xE3\x82\xBB\xE3\x83\x83\xE3\x83\x88 reset rule: the progression is reset " + when +
         ", between two passes, as KorvuEnvSet --reset does it (Step, Total, Bet 0, Odd 0.0; the balance kept),"
         " giving up what is still to recover (Total); only after a race that pays nothing back. Every figure"
         " below is under this rule";
}

const char* RefusalName(Refusal r) {
  switch (r) {
    case Refusal::kPayout: return "payout";
    case Refusal::kRange: return "range";
    case Refusal::kOther: return "other";
    default: return "";
  }
}

}  // namespace

int Simulation(const Options& o, GroupSettings settings) {
  SimulationPlan plan;
  plan.Seasons = ParseInteger("--simulate", *o.simulate, 1, 10'000'000);
  plan.Days = o.days ? static_cast<int>(ParseInteger("--days", *o.days, 1, 100'000)) : 100;
  plan.RacesPerDay = RacesPerDay(o);
  plan.StopAt = StopAt(o);
  plan.Seed = o.seed ? static_cast<uint64_t>(ParseInteger("--seed", *o.seed, 0, INT64_MAX)) : 1;
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  plan.Threads = o.threads ? static_cast<int>(ParseInteger("--threads", *o.threads, 1, 1024)) : cores;
  plan.KeptPaths = 2000;
  if (o.exact_seasons) plan.ExactLimit = ParseInteger("--exact-seasons", *o.exact_seasons, 100, 10'000'000);
  if (o.csv && o.sweep.empty() && plan.Seasons > plan.ExactLimit) {
    Usage("--csv writes a row a season: at most " + Grouped(plan.ExactLimit) + " seasons");
  }
  if (o.whole_pass) plan.Mode = Replayer::Mode::kWholePass;
  std::vector<int64_t> bankrolls;
  for (const std::string& b : o.bankrolls) {
    bankrolls.push_back(ParseInteger("--bankroll", b, 0, INT64_C(1) << 40));
    if (plan.StopAt && bankrolls.back() > *plan.StopAt) {
      Usage("--bankroll " + b + " is above --stop-at " + Grouped(*plan.StopAt) +
            ": seasons stopped at that fall cannot tell a larger bankroll's ruin");
    }
  }
  plan.Bankrolls = bankrolls;
  // The flat stake beside the progression: korvu's own unit, 100, unless given.
  // The same races at a flat stake run only when asked for: they cost a
  // settlement per race beside the progression's.
  const int32_t flat_stake =
      o.flat_stake ? static_cast<int32_t>(ParseInteger("--flat-stake", *o.flat_stake, 100, 100'000'000)) : 0;
  if (flat_stake % 100 != 0) Usage("--flat-stake " + *o.flat_stake + ": expected a multiple of 100");
  if (o.reset_above) plan.Reset.Above = ParseInteger("--reset-above", *o.reset_above, 100, INT64_C(1) << 40);
  if (o.reset_after) plan.Reset.After = static_cast<int>(ParseInteger("--reset-after", *o.reset_after, 1, 1'000'000));
  std::optional<int64_t> dump;
  if (o.dump_season) dump = ParseInteger("--dump-season", *o.dump_season, 1, plan.Seasons);

  // The race model.
  RaceModel model;
  std::vector<std::string> notes;  // lines on where the model came from
  std::optional<Fit> fit;
  if (o.bootstrap && (o.fit || o.odds || o.hit_rate || o.return_rate)) {
    Usage("--bootstrap draws the file's own races: it takes no --fit, --odds, --hit-rate or --return-rate");
  }
  if (o.bootstrap) {
    const RaceFile file = ReadRaceFile(o, *o.bootstrap, &settings);
    const RaceTable& table = file.Table;
    if (file.Journal) notes = JournalNotes(*o.bootstrap, *file.Journal);
    const std::vector<int> sizes = SplitDays(*o.bootstrap, table, plan.RacesPerDay);
    model.Kind = RaceModel::Kind::kBootstrap;
    std::size_t at = 0;
    for (int n : sizes) {
      model.Days.emplace_back(table.Races.begin() + std::ptrdiff_t(at),
                              table.Races.begin() + std::ptrdiff_t(at + std::size_t(n)));
      at += std::size_t(n);
    }
    const FileReturn back = ReturnOfRaces(table.Races);
    notes.push_back("bootstrap: whole days drawn at random (with replacement) from " + *o.bootstrap +
                    " (" + Grouped(int64_t(model.Days.size())) + " days, " +
                    Grouped(int64_t(table.Races.size())) + " races)");
    notes.push_back("  the file pays back " + Fixed(back.Mean, 3) + " per unit staked (95% CI " +
                    Fixed(FileReturnInterval(back).Low, 3) + " to " + Fixed(FileReturnInterval(back).High, 3) + ", " + Grouped(back.Judged) +
                    " hits and misses): the seasons repeat it");
  } else {
    if (o.fit) {
      const RaceFile file = ReadRaceFile(o, *o.fit, &settings);
      if (file.Journal) notes = JournalNotes(*o.fit, *file.Journal);
      fit = FitRaces(*o.fit, file.Table);
      model.Odds = {OddsDistribution::Kind::kLognormal, fit->mu, fit->sigma};
      std::string skipped;
      const auto skip = [&](int64_t n, const char* why) {
        if (n > 0) skipped += (skipped.empty() ? "" : ", ") + Grouped(n) + " " + why;
      };
      skip(fit->no_odds, "without odds (0.0)");
      skip(fit->bad_odds, "with odds that are no number");
      notes.push_back("fitted from " + *o.fit + ": " + Grouped(fit->races) + " races, odds from " +
                      Grouped(fit->with_odds) + (skipped.empty() ? "" : " (skipped: " + skipped + ")"));
      std::string skipped_back;
      const auto skip_back = [&](int64_t n, const char* why) {
        if (n > 0) skipped_back += (skipped_back.empty() ? "" : ", ") + Grouped(n) + " " + why;
      };
      skip_back(fit->refunds, "refunds and skips");
      skip_back(fit->unjudged, "not judged");
      skip_back(fit->not_a_number, "results that are no number");
      skip_back(fit->no_code, "results that are no code (--lenient)");
      notes.push_back("  the file's payout per unit staked: " + Fixed(fit->back.Mean, 3) + " (95% CI " +
                      Fixed(FileReturnInterval(fit->back).Low, 3) + " to " +
                      Fixed(FileReturnInterval(fit->back).High, 3) + ") from " +
                      Grouped(fit->back.Judged) + " hits and misses" +
                      (skipped_back.empty() ? "" : " (skipped: " + skipped_back + ")") + "; hit rate " +
                      Fixed(fit->back.Judged ? double(fit->back.Hits) / double(fit->back.Judged) : 0, 3));
    }
    if (o.odds) {
      model.Odds = ParseOdds(*o.odds);
      if (model.Odds.Kind == OddsDistribution::Kind::kLognormal && model.Odds.A > std::log(1000.0)) {
        // MU is the logarithm of the odds: a MU meant as the odds themselves
        // puts every race at odds in the thousands.
        // 注意: MU はオッズの対数です
        notes.push_back("\xE6\xB3\xA8\xE6\x84\x8F: MU \xE3\x81\xAF\xE3\x82\xAA\xE3\x83\x83\xE3\x82\xBA"
                        "\xE3\x81\xAE\xE5\xAF\xBE\xE6\x95\xB0\xE3\x81\xA7\xE3\x81\x99 note: MU is the logarithm "
                        "of the odds: --odds " + *o.odds + " offers odds around " + Fixed(std::exp(model.Odds.A), 1) +
                        "; for odds around " + Fixed(model.Odds.A, 1) + " give lognormal:" +
                        Fixed(std::log(model.Odds.A), 3) + "," + Fixed(model.Odds.B, 3));
      }
    }
    if (!o.fit && !o.odds) Usage("--simulate needs the odds: --odds DIST, --fit FILE or --bootstrap FILE");
    const auto need_fit = [&](const char* option) {
      if (!fit) Usage(std::string(option) + " fit needs --fit FILE");
      if (fit->back.Judged == 0) Usage(*o.fit + ": no hits or misses to fit " + option + " from");
    };
    if (o.hit_rate) {
      if (o.return_rate) Usage("--hit-rate and --return-rate are two models: give one");
      model.Kind = RaceModel::Kind::kHitRate;
      if (*o.hit_rate == "fit") {
        need_fit("--hit-rate");
        model.HitRate = double(fit->back.Hits) / double(fit->back.Judged);
      } else {
        model.HitRate = ParseReal("--hit-rate", *o.hit_rate);
        if (model.HitRate < 0 || model.HitRate > 1) Usage("--hit-rate " + *o.hit_rate + ": expected 0 to 1");
      }
      notes.push_back("constant model: a hit with probability " + Fixed(model.HitRate, 3) +
                      " whatever the odds, odds " + OddsTextOf(model.Odds));
    } else {
      model.Kind = RaceModel::Kind::kMarket;
      std::string why;
      if (!o.return_rate) {
        model.ReturnRate = PoolReturnRate(settings.Ledger.Type);
        why = "the share a pool pays back on " + BetTypeName(settings.Ledger.Type);
      } else if (*o.return_rate == "fit") {
        need_fit("--return-rate");
        model.ReturnRate = fit->back.Mean;
        model.ReturnRateError = fit->back.StdError;
        why = "the payout per unit staked of " + *o.fit;
      } else {
        model.ReturnRate = ParseReal("--return-rate", *o.return_rate);
        if (!(model.ReturnRate > 0) || model.ReturnRate > 100) {
          Usage("--return-rate " + *o.return_rate + ": expected a number above 0");
        }
        why = "given";
      }
      // A hit's probability, the return rate over the odds, must stay at most
      // 1 at the least odds offered, or the market pays back less than said.
      const double least = LeastOdds(model.Odds);
      if (model.ReturnRate > least) {
        Usage("--return-rate " + (o.return_rate ? *o.return_rate : std::string()) + ": " +
              Fixed(model.ReturnRate, 3) + " is above the least odds offered, " + Fixed(least, 1) +
              ", where a hit would have a probability of " + Fixed(model.ReturnRate / least, 3) +
              " (above 1); expected at most " + Fixed(least, 1));
      }
      notes.push_back("market model: odds " + OddsTextOf(model.Odds) +
                      "; a race at odds o is a hit with probability " + Fixed(model.ReturnRate, 3) +
                      " / o and pays o (return rate " + Fixed(model.ReturnRate, 3) + ": " + why + ")");
    }
  }
  if (plan.Reset.Active()) notes.push_back(ResetRuleText(plan.Reset));
  if (!o.sweep.empty()) {
    if (o.flat_stake) Usage("--flat-stake belongs to a simulation's report, not to --sweep");
    return Sweep(o, settings, model, plan, bankrolls, notes);
  }
  plan.FlatStake = flat_stake;
  if (o.sort) Usage("--sort belongs to --sweep");
  if (o.csv && dump && *o.csv == *o.dump_file) Usage("--csv and --dump-season name the same file");

  // The simulation runs beside the progress line (see Progress).
  std::atomic<int64_t> done{0};
  SimulationResult result;
  Progress(plan.Seasons, "seasons", Progress::StandardError(!o.quiet))
      .Watch(done, [&] { result = Simulate(settings, model, plan, &done); });

  // The figures: from every season, or from the sketch beyond the bound.
  const auto& seasons = result.Seasons;
  const int64_t n = plan.Seasons;
  const std::optional<Interval> unit_return = UnitReturn(model);
  const SeasonFigures f =
      result.Sketch ? FiguresOf(*result.Sketch, unit_return) : FiguresOf(seasons, bankrolls, unit_return);
  const int64_t ruined = f.ruined, refused = f.refused;
  const int64_t* by_kind = f.by_kind;
  const double stated = ModelReturn(model);
  const Interval measured = f.expect.Measured;
  const std::string returns_of = "the seasons' returns";
  const std::string profit_of = f.expect.Derived ? "the seasons' stakes" : "the seasons' profits";

  std::ostringstream out;
  std::vector<ReportFigure> figures;  // the headline answers, as the text gives them
  out << GroupLine(settings) << "\n";
  for (const std::string& line : notes) out << line << "\n";
  out << Grouped(n) << " seasons x " << Grouped(plan.Days) << " days";
  if (model.Kind != RaceModel::Kind::kBootstrap) out << " x " << plan.RacesPerDay << " races";
  out << ", seed " << plan.Seed;
  if (plan.StopAt) out << ", each season stopped at its ruin for a bankroll of " << Grouped(*plan.StopAt);
  out << "\n\n";
  // The market model returns its rate on every unit whatever the stakes;
  // the constant model and the bootstrap state what a flat stake (the same
  // on every race) gets back, and a progression's stakes, large after
  // misses, get back something else: the two are named apart.
  const bool flat = model.Kind != RaceModel::Kind::kMarket;
  if (!flat) {
    out << "\xE6\x9C\x9F\xE5\xBE\x85\xE5\x9B\x9E\xE5\x8F\x8E\xE7\x8E\x87 expected return per unit staked: "
        << Fixed(stated, 3) << " (the model's); measured over the seasons' stakes: "
        << IntervalText(measured, 3, n, returns_of) << "\n";  // 期待回収率
  } else {
    // 定額回収率, この累進の回収率
    out << "\xE5\xAE\x9A\xE9\xA1\x8D\xE5\x9B\x9E\xE5\x8F\x8E\xE7\x8E\x87 flat-stake return per unit staked "
           "(the same stake on every race): "
        << Fixed(stated, 3) << " (the model's)\n"
        << "\xE3\x81\x93\xE3\x81\xAE\xE7\xB4\xAF\xE9\x80\xB2\xE3\x81\xAE\xE5\x9B\x9E\xE5\x8F\x8E\xE7\x8E\x87 "
           "this progression's return, measured over the seasons' stakes: "
        << IntervalText(measured, 3, n, returns_of) << "\n";
  }
  if (f.paid_outside > 0) {
    out << "  (the measured figure counts the payouts of the hits korvu refused to book, below: the pool pays them)\n";
  }
  if (f.staked > 0) {
    // 的中率: the simulated stakes' share of hits, to set beside a race
    // file's own (the fit line above) or the model's odds.
    out << "\xE7\x9A\x84\xE4\xB8\xAD\xE7\x8E\x87 hit rate of the stakes placed: "
        << Fixed(double(f.hits) / double(f.staked), 3) << " (" << Grouped(f.hits) << " of "
        << Grouped(f.staked) << " races staked on" << (o.fit ? "; the race file's own is above" : "")
        << ")\n";
  }
  if (stated > 1) {
    if (!flat) {
      // 注意: このモデルは賭けた額より多くを払い戻します
      out << "\xE6\xB3\xA8\xE6\x84\x8F: \xE3\x81\x93\xE3\x81\xAE\xE3\x83\xA2\xE3\x83\x87\xE3\x83\xAB\xE3\x81\xAF"
             "\xE8\xB3\xAD\xE3\x81\x91\xE3\x81\x9F\xE9\xA1\x8D\xE3\x82\x88\xE3\x82\x8A\xE5\xA4\x9A\xE3\x81\x8F"
             "\xE3\x82\x92\xE6\x89\x95\xE3\x81\x84\xE6\x88\xBB\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x99\n"
          << "WARNING: this model pays back more than it takes (" << Fixed(stated, 3) << " per unit staked).";
    } else {
      // 注意: このモデルは定額で賭けると賭けた額より多くを払い戻します
      out << "\xE6\xB3\xA8\xE6\x84\x8F: \xE3\x81\x93\xE3\x81\xAE\xE3\x83\xA2\xE3\x83\x87\xE3\x83\xAB\xE3\x81\xAF"
             "\xE5\xAE\x9A\xE9\xA1\x8D\xE3\x81\xA7\xE8\xB3\xAD\xE3\x81\x91\xE3\x82\x8B\xE3\x81\xA8\xE8\xB3\xAD"
             "\xE3\x81\x91\xE3\x81\x9F\xE9\xA1\x8D\xE3\x82\x88\xE3\x82\x8A\xE5\xA4\x9A\xE3\x81\x8F\xE3\x82\x92"
             "\xE6\x89\x95\xE3\x81\x84\xE6\x88\xBB\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x99\n"
          << "WARNING: at a flat stake this model pays back more than it takes (" << Fixed(stated, 3)
          << " per unit staked; this progression's stakes got back " << Fixed(measured.Value, 3) << ").";
    }
    out << " A real pool pays back less than it takes in (0.80 on win and place, "
           "0.775 on bracket quinella, quinella and wide), so these figures flatter the progression.\n";
  }
  out << "\n";

  const auto line = [&](const std::string& label, const std::vector<std::string>& cells) {
    std::string text = PadRight(label, 36);
    for (const std::string& c : cells) text += PadLeft(c, 15);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out << text << "\n";
  };
  const auto money = [](double v) { return MoneyFigure(v); };
  const auto spread = [&](const std::string& label, const Spread& s) {
    line(label, {money(s.P50), money(s.P90), money(s.P99), money(s.Worst)});
  };
  line("\xE3\x82\xB7\xE3\x83\xBC\xE3\x82\xBA\xE3\x83\xB3 season", {"median", "p90", "p99", "worst"});  // シーズン
  spread("\xE6\x9C\x80\xE7\xB5\x82\xE6\xAE\x8B\xE9\xAB\x98 final balance", f.finals);
  spread("\xE3\x83\x89\xE3\x83\xAD\xE3\x83\xBC\xE3\x83\x80\xE3\x82\xA6\xE3\x83\xB3 drawdown from a peak", f.drawdowns);
  spread("\xE5\xBF\x85\xE8\xA6\x81\xE8\xB3\x87\xE9\x87\x91 fall below the start", f.falls);  // 必要資金
  spread("\xE6\x9C\x80\xE5\xA4\xA7\xE8\xB3\xAD\xE3\x81\x91\xE9\x87\x91 largest stake", f.stakes);
  spread("\xE6\x9C\x80\xE9\x95\xB7\xE9\x80\xA3\xE6\x95\x97 longest run of misses", f.misses);
  if (plan.Reset.Active()) {
    // リセット回数, 確定した損失
    spread("\xE3\x83\xAA\xE3\x82\xBB\xE3\x83\x83\xE3\x83\x88\xE5\x9B\x9E\xE6\x95\xB0 resets", f.resets.resets);
    spread("\xE7\xA2\xBA\xE5\xAE\x9A\xE3\x81\x97\xE3\x81\x9F\xE6\x90\x8D\xE5\xA4\xB1 loss locked in by resets",
           f.resets.locked_in);
  }
  out << "(p90: 90% of seasons do at least as well; for the final balance, end at or above it)\n";
  if (f.beyond > 0) {
    out << "(" << kBeyondCell << ": " << kBeyondText << ": " << Grouped(f.beyond)
        << " seasons asked for a stake korvu cannot compute, which no bankroll covers)\n";
  }
  if (result.Sketch) {
    out << "(more than " << Grouped(plan.ExactLimit) << " seasons: each percentile is within 1/"
        << Grouped(ValueSketch::kExactBelow) << " of its exact value, exact below " << Grouped(ValueSketch::kExactBelow)
        << "; the worst and the counts are exact, the means come from exact sums; the charts draw the first " << Grouped(plan.ExactLimit)
        << " seasons)\n";
  }
  out << "\n";

  out << "\xE7\xA0\xB4\xE7\x94\xA3\xE7\xA2\xBA\xE7\x8E\x87 probability of ruin: a stake the bankroll cannot "
         "cover (95% Wilson score interval)\n";  // 破産確率
  for (std::size_t k = 0; k < bankrolls.size(); ++k) {
    const int64_t b = bankrolls[k];
    const int64_t above = f.above[k];
    const Interval w = Wilson(above, n);
    figures.push_back({"ruin-" + std::to_string(b),
                       "\xE7\xA0\xB4\xE7\x94\xA3\xE7\xA2\xBA\xE7\x8E\x87 probability of ruin, "
                       "\xE8\xB3\x87\xE9\x87\x91 bankroll " + Grouped(b),
                       PercentText(w.Value)});
    figures.push_back({"ruin-" + std::to_string(b) + "-interval", "  95% interval",
                       PercentText(w.Low) + " to " + PercentText(w.High)});
    out << "  " << PadRight("\xE8\xB3\x87\xE9\x87\x91 bankroll " + Grouped(b), 28)
        << PadLeft(PercentText(w.Value), 8) << "  (" << PercentText(w.Low) << " to " << PercentText(w.High)
        << ")  " << Grouped(above) << " of " << Grouped(n) << " seasons\n";
  }
  if (bankrolls.empty()) out << "  (give --bankroll B for the probability of ruin of a bankroll)\n";
  if (f.beyond > 0) {
    out << "  (" << Grouped(f.beyond)
        << " seasons asked for a stake beyond the 32-bit range, which korvu cannot compute: ruin for every bankroll)\n";
  }
  if (!bankrolls.empty() && refused > f.beyond) {
    out << "  (" << Grouped(refused - f.beyond)
        << " seasons stopped at a pass korvu refused (below) run no race after it: their ruin is not known, "
           "so the probabilities may be higher)\n";
  }
  if (!bankrolls.empty()) {
    // 破産までの日数
    out << "\xE7\xA0\xB4\xE7\x94\xA3\xE3\x81\xBE\xE3\x81\xA7\xE3\x81\xAE\xE6\x97\xA5\xE6\x95\xB0 days to ruin, "
           "among the seasons each bankroll's ruin hits: the day its fall first passes the bankroll (of "
        << Grouped(plan.Days) << ")\n";
    for (std::size_t k = 0; k < bankrolls.size(); ++k) {
      const RuinDayFigures& d = f.ruin_days[k];
      std::string text;
      if (d.seasons == 0) {
        text = "(no season ruined)";
      } else {
        text = "earliest " + Grouped(d.earliest) + ", p10 " + Grouped(d.p10) + ", median " + Grouped(d.median) +
               ", p90 " + Grouped(d.p90) + ", latest " + Grouped(d.latest) + "  (" + Grouped(d.seasons) +
               " seasons)";
      }
      out << "  " << PadRight("\xE8\xB3\x87\xE9\x87\x91 bankroll " + Grouped(bankrolls[k]), 28) << text << "\n";
    }
  }
  out << "\xE5\xBF\x85\xE8\xA6\x81\xE8\xB3\x87\xE9\x87\x91 bankroll for a probability of ruin of "
         "(95% interval from order statistics)\n";
  for (int k = 0; k < 2; ++k) {
    const double p = k == 0 ? 0.05 : 0.01;
    const QuantileEstimate& q = f.bankroll[k];
    const std::string share = PercentText(p, 0);
    std::string value, interval;
    if (plan.StopAt && q.Value >= double(*plan.StopAt)) {
      value = "more than --stop-at " + Grouped(*plan.StopAt);
    } else if (std::isinf(q.Value)) {
      value = kBeyondText;
    } else {
      value = money(q.Value);
      const bool beyond = q.High ? std::isinf(*q.High) : std::isinf(f.worst_fall);
      const std::string high = beyond    ? std::string("beyond the 32-bit range")
                               : !q.High ? "more than the worst season's " + money(f.worst_fall)
                                         : money(*q.High);
      interval = money(q.Low) + " to " + high;
    }
    const std::string text = "  " + PadRight(share, 6) +
                             (interval.empty() ? value : PadLeft(value, 14) + "  (" + interval + ")");
    figures.push_back({"bankroll-" + share.substr(0, share.size() - 1),
                       "\xE5\xBF\x85\xE8\xA6\x81\xE8\xB3\x87\xE9\x87\x91 bankroll for a " + share +
                           " probability of ruin",
                       value});
    if (!interval.empty()) figures.push_back({"bankroll-" + share.substr(0, share.size() - 1) + "-interval", "  95% interval", interval});
    out << text << "\n";
  }
  if (double(n) * 0.01 < 10) {
    out << "  (with " << Grouped(n) << " seasons the 1% figure rests on fewer than 10 seasons: simulate more)\n";
  }
  out << "\n\xE6\x9C\x9F\xE5\xBE\x85\xE6\x90\x8D\xE7\x9B\x8A expected profit per season: "
      << MoneyInterval(f.expect.Profit, n, profit_of) << "\n";  // 期待損益
  if (f.expect.Derived) {
    // 賭け金の期待値: the turnover the profit is derived from.
    const Interval& t = f.expect.Turnover;
    out << "  = (" << Fixed(unit_return->Value, 3) << " - 1) x \xE8\xB3\xAD\xE3\x81\x91\xE9\x87\x91\xE3\x81\xAE"
           "\xE6\x9C\x9F\xE5\xBE\x85\xE5\x80\xA4 the expected stakes per season, "
        << Grouped(std::llround(t.Value));
    if (t.Reliable()) {
      out << " (" << (unit_return->High > unit_return->Low ? "97.5" : "95") << "% CI "
          << Grouped(std::llround(t.Low)) << " to " << Grouped(std::llround(t.High)) << ")";
    }
    out << ": every unit staked returns the return rate on average";
    if (unit_return->High > unit_return->Low) {
      out << "; the interval carries the fitted return rate's, " << Fixed(unit_return->Low, 3) << " to "
          << Fixed(unit_return->High, 3) << " (97.5%)";
    }
    out << "\n";
  }
  figures.push_back({"profit-season", "\xE6\x9C\x9F\xE5\xBE\x85\xE6\x90\x8D\xE7\x9B\x8A expected profit per season",
                     MoneyInterval(f.expect.Profit, n, profit_of)});
  if (!flat) {
    figures.push_back({"return-model", "\xE6\x9C\x9F\xE5\xBE\x85\xE5\x9B\x9E\xE5\x8F\x8E\xE7\x8E\x87 expected return per unit staked (the model's)",
                       Fixed(stated, 3)});
  } else {
    figures.push_back({"return-model",
                       "\xE5\xAE\x9A\xE9\xA1\x8D\xE5\x9B\x9E\xE5\x8F\x8E\xE7\x8E\x87 flat-stake return per unit staked (the model's)",
                       Fixed(stated, 3)});
    figures.push_back({"return-measured",
                       "\xE3\x81\x93\xE3\x81\xAE\xE7\xB4\xAF\xE9\x80\xB2\xE3\x81\xAE\xE5\x9B\x9E\xE5\x8F\x8E\xE7\x8E\x87 this progression's return (measured)",
                       IntervalText(measured, 3, n, returns_of)});
  }
  // Per race rests on the same seasons: when both are unreliable, the reason
  // stands once, on the season's line.
  out << "                   per race:   "
      << (f.expect.PerRace.Reliable() || f.expect.Profit.Reliable()
              ? IntervalText(f.expect.PerRace, 1, n, profit_of)
              : Fixed(f.expect.PerRace.Value, 1) + " (" + kUnreliableMark + " unreliable: as per season)")
      << "\n";
  {
    // The chance of ending ahead, beside the expected profit: a progression
    // ends most seasons a little ahead and loses the rest far more.
    const Interval w = Wilson(f.ahead, n);
    const std::string text = PercentText(w.Value) + " (" + PercentText(w.Low) + " to " +
                             PercentText(w.High) + "), " + Grouped(f.ahead) + " of " + Grouped(n) +
                             " seasons";
    // シーズンを勝ちで終える確率
    out << "\xE3\x82\xB7\xE3\x83\xBC\xE3\x82\xBA\xE3\x83\xB3\xE3\x82\x92\xE5\x8B\x9D\xE3\x81\xA1"
           "\xE3\x81\xA7\xE7\xB5\x82\xE3\x81\x88\xE3\x82\x8B\xE7\xA2\xBA\xE7\x8E\x87 chance of ending the "
           "season ahead: "
        << text
        << " (with every stake covered, however deep: read it beside the probability of ruin and "
           "the expected profit above; most seasons end a little ahead, a few lose far more)\n";
    // In the headline right after the expected profit.
    const auto profit = std::find_if(figures.begin(), figures.end(),
                                     [](const ReportFigure& r) { return r.Key == "profit-season"; });
    figures.insert(profit == figures.end() ? profit : profit + 1,
                   {"ahead",
                    "\xE3\x82\xB7\xE3\x83\xBC\xE3\x82\xBA\xE3\x83\xB3\xE3\x82\x92\xE5\x8B\x9D"
                    "\xE3\x81\xA1\xE3\x81\xA7\xE7\xB5\x82\xE3\x81\x88\xE3\x82\x8B\xE7\xA2\xBA"
                    "\xE7\x8E\x87 chance of ending the season ahead",
                    text});
  }
  if (plan.Reset.Active()) {
    // リセット: what the rule did, beside the figures above that it shaped.
    const ResetFigures& r = f.resets;
    out << "\xE3\x83\xAA\xE3\x82\xBB\xE3\x83\x83\xE3\x83\x88 resets per season: "
        << IntervalText(r.resets_mean, 2, n, "the seasons' resets") << "; " << Grouped(r.seasons) << " of "
        << Grouped(n) << " seasons reset at least once\n"
        << "  loss locked in per season: " << MoneyInterval(r.locked_in_mean, n, "the seasons' locked-in losses");
    if (r.total > 0) {
      out << "; per reset " << money(r.locked_in_sum / double(r.total)) << " on average, the largest "
          << Grouped(r.largest);
    }
    out << " (what was still to recover, given up)\n";
  }
  if (plan.StopAt) {
    const Interval w = Wilson(ruined, n);
    out << "\xE7\xA0\xB4\xE7\x94\xA3 ruined (stopped at --stop-at): " << Grouped(ruined) << " of " << Grouped(n)
        << " seasons, " << PercentText(w.Value) << " (" << PercentText(w.Low) << " to " << PercentText(w.High)
        << ")\n";
  }
  // korvu が拒否したパス
  out << "korvu \xE3\x81\x8C\xE6\x8B\x92\xE5\x90\xA6\xE3\x81\x97\xE3\x81\x9F\xE3\x83\x91\xE3\x82\xB9 "
         "refused passes: "
      << Grouped(refused) << " of " << Grouped(n) << " seasons stopped by one (payout of 100,000,000 or more: "
      << Grouped(by_kind[int(Refusal::kPayout)]) << ", 32-bit range: " << Grouped(by_kind[int(Refusal::kRange)])
      << ", other: " << Grouped(by_kind[int(Refusal::kOther)]) << ")\n";
  // The headline tells them too: the figures above leave those seasons' rest out.
  figures.push_back({"refused",
                     "korvu \xE3\x81\x8C\xE6\x8B\x92\xE5\x90\xA6\xE3\x81\x97\xE3\x81\x9F\xE3\x83\x91"
                     "\xE3\x82\xB9 seasons stopped by a pass korvu refused",
                     Grouped(refused) + " of " + Grouped(n)});
  if (result.FirstRefusal) {
    out << "  first: " << FailureText("season " + Grouped(result.FirstRefusalSeason + 1), *result.FirstRefusal, nullptr).substr(11)
        << "\n";
  }
  if (f.paid_outside > 0) {
    // korvu が記帳を拒否した的中
    out << "korvu \xE3\x81\x8C\xE8\xA8\x98\xE5\xB8\xB3\xE3\x82\x92\xE6\x8B\x92\xE5\x90\xA6\xE3\x81\x97"
           "\xE3\x81\x9F\xE7\x9A\x84\xE4\xB8\xAD hits korvu refused to book: "
        << Grouped(f.paid_outside) << " seasons, " << money(f.paid_outside_amount)
        << " paid by the pool all the same, counted in the balance, the profit and the return; each ended its season\n";
  }

  if (plan.FlatStake > 0) {
    // 定額: the same races at a flat stake, to set beside the progression.
    const FlatFigures& g = f.flat;
    const std::string of = g.derived ? "the flat stake's turnover" : "the flat stake's profits";
    out << "\n\xE5\xAE\x9A\xE9\xA1\x8D flat stake of " << Grouped(plan.FlatStake)
        << " on the same races (every race that offers odds, on the same drawn races as the progression, "
           "to the season's last day; --flat-stake YEN):\n"
        << "  \xE6\x9C\x9F\xE5\xBE\x85\xE6\x90\x8D\xE7\x9B\x8A expected profit per season: "
        << (g.profit.Low == g.profit.High ? MoneyFigure(g.profit.Value) + " (every season stakes the same: exact)"
                                          : MoneyInterval(g.profit, n, of));
    if (g.derived) {
      out << " = (" << Fixed(unit_return->Value, 3) << " - 1) x the expected stakes per season, "
          << Grouped(std::llround(g.turnover.Value));
    }
    out << "\n";
    for (std::size_t k = 0; k < bankrolls.size(); ++k) {
      const Interval w = Wilson(g.above[k], n);
      out << "  \xE7\xA0\xB4\xE7\x94\xA3\xE7\xA2\xBA\xE7\x8E\x87 probability of ruin, "
          << PadRight("\xE8\xB3\x87\xE9\x87\x91 bankroll " + Grouped(bankrolls[k]), 28)
          << PadLeft(PercentText(w.Value), 8)
          << "  (" << PercentText(w.Low) << " to " << PercentText(w.High) << ")  " << Grouped(g.above[k]) << " of "
          << Grouped(n) << " seasons\n";
    }
    const Interval w = Wilson(g.ahead, n);
    const std::string ahead = PercentText(w.Value) + " (" + PercentText(w.Low) + " to " + PercentText(w.High) +
                              "), " + Grouped(g.ahead) + " of " + Grouped(n) + " seasons";
    out << "  \xE3\x82\xB7\xE3\x83\xBC\xE3\x82\xBA\xE3\x83\xB3\xE3\x82\x92\xE5\x8B\x9D\xE3\x81\xA1"
           "\xE3\x81\xA7\xE7\xB5\x82\xE3\x81\x88\xE3\x82\x8B\xE7\xA2\xBA\xE7\x8E\x87 chance of ending the "
           "season ahead: "
        << ahead << "\n"
        << "  deepest fall below the start: " << Grouped(g.worst_fall) << " in the worst season; hit rate "
        << Fixed(g.races > 0 ? double(g.hits) / double(g.races) : 0, 3) << " (" << Grouped(g.hits) << " of "
        << Grouped(g.races) << " races)";
    if (plan.StopAt) out << "; ruined at --stop-at: " << Grouped(g.ruined) << " seasons";
    out << "\n";
  }
  if (o.csv) {
    std::string csv = "\xEF\xBB\xBF";
    csv += "season,stream,final_balance,lowest_balance,fall,drawdown,largest_stake,longest_losing_run,"
           "races,hits,staked,paid_back,ruined_day,ruined_race,refusal,refusal_day,refusal_race,"
           "stake_beyond_32bit,paid_by_pool";
    for (int64_t b : bankrolls) csv += ",ruined_day_" + std::to_string(b);
    csv += ",resets,locked_in,largest_locked_in,flat_final,flat_fall,flat_staked,flat_paid_back,flat_ruined_day"
           "\r\n";
    for (const SeasonResult& s : seasons) {
      std::vector<std::string> cells = {
          std::to_string(s.Stream + 1), std::to_string(plan.Seed) + ":" + std::to_string(s.Stream),
          std::to_string(s.FinalPN), std::to_string(s.LowestPN), std::to_string(s.Fall),
          std::to_string(s.Drawdown), std::to_string(s.LargestStake), std::to_string(s.LongestMisses),
          std::to_string(s.Races), std::to_string(s.Hits), std::to_string(s.StakedAmount),
          std::to_string(s.Returned), s.RuinDay ? std::to_string(s.RuinDay) : "",
          s.RuinDay ? std::to_string(s.RuinRace) : "", RefusalName(s.RefusalKind),
          s.RefusalDay ? std::to_string(s.RefusalDay) : "", s.RefusalDay ? std::to_string(s.RefusalRace) : "",
          s.StakeBeyondRange ? "1" : "", s.PaidOutside ? std::to_string(s.PaidOutsideAmount) : std::string()};
      // Added at the end: the day of each bankroll's ruin, the resets, the flat stake.
      for (int32_t day : s.RuinDays) cells.push_back(day ? std::to_string(day) : "");
      for (int64_t v : {s.Resets, s.LockedIn, s.LargestLockedIn}) cells.push_back(std::to_string(v));
      // Without --flat-stake the flat stake's cells stay empty.
      const bool flat = plan.FlatStake > 0;
      for (int64_t v : {s.Flat.Final, s.Flat.Fall, s.Flat.Staked, s.Flat.Returned}) {
        cells.push_back(flat ? std::to_string(v) : "");
      }
      cells.push_back(flat && s.Flat.RuinDay ? std::to_string(s.Flat.RuinDay) : "");
      for (std::size_t c = 0; c < cells.size(); ++c) csv += (c ? "," : "") + cells[c];
      csv += "\r\n";
    }
    WriteWhole(*o.csv, csv);
  }
  if (dump) {
    const auto days = DrawSeason(model, plan, uint64_t(*dump - 1));
    std::string text = "\xEF\xBB\xBF# korvu-sim season " + Grouped(*dump) + " of seed " +
                       std::to_string(plan.Seed) + "\r\nday,odds,result\r\n";
    for (std::size_t d = 0; d < days.size(); ++d) {
      for (const Race& r : days[d]) {
        text += std::to_string(d + 1) + "," + SjisToUtf8(r.Odds) + "," + SjisToUtf8(r.Result) + "\r\n";
      }
    }
    WriteWhole(*o.dump_file, text);
    const uint64_t index = uint64_t(*dump - 1);
    const SeasonResult s = index < seasons.size() ? seasons[index]
                                                  : RunSeason(settings, model, plan, index, nullptr, nullptr);
    out << "\nseason " << Grouped(*dump) << " (" << Grouped(int64_t(days.size())) << " days) written to "
        << *o.dump_file << ": final balance " << Grouped(s.FinalPN) << ", lowest " << Grouped(s.LowestPN)
        << ", largest stake " << Grouped(s.LargestStake) << "; replay it with the same settings"
        << (plan.StopAt ? " and --stop-at " + std::to_string(*plan.StopAt) : std::string())
        << (plan.Reset.Active() ? " (the replay runs without the reset rule: its figures are the season's without it)"
                                : "")
        << "\n";
  }
  WriteOut(out.str());
  if (o.chart || o.report) {
    SimulationChartInput input;
    input.Title = "\xE3\x82\xB7\xE3\x83\xBC\xE3\x82\xBA\xE3\x83\xB3 " + Grouped(n) + " seasons x " +
                  Grouped(plan.Days) + " days, seed " + std::to_string(plan.Seed) +
                  (flat ? ", flat-stake return " : ", expected return ") + Fixed(stated, 3);
    input.Subtitle = GroupLine(settings);
    input.Days = plan.Days;
    input.StopAt = plan.StopAt;
    input.Bankrolls = bankrolls;
    const std::string chart = SimulationChart(result, input);
    if (o.chart) WriteWhole(*o.chart, chart);
    if (o.report) {
      ReportInput page;
      page.Title = "korvu-sim: " + GroupLine(settings);
      page.Lines.push_back(GroupLine(settings));
      page.Lines.insert(page.Lines.end(), notes.begin(), notes.end());
      page.Lines.push_back(Grouped(n) + " seasons x " + Grouped(plan.Days) + " days, seed " +
                           std::to_string(plan.Seed));
      page.Figures = figures;
      page.Charts.push_back(chart);
      page.TextReport = out.str();
      WriteWhole(*o.report, HtmlReport(page));
    }
  }
  return kExitOk;
}

}  // namespace korvu::sim
