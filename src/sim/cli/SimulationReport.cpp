// korvu-sim's text report on a simulation. Each section writes its lines in
// the report's order and adds the headline figures it gives to the list the
// HTML page shows at its top.
#include "sim/cli/SimulationReport.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>

#include "base/Convert.h"
#include "sim/common/SimText.h"
#include "sim/stats/SeasonSketch.h"
#include "sim/stats/Stats.h"

namespace korvu::sim {
namespace {

using Figures = std::vector<ReportFigure>;

// Completes the sentence of UnreliableText after "of the spread of". The return line of the report
// and the headline figure share it, so both give the same reason.
const std::string kReturnsOf = "the seasons' returns";

// What the expected profit rests on: the stakes when it is derived from
// them, otherwise the profits.
std::string ProfitOf(const SeasonFigures& f) {
  // The result goes to MoneyInterval and IntervalText as their last argument, and shows up in the
  // report just when the interval turns out unreliable.
  return f.expect.Derived ? "the seasons' stakes" : "the seasons' profits";
}

// Why an interval cannot be given: of names the values it rests on.
std::string UnreliableText(const Interval& i, int64_t n, const std::string& of) {
  // With Tail.Top 3, Tail.Share 0.62 and n 500, this says that the largest 3 of 500 seasons carry
  // 62% of the spread. The callers put it in parentheses after the value, so it has neither a full
  // stop nor a line end of its own.
  return std::string(kUnreliableMark) + " unreliable: the largest " +
         Grouped(i.Tail.Top) + " of " + Grouped(n) + " seasons carry " + PercentText(i.Tail.Share, 0) +
         " of the spread of " + of + ", too few for a 95% interval";
}

// The value and its 95% interval, or why there is none.
std::string IntervalText(const Interval& i, int digits, int64_t n, const std::string& of) {
  // An unreliable interval still shows its value. Its bounds are left out and the reason takes
  // their place, so a reader does not take them for a real 95% interval.
  if (!i.Reliable()) return Fixed(i.Value, digits) + " (" + UnreliableText(i, n, of) + ")";
  return Fixed(i.Value, digits) + " (95% CI " + Fixed(i.Low, digits) + " to " + Fixed(i.High, digits) + ")";
}

// The counterpart of IntervalText for amounts of money, which are rounded to whole units and
// grouped instead of shown with decimals.
std::string MoneyInterval(const Interval& i, int64_t n, const std::string& of) {
  // llround rounds halves away from zero, so -2.5 becomes -3. It has no defined result for an
  // infinite value or a NaN, so the intervals passed here must be finite.
  const auto m = [](double v) { return Grouped(std::llround(v)); };
  // The same choice as in IntervalText: the value stands either way, and the bounds give way to
  // the reason when the interval is not reliable.
  if (!i.Reliable()) return m(i.Value) + " (" + UnreliableText(i, n, of) + ")";
  return m(i.Value) + " (95% CI " + m(i.Low) + " to " + m(i.High) + ")";
}

// The group, the notes on the race model, and the plan of the seasons.
void HeaderSection(const SimulationRun& run, std::ostream& out) {
  // This section has to come first. The hit rate line of ReturnSection tells the reader that the
  // race file's own rate is "above", which means among the notes printed here.
  const SimulationPlan& plan = run.Plan;
  out << GroupLine(run.Settings) << "\n";
  for (const std::string& line : run.Notes) out << line << "\n";
  out << Grouped(plan.Seasons) << " seasons x " << Grouped(plan.Days) << " days";
  // A bootstrap draws whole days from the race file, so the number of races in a day comes from
  // the days drawn and no fixed number is given for it.
  if (run.Model.Kind != RaceModel::Kind::kBootstrap) out << " x " << plan.RacesPerDay << " races";
  out << ", seed " << plan.Seed;
  // StopAt is optional and is read just when it is set. With it the seasons end early, which the
  // figures further down depend on, so the plan line says so at the start.
  if (plan.StopAt) out << ", each season stopped at its ruin for a bankroll of " << Grouped(*plan.StopAt);
  out << "\n\n";
}

// The warning that the model pays back more than it takes (at a flat
// stake, for the constant model and the bootstrap).
void OverpayWarning(const SimulationRun& run, std::ostream& out) {
  // The caller has already found this return to be above 1. The function tests nothing again and
  // prints its warning whenever it is called.
  const double stated = run.Figures.Stated;
  const Interval measured = run.Figures.Seasons.expect.Measured;
  // Without Flat the stated return holds for the progression's stakes as well, so one figure is
  // enough. With Flat it holds for equal stakes on every race, and a progression that stakes
  // unequal amounts can get back something else, so the warning sets the measured return beside
  // it.
  if (!run.Figures.Flat) {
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
  // Both forms of the warning end with this sentence. The rates in it are typed text, the same as
  // those the help text gives for the market model, and have to be kept in step with it by hand.
  out << " A real pool pays back less than it takes in (0.80 on win and place, "
         "0.775 on bracket quinella, quinella and wide), so these figures flatter the progression.\n";
}

// The model's return beside the one the seasons' stakes measured, the hit
// rate of the stakes, and a warning when the model pays back more than it
// takes.
void ReturnSection(const SimulationRun& run, std::ostream& out) {
  // The measured return comes from the seasons' stakes and payouts, while the stated one comes
  // from the model. Printing both lets a reader see how far the simulated seasons strayed from the
  // model.
  const SeasonFigures& f = run.Figures.Seasons;
  const int64_t n = run.Plan.Seasons;
  const double stated = run.Figures.Stated;
  const Interval measured = f.expect.Measured;
  // Flat decides what the stated return may be called: the expected return of the stakes in
  // general, or the return of an equal stake on every race. ProfitSection makes the same choice
  // for the headline figures, so the two have to change together.
  if (!run.Figures.Flat) {
    out << "\xE6\x9C\x9F\xE5\xBE\x85\xE5\x9B\x9E\xE5\x8F\x8E\xE7\x8E\x87 expected return per unit staked: "
        << Fixed(stated, 3) << " (the model's); measured over the seasons' stakes: "
        << IntervalText(measured, 3, n, kReturnsOf) << "\n";  // 期待回収率
  } else {
    // 定額回収率, この累進の回収率
    out << "\xE5\xAE\x9A\xE9\xA1\x8D\xE5\x9B\x9E\xE5\x8F\x8E\xE7\x8E\x87 flat-stake return per unit staked "
           "(the same stake on every race): "
        << Fixed(stated, 3) << " (the model's)\n"
        << "\xE3\x81\x93\xE3\x81\xAE\xE7\xB4\xAF\xE9\x80\xB2\xE3\x81\xAE\xE5\x9B\x9E\xE5\x8F\x8E\xE7\x8E\x87 "
           "this progression's return, measured over the seasons' stakes: "
        << IntervalText(measured, 3, n, kReturnsOf) << "\n";
  }
  // The "below" of this note is the line on hits korvu refused to book. StoppedSection prints it
  // under the same condition, so the note does not point at a line that is absent.
  if (f.paid_outside > 0) {
    out << "  (the measured figure counts the payouts of the hits korvu refused to book, below: the pool pays them)\n";
  }
  // With no race staked on there is no hit rate, and the line is left out rather than dividing by
  // zero. Both counts are turned into doubles first, because whole-number division would give 0
  // for any share below 1: 300 hits in 1,200 races staked on give 0.250.
  if (f.staked > 0) {
    // 的中率: the simulated stakes' share of hits, to set beside a race
    // file's own (the fit line above) or the model's odds.
    out << "\xE7\x9A\x84\xE4\xB8\xAD\xE7\x8E\x87 hit rate of the stakes placed: "
        << Fixed(double(f.hits) / double(f.staked), 3) << " (" << Grouped(f.hits) << " of "
        << Grouped(f.staked) << " races staked on" << (run.Fitted ? "; the race file's own is above" : "")
        << ")\n";
  }
  // A return of exactly 1 pays back what it takes and brings no warning.
  if (stated > 1) OverpayWarning(run, out);
  out << "\n";
}

// A row of the table of spreads: the label, then the cells right-aligned.
void TableLine(std::ostream& out, const std::string& label, const std::vector<std::string>& cells) {
  // The label takes 36 columns and each cell 15, so a row with four cells is 96 wide. The header
  // and the rows under it line up because both go through this function.
  std::string text = PadRight(label, 36);
  // Cells are padded on the left, so numbers of different lengths end in the same column. The loop
  // after this one drops trailing spaces and tests for an empty text first, since back() on an
  // empty string is undefined.
  for (const std::string& c : cells) text += PadLeft(c, 15);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  out << text << "\n";
}

// The four cells follow the order of the header that SpreadTable prints: median, p90, p99, worst.
// A column moved or added here has to be moved or added there too.
void SpreadLine(std::ostream& out, const std::string& label, const Spread& s) {
  TableLine(out, label, {MoneyFigure(s.P50), MoneyFigure(s.P90), MoneyFigure(s.P99), MoneyFigure(s.Worst)});
}

// The median, p90, p99 and worst season of each figure, and how to read
// them.
void SpreadTable(const SimulationRun& run, std::ostream& out) {
  const SeasonFigures& f = run.Figures.Seasons;
  const SimulationPlan& plan = run.Plan;
  // The header goes through TableLine like the rows, which keeps its column titles right-aligned
  // over the figures.
  TableLine(out, "\xE3\x82\xB7\xE3\x83\xBC\xE3\x82\xBA\xE3\x83\xB3 season", {"median", "p90", "p99", "worst"});  // シーズン
  SpreadLine(out, "\xE6\x9C\x80\xE7\xB5\x82\xE6\xAE\x8B\xE9\xAB\x98 final balance", f.finals);
  SpreadLine(out, "\xE3\x83\x89\xE3\x83\xAD\xE3\x83\xBC\xE3\x83\x80\xE3\x82\xA6\xE3\x83\xB3 drawdown from a peak", f.drawdowns);
  // The Japanese is written as UTF-8 bytes, so the output does not depend on the compiler's
  // character set. An \x escape takes in every hex digit that follows it, so the space before
  // "fall" also ends the last escape: without it the "fa" would be read as part of the byte.
  SpreadLine(out, "\xE5\xBF\x85\xE8\xA6\x81\xE8\xB3\x87\xE9\x87\x91 fall below the start", f.falls);  // 必要資金
  SpreadLine(out, "\xE6\x9C\x80\xE5\xA4\xA7\xE8\xB3\xAD\xE3\x81\x91\xE9\x87\x91 largest stake", f.stakes);
  SpreadLine(out, "\xE6\x9C\x80\xE9\x95\xB7\xE9\x80\xA3\xE6\x95\x97 longest run of misses", f.misses);
  // Without a reset rule these two rows are left out. ResetSection depends on the same test, so
  // the rows and the section appear together.
  if (plan.Reset.Active()) {
    // リセット回数, 確定した損失
    SpreadLine(out, "\xE3\x83\xAA\xE3\x82\xBB\xE3\x83\x83\xE3\x83\x88\xE5\x9B\x9E\xE6\x95\xB0 resets", f.resets.resets);
    SpreadLine(out, "\xE7\xA2\xBA\xE5\xAE\x9A\xE3\x81\x97\xE3\x81\x9F\xE6\x90\x8D\xE5\xA4\xB1 loss locked in by resets",
               f.resets.locked_in);
  }
  // The note is needed because p90 points to the bad side for each figure. Of 1,000 seasons about
  // 900 end at or above the p90 final balance, so it is a low balance, while the p90 drawdown is a
  // large one that about 900 seasons stay within.
  out << "(p90: 90% of seasons do at least as well; for the final balance, end at or above it)\n";
  // Explains the mark that stands in a cell in place of a number, and counts the seasons behind
  // it. When there are none, the note would explain something the reader cannot find in the table.
  if (f.beyond > 0) {
    out << "(" << kBeyondCell << ": " << kBeyondText << ": " << Grouped(f.beyond)
        << " seasons asked for a stake korvu cannot compute, which no bankroll covers)\n";
  }
  // The same constant gives both the precision and the limit below which percentiles are exact, so
  // this note follows the sketch when the constant changes. The help text states it as 4,096 by
  // hand and does not follow.
  if (run.Result.Sketch) {
    out << "(more than " << Grouped(plan.ExactLimit) << " seasons: each percentile is within 1/"
        << Grouped(ValueSketch::kExactBelow) << " of its exact value, exact below " << Grouped(ValueSketch::kExactBelow)
        << "; the worst and the counts are exact, the means come from exact sums; the charts draw the first " << Grouped(plan.ExactLimit)
        << " seasons)\n";
  }
  out << "\n";
}

// 破産までの日数: among the seasons each bankroll's ruin hits, the day on
// which its fall first passed the bankroll.
void RuinDaysSection(const SimulationRun& run, std::ostream& out) {
  const SeasonFigures& f = run.Figures.Seasons;
  const SimulationPlan& plan = run.Plan;
  // ruin_days runs parallel to this list: entry k holds the days for bankroll k. Both must keep
  // the same order and length.
  const std::vector<int64_t>& bankrolls = plan.Bankrolls;
  // 破産までの日数
  out << "\xE7\xA0\xB4\xE7\x94\xA3\xE3\x81\xBE\xE3\x81\xA7\xE3\x81\xAE\xE6\x97\xA5\xE6\x95\xB0 days to ruin, "
         "among the seasons each bankroll's ruin hits: the day its fall first passes the bankroll (of "
      << Grouped(plan.Days) << ")\n";
  for (std::size_t k = 0; k < bankrolls.size(); ++k) {
    const RuinDayFigures& d = f.ruin_days[k];
    std::string text;
    // With no ruined season there is no earliest day and no percentile to show, so a phrase takes
    // the place of the numbers.
    if (d.seasons == 0) {
      text = "(no season ruined)";
    } else {
      // The percentiles are taken among the ruined seasons alone. With 40 ruins in 2,000 seasons
      // the median is the middle of those 40 days, which is why their count ends the line: a few
      // ruins make for rough percentiles.
      text = "earliest " + Grouped(d.earliest) + ", p10 " + Grouped(d.p10) + ", median " + Grouped(d.median) +
             ", p90 " + Grouped(d.p90) + ", latest " + Grouped(d.latest) + "  (" + Grouped(d.seasons) +
             " seasons)";
    }
    // The label is padded to 28 columns as in RuinSection, so a bankroll's days line up with its
    // probability in the block above.
    out << "  " << PadRight("\xE8\xB3\x87\xE9\x87\x91 bankroll " + Grouped(bankrolls[k]), 28) << text << "\n";
  }
}

// The probability of ruin of each bankroll, what it leaves out, and the
// days on which the ruins came.
void RuinSection(const SimulationRun& run, std::ostream& out, Figures& figures) {
  // This is the first section to add headline figures, so the probabilities of ruin open the list
  // for the HTML page, in the order in which the bankrolls were given.
  const SeasonFigures& f = run.Figures.Seasons;
  const SimulationPlan& plan = run.Plan;
  const std::vector<int64_t>& bankrolls = plan.Bankrolls;
  const int64_t n = plan.Seasons;
  out << "\xE7\xA0\xB4\xE7\x94\xA3\xE7\xA2\xBA\xE7\x8E\x87 probability of ruin: a stake the bankroll cannot "
         "cover (95% Wilson score interval)\n";  // 破産確率
  for (std::size_t k = 0; k < bankrolls.size(); ++k) {
    const int64_t b = bankrolls[k];
    // above runs parallel to the bankrolls and holds, for each, the number of seasons its ruin
    // hits. Sorting one list without the other would put probabilities beside the wrong bankrolls.
    const int64_t above = f.above[k];
    // The Wilson interval stays meaningful when no season or every season is ruined. For 0 of
    // 2,000 seasons it runs from 0% to about 0.19%, where the plain normal interval would shrink
    // to nothing and claim certainty.
    const Interval w = Wilson(above, n);
    // The key carries the plain digits, as in "ruin-50000", while the label shows the grouped
    // number. Keys stay free of separators in this way, and differ from one bankroll to the next.
    figures.push_back({"ruin-" + std::to_string(b),
                       "\xE7\xA0\xB4\xE7\x94\xA3\xE7\xA2\xBA\xE7\x8E\x87 probability of ruin, "
                       "\xE8\xB3\x87\xE9\x87\x91 bankroll " + Grouped(b),
                       PercentText(w.Value)});
    // The interval is an entry of its own right after its value. The label is indented and names
    // no bankroll, so it makes sense just in that place.
    figures.push_back({"ruin-" + std::to_string(b) + "-interval", "  95% interval",
                       PercentText(w.Low) + " to " + PercentText(w.High)});
    out << "  " << PadRight("\xE8\xB3\x87\xE9\x87\x91 bankroll " + Grouped(b), 28)
        << PadLeft(PercentText(w.Value), 8) << "  (" << PercentText(w.Low) << " to " << PercentText(w.High)
        << ")  " << Grouped(above) << " of " << Grouped(n) << " seasons\n";
  }
  // Without a bankroll the loop prints nothing, and the heading would stand alone. The hint tells
  // the reader which option fills it.
  if (bankrolls.empty()) out << "  (give --bankroll B for the probability of ruin of a bankroll)\n";
  // Printed even without a bankroll, since these seasons count as ruin whatever amount is asked
  // about.
  if (f.beyond > 0) {
    out << "  (" << Grouped(f.beyond)
        << " seasons asked for a stake beyond the 32-bit range, which korvu cannot compute: ruin for every bankroll)\n";
  }
  // The seasons beyond the 32-bit range are taken off because they already count as ruined. With
  // 12 refused and 5 beyond, 7 seasons remain that stopped early for another reason, and a ruin
  // they might have met later is missing from the probabilities. The test also keeps the
  // difference above zero.
  if (!bankrolls.empty() && f.refused > f.beyond) {
    out << "  (" << Grouped(f.refused - f.beyond)
        << " seasons stopped at a pass korvu refused (below) run no race after it: their ruin is not known, "
           "so the probabilities may be higher)\n";
  }
  // RuinDaysSection prints its heading without looking at the list, so it is called just when
  // there is a bankroll to list under it.
  if (!bankrolls.empty()) RuinDaysSection(run, out);
}

// The bankroll that 5% and 1% of the seasons' falls pass, with its
// interval.
void BankrollSection(const SimulationRun& run, std::ostream& out, Figures& figures) {
  // The reverse of RuinSection: there a bankroll is given and its probability is sought, here the
  // probability is given and the bankroll is read from the quantiles of the falls.
  const SeasonFigures& f = run.Figures.Seasons;
  const SimulationPlan& plan = run.Plan;
  const int64_t n = plan.Seasons;
  out << "\xE5\xBF\x85\xE8\xA6\x81\xE8\xB3\x87\xE9\x87\x91 bankroll for a probability of ruin of "
         "(95% interval from order statistics)\n";
  for (int k = 0; k < 2; ++k) {
    // The order is fixed by the array: f.bankroll[0] belongs to 5% and f.bankroll[1] to 1%.
    const double p = k == 0 ? 0.05 : 0.01;
    const QuantileEstimate& q = f.bankroll[k];
    const std::string share = PercentText(p, 0);
    std::string value, interval;
    // A season stopped at its ruin is not followed further, so how deep it would have fallen is
    // unknown. A quantile at or past the stop amount says no more than "more than" that amount.
    // This test comes before the one for infinity, as an infinite quantile passes it too and is
    // then reported by the limit the user set.
    if (plan.StopAt && q.Value >= double(*plan.StopAt)) {
      value = "more than --stop-at " + Grouped(*plan.StopAt);
    } else if (std::isinf(q.Value)) {
      // Here too the interval stays empty, which below means no interval in the text line and no
      // interval entry in the headline.
      value = kBeyondText;
    } else {
      value = MoneyFigure(q.Value);
      // High is absent when the sample gives no upper bound. The worst fall then stands in for it
      // in this test, since an infinite worst fall means that the bound lies beyond the range as
      // well.
      const bool beyond = q.High ? std::isinf(*q.High) : std::isinf(f.worst_fall);
      // There are three cases: an infinite bound is put in words, a missing one is given as more
      // than the worst season, and a known one is shown as an amount. With no High and a worst
      // fall of 80,000 the text is "more than the worst season's" followed by that amount.
      const std::string high = beyond    ? std::string("beyond the 32-bit range")
                               : !q.High ? "more than the worst season's " + MoneyFigure(f.worst_fall)
                                         : MoneyFigure(*q.High);
      interval = MoneyFigure(q.Low) + " to " + high;
    }
    // A number is padded so that the 5% and 1% lines align. A phrase in its place is longer than
    // the column and has no interval after it, so it is printed as it is.
    const std::string text = "  " + PadRight(share, 6) +
                             (interval.empty() ? value : PadLeft(value, 14) + "  (" + interval + ")");
    // The last character of the share, its percent sign, is cut off for the key: "5%" gives
    // "bankroll-5". The label keeps the sign.
    figures.push_back({"bankroll-" + share.substr(0, share.size() - 1),
                       "\xE5\xBF\x85\xE8\xA6\x81\xE8\xB3\x87\xE9\x87\x91 bankroll for a " + share +
                           " probability of ruin",
                       value});
    if (!interval.empty()) figures.push_back({"bankroll-" + share.substr(0, share.size() - 1) + "-interval", "  95% interval", interval});
    out << text << "\n";
  }
  // One percent of the seasons is what lies past the 1% figure. With 500 seasons that is 5, so the
  // note appears; with 1,000 it is 10 and the note is left out.
  if (double(n) * 0.01 < 10) {
    out << "  (with " << Grouped(n) << " seasons the 1% figure rests on fewer than 10 seasons: simulate more)\n";
  }
}

// The expected profit per season, derived from the stakes where the model
// allows it, and per race.
void ProfitSection(const SimulationRun& run, std::ostream& out, Figures& figures) {
  const SeasonFigures& f = run.Figures.Seasons;
  // May be empty. It is read below just when the profit is derived, so whoever sets Derived must
  // have set the unit return as well.
  const std::optional<Interval>& unit_return = run.Figures.UnitReturn;
  const int64_t n = run.Plan.Seasons;
  const std::string profit_of = ProfitOf(f);
  out << "\n\xE6\x9C\x9F\xE5\xBE\x85\xE6\x90\x8D\xE7\x9B\x8A expected profit per season: "
      << MoneyInterval(f.expect.Profit, n, profit_of) << "\n";  // 期待損益
  // Spells out the product behind the profit so that a reader can check it. With a return of 0.800
  // and expected stakes of 1,000,000 it is (0.800 - 1) x 1,000,000, a loss of 200,000.
  if (f.expect.Derived) {
    // 賭け金の期待値: the turnover the profit is derived from.
    const Interval& t = f.expect.Turnover;
    out << "  = (" << Fixed(unit_return->Value, 3) << " - 1) x \xE8\xB3\xAD\xE3\x81\x91\xE9\x87\x91\xE3\x81\xAE"
           "\xE6\x9C\x9F\xE5\xBE\x85\xE5\x80\xA4 the expected stakes per season, "
        << Grouped(std::llround(t.Value));
    // The reason for an unreliable turnover is not repeated here: ProfitOf names the stakes in the
    // profit's own text when the profit is derived from them.
    if (t.Reliable()) {
      // A return rate with an interval of its own, High above Low, adds a second source of error.
      // Each of the two intervals is then given at 97.5%, so that their chances of missing add up
      // to at most 5%, in keeping with the 95% of the profit. A fixed rate has no width and leaves
      // the full 95% to the stakes.
      out << " (" << (unit_return->High > unit_return->Low ? "97.5" : "95") << "% CI "
          << Grouped(std::llround(t.Low)) << " to " << Grouped(std::llround(t.High)) << ")";
    }
    out << ": every unit staked returns the return rate on average";
    // The same test as for the level above, so that the 97.5% given there and the rate's interval
    // named here appear together.
    if (unit_return->High > unit_return->Low) {
      out << "; the interval carries the fitted return rate's, " << Fixed(unit_return->Low, 3) << " to "
          << Fixed(unit_return->High, 3) << " (97.5%)";
    }
    out << "\n";
  }
  // AheadSection looks for this key to place its own figure, so a change of the key has to be made
  // there as well.
  figures.push_back({"profit-season", "\xE6\x9C\x9F\xE5\xBE\x85\xE6\x90\x8D\xE7\x9B\x8A expected profit per season",
                     MoneyInterval(f.expect.Profit, n, profit_of)});
  // Both branches use the key "return-model" with a label that fits the model, so a reader of the
  // list finds the figure under one key. The measured return joins it just in the flat case, where
  // it can differ from the stated one by more than chance.
  if (!run.Figures.Flat) {
    figures.push_back({"return-model", "\xE6\x9C\x9F\xE5\xBE\x85\xE5\x9B\x9E\xE5\x8F\x8E\xE7\x8E\x87 expected return per unit staked (the model's)",
                       Fixed(run.Figures.Stated, 3)});
  } else {
    figures.push_back({"return-model",
                       "\xE5\xAE\x9A\xE9\xA1\x8D\xE5\x9B\x9E\xE5\x8F\x8E\xE7\x8E\x87 flat-stake return per unit staked (the model's)",
                       Fixed(run.Figures.Stated, 3)});
    figures.push_back({"return-measured",
                       "\xE3\x81\x93\xE3\x81\xAE\xE7\xB4\xAF\xE9\x80\xB2\xE3\x81\xAE\xE5\x9B\x9E\xE5\x8F\x8E\xE7\x8E\x87 this progression's return (measured)",
                       IntervalText(f.expect.Measured, 3, n, kReturnsOf)});
  }
  // Per race rests on the same seasons: when both are unreliable, the reason
  // stands once, on the season's line.
  out << "                   per race:   "
      << (f.expect.PerRace.Reliable() || f.expect.Profit.Reliable()
              ? IntervalText(f.expect.PerRace, 1, n, profit_of)
              : Fixed(f.expect.PerRace.Value, 1) + " (" + kUnreliableMark + " unreliable: as per season)")
      << "\n";
}

// The chance of ending ahead, beside the expected profit: a progression
// ends most seasons a little ahead and loses the rest far more.
void AheadSection(const SimulationRun& run, std::ostream& out, Figures& figures) {
  const SeasonFigures& f = run.Figures.Seasons;
  const int64_t n = run.Plan.Seasons;
  const Interval w = Wilson(f.ahead, n);
  // Built once and used twice, in the text report and in the headline list, so that the two cannot
  // differ.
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
  // Inserting after the found entry puts this figure before the returns that ProfitSection added
  // behind the profit. If the key is not found, the figure goes to the end: adding 1 to the end
  // iterator would be undefined. The insertion may move the list's storage, so the iterator must
  // not be used afterwards.
  figures.insert(profit == figures.end() ? profit : profit + 1,
                 {"ahead",
                  "\xE3\x82\xB7\xE3\x83\xBC\xE3\x82\xBA\xE3\x83\xB3\xE3\x82\x92\xE5\x8B\x9D"
                  "\xE3\x81\xA1\xE3\x81\xA7\xE7\xB5\x82\xE3\x81\x88\xE3\x82\x8B\xE7\xA2\xBA"
                  "\xE7\x8E\x87 chance of ending the season ahead",
                  text});
}

// リセット: what the reset rule did, beside the figures above that it shaped.
void ResetSection(const SimulationRun& run, std::ostream& out) {
  // Called just when a reset rule is active. The figures above were already simulated under the
  // rule, so this section explains them and changes none of them.
  const ResetFigures& r = run.Figures.Seasons.resets;
  const int64_t n = run.Plan.Seasons;
  out << "\xE3\x83\xAA\xE3\x82\xBB\xE3\x83\x83\xE3\x83\x88 resets per season: "
      << IntervalText(r.resets_mean, 2, n, "the seasons' resets") << "; " << Grouped(r.seasons) << " of "
      << Grouped(n) << " seasons reset at least once\n"
      << "  loss locked in per season: " << MoneyInterval(r.locked_in_mean, n, "the seasons' locked-in losses");
  // With no reset in any season there is neither an average nor a largest loss, and the division
  // would be by zero. For 40 resets that locked in 120,000 in all, the average is 3,000 per reset.
  // That differs from the loss per season above, which spreads over seasons without a reset too.
  if (r.total > 0) {
    out << "; per reset " << MoneyFigure(r.locked_in_sum / double(r.total)) << " on average, the largest "
        << Grouped(r.largest);
  }
  out << " (what was still to recover, given up)\n";
}

// The seasons that ended early: ruined at --stop-at, stopped by a pass
// korvu refused; and the hits korvu refused to book.
void StoppedSection(const SimulationRun& run, std::ostream& out, Figures& figures) {
  const SeasonFigures& f = run.Figures.Seasons;
  const SimulationResult& result = run.Result;
  const int64_t n = run.Plan.Seasons;
  const int64_t refused = f.refused;
  // Indexed by the numeric value of Refusal, so the array needs a place for each kind and the two
  // must be kept in step.
  const int64_t* by_kind = f.by_kind;
  // The share of ruined seasons has its own interval here, because the stop amount need not be
  // among the bankrolls that RuinSection lists.
  if (run.Plan.StopAt) {
    const Interval w = Wilson(f.ruined, n);
    out << "\xE7\xA0\xB4\xE7\x94\xA3 ruined (stopped at --stop-at): " << Grouped(f.ruined) << " of " << Grouped(n)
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
  // The season index counts from 0 and is shown from 1. The first eleven characters of
  // FailureText's result are cut off, since the line has its own opening here. The cut depends on
  // how that function begins its text, and substr throws if the text is shorter than that.
  if (result.FirstRefusal) {
    out << "  first: " << FailureText("season " + Grouped(result.FirstRefusalSeason + 1), *result.FirstRefusal, nullptr).substr(11)
        << "\n";
  }
  // The same condition as for the note in ReturnSection that points to this line. Seasons can be
  // counted in place of hits, because such a hit ends its season and there is at most one in each.
  if (f.paid_outside > 0) {
    // korvu が記帳を拒否した的中
    out << "korvu \xE3\x81\x8C\xE8\xA8\x98\xE5\xB8\xB3\xE3\x82\x92\xE6\x8B\x92\xE5\x90\xA6\xE3\x81\x97"
           "\xE3\x81\x9F\xE7\x9A\x84\xE4\xB8\xAD hits korvu refused to book: "
        << Grouped(f.paid_outside) << " seasons, " << MoneyFigure(f.paid_outside_amount)
        << " paid by the pool all the same, counted in the balance, the profit and the return; each ended its season\n";
  }
}

// 定額: the same races at a flat stake, to set beside the progression.
void FlatStakeSection(const SimulationRun& run, std::ostream& out) {
  // These figures come from the same drawn races as the progression's, so a difference between the
  // two comes from the staking and not from luck in the draw.
  const FlatFigures& g = run.Figures.Seasons.flat;
  const SimulationPlan& plan = run.Plan;
  const std::vector<int64_t>& bankrolls = plan.Bankrolls;
  const std::optional<Interval>& unit_return = run.Figures.UnitReturn;
  const int64_t n = plan.Seasons;
  // The counterpart of ProfitOf for the flat stake: it names what the interval rests on, should it
  // be unreliable.
  const std::string of = g.derived ? "the flat stake's turnover" : "the flat stake's profits";
  // Equal bounds mean that nothing varies between the seasons, so the profit is printed as exact.
  // Going through MoneyInterval would show an interval from a number to itself.
  out << "\n\xE5\xAE\x9A\xE9\xA1\x8D flat stake of " << Grouped(plan.FlatStake)
      << " on the same races (every race that offers odds, on the same drawn races as the progression, "
         "to the season's last day; --flat-stake YEN):\n"
      << "  \xE6\x9C\x9F\xE5\xBE\x85\xE6\x90\x8D\xE7\x9B\x8A expected profit per season: "
      << (g.profit.Low == g.profit.High ? MoneyFigure(g.profit.Value) + " (every season stakes the same: exact)"
                                        : MoneyInterval(g.profit, n, of));
  // As in ProfitSection, a derived profit requires the unit return to be set, since it is read
  // here without a test.
  if (g.derived) {
    out << " = (" << Fixed(unit_return->Value, 3) << " - 1) x the expected stakes per season, "
        << Grouped(std::llround(g.turnover.Value));
  }
  out << "\n";
  // g.above runs parallel to the bankrolls just as f.above does, so each line can be compared with
  // the progression's line for the same bankroll in RuinSection.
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
  // The hit rate at the end is over all races the flat stake was placed on, and is shown as 0.000
  // when there were none, which avoids a division by zero.
  out << "  \xE3\x82\xB7\xE3\x83\xBC\xE3\x82\xBA\xE3\x83\xB3\xE3\x82\x92\xE5\x8B\x9D\xE3\x81\xA1"
         "\xE3\x81\xA7\xE7\xB5\x82\xE3\x81\x88\xE3\x82\x8B\xE7\xA2\xBA\xE7\x8E\x87 chance of ending the "
         "season ahead: "
      << ahead << "\n"
      << "  deepest fall below the start: " << Grouped(g.worst_fall) << " in the worst season; hit rate "
      << Fixed(g.races > 0 ? double(g.hits) / double(g.races) : 0, 3) << " (" << Grouped(g.hits) << " of "
      << Grouped(g.races) << " races)";
  // The line is still open at this point: the count is added to it when a stop amount is set, and
  // the line end follows in either case.
  if (plan.StopAt) out << "; ruined at --stop-at: " << Grouped(g.ruined) << " seasons";
  out << "\n";
}

}  // namespace

// Runs the sections in the order in which they are read, all writing to one stream, while some
// also add to the headline list. The order matters: notes say "above" and "below" of one another,
// and AheadSection needs the entry that ProfitSection adds. The reset and flat stake sections
// appear just when their option is set. The run is read and not changed.
SimulationReport SimulationReportOf(const SimulationRun& run) {
  std::ostringstream out;
  SimulationReport report;
  HeaderSection(run, out);
  ReturnSection(run, out);
  SpreadTable(run, out);
  RuinSection(run, out, report.Figures);
  BankrollSection(run, out, report.Figures);
  ProfitSection(run, out, report.Figures);
  AheadSection(run, out, report.Figures);
  if (run.Plan.Reset.Active()) ResetSection(run, out);
  StoppedSection(run, out, report.Figures);
  if (run.Plan.FlatStake > 0) FlatStakeSection(run, out);
  // Taken once all sections have written, because str() returns a copy and later output would not
  // reach the report. The headline figures need no such step, as the sections add them to the
  // report directly.
  report.Text = out.str();
  return report;
}

}  // namespace korvu::sim
