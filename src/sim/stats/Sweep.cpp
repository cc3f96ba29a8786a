/*
 * Turns sweep options into combinations of settings, and the seasons run for a combination into a
 * row that can be ranked. ParseSweepAxis checks one option's text and expands it to values,
 * SweepCombinations crosses the axes, and WithCombination writes one combination into a copy of
 * the base settings. A row comes from whole seasons or from a sketch, with the same fields filled
 * either way. Sorting then reduces each row to one number, where smaller is better.
 */
#include "sim/stats/Sweep.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "base/Convert.h"
#include "base/SjisUtf8.h"
#include "sim/stats/Expectation.h"
#include "sim/engine/RaceCsv.h"

namespace korvu::sim {
namespace {

// A decimal text as a whole number of 10^-decimals units, or nothing.
std::optional<int64_t> Units(const std::string& text, int decimals) {
  // Digits are gathered without the point, and after counts those behind it. "1.5" with 2 decimals
  // gives "15", then one added zero: 150. Surplus decimals are not cut, so decimals must be at
  // least the text's own count.
  std::string digits;
  int after = -1;
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) i = 1;
  if (i == text.size()) return std::nullopt;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && after < 0) {
      after = 0;
    } else if (c >= '0' && c <= '9') {
      digits += c;
      if (after >= 0) ++after;
    } else {
      return std::nullopt;
    }
  }
  if (digits.empty() || digits.size() > 15) return std::nullopt;
  for (int k = std::max(after, 0); k < decimals; ++k) digits += '0';
  const int64_t v = std::strtoll(digits.c_str(), nullptr, 10);
  return negative ? -v : v;
}

int Decimals(const std::string& text) {
  const std::size_t dot = text.find('.');
  return dot == std::string::npos ? 0 : static_cast<int>(text.size() - dot - 1);
}

std::string UnitsText(int64_t units, int decimals) {
  const bool negative = units < 0;
  const std::string digits = std::to_string(negative ? -units : units);
  const std::size_t d = static_cast<std::size_t>(decimals);
  std::string text = negative ? "-" : "";
  if (d == 0) return text + digits;
  // Zeros in front guarantee a digit before the point: 5 units at 2 decimals become "005" and then
  // "0.05".
  const std::string padded = digits.size() <= d ? std::string(d + 1 - digits.size(), '0') + digits : digits;
  return text + padded.substr(0, padded.size() - d) + "." + padded.substr(padded.size() - d);
}

// Limits each axis by itself, not the number of combinations.
constexpr std::size_t kMostValues = 10000;

}  // namespace

SweepAxis ParseSweepAxis(const std::string& text) {
  const std::string where = "--sweep " + text + ": ";
  const std::size_t eq = text.find('=');
  if (eq == std::string::npos) throw UsageError(where + "expected KEY=VALUES (plus, min-odd, popularity or type)");
  SweepAxis axis;
  axis.Key = text.substr(0, eq);
  const std::string values = text.substr(eq + 1);
  const bool integer = axis.Key == "plus" || axis.Key == "popularity";
  if (!integer && axis.Key != "min-odd" && axis.Key != "type") {
    throw UsageError(where + "no such setting '" + axis.Key + "' (plus, min-odd, popularity or type)");
  }
  const std::size_t dots = values.find("..");
  const std::size_t colon = values.find(':');
  // For type, ".." and ":" are ordinary characters of a value, so its text is only ever split at
  // commas.
  if (axis.Key != "type" && (dots != std::string::npos || colon != std::string::npos)) {
    std::string a, b, step = "1";
    if (dots != std::string::npos) {
      a = values.substr(0, dots);
      b = values.substr(dots + 2);
    } else {
      const std::size_t second = values.find(':', colon + 1);
      if (second == std::string::npos) throw UsageError(where + "expected A..B or A:B:STEP");
      a = values.substr(0, colon);
      b = values.substr(colon + 1, second - colon - 1);
      step = values.substr(second + 1);
    }
    // All three numbers are brought to one decimal unit, so stepping is exact integer addition.
    // 1.5..3 has 1 decimal and the default step 1, so it runs from 15 to 30 by 10 and gives 1.5
    // and 2.5; B is included only when a step lands on it.
    const int decimals = std::max({Decimals(a), Decimals(b), Decimals(step)});
    if (integer && decimals > 0) throw UsageError(where + axis.Key + " takes whole numbers");
    const auto lo = Units(a, decimals), hi = Units(b, decimals), by = Units(step, decimals);
    if (!lo || !hi || !by) throw UsageError(where + "expected numbers in A..B or A:B:STEP");
    if (*by <= 0) throw UsageError(where + "the step must be above 0");
    if (*hi < *lo) throw UsageError(where + "B must not be below A");
    // Tested before the loop so that a huge range is refused without being built. The quotient is
    // one less than the number of values: 0..9999 passes, 0..10000 does not.
    if ((*hi - *lo) / *by >= int64_t(kMostValues)) throw UsageError(where + "more than 10,000 values");
    for (int64_t v = *lo; v <= *hi; v += *by) axis.Values.push_back(UnitsText(v, decimals));
  } else {
    std::size_t start = 0;
    for (;;) {
      const std::size_t comma = values.find(',', start);
      // Without a further comma the length runs past the end and substr takes the rest. A doubled
      // or trailing comma yields an empty value, which the check below refuses.
      axis.Values.push_back(values.substr(start, comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  for (const std::string& v : axis.Values) {
    if (v.empty()) throw UsageError(where + "an empty value");
    if (integer) {
      int32_t n = 0;
      // The text must also match what IntToStr gives back, so each number has one spelling in the
      // results.
      if (!TryStrToInt(v, &n) || IntToStr(n) != v) throw UsageError(where + "'" + v + "' is no whole number");
    }
  }
  if (axis.Values.size() > kMostValues) throw UsageError(where + "more than 10,000 values");
  return axis;
}

std::vector<std::vector<std::string>> SweepCombinations(const std::vector<SweepAxis>& axes) {
  // Starts from one empty combination, so no axes means one run of the unchanged settings. The
  // last axis varies fastest: values 1, 2 crossed with a, b give 1a, 1b, 2a, 2b.
  std::vector<std::vector<std::string>> out(1);
  for (const SweepAxis& axis : axes) {
    std::vector<std::vector<std::string>> next;
    for (const auto& head : out) {
      for (const std::string& v : axis.Values) {
        next.push_back(head);
        next.back().push_back(v);
      }
    }
    out = std::move(next);
  }
  return out;
}

GroupSettings WithCombination(const GroupSettings& settings, const std::vector<SweepAxis>& axes,
                              const std::vector<std::string>& values) {
  GroupSettings s = settings;
  // values[i] belongs to axes[i], so both must keep the order SweepCombinations used. If two axes
  // share a key, the later one wins.
  for (std::size_t i = 0; i < axes.size(); ++i) {
    const std::string& key = axes[i].Key;
    const std::string& v = values[i];
    if (key == "plus") s.Ledger.Plus = StrToInt(v);
    if (key == "popularity") s.Ledger.Popularity = StrToInt(v);
    if (key == "min-odd") s.Ledger.MinOdd = Utf8ToSjis(v);
    if (key == "type") s.Ledger.Type = Utf8ToSjis(v);
  }
  return s;
}

SweepMeasure ParseSweepMeasure(const std::string& text) {
  if (text == "ruin") return SweepMeasure::kRuin;
  if (text == "median") return SweepMeasure::kMedian;
  if (text == "p99-drawdown") return SweepMeasure::kDrawdown;
  if (text == "profit") return SweepMeasure::kProfit;
  throw UsageError("--sort " + text + ": expected ruin, median, p99-drawdown or profit");
}

// These texts must stay the same as those ParseSweepMeasure accepts.
const char* SweepMeasureName(SweepMeasure measure) {
  switch (measure) {
    case SweepMeasure::kRuin: return "ruin";
    case SweepMeasure::kMedian: return "median";
    case SweepMeasure::kDrawdown: return "p99-drawdown";
    case SweepMeasure::kProfit: return "profit";
  }
  return "";
}

SweepRow SummarizeSeasons(const std::vector<SeasonResult>& seasons, std::optional<int64_t> bankroll,
                          const std::optional<Interval>& unit_return) {
  SweepRow row;
  row.Seasons = static_cast<int64_t>(seasons.size());
  std::vector<double> finals, drawdowns;
  int64_t ruined = 0;
  for (const SeasonResult& s : seasons) {
    finals.push_back(double(s.FinalPN));
    drawdowns.push_back(s.DrawdownFigure());
    if (bankroll && s.Ruins(*bankroll)) ++ruined;
    row.Refused += s.RefusalKind != Refusal::kNone;
  }
  if (seasons.empty()) return row;
  if (bankroll) row.Ruin = Wilson(ruined, row.Seasons);
  // SpreadOf expects best first: the largest final balance, but the smallest drawdown. Finals of
  // 10, 20, 30 and 40 therefore give the median at rank 2 from the top, 30.
  std::sort(finals.begin(), finals.end(), std::greater<double>());
  row.MedianFinal = SpreadOf(finals).P50;
  std::sort(drawdowns.begin(), drawdowns.end());
  row.P99Drawdown = SpreadOf(drawdowns).P99;
  row.Profit = ExpectationOf(seasons, unit_return).Profit;
  return row;
}

SweepRow SummarizeSketch(const SeasonSketch& sketch, std::optional<int64_t> bankroll,
                         const std::optional<Interval>& unit_return) {
  SweepRow row;
  row.Seasons = sketch.Seasons;
  row.Refused = sketch.Refused;
  if (sketch.Seasons == 0) return row;
  // Takes the sketch's first bankroll without comparing it with the argument, so the sketch must
  // have been made with that bankroll in front.
  if (bankroll && !sketch.FallsAbove.empty()) row.Ruin = Wilson(sketch.FallsAbove.front(), row.Seasons);
  row.MedianFinal = SpreadOfSketch(sketch.Finals, true).P50;
  // Seasons counted in Beyond rank above every drawdown in the sketch, so they still push the 99%
  // figure up.
  row.P99Drawdown = SpreadOfSketch(sketch.Drawdowns, false, sketch.Beyond).P99;
  row.Profit = ExpectationOf(sketch, unit_return).Profit;
  return row;
}

double SweepKey(const SweepRow& row, SweepMeasure measure) {
  switch (measure) {
    case SweepMeasure::kRuin: return row.Ruin ? row.Ruin->Value : 0;
    // Higher is better for the median and the profit, so they are negated to fit an ascending
    // sort.
    case SweepMeasure::kMedian: return -row.MedianFinal;
    case SweepMeasure::kDrawdown: return row.P99Drawdown;
    case SweepMeasure::kProfit: return -row.Profit.Value;
  }
  return 0;
}

void SortSweepRows(std::vector<SweepRow>* rows, SweepMeasure measure) {
  // Equal keys keep their incoming order; without a bankroll each ruin key is 0, so sorting by
  // ruin leaves the rows as they were.
  std::stable_sort(rows->begin(), rows->end(), [&](const SweepRow& a, const SweepRow& b) {
    return SweepKey(a, measure) < SweepKey(b, measure);
  });
}

}  // namespace korvu::sim
