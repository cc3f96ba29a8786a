/*
 * Draws race and simulation results as SVG text, built up in memory and returned as one string.
 * Both public functions work alike: they open an Svg, scale their values through an Axis for each
 * panel, append shapes and finish the document. Shapes are written in call order and later ones
 * cover earlier ones, so grids come before the data and marks come last. ReplayChart puts balance
 * and stakes in two panels over one race scale, while SimulationChart stacks two histograms of
 * per-day figures.
 */
#include "sim/Chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "sim/SimText.h"

namespace korvu::sim {
namespace {

// One face as the attribute, for renderers that read only one name; the
// style sheet gives browsers the whole list.
constexpr const char* kFont = "IPAPGothic";
constexpr const char* kFontList =
    "IPAPGothic, IPAGothic, 'Noto Sans CJK JP', 'Hiragino Sans', 'Yu Gothic', Meiryo, sans-serif";
// Drawing units, not pixels: the plots run from kLeft to kRight, and the 90 units to the left hold
// the value labels.
constexpr double kWidth = 1000;
constexpr double kLeft = 90, kRight = 970;

// Coordinates keep one decimal, so 12.34 becomes "12.3". snprintf cuts an overlong number at the
// buffer's end instead of writing past it.
std::string Num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

// A step of 1, 2 or 5 times a power of ten that cuts range into about n parts.
double NiceStep(double range, int n) {
  // Written as a negation so that NaN is caught along with zero and negative ranges, none of which
  // has a usable logarithm.
  if (!(range > 0)) return 1;
  const double raw = range / n;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  // For a range of 850 and n of 5, raw is 170 and power is 100; 100 is too small, so the step is
  // 200.
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * power >= raw) return m * power;
  }
  return 10 * power;
}

// Collects one document: the constructor writes the opening tags and a white background, each call
// adds an element, and Finish closes the root. Finish must be called once, after the last shape.
class Svg {
 public:
  Svg(double height) : height_(height) {
    out_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << kWidth
         << "\" height=\"" << height << "\" viewBox=\"0 0 " << kWidth << ' ' << height
         << "\" font-family=\"" << kFont << "\" font-size=\"13\">\n"
         << "<style>text { font-family: " << kFontList << "; }</style>\n"
         << "<rect x=\"0\" y=\"0\" width=\"" << kWidth << "\" height=\"" << height
         << "\" fill=\"#ffffff\"/>\n";
  }
  void Line(double x1, double y1, double x2, double y2, const char* colour, double width = 1,
            const char* dash = nullptr) {
    out_ << "<line x1=\"" << Num(x1) << "\" y1=\"" << Num(y1) << "\" x2=\"" << Num(x2)
         << "\" y2=\"" << Num(y2) << "\" stroke=\"" << colour << "\" stroke-width=\"" << width
         << '"';
    if (dash != nullptr) out_ << " stroke-dasharray=\"" << dash << '"';
    out_ << "/>\n";
  }
  void Rect(double x, double y, double w, double h, const char* fill) {
    // SVG does not allow a negative width or height, so such a size is drawn as zero.
    out_ << "<rect x=\"" << Num(x) << "\" y=\"" << Num(y) << "\" width=\"" << Num(std::max(w, 0.0))
         << "\" height=\"" << Num(std::max(h, 0.0)) << "\" fill=\"" << fill << "\"/>\n";
  }
  // The text itself is escaped, but extra goes into the tag as it stands and must be well-formed
  // attributes. y is the baseline, not the top of the letters.
  void Text(double x, double y, const std::string& text, const char* anchor = "start",
            const char* extra = "") {
    out_ << "<text x=\"" << Num(x) << "\" y=\"" << Num(y) << "\" text-anchor=\"" << anchor
         << "\" " << extra << '>' << XmlEscape(text) << "</text>\n";
  }
  void Polyline(const std::vector<std::pair<double, double>>& points, const char* colour,
                double width) {
    out_ << "<polyline fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"" << width
         << "\" stroke-linejoin=\"round\" points=\"";
    for (const auto& [x, y] : points) out_ << Num(x) << ',' << Num(y) << ' ';
    out_ << "\"/>\n";
  }
  void Circle(double x, double y, double r, const char* stroke, const char* fill) {
    out_ << "<circle cx=\"" << Num(x) << "\" cy=\"" << Num(y) << "\" r=\"" << r << "\" stroke=\""
         << stroke << "\" stroke-width=\"2\" fill=\"" << fill << "\"/>\n";
  }
  std::string Finish() {
    out_ << "</svg>\n";
    return out_.str();
  }

 private:
  double height_;
  std::ostringstream out_;
};

// A vertical value axis from lo to hi over [top, bottom], with grid lines.
struct Axis {
  double lo, hi, top, bottom;
  // SVG's y grows downward, so lo lands on bottom and hi on top. With 0 to 200 over 400 to 560,
  // the value 50 gives 520. lo and hi must differ, or this divides by zero.
  double Y(double v) const { return bottom - (v - lo) / (hi - lo) * (bottom - top); }
};

// Rounds the range outward to whole steps, so that the data stays inside the panel: 9300 to 10150
// has step 200 and becomes 9200 to 10200. Equal ends are first moved 100 apart on each side, which
// keeps Axis::Y from dividing by zero.
Axis MakeAxis(double lo, double hi, double top, double bottom) {
  if (lo == hi) {
    lo -= 100;
    hi += 100;
  }
  const double step = NiceStep(hi - lo, 5);
  return {std::floor(lo / step) * step, std::ceil(hi / step) * step, top, bottom};
}

void DrawAxis(Svg& svg, const Axis& axis, const std::string& label) {
  const double step = NiceStep(axis.hi - axis.lo, 5);
  // The half step of slack keeps the top grid line when repeated addition ends slightly above hi.
  for (double v = axis.lo; v <= axis.hi + step / 2; v += step) {
    const double y = axis.Y(v);
    svg.Line(kLeft, y, kRight, y, v == 0 ? "#888888" : "#e4e4e4", 1);
    svg.Text(kLeft - 6, y + 4, Grouped(static_cast<int64_t>(std::llround(v))), "end",
             "fill=\"#444444\" font-size=\"11\"");
  }
  svg.Text(kLeft, axis.top - 10, label, "start", "font-weight=\"bold\"");
}

// Used for both the bars and the legend, so their colours cannot drift apart. Refund and skip
// share one grey, and every kind not named here gets the default blue.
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

// Expects outcomes in race order with the races of a day next to each other, Day counted from 1,
// and summary.LowestRace either negative or an index into outcomes.
std::string ReplayChart(const std::vector<RaceOutcome>& outcomes, const Summary& summary,
                        const std::string& title, const std::string& subtitle,
                        const std::vector<std::string>& day_labels) {
  const double height = 640;
  Svg svg(height);
  svg.Text(kLeft, 28, title, "start", "font-size=\"17\" font-weight=\"bold\"");
  svg.Text(kLeft, 48, subtitle, "start", "fill=\"#555555\" font-size=\"12\"");
  // At least one slot, so that an empty list does not divide by zero. Forty races give slots 22
  // units wide.
  const std::size_t n = std::max<std::size_t>(outcomes.size(), 1);
  const double slot = (kRight - kLeft) / static_cast<double>(n);
  // The left edge of slot i. An index one past the last race gives kRight, which the balance line
  // uses for its final point.
  const auto x_of = [&](std::size_t i) { return kLeft + slot * static_cast<double>(i); };

  // Balance: the start, then after each stake and after each settlement.
  double lo = summary.StartPN, hi = summary.StartPN;
  // Both balances of each race count, because the low after a stake can lie below every settled
  // balance.
  for (const RaceOutcome& o : outcomes) {
    lo = std::min({lo, double(o.PN), double(o.SettledPN)});
    hi = std::max({hi, double(o.PN), double(o.SettledPN)});
  }
  const Axis balance = MakeAxis(lo, hi, 80, 330);
  DrawAxis(svg, balance, "\xE6\xAE\x8B\xE9\xAB\x98 Balance (PN)");  // 残高
  // The floor of 100 gives the axis a real range even when no stake was placed.
  const Axis stakes = MakeAxis(0, std::max(100.0, double(summary.LargestStake)), 400, 560);
  DrawAxis(svg, stakes, "\xE8\xB3\xAD\xE3\x81\x91\xE9\x87\x91 Stake");  // 賭け金

  // Day boundaries and labels.
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    // Only the first race of each day gets past this line.
    if (i != 0 && outcomes[i].Day == outcomes[i - 1].Day) continue;
    const double x = x_of(i);
    if (i != 0) {
      svg.Line(x, balance.top, x, balance.bottom, "#bbbbbb", 1, "3,3");
      svg.Line(x, stakes.top, x, stakes.bottom, "#bbbbbb", 1, "3,3");
    }
    const std::size_t d = static_cast<std::size_t>(outcomes[i].Day - 1);
    // With more than 120 races only every fifth day is named: days 1, 6, 11 and so on. A day
    // without an entry in day_labels gets an empty text.
    if (outcomes.size() <= 120 || d % 5 == 0) {
      svg.Text(x + 3, stakes.bottom + 16, d < day_labels.size() ? day_labels[d] : "", "start",
               "fill=\"#555555\" font-size=\"10\"");
    }
  }

  // Each race adds two points: the balance after the stake at the middle of its slot, and the
  // settled balance at its right edge. From 10000, a PN of 9900 and a SettledPN of 10150 draw a
  // dip and then a climb within one slot.
  std::vector<std::pair<double, double>> line{{x_of(0), balance.Y(summary.StartPN)}};
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    line.emplace_back(x_of(i) + slot * 0.5, balance.Y(outcomes[i].PN));
    line.emplace_back(x_of(i + 1), balance.Y(outcomes[i].SettledPN));
  }
  svg.Line(kLeft, balance.Y(summary.StartPN), kRight, balance.Y(summary.StartPN), "#1565c0", 1,
           "6,4");
  svg.Polyline(line, "#1565c0", 2);

  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    const RaceOutcome& o = outcomes[i];
    if (!o.Staked) continue;
    // Bars stand on the zero line and fill the middle 70 percent of the slot. A negative stake is
    // drawn with no height.
    const double top = stakes.Y(std::max(0, o.Stake));
    svg.Rect(x_of(i) + slot * 0.15, top, slot * 0.7, stakes.Y(0) - top, OutcomeColour(o.Kind));
  }

  // The lowest point.
  if (summary.LowestRace >= 0) {
    const std::size_t i = static_cast<std::size_t>(summary.LowestRace);
    const RaceOutcome& o = outcomes[i];
    // Picks which of the race's two points on the balance line gets the circle. When both equal
    // the lowest balance, the earlier one, after the stake, is taken.
    const bool after_stake = o.PN == summary.LowestPN;
    const double x = after_stake ? x_of(i) + slot * 0.5 : x_of(i + 1);
    const double y = balance.Y(summary.LowestPN);
    svg.Circle(x, y, 6, "#d32f2f", "none");
    const std::size_t d = static_cast<std::size_t>(o.Day - 1);
    const std::string label = "\xE6\x9C\x80\xE4\xBD\x8E\xE6\xAE\x8B\xE9\xAB\x98 lowest " +
                              Grouped(summary.LowestPN) + " (#" + std::to_string(i + 1) + ", " +
                              (d < day_labels.size() ? day_labels[d] : "") + " R" +
                              std::to_string(o.Race) + ")";  // 最低残高
    // In the right half the label ends left of the circle instead of starting right of it, so it
    // does not run off the drawing. The limit on y keeps it above the race numbers.
    const bool right_half = x > (kLeft + kRight) / 2;
    svg.Text(right_half ? x - 10 : x + 10, std::min(y + 20, balance.bottom - 4), label,
             right_half ? "end" : "start", "fill=\"#d32f2f\" font-weight=\"bold\"");
  }

  // Axis of races and legend.
  const std::size_t every = std::max<std::size_t>(1, static_cast<std::size_t>(NiceStep(double(n), 10)));
  for (std::size_t i = 0; i < outcomes.size(); i += every) {
    svg.Text(x_of(i) + slot / 2, balance.bottom + 16, std::to_string(i + 1), "middle",
             "fill=\"#555555\" font-size=\"10\"");
  }
  svg.Text((kLeft + kRight) / 2, balance.bottom + 34, "\xE3\x83\xAC\xE3\x83\xBC\xE3\x82\xB9 Race",
           "middle", "fill=\"#555555\" font-size=\"11\"");  // レース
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
    svg.Text(lx + 18, ly, item.label);
    // The width of the text is estimated from DisplayWidth, since nothing here can measure the
    // rendered font. A longer label pushes the following entries to the right.
    lx += 40 + 7.5 * static_cast<double>(DisplayWidth(item.label));
  }
  svg.Line(lx, ly - 4, lx + 24, ly - 4, "#1565c0", 2);
  svg.Text(lx + 30, ly, "\xE6\xAE\x8B\xE9\xAB\x98 balance");
  lx += 130;
  svg.Line(lx, ly - 4, lx + 24, ly - 4, "#1565c0", 1, "6,4");
  svg.Text(lx + 30, ly, "\xE9\x96\x8B\xE5\xA7\x8B\xE6\x99\x82 start");  // 開始時
  svg.Text(kLeft, height - 14,
           "\xE6\x9C\x80\xE7\xB5\x82\xE6\xAE\x8B\xE9\xAB\x98 final " + Grouped(summary.FinalPN) +
               "   \xE6\x9C\x80\xE5\xA4\xA7\xE8\xB3\xAD\xE3\x81\x91\xE9\x87\x91 largest stake " +
               Grouped(summary.LargestStake) + "   \xE6\x9C\x80\xE9\x95\xB7\xE9\x80\xA3\xE6\x95\x97 longest misses " +
               std::to_string(summary.LongestMisses) + "   \xE7\x9A\x84\xE4\xB8\xAD hits " +
               std::to_string(summary.Hits) + " / " + std::to_string(summary.Races),
           "start", "fill=\"#333333\"");
  return svg.Finish();
}

namespace {

// One histogram of values over [top, bottom], with marks at the given values.
void Histogram(Svg& svg, std::vector<double> values, double top, double bottom,
               const std::string& label, const char* colour,
               const std::vector<std::pair<std::string, double>>& marks,
               std::optional<std::pair<std::string, double>> limit) {
  // values must not be empty, as front and back are read at once. It is the function's own copy,
  // so sorting leaves the caller's order alone.
  std::sort(values.begin(), values.end());
  double lo = values.front(), hi = values.back();
  // The range is stretched to the limit, so its line stays on the chart even when no value comes
  // near it.
  if (limit) {
    lo = std::min(lo, limit->second);
    hi = std::max(hi, limit->second);
  }
  if (lo == hi) {
    lo -= 100;
    hi += 100;
  }
  // The ends are rounded to whole steps before the bins are cut: 9300 to 10150 becomes 9200 to
  // 10200, and each of the 40 bins is 25 wide.
  const double step = NiceStep(hi - lo, 8);
  lo = std::floor(lo / step) * step;
  hi = std::ceil(hi / step) * step;
  if (hi == lo) hi = lo + step;
  const int bins = 40;
  const double width = (hi - lo) / bins;
  std::vector<int64_t> counts(bins, 0);
  for (double v : values) {
    // A value equal to hi would fall into bin 40, one past the end, so it is counted in the last
    // bin. With the range above, 9300 goes into bin 4.
    const int b = std::clamp(static_cast<int>((v - lo) / width), 0, bins - 1);
    ++counts[static_cast<std::size_t>(b)];
  }
  const int64_t most = *std::max_element(counts.begin(), counts.end());
  const Axis axis = MakeAxis(0, static_cast<double>(most), top, bottom);
  DrawAxis(svg, axis, label);
  const auto x_of = [&](double v) { return kLeft + (v - lo) / (hi - lo) * (kRight - kLeft); };
  for (int b = 0; b < bins; ++b) {
    const double y = axis.Y(static_cast<double>(counts[static_cast<std::size_t>(b)]));
    // Half a unit is left free on each side, so neighbouring bars stay apart.
    svg.Rect(x_of(lo + b * width) + 0.5, y, x_of(lo + (b + 1) * width) - x_of(lo + b * width) - 1,
             bottom - y, colour);
  }
  for (double v = lo; v <= hi + step / 2; v += step) {
    svg.Text(x_of(v), bottom + 16, Grouped(static_cast<int64_t>(std::llround(v))), "middle",
             "fill=\"#555555\" font-size=\"10\"");
  }
  double row = 0;
  for (const auto& [name, v] : marks) {
    const double x = x_of(v);
    svg.Line(x, top, x, bottom, "#333333", 1, "4,3");
    svg.Text(x + 3, top + 12 + row, name + " " + Grouped(static_cast<int64_t>(std::llround(v))),
             "start", "font-size=\"11\" fill=\"#333333\"");
    // Each mark's name is set 14 units lower than the one before, so names of close values do not
    // overprint. The limit's name takes the next row, on the left of its line.
    row += 14;
  }
  if (limit) {
    const double x = x_of(limit->second);
    svg.Line(x, top - 4, x, bottom, "#d32f2f", 2);
    svg.Text(x - 4, top + 12 + row, limit->first, "end", "font-size=\"11\" fill=\"#d32f2f\"");
  }
}

}  // namespace

std::string SimulationChart(const std::vector<DayResult>& days, int32_t start_pn,
                            const std::string& title, const std::string& subtitle,
                            std::optional<int64_t> bankroll) {
  const double height = 700;
  Svg svg(height);
  svg.Text(kLeft, 28, title, "start", "font-size=\"17\" font-weight=\"bold\"");
  svg.Text(kLeft, 48, subtitle, "start", "fill=\"#555555\" font-size=\"12\"");
  // Without days the chart is only its title and subtitle; Histogram needs at least one value.
  if (days.empty()) return svg.Finish();
  std::vector<double> lowest, largest;
  for (const DayResult& d : days) {
    lowest.push_back(d.LowestPN);
    largest.push_back(d.LargestStake);
  }
  const auto marks = [](const Spread& s) {
    return std::vector<std::pair<std::string, double>>{
        {"p50", s.P50}, {"p90", s.P90}, {"p99", s.P99}};
  };
  std::optional<std::pair<std::string, double>> limit;
  // A start of 10000 with a bankroll of 3000 puts the line at 7000. The subtraction is done in 64
  // bits because the bankroll may exceed the 32-bit range.
  if (bankroll) {
    // The line stands where the balance has used up the bankroll.
    const int64_t floor = int64_t{start_pn} - *bankroll;
    limit = std::make_pair(std::string("\xE8\xB3\x87\xE9\x87\x91 bankroll ") + Grouped(*bankroll) +
                               " (\xE6\xAE\x8B\xE9\xAB\x98 balance " + Grouped(floor) + ")",
                           static_cast<double>(floor));  // 資金, 残高
  }
  Histogram(svg, lowest, 80, 320,
            "\xE6\x9C\x80\xE4\xBD\x8E\xE6\xAE\x8B\xE9\xAB\x98 Lowest balance of the day "
            "(\xE6\x97\xA5\xE6\x95\xB0 days)",  // 最低残高, 日数
            "#5c6bc0", marks(LowestBalanceSpread(days)), limit);
  // No limit is passed here: the one above is a balance and has no place on a scale of stakes.
  Histogram(svg, largest, 400, 640,
            "\xE6\x9C\x80\xE5\xA4\xA7\xE8\xB3\xAD\xE3\x81\x91\xE9\x87\x91 Largest stake of the day "
            "(\xE6\x97\xA5\xE6\x95\xB0 days)",  // 最大賭け金
            "#ef8f00", marks(LargestStakeSpread(days)), std::nullopt);
  return svg.Finish();
}

}  // namespace korvu::sim
