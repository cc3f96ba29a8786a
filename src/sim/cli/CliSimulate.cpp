// korvu-sim's simulation: seasons of random races, and the report on them.
// Simulation() reads the plan and the race model from the options (every
// option checked before anything runs), runs the seasons, and writes what
// was asked for: the text report (SimulationReport.cpp), the CSV, the
// dumped season, the chart and the HTML page.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/Convert.h"
#include "base/SjisUtf8.h"
#include "ledger/MoneyRules.h"
#include "sim/output/Chart.h"
#include "sim/cli/CliCommon.h"
#include "sim/cli/SimulationReport.h"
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


// What the options ask of the seasons, read and checked before anything is
// drawn or written.
struct SeasonRequest {
  SimulationPlan Plan;                // its flat stake not yet set: a sweep takes none
  int32_t FlatStake = 0;              // --flat-stake YEN, 0 without it
  std::optional<int64_t> DumpSeason;  // --dump-season K
};

SeasonRequest PlanOf(const Options& o) {
  SeasonRequest request;
  SimulationPlan& plan = request.Plan;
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
  request.FlatStake =
      o.flat_stake ? static_cast<int32_t>(ParseInteger("--flat-stake", *o.flat_stake, 100, 100'000'000)) : 0;
  if (request.FlatStake % 100 != 0) Usage("--flat-stake " + *o.flat_stake + ": expected a multiple of 100");
  if (o.reset_above) plan.Reset.Above = ParseInteger("--reset-above", *o.reset_above, 100, INT64_C(1) << 40);
  if (o.reset_after) plan.Reset.After = static_cast<int>(ParseInteger("--reset-after", *o.reset_after, 1, 1'000'000));
  if (o.dump_season) request.DumpSeason = ParseInteger("--dump-season", *o.dump_season, 1, plan.Seasons);
  return request;
}

// The race model, and the lines on where it came from.
struct ChosenModel {
  RaceModel Model;
  std::vector<std::string> Notes;
};

// --bootstrap FILE: whole days of the file's own races, drawn at random.
ChosenModel BootstrapModel(const Options& o, int races_per_day, GroupSettings* settings) {
  ChosenModel chosen;
  RaceModel& model = chosen.Model;
  std::vector<std::string>& notes = chosen.Notes;
  const RaceFile file = ReadRaceFile(o, *o.bootstrap, settings);
  const RaceTable& table = file.Table;
  if (file.Journal) notes = JournalNotes(*o.bootstrap, *file.Journal);
  const std::vector<int> sizes = SplitDays(*o.bootstrap, table, races_per_day);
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
  return chosen;
}

// The two lines on a fit from the race file at path: the races its odds
// came from, and what the file pays back, with what each left out.
std::vector<std::string> FitNotes(const std::string& path, const Fit& fit) {
  std::vector<std::string> notes;
  std::string skipped;
  const auto skip = [&](int64_t n, const char* why) {
    if (n > 0) skipped += (skipped.empty() ? "" : ", ") + Grouped(n) + " " + why;
  };
  skip(fit.no_odds, "without odds (0.0)");
  skip(fit.bad_odds, "with odds that are no number");
  notes.push_back("fitted from " + path + ": " + Grouped(fit.races) + " races, odds from " +
                  Grouped(fit.with_odds) + (skipped.empty() ? "" : " (skipped: " + skipped + ")"));
  std::string skipped_back;
  const auto skip_back = [&](int64_t n, const char* why) {
    if (n > 0) skipped_back += (skipped_back.empty() ? "" : ", ") + Grouped(n) + " " + why;
  };
  skip_back(fit.refunds, "refunds and skips");
  skip_back(fit.unjudged, "not judged");
  skip_back(fit.not_a_number, "results that are no number");
  skip_back(fit.no_code, "results that are no code (--lenient)");
  notes.push_back("  the file's payout per unit staked: " + Fixed(fit.back.Mean, 3) + " (95% CI " +
                  Fixed(FileReturnInterval(fit.back).Low, 3) + " to " +
                  Fixed(FileReturnInterval(fit.back).High, 3) + ") from " +
                  Grouped(fit.back.Judged) + " hits and misses" +
                  (skipped_back.empty() ? "" : " (skipped: " + skipped_back + ")") + "; hit rate " +
                  Fixed(fit.back.Judged ? double(fit.back.Hits) / double(fit.back.Judged) : 0, 3));
  return notes;
}

// MU is the logarithm of the odds: a MU meant as the odds themselves puts
// every race at odds in the thousands. The note that says so, or nullopt.
std::optional<std::string> LogarithmNote(const std::string& text, const OddsDistribution& odds) {
  if (!(odds.Kind == OddsDistribution::Kind::kLognormal && odds.A > std::log(1000.0))) return std::nullopt;
  // 注意: MU はオッズの対数です
  return "\xE6\xB3\xA8\xE6\x84\x8F: MU \xE3\x81\xAF\xE3\x82\xAA\xE3\x83\x83\xE3\x82\xBA"
         "\xE3\x81\xAE\xE5\xAF\xBE\xE6\x95\xB0\xE3\x81\xA7\xE3\x81\x99 note: MU is the logarithm "
         "of the odds: --odds " + text + " offers odds around " + Fixed(std::exp(odds.A), 1) +
         "; for odds around " + Fixed(odds.A, 1) + " give lognormal:" +
         Fixed(std::log(odds.A), 3) + "," + Fixed(odds.B, 3);
}

// A figure of the model taken from the fit (option's "fit"): it needs
// --fit FILE, with hits or misses in it.
const Fit& NeedFit(const Options& o, const std::optional<Fit>& fit, const char* option) {
  if (!fit) Usage(std::string(option) + " fit needs --fit FILE");
  if (fit->back.Judged == 0) Usage(*o.fit + ": no hits or misses to fit " + option + " from");
  return *fit;
}

// --hit-rate P: the constant model, a hit with probability P whatever the
// odds. Sets it on model; returns its note.
std::string HitRateModel(const Options& o, const std::optional<Fit>& fit, RaceModel* model) {
  if (o.return_rate) Usage("--hit-rate and --return-rate are two models: give one");
  model->Kind = RaceModel::Kind::kHitRate;
  if (*o.hit_rate == "fit") {
    const Fit& fitted = NeedFit(o, fit, "--hit-rate");
    model->HitRate = double(fitted.back.Hits) / double(fitted.back.Judged);
  } else {
    model->HitRate = ParseReal("--hit-rate", *o.hit_rate);
    if (model->HitRate < 0 || model->HitRate > 1) Usage("--hit-rate " + *o.hit_rate + ": expected 0 to 1");
  }
  return "constant model: a hit with probability " + Fixed(model->HitRate, 3) +
         " whatever the odds, odds " + OddsTextOf(model->Odds);
}

// The market model: a race at odds o is a hit with probability R / o, R
// the pool's share on bet_type unless --return-rate gives another. Sets it
// on model; returns its note.
std::string MarketModel(const Options& o, const std::optional<Fit>& fit, const std::string& bet_type,
                        RaceModel* model) {
  model->Kind = RaceModel::Kind::kMarket;
  std::string why;
  if (!o.return_rate) {
    model->ReturnRate = PoolReturnRate(bet_type);
    why = "the share a pool pays back on " + BetTypeName(bet_type);
  } else if (*o.return_rate == "fit") {
    const Fit& fitted = NeedFit(o, fit, "--return-rate");
    model->ReturnRate = fitted.back.Mean;
    model->ReturnRateError = fitted.back.StdError;
    why = "the payout per unit staked of " + *o.fit;
  } else {
    model->ReturnRate = ParseReal("--return-rate", *o.return_rate);
    if (!(model->ReturnRate > 0) || model->ReturnRate > 100) {
      Usage("--return-rate " + *o.return_rate + ": expected a number above 0");
    }
    why = "given";
  }
  // A hit's probability, the return rate over the odds, must stay at most
  // 1 at the least odds offered, or the market pays back less than said.
  const double least = LeastOdds(model->Odds);
  if (model->ReturnRate > least) {
    Usage("--return-rate " + (o.return_rate ? *o.return_rate : std::string()) + ": " +
          Fixed(model->ReturnRate, 3) + " is above the least odds offered, " + Fixed(least, 1) +
          ", where a hit would have a probability of " + Fixed(model->ReturnRate / least, 3) +
          " (above 1); expected at most " + Fixed(least, 1));
  }
  return "market model: odds " + OddsTextOf(model->Odds) +
         "; a race at odds o is a hit with probability " + Fixed(model->ReturnRate, 3) +
         " / o and pays o (return rate " + Fixed(model->ReturnRate, 3) + ": " + why + ")";
}

// Races drawn from an odds distribution, fitted from a race file (--fit)
// or given (--odds, which wins over the fit), under the constant model
// (--hit-rate) or the market model.
ChosenModel DrawnModel(const Options& o, GroupSettings* settings) {
  ChosenModel chosen;
  std::optional<Fit> fit;
  if (o.fit) {
    const RaceFile file = ReadRaceFile(o, *o.fit, settings);
    if (file.Journal) chosen.Notes = JournalNotes(*o.fit, *file.Journal);
    fit = FitRaces(*o.fit, file.Table);
    chosen.Model.Odds = {OddsDistribution::Kind::kLognormal, fit->mu, fit->sigma};
    for (std::string& line : FitNotes(*o.fit, *fit)) chosen.Notes.push_back(std::move(line));
  }
  if (o.odds) {
    chosen.Model.Odds = ParseOdds(*o.odds);
    if (const std::optional<std::string> note = LogarithmNote(*o.odds, chosen.Model.Odds)) {
      chosen.Notes.push_back(*note);
    }
  }
  if (!o.fit && !o.odds) Usage("--simulate needs the odds: --odds DIST, --fit FILE or --bootstrap FILE");
  if (o.hit_rate) {
    chosen.Notes.push_back(HitRateModel(o, fit, &chosen.Model));
  } else {
    chosen.Notes.push_back(MarketModel(o, fit, settings->Ledger.Type, &chosen.Model));
  }
  return chosen;
}

// The race model the options name. Reading a race file may name settings'
// group (see ReadJournal).
ChosenModel RaceModelOf(const Options& o, int races_per_day, GroupSettings* settings) {
  if (o.bootstrap && (o.fit || o.odds || o.hit_rate || o.return_rate)) {
    Usage("--bootstrap draws the file's own races: it takes no --fit, --odds, --hit-rate or --return-rate");
  }
  if (o.bootstrap) return BootstrapModel(o, races_per_day, settings);
  return DrawnModel(o, settings);
}

// The seasons, run beside the progress line (see Progress).
SimulationResult RunSeasons(const Options& o, const GroupSettings& settings, const RaceModel& model,
                            const SimulationPlan& plan) {
  std::atomic<int64_t> done{0};
  SimulationResult result;
  Progress(plan.Seasons, "seasons", Progress::StandardError(!o.quiet))
      .Watch(done, [&] { result = Simulate(settings, model, plan, &done); });
  return result;
}

// The figures: from every season, or from the sketch beyond the bound.
SimulationFigures FiguresOfSeasons(const RaceModel& model, const SimulationPlan& plan,
                                   const SimulationResult& result) {
  SimulationFigures figures;
  figures.UnitReturn = UnitReturn(model);
  figures.Seasons = result.Sketch ? FiguresOf(*result.Sketch, figures.UnitReturn)
                                  : FiguresOf(result.Seasons, plan.Bankrolls, figures.UnitReturn);
  figures.Stated = ModelReturn(model);
  figures.Flat = model.Kind != RaceModel::Kind::kMarket;
  return figures;
}

// The CSV's header line, bankrolls' columns included.
std::string SeasonsCsvHeader(const std::vector<int64_t>& bankrolls) {
  std::string csv = "season,stream,final_balance,lowest_balance,fall,drawdown,largest_stake,longest_losing_run,"
                    "races,hits,staked,paid_back,ruined_day,ruined_race,refusal,refusal_day,refusal_race,"
                    "stake_beyond_32bit,paid_by_pool";
  for (int64_t b : bankrolls) csv += ",ruined_day_" + std::to_string(b);
  csv += ",resets,locked_in,largest_locked_in,flat_final,flat_fall,flat_staked,flat_paid_back,flat_ruined_day"
         "\r\n";
  return csv;
}

// A season's line of the CSV.
std::string SeasonsCsvRow(const SeasonResult& s, const SimulationPlan& plan) {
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
  std::string row;
  for (std::size_t c = 0; c < cells.size(); ++c) row += (c ? "," : "") + cells[c];
  return row + "\r\n";
}

// --csv FILE: a row a season (UTF-8 with its mark, CRLF).
void WriteSeasonsCsv(const std::string& path, const std::vector<SeasonResult>& seasons,
                     const SimulationPlan& plan) {
  std::string csv = "\xEF\xBB\xBF";
  csv += SeasonsCsvHeader(plan.Bankrolls);
  for (const SeasonResult& s : seasons) csv += SeasonsCsvRow(s, plan);
  WriteWhole(path, csv);
}

// --dump-season K FILE: season K's races as a race file that the replay
// reads back. Returns the report's paragraph on it, with the season's
// figures (seasons' own, or the season run again beyond the bound).
std::string DumpSeason(int64_t k, const std::string& path, const GroupSettings& settings,
                       const RaceModel& model, const SimulationPlan& plan,
                       const std::vector<SeasonResult>& seasons) {
  const auto days = DrawSeason(model, plan, uint64_t(k - 1));
  std::string text = "\xEF\xBB\xBF# korvu-sim season " + Grouped(k) + " of seed " +
                     std::to_string(plan.Seed) + "\r\nday,odds,result\r\n";
  for (std::size_t d = 0; d < days.size(); ++d) {
    for (const Race& r : days[d]) {
      text += std::to_string(d + 1) + "," + SjisToUtf8(r.Odds) + "," + SjisToUtf8(r.Result) + "\r\n";
    }
  }
  WriteWhole(path, text);
  const uint64_t index = uint64_t(k - 1);
  const SeasonResult s = index < seasons.size() ? seasons[index]
                                                : RunSeason(settings, model, plan, index, nullptr, nullptr);
  std::ostringstream out;
  out << "\nseason " << Grouped(k) << " (" << Grouped(int64_t(days.size())) << " days) written to "
      << path << ": final balance " << Grouped(s.FinalPN) << ", lowest " << Grouped(s.LowestPN)
      << ", largest stake " << Grouped(s.LargestStake) << "; replay it with the same settings"
      << (plan.StopAt ? " and --stop-at " + std::to_string(*plan.StopAt) : std::string())
      << (plan.Reset.Active() ? " (the replay runs without the reset rule: its figures are the season's without it)"
                              : "")
      << "\n";
  return out.str();
}

// --chart FILE.svg and --report FILE.html: the seasons' chart, and the page
// that holds it beside the headline figures and the whole text report.
void WriteChartAndPage(const Options& o, const SimulationRun& run, const SimulationReport& report) {
  const SimulationPlan& plan = run.Plan;
  SimulationChartInput input;
  input.Title = "\xE3\x82\xB7\xE3\x83\xBC\xE3\x82\xBA\xE3\x83\xB3 " + Grouped(plan.Seasons) + " seasons x " +
                Grouped(plan.Days) + " days, seed " + std::to_string(plan.Seed) +
                (run.Figures.Flat ? ", flat-stake return " : ", expected return ") + Fixed(run.Figures.Stated, 3);
  input.Subtitle = GroupLine(run.Settings);
  input.Days = plan.Days;
  input.StopAt = plan.StopAt;
  input.Bankrolls = plan.Bankrolls;
  const std::string chart = SimulationChart(run.Result, input);
  if (o.chart) WriteWhole(*o.chart, chart);
  if (o.report) {
    ReportInput page;
    page.Title = "korvu-sim: " + GroupLine(run.Settings);
    page.Lines.push_back(GroupLine(run.Settings));
    page.Lines.insert(page.Lines.end(), run.Notes.begin(), run.Notes.end());
    page.Lines.push_back(Grouped(plan.Seasons) + " seasons x " + Grouped(plan.Days) + " days, seed " +
                         std::to_string(plan.Seed));
    page.Figures = report.Figures;
    page.Charts.push_back(chart);
    page.TextReport = report.Text;
    WriteWhole(*o.report, HtmlReport(page));
  }
}

}  // namespace

int Simulation(const Options& o, GroupSettings settings) {
  SeasonRequest request = PlanOf(o);
  SimulationPlan& plan = request.Plan;
  ChosenModel chosen = RaceModelOf(o, plan.RacesPerDay, &settings);
  if (plan.Reset.Active()) chosen.Notes.push_back(ResetRuleText(plan.Reset));
  if (!o.sweep.empty()) {
    if (o.flat_stake) Usage("--flat-stake belongs to a simulation's report, not to --sweep");
    return Sweep(o, settings, chosen.Model, plan, plan.Bankrolls, chosen.Notes);
  }
  plan.FlatStake = request.FlatStake;
  if (o.sort) Usage("--sort belongs to --sweep");
  if (o.csv && request.DumpSeason && *o.csv == *o.dump_file) Usage("--csv and --dump-season name the same file");

  const SimulationResult result = RunSeasons(o, settings, chosen.Model, plan);
  const SimulationFigures figures = FiguresOfSeasons(chosen.Model, plan, result);
  const SimulationRun run{settings, chosen.Notes, chosen.Model, plan, result, figures, o.fit.has_value()};
  SimulationReport report = SimulationReportOf(run);
  if (o.csv) WriteSeasonsCsv(*o.csv, result.Seasons, plan);
  if (request.DumpSeason) {
    report.Text += DumpSeason(*request.DumpSeason, *o.dump_file, settings, chosen.Model, plan, result.Seasons);
  }
  WriteOut(report.Text);
  if (o.chart || o.report) WriteChartAndPage(o, run, report);
  return kExitOk;
}

}  // namespace korvu::sim
