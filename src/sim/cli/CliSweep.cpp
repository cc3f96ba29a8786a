// korvu-sim's sweep: the same seasons under every combination of settings,
// as one table sorted by the chosen measure, a CSV and a heatmap.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <sstream>

#include "base/Convert.h"
#include "base/SjisUtf8.h"
#include "ledger/NextStake.h"
#include "sim/cli/CliCommon.h"
#include "sim/common/Console.h"
#include "sim/common/Progress.h"
#include "sim/stats/Expectation.h"
#include "sim/stats/Simulation.h"
#include "sim/output/Heatmap.h"
#include "sim/output/Report.h"
#include "sim/common/SimText.h"
#include "sim/stats/Sweep.h"

namespace korvu::sim {
namespace {

// The text table, the heatmap cells and the HTML table all take their amounts from here, so a
// figure reads the same in each; the CSV uses Fixed instead.
std::string Money(double v) { return MoneyFigure(v); }

// A row's profit, marked when its interval cannot be trusted (see the
// table's note).
std::string ProfitCell(const SweepRow& row) { return Money(row.Profit.Value) + (row.Profit.Reliable() ? "" : " ?"); }

// Pairs values[i] with axes[i], so values needs an entry for each axis, in the axes' order:
// popularity and type with 1 and T give "popularity=1 type=T".
std::string ComboText(const std::vector<SweepAxis>& axes, const std::vector<std::string>& values) {
  std::string text;
  for (std::size_t i = 0; i < axes.size(); ++i) text += (i ? " " : "") + axes[i].Key + "=" + values[i];
  return text;
}

// A row's text on the heatmap, under the measure the table is sorted by. Ruin is blank for a row
// without one, which happens when no bankroll was given.
std::string Cell(const SweepRow& row, SweepMeasure measure) {
  switch (measure) {
    case SweepMeasure::kRuin: return row.Ruin ? PercentText(row.Ruin->Value, 1) : "";
    case SweepMeasure::kMedian: return Money(row.MedianFinal);
    case SweepMeasure::kDrawdown: return Money(row.P99Drawdown);
    case SweepMeasure::kProfit: return ProfitCell(row);
  }
  // Reached only if measure holds none of the four values above.
  return "";
}

}  // namespace

// Runs in three stages: the axes and every combination are checked, the seasons are run and summed
// up into one row a combination, then the sorted rows are written as text, CSV, heatmap and page.
// The order matters: a refused option or combination must stop the sweep before any season is run
// or file written. Only the first of bankrolls is used for the rows' ruin.
int Sweep(const Options& o, const GroupSettings& settings, const RaceModel& model,
          const SimulationPlan& plan, const std::vector<int64_t>& bankrolls,
          const std::vector<std::string>& notes) {
  std::vector<SweepAxis> axes;
  for (const std::string& text : o.sweep) {
    axes.push_back(ParseSweepAxis(text));
    // Compares the axis just added with those before it; the bound i + 1 stops short of the new
    // axis itself, which would otherwise match its own key.
    for (std::size_t i = 0; i + 1 < axes.size(); ++i) {
      if (axes[i].Key == axes.back().Key) Usage("--sweep " + axes.back().Key + " is given twice");
    }
  }
  // Every model offers one race's odds at the group's position, whatever the
  // popularity and bet type (one distribution, or a race file of the group's
  // own races): rows over those axes would run the very same races and
  // differ by the return rate alone, so they are refused.
  for (const SweepAxis& a : axes) {
    if (a.Key != "popularity" && a.Key != "type") continue;
    // Sorted as a copy, because a.Values keeps the order it was given in. std::unique drops only
    // neighbouring repeats, hence the sort: 3,3 leaves one distinct value and passes, 1,2,1 leaves
    // two and is refused.
    std::vector<std::string> distinct = a.Values;
    std::sort(distinct.begin(), distinct.end());
    if (std::unique(distinct.begin(), distinct.end()) - distinct.begin() < 2) continue;
    // 人気・券種ごとのオッズがありません
    Usage("--sweep " + a.Key + ": \xE4\xBA\xBA\xE6\xB0\x97\xE3\x83\xBB\xE5\x88\xB8\xE7\xA8\xAE\xE3\x81\x94"
          "\xE3\x81\xA8\xE3\x81\xAE\xE3\x82\xAA\xE3\x83\x83\xE3\x82\xBA\xE3\x81\x8C\xE3\x81\x82\xE3\x82\x8A"
          "\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93 no odds per popularity or bet type: the odds model offers the "
          "same odds whatever the popularity and the bet type (one distribution from --odds, or races of one odds "
          "position from --fit or --bootstrap), so the rows would differ by the return rate alone; run each "
          "popularity and bet type on its own, with the odds of its own races");
  }
  if (o.dump_season) Usage("--dump-season belongs to a simulation without --sweep");
  const std::optional<int64_t> bankroll =
      bankrolls.empty() ? std::optional<int64_t>() : std::optional<int64_t>(bankrolls.front());
  // --sort wins; without it the rows go by ruin if there is a bankroll to be ruined, else by
  // profit. The check below can therefore only fail on an explicit --sort ruin.
  const SweepMeasure measure =
      o.sort ? ParseSweepMeasure(*o.sort) : bankroll ? SweepMeasure::kRuin : SweepMeasure::kProfit;
  if (measure == SweepMeasure::kRuin && !bankroll) Usage("--sort ruin needs --bankroll B");
  // The heatmap further down is built only from two axes on; with one, --chart would write an
  // empty file.
  if (o.chart && axes.size() < 2) Usage("--chart of a sweep is a heatmap of two --sweep axes");
  const auto combos = SweepCombinations(axes);
  // Exactly 1,000,000 still passes, such as three axes of 100 values each.
  if (combos.size() > 1'000'000) Usage("--sweep: more than 1,000,000 combinations");

  // Every combination's settings are checked before anything runs.
  std::vector<GroupSettings> all;
  for (const auto& values : combos) {
    // Each combination starts from the unchanged base settings, so no value carries over from the
    // one before. The checks below see the merged result, and so also catch a bad value in the
    // base settings that no axis replaces.
    GroupSettings s = WithCombination(settings, axes, values);
    const std::string what = "--sweep " + ComboText(axes, values) + ": ";
    if (FindBetType(s.Ledger.Type) == nullptr) {
      throw UsageError(what + "type " + SjisToUtf8(s.Ledger.Type) + " is none of T, F, W, U, K");
    }
    if (s.Ledger.Popularity < 1 || s.Ledger.Popularity > 5) throw UsageError(what + "popularity is outside 1 to 5");
    // Only whether the text parses matters here; the number itself is dropped, and the settings
    // keep MinOdd as text.
    Extended min_odd = 0;
    if (!TryStrToFloat(s.Ledger.MinOdd, '.', &min_odd)) throw UsageError(what + "min-odd is no number");
    all.push_back(std::move(s));
  }

  // Every combination's model: the market's return follows the bet type
  // unless it was given (one model for each return rate the combinations
  // ask for).
  std::vector<RaceModel> models;
  // Runs parallel to models: unit_returns[k] is worked out once from models[k] and shared by all
  // the combinations that use it.
  std::vector<std::optional<Interval>> unit_returns;
  std::vector<SimulationCase> cases;
  // model_of[c] is the index in models of combination c's model.
  std::vector<std::size_t> model_of;
  for (const GroupSettings& s : all) {
    RaceModel m = model;
    if (m.Kind == RaceModel::Kind::kMarket && !o.return_rate) m.ReturnRate = PoolReturnRate(s.Ledger.Type);
    // Looks for a model already made for this return rate; k ends at models.size() if there is
    // none. Comparing the rates exactly is enough, since equal bet types get the same figure from
    // PoolReturnRate and a given rate is copied unchanged.
    std::size_t k = 0;
    while (k < models.size() && models[k].ReturnRate != m.ReturnRate) ++k;
    if (k == models.size()) {
      models.push_back(std::move(m));
      unit_returns.push_back(UnitReturn(models.back()));
    }
    model_of.push_back(k);
  }
  // The cases point into all and models, so they are made only once both vectors are complete: a
  // later push_back could move the elements and leave the pointers dangling. Neither may change
  // until SimulateEach is done.
  for (std::size_t c = 0; c < all.size(); ++c) cases.push_back({&all[c], &models[model_of[c]]});

  // The combinations' seasons run on one set of threads, combination after
  // combination; each row is summed up as soon as its seasons are in.
  std::vector<SweepRow> rows(combos.size());
  SimulationPlan each = plan;
  each.KeptPaths = 0;  // a row needs no balance paths
  each.KeepsSample = false;  // nor, beyond the seasons kept whole, a sample of seasons
  std::atomic<int64_t> seasons_done{0}, rows_done{0};
  const int64_t combinations = int64_t(combos.size());
  // The total stays well within 64 bits: at most 1,000,000 combinations of 10,000,000 seasons make
  // 10^13.
  Progress progress(combinations * plan.Seasons, "seasons", Progress::StandardError(!o.quiet));
  progress.Watch(
      seasons_done,
      [&] {
        SimulateEach(cases, each, &seasons_done, [&](std::size_t c, SimulationResult& result) {
          const std::optional<Interval>& unit_return = unit_returns[model_of[c]];
          SweepRow row = result.Sketch ? SummarizeSketch(*result.Sketch, bankroll, unit_return)
                                       : SummarizeSeasons(result.Seasons, bankroll, unit_return);
          row.Values = combos[c];
          // Each result goes to its own combination's slot in the presized vector, so the order in
          // which combinations finish does not matter. The count goes up only after the row is
          // stored.
          rows[c] = std::move(row);
          rows_done.fetch_add(1);
        });
      },
      [&] { return Grouped(rows_done.load()) + " / " + Grouped(combinations) + " combinations"; });
  // From here on rows[c] no longer belongs to combos[c] or all[c]; a row is known only by the
  // Values it carries.
  SortSweepRows(&rows, measure);

  std::ostringstream out;
  out << GroupLine(settings) << "\n";
  for (const std::string& line : notes) out << line << "\n";
  out << "sweep: " << Grouped(int64_t(combos.size())) << " combinations x " << Grouped(plan.Seasons)
      << " seasons x " << Grouped(plan.Days) << " days, seed " << plan.Seed
      << "; every combination runs the same seasons (the same random streams)\n";
  out << "sorted by " << SweepMeasureName(measure) << ", best first";
  if (bankroll) out << "; ruin: a fall below the start of more than the bankroll " << Grouped(*bankroll);
  out << "\n\n";
  // A column is as wide as its key or its widest value on screen, plus two spaces: the key "type"
  // over one-letter values gives 4 + 2 = 6.
  std::vector<std::size_t> widths;
  for (const SweepAxis& a : axes) {
    std::size_t w = a.Key.size();
    for (const std::string& v : a.Values) w = std::max(w, DisplayWidth(v));
    widths.push_back(w + 2);
  }
  for (std::size_t i = 0; i < axes.size(); ++i) out << PadRight(axes[i].Key, widths[i]);
  // The paddings here must match those of the row loop below, and the ruin columns depend on the
  // same bankroll test in both.
  if (bankroll) out << PadLeft("ruin", 8) << PadLeft("(95% CI)", 18);
  out << PadLeft("median final", 16) << PadLeft("p99 drawdown", 16) << PadLeft("profit/season", 16)
      << PadLeft("refused", 9) << "\n";
  for (const SweepRow& r : rows) {
    for (std::size_t i = 0; i < axes.size(); ++i) out << PadRight(r.Values[i], widths[i]);
    if (bankroll) {
      out << PadLeft(PercentText(r.Ruin->Value, 1), 8)
          << PadLeft(PercentText(r.Ruin->Low, 1) + " to " + PercentText(r.Ruin->High, 1), 18);
    }
    out << PadLeft(Money(r.MedianFinal), 16) << PadLeft(Money(r.P99Drawdown), 16)
        << PadLeft(ProfitCell(r), 16) << PadLeft(Grouped(r.Refused), 9) << "\n";
  }
  if (std::any_of(rows.begin(), rows.end(), [](const SweepRow& r) { return !r.Profit.Reliable(); })) {
    out << "(?: " << kUnreliableMark
        << " unreliable: a few of the row's seasons carry most of the spread its profit rests on, too few for a "
           "95% interval)\n";
  }
  // The table is printed before any file is written; the stream's text is used again for the page.
  WriteOut(out.str());

  if (o.csv) {
    std::string csv = "\xEF\xBB\xBF";
    for (const SweepAxis& a : axes) csv += a.Key + ",";
    csv += "seasons,ruin,ruin_low,ruin_high,median_final,p99_drawdown,profit,profit_low,profit_high,refused\r\n";
    for (const SweepRow& r : rows) {
      for (const std::string& v : r.Values) csv += v + ",";
      csv += std::to_string(r.Seasons) + ",";
      // Without a ruin, two commas leave its three cells empty, so the later columns stay in
      // place.
      csv += r.Ruin ? Fixed(r.Ruin->Value, 6) + "," + Fixed(r.Ruin->Low, 6) + "," + Fixed(r.Ruin->High, 6) : ",,";
      // An unreliable profit keeps its value but leaves both interval cells empty; the single
      // comma stands between them. The blank cells take the place of the table's question mark.
      csv += "," + Fixed(r.MedianFinal, 0) + "," + Fixed(r.P99Drawdown, 0) + "," + Fixed(r.Profit.Value, 2) + "," +
             (r.Profit.Reliable() ? Fixed(r.Profit.Low, 2) + "," + Fixed(r.Profit.High, 2) : std::string(",")) + "," +
             std::to_string(r.Refused) + "\r\n";
    }
    WriteWhole(*o.csv, csv);
  }
  std::string heatmap;
  if (axes.size() >= 2) {
    HeatmapInput map;
    map.Title = "korvu-sim sweep: " + std::string(SweepMeasureName(measure)) + " by " + axes[0].Key + " and " +
                axes[1].Key;
    map.Axes = axes;
    map.Rows = rows;
    // Cell texts are matched to rows by position, so they are made from the sorted rows just
    // handed to the map.
    for (const SweepRow& r : rows) map.CellTexts.push_back(Cell(r, measure));
    map.Measure = measure;
    map.Bankroll = bankroll;
    // Only profit cells can carry the question mark, so the note would explain nothing under
    // another measure.
    if (measure == SweepMeasure::kProfit &&
        std::any_of(rows.begin(), rows.end(), [](const SweepRow& r) { return !r.Profit.Reliable(); })) {
      map.Notes.push_back("?: " + std::string(kUnreliableMark) +
                          " unreliable: a few of the row's seasons carry most of the spread, too few for a 95% interval");
    }
    heatmap = SweepHeatmap(map);
  }
  if (o.chart) WriteWhole(*o.chart, heatmap);
  if (o.report) {
    ReportInput page;
    page.Title = "korvu-sim sweep: " + GroupLine(settings);
    page.Lines.push_back(GroupLine(settings));
    page.Lines.insert(page.Lines.end(), notes.begin(), notes.end());
    page.Lines.push_back(Grouped(int64_t(combos.size())) + " combinations x " + Grouped(plan.Seasons) +
                         " seasons x " + Grouped(plan.Days) + " days, seed " + std::to_string(plan.Seed) +
                         "; the same seasons for every combination");
    // The rows are sorted best first, so the front one is the best; this needs at least one row.
    const SweepRow& best = rows.front();
    page.Figures.push_back({"best", "\xE6\x9C\x80\xE8\x89\xAF best by " + std::string(SweepMeasureName(measure)),
                            ComboText(axes, best.Values)});
    // A row has a ruin only when a bankroll was given, which is what allows *bankroll to be read
    // here.
    if (best.Ruin) {
      page.Figures.push_back({"best-ruin", "\xE7\xA0\xB4\xE7\x94\xA3\xE7\xA2\xBA\xE7\x8E\x87 probability of ruin, "
                              "\xE8\xB3\x87\xE9\x87\x91 bankroll " + Grouped(*bankroll),
                              PercentText(best.Ruin->Value, 1)});
    }
    page.Figures.push_back({"best-profit", "\xE6\x9C\x9F\xE5\xBE\x85\xE6\x90\x8D\xE7\x9B\x8A expected profit per season",
                            ProfitCell(best)});
    std::string table = "<h2>\xE8\xA1\xA8 Table</h2>\n<table class=\"sweep\">\n<tr>";
    for (const SweepAxis& a : axes) table += "<th>" + HtmlEscape(a.Key) + "</th>";
    if (bankroll) table += "<th>ruin</th><th>95% CI</th>";
    table += "<th>median final</th><th>p99 drawdown</th><th>profit/season</th><th>refused</th></tr>\n";
    for (const SweepRow& r : rows) {
      table += "<tr>";
      // Axis values come from the command line as text, so they are escaped before going into the
      // HTML.
      for (const std::string& v : r.Values) table += "<td>" + HtmlEscape(v) + "</td>";
      if (bankroll) {
        table += "<td>" + PercentText(r.Ruin->Value, 1) + "</td><td>" + PercentText(r.Ruin->Low, 1) + " to " +
                 PercentText(r.Ruin->High, 1) + "</td>";
      }
      table += "<td>" + Money(r.MedianFinal) + "</td><td>" + Money(r.P99Drawdown) + "</td><td>" +
               ProfitCell(r) + "</td><td>" + Grouped(r.Refused) + "</td></tr>\n";
    }
    page.TableHtml = table + "</table>\n";
    if (!heatmap.empty()) page.Charts.push_back(heatmap);
    page.TextReport = out.str();
    WriteWhole(*o.report, HtmlReport(page));
  }
  return kExitOk;
}

}  // namespace korvu::sim
