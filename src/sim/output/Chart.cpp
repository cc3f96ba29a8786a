/*
 * Draws two charts as SVG text: one season's replay, with balance and stakes, and a simulation's
 * seasons, with a ruin curve, a fan of balances and two histograms. Both write through SvgCanvas,
 * which appends elements to one stream and remembers the box of each text. So the order of calls
 * counts twice: later elements paint over earlier ones, and earlier texts take the room first.
 * ReplaySeries gathers races into a bounded number of columns before ReplayChart reads them, and
 * ChooseBins picks the edges that Histogram draws.
 */
#include "sim/output/Chart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>

#include "sim/common/SimText.h"
#include "sim/stats/Stats.h"

namespace korvu::sim {

// Coordinates are rounded to a tenth of a unit, which keeps the text short: 12.34 is written as
// 12.3.
std::string SvgNumber(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

// An estimate made without any font, on which all label placing rests: 0.64 em for most ASCII
// characters, more for capitals and wide letters, one em for each other code point. "p50" at size
// 10 gives 3 * 0.64 * 10 = 19.2 units, and bold adds 8%.
double TextWidth(const std::string& utf8, double size, bool bold) {
  double em = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      // The test for 0 is needed because strchr also finds the string's closing null, which would
      // count a zero byte as a wide letter.
      em += std::strchr("MWmw%", b) != nullptr && b != 0 ? 0.95 : b >= 'A' && b <= 'Z' ? 0.76 : 0.64;
      ++i;
      continue;
    }
    em += 1.0;
    // The lead byte and its continuation bytes (10xxxxxx) count as one character, so a three-byte
    // kanji is one em wide and not three. The bound on i ends the walk when the text stops in the
    // middle of a sequence.
    ++i;
    while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) ++i;
  }
  return em * size * (bold ? 1.08 : 1.0);
}

namespace {
// One face as the attribute, for renderers that read only one name; the
// style sheet gives browsers the whole list.
constexpr const char* kFont = "IPAPGothic";
constexpr const char* kFontList =
    "IPAPGothic, IPAGothic, 'Noto Sans CJK JP', 'Hiragino Sans', 'Yu Gothic', Meiryo, sans-serif";
}  // namespace

SvgCanvas::SvgCanvas(double width, double height) {
  // Opens the svg element that Finish closes. The viewBox equals the width and height, so one unit
  // is one pixel at natural size, and the white rectangle comes first so that everything else is
  // painted on top of it.
  out_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << width << "\" height=\""
       << height << "\" viewBox=\"0 0 " << width << ' ' << height << "\" font-family=\"" << kFont
       << "\" font-size=\"13\">\n"
       << "<style>text { font-family: " << kFontList << "; }</style>\n"
       << "<rect x=\"0\" y=\"0\" width=\"" << width << "\" height=\"" << height << "\" fill=\"#ffffff\"/>\n";
}

// x is the anchor point and y the baseline. The box reaches 0.9 of the size above the baseline and
// 0.25 below it, with one unit to spare on either side. A text 19.2 wide, of size 10 and anchored
// "middle" at (100, 200), gets x from 89.4 to 110.6 and y from 191 to 202.5.
SvgCanvas::Box SvgCanvas::TextBox(double x, double y, const std::string& text, const Style& style) {
  const double w = TextWidth(text, style.Size, style.Bold);
  const double x0 = std::strcmp(style.Anchor, "middle") == 0 ? x - w / 2
                    : std::strcmp(style.Anchor, "end") == 0  ? x - w
                                                             : x;
  return {x0 - 1, y - 0.9 * style.Size, x0 + w + 1, y + 0.25 * style.Size};
}

// Tests against every text drawn so far. Lines, bars and circles are not recorded, so a label may
// lie across them; Place can put a background behind it for that.
bool SvgCanvas::Free(const Box& box) const {
  return std::none_of(boxes_.begin(), boxes_.end(), [&](const Box& b) { return b.Crosses(box); });
}

// Draws without asking whether the place is free, but records the box, so later calls of Free keep
// away from it. An empty text takes no room. The text is escaped here, while Extra goes out as it
// is and must already be well-formed attributes.
void SvgCanvas::Text(double x, double y, const std::string& text, const Style& style) {
  if (text.empty()) return;
  boxes_.push_back(TextBox(x, y, text, style));
  out_ << "<text x=\"" << SvgNumber(x) << "\" y=\"" << SvgNumber(y) << "\" text-anchor=\"" << style.Anchor
       << "\" fill=\"" << style.Fill << '"';
  if (style.Bold) out_ << " font-weight=\"bold\"";
  if (!style.Extra.empty()) out_ << ' ' << style.Extra;
  out_ << " font-size=\"" << style.Size << "\">" << XmlEscape(text) << "</text>\n";
}

// On false nothing has been drawn or recorded, so the caller can leave the label out or try
// another place.
bool SvgCanvas::TextIfFree(double x, double y, const std::string& text, const Style& style) {
  if (!Free(TextBox(x, y, text, style))) return false;
  Text(x, y, text, style);
  return true;
}

// Tries the positions in the order given, so callers list the best first, and returns the index of
// the one used. With -1 nothing was drawn, and the caller decides what becomes of the label.
int SvgCanvas::Place(const std::vector<std::pair<double, double>>& at, const std::string& text,
                     const Style& style, bool background) {
  for (std::size_t i = 0; i < at.size(); ++i) {
    const Box box = TextBox(at[i].first, at[i].second, text, style);
    if (!Free(box)) continue;
    if (background) {
      // The box is wider than most faces draw the text: the background
      // keeps to the text's likely extent.
      const double w = (box.X1 - box.X0) * 0.85, x0 = std::strcmp(style.Anchor, "end") == 0 ? box.X1 - w
                                                     : std::strcmp(style.Anchor, "middle") == 0
                                                         ? (box.X0 + box.X1 - w) / 2
                                                         : box.X0;
      // Must come before the text, which it would otherwise veil. At an opacity of 0.8 the curves
      // beneath still show faintly. A rectangle records no box, so it does not count as taken
      // room.
      Rect(x0, box.Y0 + 1, w, box.Y1 - box.Y0 - 1, "#ffffff", "fill-opacity=\"0.8\"");
    }
    Text(at[i].first, at[i].second, text, style);
    return int(i);
  }
  return -1;
}

void SvgCanvas::Line(double x1, double y1, double x2, double y2, const char* colour, double width,
                     const char* dash, const std::string& extra) {
  out_ << "<line x1=\"" << SvgNumber(x1) << "\" y1=\"" << SvgNumber(y1) << "\" x2=\"" << SvgNumber(x2)
       << "\" y2=\"" << SvgNumber(y2) << "\" stroke=\"" << colour << "\" stroke-width=\"" << width << '"';
  if (dash != nullptr) out_ << " stroke-dasharray=\"" << dash << '"';
  if (!extra.empty()) out_ << ' ' << extra;
  out_ << "/>\n";
}

// Negative sizes become 0, because SVG treats a negative width or height as an error. A histogram
// bar inset by half a unit on each side can come out below zero when its bin is very narrow.
void SvgCanvas::Rect(double x, double y, double w, double h, const std::string& fill, const std::string& extra) {
  out_ << "<rect x=\"" << SvgNumber(x) << "\" y=\"" << SvgNumber(y) << "\" width=\""
       << SvgNumber(std::max(w, 0.0)) << "\" height=\"" << SvgNumber(std::max(h, 0.0)) << "\" fill=\"" << fill
       << '"';
  if (!extra.empty()) out_ << ' ' << extra;
  out_ << "/>\n";
}

void SvgCanvas::Polyline(const std::vector<std::pair<double, double>>& points, const char* colour, double width,
                         const std::string& extra) {
  out_ << "<polyline fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"" << width
       << "\" stroke-linejoin=\"round\"";
  if (!extra.empty()) out_ << ' ' << extra;
  out_ << " points=\"";
  for (const auto& [x, y] : points) out_ << SvgNumber(x) << ',' << SvgNumber(y) << ' ';
  out_ << "\"/>\n";
}

// SVG joins the last point to the first, so a band is passed as its upper edge from left to right
// followed by its lower edge from right to left. Both edges in the same direction would cross
// over.
void SvgCanvas::Polygon(const std::vector<std::pair<double, double>>& points, const char* fill,
                        const std::string& extra) {
  out_ << "<polygon stroke=\"none\" fill=\"" << fill << '"';
  if (!extra.empty()) out_ << ' ' << extra;
  out_ << " points=\"";
  for (const auto& [x, y] : points) out_ << SvgNumber(x) << ',' << SvgNumber(y) << ' ';
  out_ << "\"/>\n";
}

void SvgCanvas::Circle(double x, double y, double r, const char* stroke, const char* fill, const std::string& extra) {
  out_ << "<circle cx=\"" << SvgNumber(x) << "\" cy=\"" << SvgNumber(y) << "\" r=\"" << r << "\" stroke=\""
       << stroke << "\" stroke-width=\"2\" fill=\"" << fill << '"';
  if (!extra.empty()) out_ << ' ' << extra;
  out_ << "/>\n";
}

// Ends the document, so it is called once and last: anything drawn later would land after the
// closing tag.
std::string SvgCanvas::Finish() {
  out_ << "</svg>\n";
  return out_.str();
}

namespace {

using Style = SvgCanvas::Style;

constexpr double kWidth = 1000;
// The plots span 880 units from left to right; the 90 units on the left hold the axis labels,
// which end just before kLeft.
constexpr double kLeft = 90, kRight = 970;

Style Sized(double size, const char* fill = "#333333", const char* anchor = "start", std::string extra = "") {
  Style s;
  s.Size = size;
  s.Fill = fill;
  s.Anchor = anchor;
  s.Extra = std::move(extra);
  return s;
}

Style Bold(double size, const char* fill = "#222222") {
  Style s = Sized(size, fill);
  s.Bold = true;
  return s;
}

// A step of 1, 2 or 5 times a power of ten that cuts range into about n parts.
double NiceStep(double range, int n) {
  // Written as a negation so that NaN is caught together with zero and negative ranges; the
  // logarithm below needs a positive number.
  if (!(range > 0)) return 1;
  const double raw = range / n;
  // For a range of 880 in 5 parts, raw is 176 and power 100. One times 100 is too small and 2
  // times is enough, so the step is 200 and the range takes about 4.4 of them.
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    // The small tolerance accepts a multiple that rounding left a hair below raw; without it a raw
    // meant to be 200 could jump to 500.
    if (m * power >= raw * (1 - 1e-12)) return m * power;
  }
  return 10 * power;
}

// The largest 1, 2 or 5 times a power of ten at or below v (> 0).
double NiceBelow(double v) {
  // The mirror of NiceStep, trying the largest multiple first: for v = 66.7 power is 10, and 50 is
  // the first that fits. v must be positive for the logarithm.
  const double power = std::pow(10.0, std::floor(std::log10(v)));
  for (double m : {5.0, 2.0, 1.0}) {
    if (m * power <= v * (1 + 1e-12)) return m * power;
  }
  return power;
}

// Whole units, grouped; +infinity (a figure beyond the 32-bit range) as 範囲外.
std::string Money(double v) {
  // Infinity has to be handled before llround, which has no defined result for it.
  if (std::isinf(v)) return v > 0 ? "\xE7\xAF\x84\xE5\x9B\xB2\xE5\xA4\x96 beyond" : "-";
  return Grouped(static_cast<int64_t>(std::llround(v)));
}

// A probability as the text report writes it: two digits after the point.
std::string Percent2(double p) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f%%", 100 * p);
  return text;
}

// A probability axis label: 100%, 10%, 1%, 0.1%, 0.01%...
std::string PercentTick(double p) {
  char text[32];
  if (p >= 0.01) {
    // Whole percents are enough from 1% up: 0.05 gives 5%.
    std::snprintf(text, sizeof text, "%.0f%%", 100 * p);
  } else {
    // The number of decimals follows the power of ten: 0.001 has -log10 = 3, so one digit and
    // 0.1%; 0.0001 gives two digits and 0.01%. This suits p that is a power of ten, as the ticks
    // below 1% are.
    std::snprintf(text, sizeof text, "%.*f%%", int(std::lround(-std::log10(p))) - 2, 100 * p);
  }
  return text;
}

// A linear value axis from lo to hi over [top, bottom].
struct Axis {
  double lo, hi, top, bottom;
  // SVG's y grows downwards, so lo lies at bottom and hi at top: 500 on an axis from 0 to 1000
  // over 90 to 330 lands at 210. Values outside the axis land outside the panel, and lo must
  // differ from hi.
  double Y(double v) const { return bottom - (v - lo) / (hi - lo) * (bottom - top); }
};

Axis MakeAxis(double lo, double hi, double top, double bottom) {
  // One single value would leave a range of zero and make Y divide by it, so the axis gets 100 on
  // either side.
  if (lo == hi) {
    lo -= 100;
    hi += 100;
  }
  // The ends move outwards to multiples of the step, so no value is cut off: 120 to 1000 has a
  // step of 200 and becomes 0 to 1000.
  const double step = NiceStep(hi - lo, 5);
  return {std::floor(lo / step) * step, std::ceil(hi / step) * step, top, bottom};
}

// tick_class: the class of its labels, which carry their values.
void DrawAxis(SvgCanvas& svg, const Axis& axis, const std::string& label, const char* tick_class) {
  const double step = NiceStep(axis.hi - axis.lo, 5);
  // The half step of slack keeps the last line when adding step again and again leaves v slightly
  // above hi.
  for (double v = axis.lo; v <= axis.hi + step / 2; v += step) {
    const double y = axis.Y(v);
    // Repeated addition can miss zero by a tiny amount. Snapping it back gives the zero line its
    // darker colour and a plain 0 as label.
    const double value = std::fabs(v) < step / 1e6 ? 0 : v;
    svg.Line(kLeft, y, kRight, y, value == 0 ? "#888888" : "#e4e4e4", 1);
    // A label that would cross an earlier text is left out, while its grid line stays.
    svg.TextIfFree(kLeft - 6, y + 4, Money(value),
                   Sized(11, "#444444", "end",
                         "class=\"" + std::string(tick_class) + "\" data-value=\"" + Money(value) + "\""));
  }
  if (!label.empty()) svg.Text(kLeft, axis.top - 10, label, Bold(13));
}

// Baselines around a point for a label of width w: right and above, right
// and below, left and above, left and below, then rows further away on
// either side (below first if asked); only those whose box stays inside [x_min, x_max] x [y_min, y_max].
std::vector<std::pair<double, double>> Around(double x, double y, double w, double size, double x_min,
                                              double x_max, double y_min, double y_max,
                                              bool below_first = false) {
  std::vector<std::pair<double, double>> spots;
  // Rows are one text height plus 3 apart. At size 13 the baselines above the point are at -6, -22
  // and so on, and those below it at 19, 35 and so on.
  const double row = size + 3;
  for (int k = 0; k < 12; ++k) {
    const double above = -6.0 - k * row, below = size + 6 + k * row;
    for (const double dy : {below_first ? below : above, below_first ? above : below}) {
      // Both are left edges, so the spots suit labels with the "start" anchor; w must be the width
      // TextWidth gives for the same text, size and weight.
      for (const double x0 : {x + 7, x - 7 - w}) {
        const double by = y + dy;
        // Uses the same 0.9 and 0.25 as TextBox, so the limits agree with the box Place will test.
        // If no spot is left the list is empty and Place returns -1.
        if (x0 < x_min || x0 + w > x_max || by - 0.9 * size < y_min || by + 0.25 * size > y_max) continue;
        spots.emplace_back(x0, by);
      }
    }
  }
  return spots;
}

// The replay's stake bars and its legend both take their colours from here, so they cannot drift
// apart. Refunds and skips share the grey.
const char* OutcomeColour(Outcome kind) {
  switch (kind) {
    case Outcome::kHit: return "#2e7d32";
    case Outcome::kMiss: return "#c8553d";
    case Outcome::kRefund:
    case Outcome::kSkip: return "#9e9e9e";
    default: return "#5c6bc0";
  }
}

}  // namespace


// The floor on the columns matters for 0: Add merges when the count equals the limit, and after
// the first column that would never be true again, so the columns would grow without end. lowest_
// begins at the start balance, so a lowest race is noted only once a balance falls below it.
ReplaySeries::ReplaySeries(int32_t start_pn, std::size_t max_columns)
    : start_pn_(start_pn), max_columns_(std::max<std::size_t>(max_columns, 2)), lowest_(start_pn) {}

// Each race gives two balances: race.PN, right after the stake, and the settled one. Races must
// come in order, since days, columns and the lowest race are found by counting them.
void ReplaySeries::Add(const RaceOutcome& race, const std::string& day_label) {
  if (race.Day != last_day_) {
    last_day_ = race.Day;
    // The day is stored with the index of its first race, from which the chart places its
    // boundary.
    days_.push_back({races_, day_label});
  }
  // A stake that ruined the season was never placed: the balance stays.
  const int64_t settled = race.Settled ? race.SettledPN : race.Ruined ? int64_t{race.PN} + race.Stake : race.PN;
  // The strict comparison keeps the earliest race at the lowest balance. A ruining stake counts
  // here although it was never placed: from 1000, a stake of 1200 gives a PN of -200 and a settled
  // balance of 1000, and the lowest is -200.
  if (race.PN < lowest_) {
    lowest_ = race.PN;
    lowest_race_ = races_;
  }
  if (settled < lowest_) {
    lowest_ = settled;
    lowest_race_ = races_;
  }
  if (columns_.empty() || columns_.back().Count == per_column_) {
    // When all columns are full they are merged in pairs, so memory stays bounded however long the
    // season. With a limit of 4, the fifth race turns four columns of one race into two of two and
    // then opens a third.
    if (columns_.size() == max_columns_) {
      // Twice as many races to a column from here on.
      std::vector<Column> merged;
      for (std::size_t i = 0; i < columns_.size(); i += 2) {
        Column c = columns_[i];
        // With an odd number of columns the last has no partner and is carried over as it is, half
        // full by the new measure.
        if (i + 1 < columns_.size()) {
          const Column& d = columns_[i + 1];
          c.Count += d.Count;
          c.Low = std::min(c.Low, d.Low);
          c.High = std::max(c.High, d.High);
          // The later column's end balance is the merged one's; FirstRace and Staked stay those of
          // the earlier column.
          c.Settled = d.Settled;
          c.LargestStake = std::max(c.LargestStake, d.LargestStake);
          c.Hits += d.Hits;
          c.Misses += d.Misses;
          c.Others += d.Others;
          c.AnyStake |= d.AnyStake;
        }
        merged.push_back(c);
      }
      columns_ = std::move(merged);
      per_column_ *= 2;
    }
    // Asked again because merging may have left the last column half full, in which case it takes
    // this race and no new column is needed.
    if (columns_.empty() || columns_.back().Count == per_column_) {
      Column c;
      c.FirstRace = races_;
      // Starts the range at a real balance; a start at 0 would pull Low or High towards a balance
      // the season never had.
      c.Low = c.High = race.PN;
      columns_.push_back(c);
    }
  }
  Column& c = columns_.back();
  ++c.Count;
  c.Low = std::min({c.Low, int64_t{race.PN}, settled});
  c.High = std::max({c.High, int64_t{race.PN}, settled});
  // The balance after the column's first stake. The chart reads it only while a column holds a
  // single race.
  if (c.Count == 1) c.Staked = race.PN;
  c.Settled = settled;
  if (race.Staked) {
    c.AnyStake = true;
    c.LargestStake = std::max(c.LargestStake, race.Stake);
    if (race.Kind == Outcome::kHit) {
      ++c.Hits;
    } else if (race.Kind == Outcome::kMiss) {
      ++c.Misses;
    } else {
      ++c.Others;
    }
  }
  // Comes last: until here races_ is the index, from 0, of the race being added, and the day, the
  // column and the lowest race all use it.
  ++races_;
}


// Both arguments must describe the same season: the position of the lowest point comes from
// series, but its height and label come from season.
std::string ReplayChart(const ReplaySeries& series, const SeasonResult& season,
                        const std::string& title, const std::string& subtitle) {
  const double height = 660;
  SvgCanvas svg(kWidth, height);
  svg.Text(kLeft, 28, title, Bold(17));
  svg.Text(kLeft, 48, subtitle, Sized(12, "#555555"));
  const auto& columns = series.Columns();
  // At least 1, so that a season without races does not divide by zero.
  const double n = static_cast<double>(std::max<int64_t>(series.Races(), 1));
  // Race r covers the stretch from x_of(r) to x_of(r + 1). With 220 races each is 880 / 220 = 4
  // units wide.
  const auto x_of = [&](double race) { return kLeft + (kRight - kLeft) * race / n; };

  // Starting from the opening balance keeps the dashed start line inside the axis even if the
  // season moved away from it at once.
  double lo = series.StartPN(), hi = series.StartPN();
  // Gives the stake axis a sensible height when nothing was staked.
  int32_t largest = 100;
  for (const auto& c : columns) {
    lo = std::min(lo, double(c.Low));
    hi = std::max(hi, double(c.High));
    largest = std::max(largest, c.LargestStake);
  }
  const Axis balance = MakeAxis(lo, hi, 90, 330);
  DrawAxis(svg, balance, "\xE6\xAE\x8B\xE9\xAB\x98 Balance (PN)", "balance-tick");  // 残高
  const Axis stakes = MakeAxis(0, double(largest), 410, 560);
  DrawAxis(svg, stakes, "\xE8\xB3\xAD\xE3\x81\x91\xE9\x87\x91 Stake", "stake-tick");  // 賭け金
  if (series.RacesPerColumn() > 1) {
    svg.TextIfFree(kRight, balance.top - 10,
                   Grouped(series.RacesPerColumn()) + " races a column: the band is their lowest and highest balance",
                   Sized(11, "#555555", "end"));
  }

  // Day boundaries, and as many day labels as there is room for.
  const auto& days = series.Days();
  const double px_per_day = (kRight - kLeft) / std::max<double>(1, double(days.size()));
  for (std::size_t d = 0; d < days.size(); ++d) {
    const double x = x_of(double(days[d].FirstRace));
    // Dividers closer than 3 units would merge into a grey surface, so they are drawn for up to
    // 293 days (880 / 293 is just over 3). The first day needs none.
    if (d != 0 && px_per_day >= 3) {
      svg.Line(x, balance.top, x, balance.bottom, "#dddddd", 1, "3,3");
      svg.Line(x, stakes.top, x, stakes.bottom, "#dddddd", 1, "3,3");
    }
    const Style day_style = Sized(10, "#555555");
    const SvgCanvas::Box box = SvgCanvas::TextBox(x + 2, stakes.bottom + 16, days[d].Label, day_style);
    // A gap of 6 beside the last label keeps the days apart at a glance.
    if (box.X1 <= kRight + 20 && svg.Free({box.X0 - 6, box.Y0, box.X1 + 6, box.Y1})) {
      // The tick is drawn along with the label, so a day without one means its label had no room.
      // The gap was part of the test alone; Text records the plain box.
      svg.Line(x, stakes.bottom, x, stakes.bottom + 4, "#555555", 1);
      svg.Text(x + 2, stakes.bottom + 16, days[d].Label, day_style);
    }
  }
  svg.TextIfFree(kLeft, stakes.bottom + 32, "\xE6\x97\xA5 day (" + Grouped(int64_t(days.size())) + ")",
                 Sized(11, "#555555"));  // 日

  svg.Line(kLeft, balance.Y(series.StartPN()), kRight, balance.Y(series.StartPN()), "#1565c0", 1, "6,4");
  if (series.RacesPerColumn() == 1) {
    // The line begins at the opening balance, reaches the balance after the stake half way through
    // a race, and the settled one at its end. From 10000, a stake of 300 that returns 900 goes to
    // 9700 and then 10600.
    std::vector<std::pair<double, double>> line{{x_of(0), balance.Y(series.StartPN())}};
    for (const auto& c : columns) {
      const double r = double(c.FirstRace);
      line.emplace_back(x_of(r + 0.5), balance.Y(c.Staked));
      line.emplace_back(x_of(r + 1), balance.Y(c.Settled));
    }
    svg.Polyline(line, "#1565c0", 2);
  } else {
    // Each column's range of balances, and the balance at its end.
    std::vector<std::pair<double, double>> band, line;
    // The highest balances from left to right, then the lowest ones back again, which makes the
    // closed outline Polygon needs.
    for (const auto& c : columns) band.emplace_back(x_of(double(c.FirstRace)), balance.Y(c.High));
    for (auto it = columns.rbegin(); it != columns.rend(); ++it) {
      band.emplace_back(x_of(double(it->FirstRace)), balance.Y(it->Low));
    }
    svg.Polygon(band, "#90caf9");
    for (const auto& c : columns) line.emplace_back(x_of(double(c.FirstRace + c.Count)), balance.Y(c.Settled));
    svg.Polyline(line, "#1565c0", 1.2);
  }
  for (const auto& c : columns) {
    if (!c.AnyStake) continue;
    // A merged column gets one colour for all its races. If it holds both hits and misses it is
    // shown as a miss, so losses are not hidden by a hit in the same column.
    const Outcome kind = c.Misses > 0 && c.Hits == 0 ? Outcome::kMiss
                         : c.Hits > 0 && c.Misses == 0 ? Outcome::kHit
                         : c.Hits + c.Misses == 0 ? Outcome::kRefund
                                                  : Outcome::kMiss;
    const double x0 = x_of(double(c.FirstRace)), x1 = x_of(double(c.FirstRace + c.Count));
    const double w = x1 - x0;
    const double top = stakes.Y(c.LargestStake);
    // Bars at least 3 units wide keep 15% free on each side. Narrower ones use their whole width,
    // and at least 0.6, since they would otherwise vanish in a long season.
    svg.Rect(w >= 3 ? x0 + w * 0.15 : x0, top, w >= 3 ? w * 0.7 : std::max(w, 0.6), stakes.Y(0) - top,
             OutcomeColour(kind));
  }

  // The lowest point, its label beside it where no other text is.
  if (series.LowestRace() >= 0) {
    const double r = double(series.LowestRace());
    // Matches the points of the line above: a low right after a stake lies half way through its
    // race. Otherwise, and whenever columns hold several races, the mark is put at the race's end.
    const double x = x_of(series.RacesPerColumn() == 1 && season.LowestAfterStake ? r + 0.5 : r + 1);
    const double y = balance.Y(season.LowestPN);
    svg.Circle(x, y, 6, "#d32f2f", "none");
    // LowestDay counts from 1, and 0 stands for the start, so it is checked at both ends before it
    // is used as an index.
    const std::string day = season.LowestDay >= 1 && std::size_t(season.LowestDay) <= days.size()
                                ? days[std::size_t(season.LowestDay - 1)].Label
                                : "";
    const std::string label = "\xE6\x9C\x80\xE4\xBD\x8E\xE6\xAE\x8B\xE9\xAB\x98 lowest " +
                              Grouped(season.LowestPN) + " (#" + Grouped(int64_t(r) + 1) + ", " +
                              day + " R" + std::to_string(season.LowestRace) + ")";  // 最低残高
    Style style = Bold(13, "#d32f2f");
    const double w = TextWidth(label, 13, true);
    // Tries below first because the curve runs above its own lowest point. The label may reach 14
    // units below the panel.
    const auto spots = Around(x, y, w, 13, kLeft, kWidth - 4, balance.top, balance.bottom + 14, true);
    svg.Place(spots, label, style, true);
  }

  // Legend.
  double lx = kLeft;
  const double ly = height - 40;
  const struct {
    Outcome kind;
    const char* label;
  } legend[] = {
      {Outcome::kHit, "\xE7\x9A\x84\xE4\xB8\xAD hit"},                   // 的中
      {Outcome::kMiss, "\xE4\xB8\x8D\xE7\x9A\x84\xE4\xB8\xAD miss"},     // 不的中
      {Outcome::kRefund, "\xE8\xBF\x94\xE9\x82\x84 / Skip refund"},      // 返還
      {Outcome::kNone, "\xE6\x9C\xAA\xE5\x88\xA4\xE5\xAE\x9A unjudged / other"},  // 未判定
  };
  for (const auto& item : legend) {
    svg.Rect(lx, ly - 10, 12, 12, OutcomeColour(item.kind));
    svg.Text(lx + 18, ly, item.label, Sized(13));
    // The 30 is made up of 18 units for the swatch and its gap and 12 before the next item.
    lx += 30 + TextWidth(item.label, 13);
  }
  const std::string balance_text = "\xE6\xAE\x8B\xE9\xAB\x98 balance";
  svg.Line(lx, ly - 4, lx + 24, ly - 4, "#1565c0", 2);
  svg.Text(lx + 30, ly, balance_text, Sized(13));
  lx += 42 + TextWidth(balance_text, 13);
  svg.Line(lx, ly - 4, lx + 24, ly - 4, "#1565c0", 1, "6,4");
  svg.Text(lx + 30, ly, "\xE9\x96\x8B\xE5\xA7\x8B\xE6\x99\x82 start", Sized(13));  // 開始時
  svg.Text(kLeft, height - 14,
           "\xE6\x9C\x80\xE7\xB5\x82\xE6\xAE\x8B\xE9\xAB\x98 final " + Grouped(season.FinalPN) +
               "   \xE6\x9C\x80\xE5\xA4\xA7\xE8\xB3\xAD\xE3\x81\x91\xE9\x87\x91 largest stake " +
               Grouped(season.LargestStake) + "   \xE6\x9C\x80\xE9\x95\xB7\xE9\x80\xA3\xE6\x95\x97 longest misses " +
               std::to_string(season.LongestMisses) + "   \xE7\x9A\x84\xE4\xB8\xAD hits " +
               Grouped(season.Hits) + " / " + Grouped(season.Races),
           Sized(13));
  return svg.Finish();
}

namespace {

// The values of sorted counted between edges.
HistogramBins Count(const std::vector<double>& sorted, std::vector<double> edges, bool log) {
  HistogramBins bins;
  bins.Log = log;
  bins.Edges = std::move(edges);
  // The number of values below v, found by binary search, so sorted must be ascending. Bins
  // therefore include their lower edge and exclude the upper one.
  const auto at = [&](double v) { return std::lower_bound(sorted.begin(), sorted.end(), v) - sorted.begin(); };
  bins.Below = at(bins.Edges.front());
  // Values at or above the last edge, infinity included. For 1, 2, 2, 5 and edges 1, 2, 3 the
  // result is 0 below, counts of 1 and 2, and 1 above; together they always make up the number of
  // values.
  bins.Above = int64_t(sorted.size()) - at(bins.Edges.back());
  for (std::size_t i = 0; i + 1 < bins.Edges.size(); ++i) bins.Counts.push_back(at(bins.Edges[i + 1]) - at(bins.Edges[i]));
  return bins;
}

// Bins of whole units over [lo, hi], about target of them.
HistogramBins BinsOver(const std::vector<double>& sorted, double lo, double hi, int target) {
  // A step is at least 1, since the figures are whole units and finer bins would leave gaps in the
  // histogram.
  const double step = std::max(1.0, NiceStep(hi - lo, target));
  const double first = std::floor(lo / step);
  // The extra bin puts hi inside the last one, as upper edges are excluded. For 250 to 1990 and a
  // target of 24 the step is 100, first is 2 and count 19 - 2 + 1 = 18, with edges from 200 to
  // 2000.
  const int count = std::max(1, int(std::floor(hi / step) - first) + 1);
  std::vector<double> edges;
  for (int i = 0; i <= count; ++i) edges.push_back((first + i) * step);
  return Count(sorted, std::move(edges), false);
}

// Bins over [lo, hi] (lo > 0) whose edges are the multiples given of each
// power of ten: even widths on a log scale.
HistogramBins LogBinsOver(const std::vector<double>& sorted, double lo, double hi, const std::vector<double>& multiples) {
  std::vector<double> edges;
  // Begins a decade early so that an edge at or below lo is met first, and ends a decade late so
  // that one above hi is reached.
  for (int e = int(std::floor(std::log10(lo))) - 1; e <= int(std::ceil(std::log10(hi))) + 1; ++e) {
    for (double m : multiples) {
      const double v = m * std::pow(10.0, e);
      if (v <= lo) {
        // Each edge not above lo replaces the one before, which leaves the largest of them as the
        // first edge.
        edges.assign(1, v);
      } else if (!edges.empty() && edges.back() <= hi) {
        // Goes on until an edge lies above hi. For 300 to 4000 with multiples 1, 2, 5 the edges
        // are 200, 500, 1000, 2000 and 5000. The multiples must be ascending.
        edges.push_back(v);
      }
    }
  }
  return Count(sorted, std::move(edges), true);
}

// Whether no bin holds more than max_share of the values, unless all of
// its values are equal.
bool Readable(const HistogramBins& bins, const std::vector<double>& sorted, double max_share) {
  const double limit = max_share * double(sorted.size());
  const auto equal = [&](double from, double to) {  // the values in [from, to)
    const auto i = std::lower_bound(sorted.begin(), sorted.end(), from);
    const auto j = std::lower_bound(sorted.begin(), sorted.end(), to);
    // In sorted data a stretch is all equal when its first and last values are. The count is
    // tested first, so an empty stretch is never read.
    return j - i <= 1 || *i == *(j - 1);
  };
  constexpr double kInf = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < bins.Counts.size(); ++i) {
    // A full bin of equal values is accepted because no finer edges could split it.
    if (double(bins.Counts[i]) > limit && !equal(bins.Edges[i], bins.Edges[i + 1])) return false;
  }
  if (double(bins.Below) > limit && !equal(-kInf, bins.Edges.front())) return false;
  if (double(bins.Above) > limit) {
    // There is at least one value here, since Above is over the limit. When all of them are
    // infinite they are equal, and so acceptable.
    const auto i = std::lower_bound(sorted.begin(), sorted.end(), bins.Edges.back());
    if (*i != sorted.back()) return false;
  }
  return true;
}

}  // namespace

// Takes ascending values, with any infinite ones at the end. It first tries even bins over the
// densest part of the values, narrowing that part and refining the bins until no bin is too full,
// then bins even on a log scale. Whatever lies outside the edges is counted in the end bins, so no
// value is lost.
HistogramBins ChooseBins(const std::vector<double>& sorted, double max_share) {
  const std::size_t n = sorted.size();
  const std::size_t finite =
      std::size_t(std::lower_bound(sorted.begin(), sorted.end(), std::numeric_limits<double>::infinity()) -
                  sorted.begin());
  // With no finite value, or no value at all, a single bin from 0 to 1 is returned, and infinite
  // values count as above it.
  if (finite == 0) return BinsOver(sorted, 0, 0, 1);
  // All finite values are equal: one bin of width 1 holds them. Past this point there are at least
  // two finite values, which the clamp below relies on.
  if (sorted.front() == sorted[finite - 1]) return BinsOver(sorted, sorted.front(), sorted.front(), 1);
  // The shortest run of k of the values [from, finite) as measured by f: the
  // bulk, wherever the tails are; the one nearest the middle among equals.
  const auto bulk = [&](std::size_t from, std::size_t k, double (*f)(double)) {
    // The start index of a centred run. For 100 finite values and k = 80, with from 0, it is 10.
    const double middle = double(from) + double(finite - from - k) / 2;
    std::size_t best = from;
    for (std::size_t i = from + 1; i + k <= finite; ++i) {
      const double w = f(sorted[i + k - 1]) - f(sorted[i]), bw = f(sorted[best + k - 1]) - f(sorted[best]);
      // f is the scale on which width is measured, plain or logarithmic, so one search serves both
      // kinds of bins. With tied widths the more central run wins, not simply the first.
      if (w < bw || (w == bw && std::fabs(double(i) - middle) < std::fabs(double(best) - middle))) best = i;
    }
    return std::make_pair(sorted[best], sorted[best + k - 1]);
  };
  const double coverages[] = {0.98, 0.95, 0.9, 0.8};
  HistogramBins linear;
  for (const double coverage : coverages) {
    // The share is taken of all n values, infinite ones too, but the run can hold finite ones
    // alone. With n = 1000 and a coverage of 0.8, k is 800, cut to finite if fewer are finite.
    const std::size_t k = std::clamp<std::size_t>(std::size_t(std::ceil(coverage * double(n))), 2, finite);
    const auto [lo, hi] = bulk(0, k, [](double v) { return v; });
    for (const int target : {24, 48, 96}) {
      // The finest bins are kept for the narrowest part, as a last try before the log scale.
      if (target == 96 && coverage != 0.8) continue;
      // Assigned outside the loop on purpose: the last attempt, with coverage 0.8 and 96 bins, is
      // what is returned if nothing proves readable.
      linear = BinsOver(sorted, lo, hi, target);
      if (Readable(linear, sorted, max_share)) return linear;
    }
  }
  // Values spread over decades: bins even on a log scale.
  const std::size_t positive = std::size_t(std::upper_bound(sorted.begin(), sorted.end(), 0.0) - sorted.begin());
  for (const double coverage : coverages) {
    const std::size_t k = std::size_t(std::ceil(coverage * double(n)));
    // The run must consist of positive finite values, as zero has no logarithm, and needs two of
    // them to have a width.
    if (positive + k > finite || k < 2) break;
    const auto [lo, hi] = bulk(positive, k, [](double v) { return std::log10(v); });
    if (!(hi > lo)) break;
    for (const std::vector<double>& multiples :
         {std::vector<double>{1, 2, 5}, {1, 1.5, 2, 3, 5, 7}, {1, 1.25, 1.6, 2, 2.5, 3.2, 4, 5, 6.3, 8}}) {
      HistogramBins log = LogBinsOver(sorted, lo, hi, multiples);
      // The three sets give 3, 6 and 10 bins a decade, so the coarsest readable one is taken for
      // each coverage.
      if (Readable(log, sorted, max_share)) return log;
    }
  }
  return linear;
}

namespace {

// A histogram in [left, right] x [top, bottom]: the inner bins, and an end
// bin on each side that holds any season, apart from them and labelled with
// its range; marks (a name and a value) as dashed lines, labelled above.
void Histogram(SvgCanvas& svg, const std::vector<double>& sorted, double left, double right, double top,
               double bottom, const std::string& label, const char* colour,
               const std::vector<std::pair<std::string, double>>& marks) {
  // Drawn before the test for emptiness, so a panel without values still has its title.
  svg.Text(left, top - 40, label, Bold(13));
  if (sorted.empty()) return;
  const HistogramBins bins = ChooseBins(sorted);
  const std::size_t k = bins.Counts.size();
  const double lo = bins.Edges.front(), hi = bins.Edges.back();
  // An end bin is as wide as an inner one would be, but at least 16: over 400 units with 24 bins,
  // 400 / 26 is 15.4, so 16 is used.
  const double slot = std::max(16.0, (right - left) / double(k + 2)), gap = 12;
  // Room for an end bin is taken away only if it holds something; otherwise the inner bins reach
  // the edge of the panel.
  const double x_lo = left + (bins.Below > 0 ? slot + gap : 0);
  const double x_hi = right - (bins.Above > 0 ? slot + gap : 0);
  const auto x_of = [&](double v) {
    const double t = bins.Log ? (std::log10(v) - std::log10(lo)) / (std::log10(hi) - std::log10(lo))
                              : (v - lo) / (hi - lo);
    return x_lo + t * (x_hi - x_lo);
  };
  // The end bins share the scale of the inner ones, so their heights can be compared.
  int64_t most = std::max(bins.Below, bins.Above);
  for (int64_t c : bins.Counts) most = std::max(most, c);
  const double step = NiceStep(double(std::max<int64_t>(most, 1)), 4);
  // Rounded up to a whole step: with 37 as the highest count the step is 10 and the axis ends at
  // 40.
  const double top_value = std::max(1.0, std::ceil(double(most) / step) * step);
  const auto y_of = [&](double count) { return bottom - count / top_value * (bottom - top); };
  svg.Text(left - 4, top - 22, "\xE7\xB8\xA6\xE8\xBB\xB8 \xE3\x82\xB7\xE3\x83\xBC\xE3\x82\xBA\xE3\x83\xB3\xE6\x95\xB0 seasons per bin",
           Sized(10, "#555555"));  // 縦軸 シーズン数
  for (double v = 0; v <= top_value + step / 2; v += step) {
    svg.Line(left, y_of(v), right, y_of(v), v == 0 ? "#888888" : "#eeeeee");
    svg.TextIfFree(left - 4, y_of(v) + 4, Grouped(int64_t(v)), Sized(10, "#444444", "end", "class=\"count\""));
  }
  const auto bar = [&](double x0, double x1, int64_t count, const std::string& data, const char* extra) {
    // A bin with one season among thousands would be too flat to see, so it gets 1.5 units; an
    // empty bin gets no height but is still written, with its count of 0.
    const double y = count == 0 ? bottom : std::min(y_of(double(count)), bottom - 1.5);  // one stays visible
    svg.Rect(x0, y, x1 - x0, bottom - y, colour,
             "class=\"bin" + std::string(extra) + "\" " + data + " data-count=\"" + std::to_string(count) + "\"" +
                 (*extra != 0 ? " fill-opacity=\"0.55\"" : ""));
  };
  for (std::size_t b = 0; b < k; ++b) {
    // Half a unit off each side leaves a gap of one unit between neighbouring bars.
    bar(x_of(bins.Edges[b]) + 0.5, x_of(bins.Edges[b + 1]) - 0.5, bins.Counts[b],
        "data-from=\"" + Money(bins.Edges[b]) + "\" data-to=\"" + Money(bins.Edges[b + 1]) + "\"", "");
  }
  // The end bins: their counts above them, their ranges below.
  const Style end_style = Sized(10, "#333333", "start", "class=\"tail-label\"");
  if (bins.Below > 0) {
    bar(left, left + slot, bins.Below, "data-to=\"" + Money(lo) + "\"", " tail");
    svg.TextIfFree(left + slot / 2, y_of(double(bins.Below)) - 3, Grouped(bins.Below), Sized(10, "#333333", "middle"));
    const std::string text = "< " + Money(lo);
    // The end bins' ranges are placed before the ticks, which then give way to them. If the first
    // row is taken, the second, 13 units lower, is tried.
    svg.Place({{left, bottom + 14}, {left, bottom + 27}}, text, end_style);
  }
  if (bins.Above > 0) {
    bar(right - slot, right, bins.Above, "data-from=\"" + Money(hi) + "\"", " tail");
    svg.TextIfFree(right - slot / 2, y_of(double(bins.Above)) - 3, Grouped(bins.Above),
                   Sized(10, "#333333", "middle"));
    const std::string text = "\xE2\x89\xA5 " + Money(hi);  // ≥
    const double w = TextWidth(text, 10);
    svg.Place({{right - w, bottom + 14}, {right - w, bottom + 27}}, text, end_style);
  }
  // Ticks: even steps, or on a log scale the powers of ten, then 5 and 2
  // times them where there is room.
  std::vector<double> ticks;
  if (bins.Log) {
    // Powers of ten come first in the list, then 5 and 2 times them, because the loop below gives
    // room in that order.
    for (const double m : {1.0, 5.0, 2.0}) {
      for (int e = int(std::floor(std::log10(lo))); e <= int(std::ceil(std::log10(hi))); ++e) {
        const double v = m * std::pow(10.0, e);
        if (v >= lo * (1 - 1e-12) && v <= hi * (1 + 1e-12)) ticks.push_back(v);
      }
    }
  } else {
    const double tick = std::max(1.0, NiceStep(hi - lo, 4));
    // Starts at the first multiple of tick at or above lo, so the labels are round numbers even
    // where the first edge is not one.
    for (double v = std::ceil(lo / tick) * tick; v <= hi + tick / 1e6; v += tick) ticks.push_back(v);
  }
  for (double v : ticks) {
    const Style s = Sized(10, "#555555", "middle", "class=\"xtick\" data-value=\"" + Money(v) + "\"");
    const SvgCanvas::Box box = SvgCanvas::TextBox(x_of(v), bottom + 14, Money(v), s);
    // Four units are kept free on either side so that neighbouring numbers do not read as one. A
    // value without room loses its tick as well as its label.
    if (!svg.Free({box.X0 - 4, box.Y0, box.X1 + 4, box.Y1})) continue;
    svg.Line(x_of(v), bottom, x_of(v), bottom + 3, "#555555");
    svg.Text(x_of(v), bottom + 14, Money(v), s);
  }
  // Bins per decade are worked out from the edges: 4 bins from 200 to 5000 cover log10(25) = 1.4
  // decades, which gives 2.86 and is written as 3.
  std::string caption = bins.Log ? "\xE5\x8C\xBA\xE9\x96\x93 bins even on a log scale, " +
                                       std::to_string(int(std::lround(double(k) / std::log10(hi / lo)))) + " a decade"
                                 : "\xE5\x8C\xBA\xE9\x96\x93 bins of " + Money(bins.Edges[1] - bins.Edges[0]);  // 区間
  if (bins.Below + bins.Above > 0) {
    caption += "; \xE4\xB8\xA1\xE7\xAB\xAF end bins: the " + Grouped(bins.Below + bins.Above) +
               " seasons outside";  // 両端
  }
  svg.TextIfFree(left, bottom + 42, caption, Sized(10, "#555555"));
  // The marks, each in the first row from the top where its label is free.
  for (const auto& [name, v] : marks) {
    // A mark outside the inner bins has no true place on their scale, so it stands at the middle
    // of the end slot. Testing !(v < hi) sends hi itself there too, as the last edge belongs to
    // the upper end bin.
    const double x = v < lo ? left + slot / 2 : !(v < hi) ? right - slot / 2 : x_of(v);
    const std::string text = name + " " + Money(v);
    const double w = TextWidth(text, 10);
    // The label is centred on its line, then pushed back if it would stick out more than 40 units
    // to the left or 20 to the right.
    const double x0 = std::clamp(x - w / 2, left - 40, right + 20 - w);
    std::vector<std::pair<double, double>> rows;
    for (double y = top + 8; y <= bottom - 4; y += 12) rows.emplace_back(x0, y);
    const int row = svg.Place(rows, text, Sized(10, "#333333", "start", "class=\"mark\""), true);
    // The line starts just under its label, so it does not strike through it. With no free row it
    // runs from the top and has no label.
    svg.Line(x, row < 0 ? top : rows[std::size_t(row)].second + 3, x, bottom, "#333333", 1, "4,3");
  }
}

}  // namespace

std::string SimulationChart(const SimulationResult& result, const SimulationChartInput& input) {
  // The panels stand at fixed heights: the ruin curve from 100 to 350, the fan from 460 to 680,
  // the histograms from 852 to 1052. Text under one panel must fit above the title of the next.
  const double height = 1132;
  SvgCanvas svg(kWidth, height);
  svg.Text(kLeft, 28, input.Title, Bold(17));
  svg.Text(kLeft, 48, input.Subtitle, Sized(12, "#555555"));
  const auto& seasons = result.Seasons;
  // Everything after this divides by the number of seasons or reads the first of them, so with
  // none the chart ends with its titles.
  if (seasons.empty()) return svg.Finish();
  const int64_t n = int64_t(seasons.size());

  // 1. Ruin probability against the bankroll, both on log scales.
  std::vector<double> falls;
  // A season that asked for a stake beyond the 32-bit range ruins every
  // bankroll: its fall is +infinity, off every axis.
  for (const auto& s : seasons) falls.push_back(s.FallFigure());
  // The binary searches and quantiles below depend on this order, which also puts infinite falls
  // at the end.
  std::sort(falls.begin(), falls.end());
  const std::size_t finite = std::size_t(std::lower_bound(falls.begin(), falls.end(), HUGE_VAL) - falls.begin());
  const auto ruined = [&](double b) {  // the share of seasons whose fall passes b
    // upper_bound leaves out falls equal to b, as a bankroll covers a fall of just its own size.
    // For falls of 100, 300, 300 and 900 and b = 300, 4 - 3 = 1 season is ruined, or 25%.
    return double(n - (std::upper_bound(falls.begin(), falls.end(), b) - falls.begin())) / double(n);
  };
  {
    const double top = 100, bottom = 350;
    svg.Text(kLeft, top - 24,
             "\xE7\xA0\xB4\xE7\x94\xA3\xE7\xA2\xBA\xE7\x8E\x87 Probability of ruin for a bankroll "
             "(95% Wilson interval shaded; both axes logarithmic)",
             Bold(13));  // 破産確率
    // From below the smallest bankroll asked (or the median season's fall)
    // to the worst fall.
    double smallest = 0;
    for (int64_t b : input.Bankrolls) {
      // Zero and negative bankrolls are passed over, as a log axis has no place for them.
      if (b > 0) smallest = smallest == 0 ? double(b) : std::min(smallest, double(b));
    }
    // With no bankroll to go by, the axis is laid around the median season's fall.
    if (smallest == 0 && finite > 0) smallest = falls[finite / 2];
    smallest = std::max(smallest, 100.0);
    // A smallest bankroll of 1000 gives 666.7 and then 500, which leaves some curve to the left of
    // its mark.
    const double lo = NiceBelow(smallest / 1.5);
    // Covers at least one decade, so lhi - llo cannot be zero even when all falls are alike.
    double hi = std::max(finite > 0 ? falls[finite - 1] : 0.0, lo * 10);
    for (int64_t b : input.Bankrolls) hi = std::max(hi, double(b) * 1.5);
    hi *= 1.05;
    const double llo = std::log10(lo), lhi = std::log10(hi);
    const auto x_of = [&](double b) {
      // Anything below lo is drawn at the left edge, which also keeps the logarithm away from
      // zero.
      return kLeft + (std::log10(std::max(b, lo)) - llo) / (lhi - llo) * (kRight - kLeft);
    };
    // The axis reaches down to half a season's share: with 1000 seasons that is 0.0005, whose 3.3
    // decades are rounded up to 4, so the lowest line is 0.01%.
    const double floor_p = std::min(0.01, 0.5 / double(n));
    const double decades = std::ceil(-std::log10(floor_p));
    const auto y_of = [&](double p) {
      // A probability of 0 has no logarithm and is drawn on the bottom line.
      const double l = std::log10(std::max(p, std::pow(10.0, -decades)));
      return top + (-l / decades) * (bottom - top);
    };
    for (int d = 0; d <= decades; ++d) {
      const double p = std::pow(10.0, -d);
      svg.Line(kLeft, y_of(p), kRight, y_of(p), "#e4e4e4");
      svg.Text(kLeft - 6, y_of(p) + 4, PercentTick(p), Sized(11, "#444444", "end", "class=\"ytick\""));
    }
    svg.TextIfFree(kLeft - 6, y_of(0.05) + 4, "5%", Sized(11, "#444444", "end", "class=\"ytick\""));
    // The bankroll axis: a line at every 1 to 9 times a power of ten,
    // labelled at the powers of ten, then at 5 and 2 times them where
    // there is room.
    std::vector<std::pair<double, int>> labels;
    for (int e = int(std::floor(llo)); e <= int(std::ceil(lhi)); ++e) {
      for (int m = 1; m <= 9; ++m) {
        const double v = m * std::pow(10.0, e);
        if (v < lo * (1 - 1e-9) || v > hi) continue;
        svg.Line(x_of(v), top, x_of(v), bottom, m == 1 ? "#d8d8d8" : "#f2f2f2");
        svg.Line(x_of(v), bottom, x_of(v), bottom + (m == 1 ? 5 : 3), "#555555");
        // The second number is the rank in which labels get room: powers of ten first, then 5 and
        // then 2 times them. The other multiples have a grid line but no label.
        if (m == 1 || m == 2 || m == 5) labels.emplace_back(v, m == 1 ? 0 : m == 5 ? 1 : 2);
      }
    }
    // A stable sort keeps values of the same rank in ascending order, so room is given from left
    // to right.
    std::stable_sort(labels.begin(), labels.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    for (const auto& [v, rank] : labels) {
      const Style s = Sized(10, "#555555", "middle", "class=\"xtick\" data-value=\"" + Money(v) + "\"");
      const SvgCanvas::Box box = SvgCanvas::TextBox(x_of(v), bottom + 16, Money(v), s);
      if (svg.Free({box.X0 - 4, box.Y0, box.X1 + 4, box.Y1})) svg.Text(x_of(v), bottom + 16, Money(v), s);
    }
    svg.Text(kRight, bottom + 32,
             "\xE8\xB3\x87\xE9\x87\x91 bankroll (log scale): the fall below the start balance it can cover",
             Sized(11, "#555555", "end"));  // 資金
    if (finite < falls.size()) {
      const int64_t beyond = int64_t(falls.size() - finite);
      svg.Text(kLeft, bottom + 47,
               "\xE7\xAF\x84\xE5\x9B\xB2\xE5\xA4\x96 beyond the 32-bit range: " + Grouped(beyond) + " of " +
                   Grouped(n) + " seasons (" + Percent2(double(beyond) / double(n)) +
                   ") asked for a stake korvu cannot compute;",
               Sized(11, "#c62828", "start", "class=\"beyond\""));  // 範囲外
      svg.Text(kLeft, bottom + 61,
               "they ruin every bankroll, have no fall to draw, and keep the curve at their share at the right",
               Sized(11, "#c62828"));
    }
    // Ruin for bankroll b: a season's fall exceeds b.
    std::vector<std::pair<double, double>> curve, band_top, band_bottom;
    const int points = 300;
    for (int i = 0; i <= points; ++i) {
      // The points are evenly spaced on the log axis, each a constant factor from the one before;
      // even steps of the bankroll would leave the left part coarse.
      const double b = lo * std::pow(hi / lo, double(i) / points);
      const int64_t above = n - (std::upper_bound(falls.begin(), falls.end(), b) - falls.begin());
      const Interval w = Wilson(above, n);
      curve.emplace_back(x_of(b), y_of(w.Value));
      band_top.emplace_back(x_of(b), y_of(w.High));
      band_bottom.emplace_back(x_of(b), y_of(w.Low));
    }
    std::vector<std::pair<double, double>> band = band_top;
    // The lower edge is added backwards to close the outline. The band goes in before the curve,
    // which would otherwise be covered.
    band.insert(band.end(), band_bottom.rbegin(), band_bottom.rend());
    svg.Polygon(band, "#ef9a9a", "fill-opacity=\"0.6\"");
    svg.Polyline(curve, "#c62828", 2, "class=\"ruin-curve\"");

    // A label with no room beside its point goes under the axis.
    std::vector<std::pair<std::string, Style>> unplaced;
    const auto label = [&](double x, double y, const std::string& text, const Style& style) {
      const double w = TextWidth(text, style.Size, style.Bold);
      // Labels are placed by order of call, so earlier ones get the better spots. Those that fit
      // nowhere are collected and tried under the axis once all the others are placed.
      if (svg.Place(Around(x, y, w, style.Size, kLeft + 2, kWidth - 4, top, bottom), text, style, true) < 0) {
        unplaced.emplace_back(text, style);
      }
    };
    // The asked bankrolls first: their labels take the best places.
    for (int64_t b : input.Bankrolls) {
      const double x = x_of(double(b)), p = ruined(double(b)), y = y_of(p);
      svg.Line(x, y, x, bottom, "#1565c0", 1.5, nullptr,
               "class=\"bankroll\" data-value=\"" + std::to_string(b) + "\"");
      svg.Circle(x, y, 4, "#1565c0", "#ffffff");
      const std::string text = "\xE8\xB3\x87\xE9\x87\x91 bankroll " + Grouped(b) +
                               ": \xE7\xA0\xB4\xE7\x94\xA3 ruin " + Percent2(p);
      Style s = Bold(11, "#0d47a1");
      s.Extra = "class=\"bankroll-label\"";
      label(x, y, text, s);
    }
    for (double p : {0.05, 0.01}) {
      // A level is drawn only if at least one season is expected beyond it: from 20 seasons for 5%
      // and from 100 for 1%.
      if (double(n) * p < 1) continue;
      const double y = y_of(p);
      svg.Line(kLeft, y, kRight, y, "#6d4c41", 1, "6,4", "class=\"ruin-line\" data-p=\"" + Percent2(p) + "\"");
      // The bankroll ruined with probability p is the fall that a share 1 - p of the seasons does
      // not pass, so 5% reads the 95% quantile.
      const QuantileEstimate q = QuantileInterval(falls, 1 - p);
      const std::string head = "\xE7\xA0\xB4\xE7\x94\xA3 ruin " + PercentTick(p) + ": \xE8\xB3\x87\xE9\x87\x91 ";
      Style s = Sized(11, "#4e342e");
      // More seasons than p allows are beyond the range, so no finite bankroll answers. The label
      // goes to the right end of the level's line, without a point on the curve.
      if (std::isinf(q.Value)) {
        const std::string text = head + "\xE7\xAF\x84\xE5\x9B\xB2\xE5\xA4\x96 beyond the 32-bit range";
        label(kRight, y, text, s);
        continue;
      }
      const double x = x_of(q.Value);
      svg.Line(x, y, x, bottom, "#6d4c41", 1, "3,3");
      svg.Circle(x, y, 3, "#6d4c41", "#6d4c41");
      label(x, y, head + Money(q.Value), s);
    }
    if (finite > 0) {
      const double worst = falls[finite - 1];
      // A factor just under 1 makes the worst fall count as passed, and half a season is then
      // taken off to put the mark within the curve's last step. For one worst season in 1000 that
      // is 0.001 - 0.0005 = 0.0005, which the log axis can show.
      const double x = x_of(worst), y = y_of(ruined(worst * (1 - 1e-12)) - 0.5 / double(n));
      // 最悪; with seasons beyond the 32-bit range the worst is theirs.
      const std::string text = finite == falls.size()
                                   ? "\xE6\x9C\x80\xE6\x82\xAA worst fall " + Money(worst)
                                   : "\xE6\x9C\x80\xE6\x82\xAA worst fall \xE7\xAF\x84\xE5\x9B\xB2\xE5\xA4\x96 beyond; "
                                     "the largest drawn " + Money(worst);
      label(x, y, text, Sized(11, "#c62828"));
    }
    for (const auto& [text, style] : unplaced) {
      // The first two rows may already hold the lines about seasons beyond the range, in which
      // case Place goes on to the third. A label that finds no row is left out.
      svg.Place({{kLeft, bottom + 47}, {kLeft, bottom + 61}, {kLeft, bottom + 75}}, text, style);
    }
  }

  // 2. The fan of balance paths over the days.
  {
    const double top = 460, bottom = 680;
    svg.Text(kLeft, top - 24,
             "\xE6\xAE\x8B\xE9\xAB\x98\xE3\x81\xAE\xE6\x8E\xA8\xE7\xA7\xBB Balance at the end of each day: "
             "the seasons' percentiles",
             Bold(13));  // 残高の推移
    const auto& paths = result.Paths;
    const int days = input.Days;
    // Each path must hold at least Days balances, as every day is read below; RunSeason gives one
    // for each day of the plan.
    if (!paths.empty() && days > 0) {
      const int32_t start = seasons.front().StartPN;
      std::vector<std::array<double, 7>> q(std::size_t(days) + 1);
      const double levels[7] = {0.01, 0.05, 0.25, 0.5, 0.75, 0.95, 0.99};
      std::vector<double> column(paths.size());
      for (int d = 0; d <= days; ++d) {
        for (std::size_t s = 0; s < paths.size(); ++s) {
          // Day 0 is the start balance, which the paths do not hold, so path entry d - 1 belongs
          // to day d.
          column[s] = d == 0 ? start : double(paths[s][std::size_t(d - 1)]);
        }
        std::sort(column.begin(), column.end());
        for (int k = 0; k < 7; ++k) {
          // Takes the value at rank level * size without interpolating: with 200 paths the 5%
          // level is index 10, the eleventh lowest. The min guards the last index.
          q[std::size_t(d)][std::size_t(k)] =
              column[std::min(column.size() - 1, std::size_t(levels[k] * double(column.size())))];
        }
      }
      // The axis covers the 25-75% band and the start, and the 5-95% band
      // unless that is more than five times as wide (a few seasons' ruin
      // would flatten the rest); the outer bands and single seasons run off
      // it, and what does is said.
      double in_lo = start, in_hi = start, out_lo = start, out_hi = start, low1 = start, high99 = start;
      for (const auto& row : q) {
        in_lo = std::min(in_lo, row[2]);
        in_hi = std::max(in_hi, row[4]);
        out_lo = std::min(out_lo, row[1]);
        out_hi = std::max(out_hi, row[5]);
        low1 = std::min(low1, row[0]);
        high99 = std::max(high99, row[6]);
      }
      // At least 1000, so that a very narrow middle band does not blow small differences up to the
      // panel's full height.
      const double span = std::max(in_hi - in_lo, 1000.0);
      // If the middle half runs from 1000 to 3000, span is 2000 and the 5-95% band is shown whole
      // up to a width of 10000. Beyond that the axis adds half a span on either side of the middle
      // half.
      const bool outer = out_hi - out_lo <= 5 * span;
      const Axis axis = outer ? MakeAxis(out_lo, out_hi, top, bottom)
                              : MakeAxis(std::max(out_lo, in_lo - span / 2), std::min(out_hi, in_hi + span / 2), top,
                                         bottom);
      const std::size_t drawn = std::min<std::size_t>(5, paths.size());
      bool drawn_off = false;
      for (std::size_t s = 0; s < drawn; ++s) {
        // Noted before anything is clamped, since the drawn lines no longer show how far a path
        // went.
        for (int64_t v : paths[s]) drawn_off |= double(v) < axis.lo || double(v) > axis.hi;
      }
      DrawAxis(svg, axis, "", "fan-tick");
      // What runs off the axis is drawn along its edge: clamped, not
      // clipped, as the chart refers to nothing, not even a clip path.
      const auto y_of = [&](double v) { return std::clamp(axis.Y(v), top, bottom); };
      const auto x_of = [&](double d) { return kLeft + d / days * (kRight - kLeft); };
      const char* fills[3] = {"#e3f2fd", "#a9d2f5", "#4f9fe0"};
      for (int k = 0; k < 3; ++k) {
        std::vector<std::pair<double, double>> band;
        // Level k is paired with level 6 - k: 1% with 99%, then 5% with 95%, then 25% with 75%.
        // The widest band is drawn first, so the narrower and darker ones stay visible on top.
        for (int d = 0; d <= days; ++d) band.emplace_back(x_of(d), y_of(q[std::size_t(d)][std::size_t(6 - k)]));
        for (int d = days; d >= 0; --d) band.emplace_back(x_of(d), y_of(q[std::size_t(d)][std::size_t(k)]));
        svg.Polygon(band, fills[k], "class=\"band\"");
      }
      const char* sample_colours[5] = {"#6d4c41", "#8e24aa", "#00897b", "#f9a825", "#546e7a"};
      for (std::size_t s = 0; s < drawn; ++s) {
        std::vector<std::pair<double, double>> line{{x_of(0), y_of(start)}};
        for (int d = 0; d < days; ++d) line.emplace_back(x_of(d + 1), y_of(double(paths[s][std::size_t(d)])));
        svg.Polyline(line, sample_colours[s], 1, "stroke-opacity=\"0.45\"");
      }
      svg.Line(kLeft, y_of(start), kRight, y_of(start), "#333333", 1, "6,4");
      std::vector<std::pair<double, double>> median;
      for (int d = 0; d <= days; ++d) median.emplace_back(x_of(d), y_of(q[std::size_t(d)][3]));
      svg.Polyline(median, "#0d47a1", 2.5);
      std::vector<std::string> off;
      if (out_lo < axis.lo) off.push_back("5% edge down to " + Money(out_lo));
      if (out_hi > axis.hi) off.push_back("95% edge up to " + Money(out_hi));
      if (low1 < axis.lo) off.push_back("1% edge down to " + Money(low1));
      if (high99 > axis.hi) off.push_back("99% edge up to " + Money(high99));
      if (drawn_off) off.push_back("seasons drawn whole");
      // At least one day, as a season of a few days would otherwise give steps of a fraction of a
      // day.
      const double dstep = std::max(1.0, NiceStep(days, 10));
      for (double d = 0; d <= days; d += dstep) {
        svg.TextIfFree(x_of(d), bottom + 14, Grouped(int64_t(d)), Sized(10, "#555555", "middle"));
      }
      svg.TextIfFree(kRight, bottom + 30, "\xE6\x97\xA5 day of the season", Sized(11, "#555555", "end"));
      // Legend: what each band holds, in rows of their own under the panel.
      double lx = kLeft, ly = bottom + 50;
      const auto item = [&](const std::string& text, const std::function<void(double, double)>& swatch) {
        const double w = 26 + TextWidth(text, 11);
        // An item that would pass the right edge starts a new row. lx and ly are shared by all
        // calls, so the items must be added in the order they are to appear.
        if (lx + w > kRight + 20) {
          lx = kLeft;
          ly += 18;
        }
        swatch(lx, ly);
        svg.Text(lx + 26, ly, text, Sized(11, "#333333", "start", "class=\"legend\""));
        lx += w + 16;
      };
      const auto box = [&](const char* fill) {
        // fill is captured by value because the returned function outlives this call; a reference
        // to the parameter would dangle.
        return [&svg, fill](double x, double y) { svg.Rect(x, y - 10, 20, 12, fill); };
      };
      item("25%\xE2\x80\x93" "75%: \xE4\xB8\xAD\xE5\xA4\xAE\xE3\x81\xAE\xE5\x8D\x8A\xE6\x95\xB0 the middle half of the seasons",
           box(fills[2]));  // 中央の半数
      item("5%\xE2\x80\x93" "95%: 9 \xE5\x89\xB2 nine seasons in ten", box(fills[1]));  // 割
      item("1%\xE2\x80\x93" "99%: 98 in 100", box(fills[0]));
      item("\xE4\xB8\xAD\xE5\xA4\xAE\xE5\x80\xA4 median", [&](double x, double y) {  // 中央値
        svg.Line(x, y - 4, x + 20, y - 4, "#0d47a1", 2.5);
      });
      item("\xE5\x80\x8B\xE5\x88\xA5 seasons 1-" + std::to_string(drawn) + " (of " + Grouped(int64_t(paths.size())) +
               " in the bands)",
           [&](double x, double y) { svg.Line(x, y - 4, x + 20, y - 4, sample_colours[0], 1); });  // 個別
      item("\xE9\x96\x8B\xE5\xA7\x8B start " + Grouped(start),
           [&](double x, double y) { svg.Line(x, y - 4, x + 20, y - 4, "#333333", 1, "6,4"); });  // 開始
      // What runs off the axis, in lines under the legend.
      if (!off.empty()) {
        std::string line = "\xE8\xBB\xB8\xE5\xA4\x96 off the axis: ";  // 軸外
        std::vector<std::string> lines;
        bool parts = false;  // on the line under way
        for (std::size_t k = 0; k < off.size(); ++k) {
          const std::string part = off[k] + (k + 1 < off.size() ? "; " : "");
          // Asks for a part already on the line, so the heading is never left alone on a row. A
          // part wider than the row still gets written, on a line of its own.
          if (parts && TextWidth(line + part, 10) > kRight - kLeft) {
            lines.push_back(line);
            line.clear();
          }
          line += part;
          parts = true;
        }
        lines.push_back(line);
        for (const std::string& text : lines) {
          ly += 16;
          svg.Text(kLeft, ly, text, Sized(10, "#555555", "start", "class=\"off-axis\""));
        }
      }
    }
  }

  // 3. Final balance and drawdown.
  std::vector<double> finals, drawdowns;
  for (const auto& s : seasons) {
    finals.push_back(double(s.FinalPN));
    drawdowns.push_back(s.DrawdownFigure());  // beyond the 32-bit range: +infinity, in the last bin
  }
  std::sort(finals.begin(), finals.end());
  std::sort(drawdowns.begin(), drawdowns.end());
  // Splits the width between the two histograms: the left one ends 40 units before it and the
  // right one starts 60 after, which leaves room for the right one's count labels.
  const double mid = (kLeft + kRight) / 2;
  {
    // Lower is worse: the p90 and p99 of the final balance are the balances
    // that 90% and 99% of seasons end at or above.
    const Spread fs = SpreadOf(std::vector<double>(finals.rbegin(), finals.rend()));
    // The values are binned in ascending order as ChooseBins requires; the reversed copy above
    // serves the percentiles alone.
    Histogram(svg, finals, kLeft, mid - 40, 852, 1052,
              "\xE6\x9C\x80\xE7\xB5\x82\xE6\xAE\x8B\xE9\xAB\x98 Final balance of the season", "#1565c0",
              {{"p50", fs.P50}, {"p90", fs.P90}, {"p99", fs.P99},
               {"\xE9\x96\x8B\xE5\xA7\x8B start", seasons.front().StartPN}});
  }
  {
    const Spread ds = SpreadOf(drawdowns);
    Histogram(svg, drawdowns, mid + 60, kRight, 852, 1052,
              "\xE3\x83\x89\xE3\x83\xAD\xE3\x83\xBC\xE3\x83\x80\xE3\x82\xA6\xE3\x83\xB3 Deepest fall from a peak",
              "#c8553d", {{"p50", ds.P50}, {"p90", ds.P90}, {"p99", ds.P99}});
  }
  svg.Text(kLeft, height - 14,
           Grouped(n) + " \xE3\x82\xB7\xE3\x83\xBC\xE3\x82\xBA\xE3\x83\xB3 seasons of " + std::to_string(input.Days) +
               " days" + (input.StopAt ? ", stopped at a fall of " + Grouped(*input.StopAt) : std::string()),
           Sized(12));
  return svg.Finish();
}

}  // namespace korvu::sim
