#include "sim/output/Chart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "sim/common/SimText.h"
#include "sim/stats/Stats.h"

namespace korvu::sim {
namespace {

// One face as the attribute, for renderers that read only one name; the
// style sheet gives browsers the whole list.
constexpr const char* kFont = "IPAPGothic";
constexpr const char* kFontList =
    "IPAPGothic, IPAGothic, 'Noto Sans CJK JP', 'Hiragino Sans', 'Yu Gothic', Meiryo, sans-serif";
constexpr double kWidth = 1000;
constexpr double kLeft = 90, kRight = 970;

std::string Num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

// The width a text takes at a font size, wide characters counted twice.
double TextWidth(const std::string& text, double size) {
  return 0.58 * size * static_cast<double>(DisplayWidth(text));
}

// A step of 1, 2 or 5 times a power of ten that cuts range into about n parts.
double NiceStep(double range, int n) {
  if (!(range > 0)) return 1;
  const double raw = range / n;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * power >= raw) return m * power;
  }
  return 10 * power;
}

std::string Money(double v) { return Grouped(static_cast<int64_t>(std::llround(v))); }

std::string Percent(double p) {
  char text[32];
  if (p >= 0.1 || p == 0) {
    std::snprintf(text, sizeof text, "%.0f%%", 100 * p);
  } else if (p >= 0.01) {
    std::snprintf(text, sizeof text, "%.0f%%", 100 * p);
  } else {
    std::snprintf(text, sizeof text, "%.1g%%", 100 * p);
  }
  return text;
}

class Svg {
 public:
  explicit Svg(double height) {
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
  void Rect(double x, double y, double w, double h, const char* fill, const char* extra = "") {
    out_ << "<rect x=\"" << Num(x) << "\" y=\"" << Num(y) << "\" width=\"" << Num(std::max(w, 0.0))
         << "\" height=\"" << Num(std::max(h, 0.0)) << "\" fill=\"" << fill << "\" " << extra
         << "/>\n";
  }
  void Text(double x, double y, const std::string& text, const char* anchor = "start",
            const std::string& extra = "") {
    out_ << "<text x=\"" << Num(x) << "\" y=\"" << Num(y) << "\" text-anchor=\"" << anchor
         << "\" " << extra << '>' << XmlEscape(text) << "</text>\n";
  }
  void Polyline(const std::vector<std::pair<double, double>>& points, const char* colour,
                double width, const char* extra = "") {
    out_ << "<polyline fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"" << width
         << "\" stroke-linejoin=\"round\" " << extra << " points=\"";
    for (const auto& [x, y] : points) out_ << Num(x) << ',' << Num(y) << ' ';
    out_ << "\"/>\n";
  }
  void Polygon(const std::vector<std::pair<double, double>>& points, const char* fill,
               const char* extra = "") {
    out_ << "<polygon stroke=\"none\" fill=\"" << fill << "\" " << extra << " points=\"";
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
  std::ostringstream out_;
};

// Labels in rows from the top of a panel down: each goes to the first row
// where it crosses no label already there.
class LabelRows {
 public:
  LabelRows(double bottom, double row_height) : bottom_(bottom), row_height_(row_height) {}
  // The baseline for a label spanning [x0, x1].
  double Place(double x0, double x1) {
    for (std::size_t r = 0;; ++r) {
      if (r == rows_.size()) rows_.emplace_back();
      bool free = true;
      for (const auto& [a, b] : rows_[r]) free &= x1 + 4 < a || x0 > b + 4;
      if (free) {
        rows_[r].emplace_back(x0, x1);
        return bottom_ + static_cast<double>(r) * row_height_;
      }
    }
  }
  std::size_t Rows() const { return rows_.size(); }

 private:
  double bottom_, row_height_;
  std::vector<std::vector<std::pair<double, double>>> rows_;
};

// A linear value axis from lo to hi over [top, bottom].
struct Axis {
  double lo, hi, top, bottom;
  double Y(double v) const { return bottom - (v - lo) / (hi - lo) * (bottom - top); }
};

Axis MakeAxis(double lo, double hi, double top, double bottom) {
  if (lo == hi) {
    lo -= 100;
    hi += 100;
  }
  const double step = NiceStep(hi - lo, 5);
  return {std::floor(lo / step) * step, std::ceil(hi / step) * step, top, bottom};
}

void DrawAxis(Svg& svg, const Axis& axis, const std::string& label, double left = kLeft,
              double right = kRight) {
  const double step = NiceStep(axis.hi - axis.lo, 5);
  for (double v = axis.lo; v <= axis.hi + step / 2; v += step) {
    const double y = axis.Y(v);
    svg.Line(left, y, right, y, std::fabs(v) < step / 1e6 ? "#888888" : "#e4e4e4", 1);
    svg.Text(left - 6, y + 4, Money(v), "end", "fill=\"#444444\" font-size=\"11\"");
  }
  svg.Text(left, axis.top - 10, label, "start", "font-weight=\"bold\"");
}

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

ReplaySeries::ReplaySeries(int32_t start_pn, std::size_t max_columns)
    : start_pn_(start_pn), max_columns_(std::max<std::size_t>(max_columns, 2)), lowest_(start_pn) {}

void ReplaySeries::Add(const RaceOutcome& race, const std::string& day_label) {
  if (race.Day != last_day_) {
    last_day_ = race.Day;
    days_.push_back({races_, day_label});
  }
  // A stake that ruined the season was never placed: the balance stays.
  const int64_t settled = race.Settled ? race.SettledPN : race.Ruined ? int64_t{race.PN} + race.Stake : race.PN;
  if (race.PN < lowest_) {
    lowest_ = race.PN;
    lowest_race_ = races_;
  }
  if (settled < lowest_) {
    lowest_ = settled;
    lowest_race_ = races_;
  }
  if (columns_.empty() || columns_.back().Count == per_column_) {
    if (columns_.size() == max_columns_) {
      // Twice as many races to a column from here on.
      std::vector<Column> merged;
      for (std::size_t i = 0; i < columns_.size(); i += 2) {
        Column c = columns_[i];
        if (i + 1 < columns_.size()) {
          const Column& d = columns_[i + 1];
          c.Count += d.Count;
          c.Low = std::min(c.Low, d.Low);
          c.High = std::max(c.High, d.High);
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
    if (columns_.empty() || columns_.back().Count == per_column_) {
      Column c;
      c.FirstRace = races_;
      c.Low = c.High = race.PN;
      columns_.push_back(c);
    }
  }
  Column& c = columns_.back();
  ++c.Count;
  c.Low = std::min({c.Low, int64_t{race.PN}, settled});
  c.High = std::max({c.High, int64_t{race.PN}, settled});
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
  ++races_;
}

std::string ReplayChart(const ReplaySeries& series, const SeasonResult& season,
                        const std::string& title, const std::string& subtitle) {
  const double height = 660;
  Svg svg(height);
  svg.Text(kLeft, 28, title, "start", "font-size=\"17\" font-weight=\"bold\"");
  svg.Text(kLeft, 48, subtitle, "start", "fill=\"#555555\" font-size=\"12\"");
  const auto& columns = series.Columns();
  const double n = static_cast<double>(std::max<int64_t>(series.Races(), 1));
  const auto x_of = [&](double race) { return kLeft + (kRight - kLeft) * race / n; };

  double lo = series.StartPN(), hi = series.StartPN();
  int32_t largest = 100;
  for (const auto& c : columns) {
    lo = std::min(lo, double(c.Low));
    hi = std::max(hi, double(c.High));
    largest = std::max(largest, c.LargestStake);
  }
  const Axis balance = MakeAxis(lo, hi, 90, 330);
  DrawAxis(svg, balance, "\xE6\xAE\x8B\xE9\xAB\x98 Balance (PN)");  // 残高
  const Axis stakes = MakeAxis(0, double(largest), 410, 560);
  DrawAxis(svg, stakes, "\xE8\xB3\xAD\xE3\x81\x91\xE9\x87\x91 Stake");  // 賭け金

  // Day boundaries, and as many day labels as there is room for.
  const auto& days = series.Days();
  double label_end = -1e9;
  const double px_per_day = (kRight - kLeft) / std::max<double>(1, double(days.size()));
  for (std::size_t d = 0; d < days.size(); ++d) {
    const double x = x_of(double(days[d].FirstRace));
    if (d != 0 && px_per_day >= 3) {
      svg.Line(x, balance.top, x, balance.bottom, "#dddddd", 1, "3,3");
      svg.Line(x, stakes.top, x, stakes.bottom, "#dddddd", 1, "3,3");
    }
    const double w = TextWidth(days[d].Label, 10);
    if (x >= label_end + 6 && x + w <= kRight + 20) {
      svg.Line(x, stakes.bottom, x, stakes.bottom + 4, "#555555", 1);
      svg.Text(x + 2, stakes.bottom + 16, days[d].Label, "start", "fill=\"#555555\" font-size=\"10\"");
      label_end = x + 2 + w;
    }
  }
  svg.Text(kLeft, stakes.bottom + 32,
           "\xE6\x97\xA5 day (" + Grouped(int64_t(days.size())) + ")", "start",
           "fill=\"#555555\" font-size=\"11\"");  // 日

  svg.Line(kLeft, balance.Y(series.StartPN()), kRight, balance.Y(series.StartPN()), "#1565c0", 1,
           "6,4");
  if (series.RacesPerColumn() == 1) {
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
    const Outcome kind = c.Misses > 0 && c.Hits == 0 ? Outcome::kMiss
                         : c.Hits > 0 && c.Misses == 0 ? Outcome::kHit
                         : c.Hits + c.Misses == 0 ? Outcome::kRefund
                                                  : Outcome::kMiss;
    const double x0 = x_of(double(c.FirstRace)), x1 = x_of(double(c.FirstRace + c.Count));
    const double w = x1 - x0;
    const double top = stakes.Y(c.LargestStake);
    svg.Rect(w >= 3 ? x0 + w * 0.15 : x0, top, w >= 3 ? w * 0.7 : std::max(w, 0.6), stakes.Y(0) - top,
             OutcomeColour(kind));
  }

  // The lowest point.
  if (series.LowestRace() >= 0) {
    const double r = double(series.LowestRace());
    const double x = x_of(series.RacesPerColumn() == 1 && season.LowestAfterStake ? r + 0.5 : r + 1);
    const double y = balance.Y(season.LowestPN);
    svg.Circle(x, y, 6, "#d32f2f", "none");
    const std::string day = season.LowestDay >= 1 && std::size_t(season.LowestDay) <= days.size()
                                ? days[std::size_t(season.LowestDay - 1)].Label
                                : "";
    const std::string label = "\xE6\x9C\x80\xE4\xBD\x8E\xE6\xAE\x8B\xE9\xAB\x98 lowest " +
                              Grouped(season.LowestPN) + " (#" + Grouped(int64_t(r) + 1) + ", " +
                              day + " R" + std::to_string(season.LowestRace) + ")";  // 最低残高
    const bool right_half = x > (kLeft + kRight) / 2;
    // Below the point, inside the panel; above it when the point is at the bottom.
    const double ly = y + 22 <= balance.bottom - 4 ? y + 22 : y - 12;
    svg.Rect(right_half ? x - 12 - TextWidth(label, 13) : x + 8, ly - 13, TextWidth(label, 13) + 4, 17,
             "#ffffff", "fill-opacity=\"0.85\"");
    svg.Text(right_half ? x - 10 : x + 10, ly, label, right_half ? "end" : "start",
             "fill=\"#d32f2f\" font-weight=\"bold\"");
  }
  if (series.RacesPerColumn() > 1) {
    svg.Text(kRight, balance.top - 10,
             Grouped(series.RacesPerColumn()) +
                 " races a column: the band is their lowest and highest balance",
             "end", "fill=\"#555555\" font-size=\"11\"");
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
    svg.Text(lx + 18, ly, item.label);
    lx += 30 + TextWidth(item.label, 13);
  }
  svg.Line(lx, ly - 4, lx + 24, ly - 4, "#1565c0", 2);
  svg.Text(lx + 30, ly, "\xE6\xAE\x8B\xE9\xAB\x98 balance");
  lx += 40 + TextWidth("xx balance", 13);
  svg.Line(lx, ly - 4, lx + 24, ly - 4, "#1565c0", 1, "6,4");
  svg.Text(lx + 30, ly, "\xE9\x96\x8B\xE5\xA7\x8B\xE6\x99\x82 start");  // 開始時
  svg.Text(kLeft, height - 14,
           "\xE6\x9C\x80\xE7\xB5\x82\xE6\xAE\x8B\xE9\xAB\x98 final " + Grouped(season.FinalPN) +
               "   \xE6\x9C\x80\xE5\xA4\xA7\xE8\xB3\xAD\xE3\x81\x91\xE9\x87\x91 largest stake " +
               Grouped(season.LargestStake) + "   \xE6\x9C\x80\xE9\x95\xB7\xE9\x80\xA3\xE6\x95\x97 longest misses " +
               std::to_string(season.LongestMisses) + "   \xE7\x9A\x84\xE4\xB8\xAD hits " +
               Grouped(season.Hits) + " / " + Grouped(season.Races),
           "start", "fill=\"#333333\"");
  return svg.Finish();
}

namespace {

// A histogram of values in [left, right] x [top, bottom]; a log scale of
// counts when the counts span more than two decades.
void Histogram(Svg& svg, const std::vector<double>& sorted, double left, double right, double top,
               double bottom, const std::string& label, const char* colour,
               const std::vector<std::pair<std::string, double>>& marks) {
  svg.Text(left, top - 34, label, "start", "font-weight=\"bold\"");
  if (sorted.empty()) return;
  double lo = sorted.front(), hi = sorted.back();
  for (const auto& m : marks) {
    lo = std::min(lo, m.second);
    hi = std::max(hi, m.second);
  }
  if (lo == hi) {
    lo -= 100;
    hi += 100;
  }
  const double step = NiceStep(hi - lo, 4);
  lo = std::floor(lo / step) * step;
  hi = std::ceil(hi / step) * step;
  const int bins = 36;
  const double width = (hi - lo) / bins;
  std::vector<int64_t> counts(bins, 0);
  for (double v : sorted) {
    ++counts[std::size_t(std::clamp(static_cast<int>((v - lo) / width), 0, bins - 1))];
  }
  int64_t most = 1, least = INT64_MAX;
  for (int64_t c : counts) {
    most = std::max(most, c);
    if (c > 0) least = std::min(least, c);
  }
  const bool log_scale = most >= 100 * least;
  const double top_value = log_scale ? std::pow(10.0, std::ceil(std::log10(double(most)))) : double(most);
  const auto y_of = [&](double count) {
    if (count <= 0) return bottom;
    if (log_scale) return bottom - std::log10(count + 1) / std::log10(top_value + 1) * (bottom - top);
    return bottom - count / top_value * (bottom - top);
  };
  // Count axis.
  if (log_scale) {
    for (double v = 1; v <= top_value; v *= 10) {
      svg.Line(left, y_of(v), right, y_of(v), "#eeeeee");
      svg.Text(left - 4, y_of(v) + 4, Grouped(int64_t(v)), "end", "fill=\"#444444\" font-size=\"10\"");
    }
  } else {
    const double s = NiceStep(top_value, 4);
    for (double v = 0; v <= top_value + s / 2; v += s) {
      svg.Line(left, y_of(v), right, y_of(v), "#eeeeee");
      svg.Text(left - 4, y_of(v) + 4, Grouped(int64_t(v)), "end", "fill=\"#444444\" font-size=\"10\"");
    }
  }
  svg.Text(left, bottom + 30,
           log_scale ? "\xE3\x82\xB7\xE3\x83\xBC\xE3\x82\xBA\xE3\x83\xB3 seasons (log)" : "\xE3\x82\xB7\xE3\x83\xBC\xE3\x82\xBA\xE3\x83\xB3 seasons", "start",
           "fill=\"#555555\" font-size=\"10\"");  // シーズン
  const auto x_of = [&](double v) { return left + (v - lo) / (hi - lo) * (right - left); };
  for (int b = 0; b < bins; ++b) {
    const double c = double(counts[std::size_t(b)]);
    if (c == 0) continue;
    const double y = std::min(y_of(c), bottom - 1.5);  // a count of one stays visible
    svg.Rect(x_of(lo + b * width) + 0.5, y, x_of(lo + (b + 1) * width) - x_of(lo + b * width) - 1,
             bottom - y, colour);
  }
  for (double v = lo; v <= hi + step / 2; v += step) {
    svg.Text(x_of(v), bottom + 14, Money(v), "middle", "fill=\"#555555\" font-size=\"10\"");
  }
  LabelRows rows(top + 10, 12);
  for (const auto& [name, v] : marks) {
    const double x = x_of(v);
    const std::string text = name + " " + Money(v);
    const double w = TextWidth(text, 10);
    const double x0 = std::clamp(x - w / 2, left - 40, right + 20 - w);
    const double y = rows.Place(x0, x0 + w);
    svg.Line(x, y + 2, x, bottom, "#333333", 1, "4,3");
    svg.Rect(x0 - 1, y - 9, w + 2, 11, "#ffffff", "fill-opacity=\"0.85\"");
    svg.Text(x0, y, text, "start", "font-size=\"10\" fill=\"#333333\"");
  }
}

}  // namespace

std::string SimulationChart(const SimulationResult& result, const SimulationChartInput& input) {
  const double height = 1080;
  Svg svg(height);
  svg.Text(kLeft, 28, input.Title, "start", "font-size=\"17\" font-weight=\"bold\"");
  svg.Text(kLeft, 48, input.Subtitle, "start", "fill=\"#555555\" font-size=\"12\"");
  const auto& seasons = result.Seasons;
  if (seasons.empty()) return svg.Finish();
  const int64_t n = int64_t(seasons.size());

  // 1. Ruin probability against the bankroll, on a log scale.
  std::vector<double> falls;
  // A season that asked for a stake beyond the 32-bit range ruins every
  // bankroll: its fall is +infinity, off every axis.
  for (const auto& s : seasons) falls.push_back(s.FallFigure());
  std::sort(falls.begin(), falls.end());
  const std::size_t finite = std::size_t(std::lower_bound(falls.begin(), falls.end(), HUGE_VAL) - falls.begin());
  {
    const double top = 100, bottom = 330;
    svg.Text(kLeft, top - 24,
             "\xE7\xA0\xB4\xE7\x94\xA3\xE7\xA2\xBA\xE7\x8E\x87 Probability of ruin for a bankroll "
             "(95% Wilson interval shaded)",
             "start", "font-weight=\"bold\"");  // 破産確率
    // The axis reaches past the bankroll for a 1% ruin; a longer tail is
    // said in words, not drawn to squeeze the rest.
    const double tail = finite == 0 ? 0.0 : falls[std::min(finite - 1, std::size_t(0.995 * double(falls.size())))];
    double max_b = std::max(tail * 1.2, 1000.0);
    for (int64_t b : input.Bankrolls) max_b = std::max(max_b, double(b) * 1.05);
    if (input.StopAt) max_b = std::min(max_b, double(*input.StopAt));
    const double floor_p = std::min(0.01, 0.5 / double(n));
    const double decades = std::ceil(-std::log10(floor_p));
    const auto y_of = [&](double p) {
      const double l = std::log10(std::max(p, std::pow(10.0, -decades)));
      return top + (-l / decades) * (bottom - top);
    };
    const auto x_of = [&](double b) { return kLeft + b / max_b * (kRight - kLeft); };
    for (int d = 0; d <= decades; ++d) {
      const double p = std::pow(10.0, -d);
      svg.Line(kLeft, y_of(p), kRight, y_of(p), "#e4e4e4");
      svg.Text(kLeft - 6, y_of(p) + 4, Percent(p), "end", "fill=\"#444444\" font-size=\"11\"");
    }
    const double step = NiceStep(max_b, 8);
    for (double b = 0; b <= max_b + step / 100; b += step) {
      svg.Line(x_of(b), bottom, x_of(b), bottom + 4, "#555555");
      svg.Text(x_of(b), bottom + 16, Money(b), "middle", "fill=\"#555555\" font-size=\"10\"");
    }
    svg.Text(kRight, bottom + 32, "\xE8\xB3\x87\xE9\x87\x91 bankroll (the fall below the start balance it can cover)",
             "end", "fill=\"#555555\" font-size=\"11\"");  // 資金
    if (finite < falls.size()) {
      svg.Text(kLeft, bottom + 32,
               "\xE7\xAF\x84\xE5\x9B\xB2\xE5\xA4\x96 " + Grouped(int64_t(falls.size() - finite)) +
                   " seasons: a stake beyond the 32-bit range (ruin for every bankroll)",  // 範囲外
               "start", "fill=\"#c62828\" font-size=\"11\"");
    } else if (falls.back() > max_b) {
      svg.Text(kLeft, bottom + 32, "worst season's fall " + Money(falls.back()) + " (off the axis)", "start",
               "fill=\"#c62828\" font-size=\"11\"");
    }
    // Ruin for bankroll b: a season's fall exceeds b.
    std::vector<std::pair<double, double>> curve, band_top, band_bottom;
    const int points = 200;
    for (int i = 0; i <= points; ++i) {
      const double b = max_b * i / points;
      const int64_t above = n - (std::upper_bound(falls.begin(), falls.end(), b) - falls.begin());
      const Interval w = Wilson(above, n);
      curve.emplace_back(x_of(b), y_of(w.Value));
      band_top.emplace_back(x_of(b), y_of(w.High));
      band_bottom.emplace_back(x_of(b), y_of(w.Low));
    }
    std::vector<std::pair<double, double>> band = band_top;
    band.insert(band.end(), band_bottom.rbegin(), band_bottom.rend());
    svg.Polygon(band, "#ef9a9a", "fill-opacity=\"0.6\"");
    svg.Polyline(curve, "#c62828", 2);
    LabelRows rows(top + 10, 12);
    std::vector<std::pair<std::string, double>> marks;
    for (double p : {0.05, 0.01}) {
      if (double(n) * p < 1) continue;
      const QuantileEstimate q = QuantileInterval(falls, 1 - p);
      if (std::isinf(q.Value)) continue;  // beyond the 32-bit range: said under the axis
      marks.emplace_back("\xE7\xA0\xB4\xE7\x94\xA3 ruin " + Percent(p) + ": " + Money(q.Value), q.Value);
    }
    for (int64_t b : input.Bankrolls) {
      if (double(b) <= max_b) marks.emplace_back("\xE8\xB3\x87\xE9\x87\x91 bankroll " + Money(double(b)), double(b));
    }
    std::sort(marks.begin(), marks.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    for (const auto& [text, b] : marks) {
      const double x = x_of(b);
      const double w = TextWidth(text, 10);
      const double x0 = std::clamp(x + 3, kLeft, kRight + 20 - w);
      const double y = rows.Place(x0, x0 + w);
      svg.Line(x, y + 2, x, bottom, "#555555", 1, "4,3");
      svg.Rect(x0 - 1, y - 9, w + 2, 11, "#ffffff", "fill-opacity=\"0.85\"");
      svg.Text(x0, y, text, "start", "font-size=\"10\" fill=\"#333333\"");
    }
  }

  // 2. The fan of balance paths over the days.
  {
    const double top = 420, bottom = 640;
    svg.Text(kLeft, top - 24,
             "\xE6\xAE\x8B\xE9\xAB\x98\xE3\x81\xAE\xE6\x8E\xA8\xE7\xA7\xBB Balance at the end of each day "
             "(bands: seasons between the percentiles)",
             "start", "font-weight=\"bold\"");  // 残高の推移
    const auto& paths = result.Paths;
    const int days = input.Days;
    if (!paths.empty() && days > 0) {
      const int32_t start = seasons.front().StartPN;
      std::vector<std::array<double, 7>> q(std::size_t(days) + 1);
      const double levels[7] = {0.01, 0.05, 0.25, 0.5, 0.75, 0.95, 0.99};
      double lo = start, hi = start;
      std::vector<double> column(paths.size());
      for (int d = 0; d <= days; ++d) {
        for (std::size_t s = 0; s < paths.size(); ++s) {
          column[s] = d == 0 ? start : paths[s][std::size_t(d - 1)];
        }
        std::sort(column.begin(), column.end());
        for (int k = 0; k < 7; ++k) {
          q[std::size_t(d)][std::size_t(k)] =
              column[std::min(column.size() - 1, std::size_t(levels[k] * double(column.size())))];
        }
        lo = std::min(lo, column.front());
        hi = std::max(hi, column.back());
      }
      // The extremes of single seasons would flatten the bands: the axis
      // covers the 1% and 99% bands and the seasons drawn.
      lo = start, hi = start;
      for (const auto& row : q) {
        lo = std::min(lo, row[0]);
        hi = std::max(hi, row[6]);
      }
      const std::size_t drawn = std::min<std::size_t>(5, paths.size());
      for (std::size_t s = 0; s < drawn; ++s) {
        for (int64_t v : paths[s]) {
          lo = std::min(lo, double(v));
          hi = std::max(hi, double(v));
        }
      }
      const Axis axis = MakeAxis(lo, hi, top, bottom);
      DrawAxis(svg, axis, "");
      const auto x_of = [&](double d) { return kLeft + d / days * (kRight - kLeft); };
      const char* fills[3] = {"#e3f2fd", "#bbdefb", "#64b5f6"};
      for (int k = 0; k < 3; ++k) {
        std::vector<std::pair<double, double>> band;
        for (int d = 0; d <= days; ++d) band.emplace_back(x_of(d), axis.Y(q[std::size_t(d)][std::size_t(6 - k)]));
        for (int d = days; d >= 0; --d) band.emplace_back(x_of(d), axis.Y(q[std::size_t(d)][std::size_t(k)]));
        svg.Polygon(band, fills[k]);
      }
      const char* sample_colours[5] = {"#6d4c41", "#8e24aa", "#00897b", "#f9a825", "#546e7a"};
      for (std::size_t s = 0; s < drawn; ++s) {
        std::vector<std::pair<double, double>> line{{x_of(0), axis.Y(start)}};
        for (int d = 0; d < days; ++d) line.emplace_back(x_of(d + 1), axis.Y(paths[s][std::size_t(d)]));
        svg.Polyline(line, sample_colours[s], 1, "stroke-opacity=\"0.8\"");
      }
      std::vector<std::pair<double, double>> median;
      for (int d = 0; d <= days; ++d) median.emplace_back(x_of(d), axis.Y(q[std::size_t(d)][3]));
      svg.Polyline(median, "#0d47a1", 2.5);
      svg.Line(kLeft, axis.Y(start), kRight, axis.Y(start), "#333333", 1, "6,4");
      const double dstep = std::max(1.0, NiceStep(days, 10));
      for (double d = 0; d <= days; d += dstep) {
        svg.Text(x_of(d), bottom + 14, Grouped(int64_t(d)), "middle", "fill=\"#555555\" font-size=\"10\"");
      }
      svg.Text(kRight, bottom + 30, "\xE6\x97\xA5 day of the season", "end", "fill=\"#555555\" font-size=\"11\"");
      // Legend, in a row of its own under the panel.
      double lx = kLeft;
      const double ly = bottom + 50;
      const struct {
        const char* fill;
        const char* text;
      } items[] = {{fills[0], "1%-99%"}, {fills[1], "5%-95%"}, {fills[2], "25%-75%"}};
      for (const auto& it : items) {
        svg.Rect(lx, ly - 10, 14, 12, it.fill);
        svg.Text(lx + 18, ly, it.text, "start", "font-size=\"11\"");
        lx += 26 + TextWidth(it.text, 11);
      }
      svg.Line(lx, ly - 4, lx + 22, ly - 4, "#0d47a1", 2.5);
      svg.Text(lx + 26, ly, "\xE4\xB8\xAD\xE5\xA4\xAE\xE5\x80\xA4 median", "start", "font-size=\"11\"");  // 中央値
      lx += 40 + TextWidth("xxx median", 11);
      svg.Line(lx, ly - 4, lx + 22, ly - 4, sample_colours[0], 1);
      const std::string sample_text = "\xE5\x80\x8B\xE5\x88\xA5 seasons 1-" + std::to_string(drawn) +
                                      " (of " + Grouped(int64_t(paths.size())) + " in the bands)";  // 個別
      svg.Text(lx + 26, ly, sample_text, "start", "font-size=\"11\"");
      lx += 36 + TextWidth(sample_text, 11);
      svg.Line(lx, ly - 4, lx + 22, ly - 4, "#333333", 1, "6,4");
      svg.Text(lx + 26, ly, "\xE9\x96\x8B\xE5\xA7\x8B start", "start", "font-size=\"11\"");
    }
  }

  // 3. Final balance and drawdown.
  std::vector<double> finals, drawdowns;
  for (const auto& s : seasons) {
    finals.push_back(double(s.FinalPN));
    drawdowns.push_back(double(s.Drawdown));  // of a season beyond the 32-bit range: up to its last stake
  }
  std::sort(finals.begin(), finals.end());
  std::sort(drawdowns.begin(), drawdowns.end());
  const double mid = (kLeft + kRight) / 2;
  {
    // Lower is worse: the p90 and p99 of the final balance are the balances
    // that 90% and 99% of seasons end at or above.
    const Spread fs = SpreadOf(std::vector<double>(finals.rbegin(), finals.rend()));
    Histogram(svg, finals, kLeft, mid - 40, 800, 1000,
              "\xE6\x9C\x80\xE7\xB5\x82\xE6\xAE\x8B\xE9\xAB\x98 Final balance of the season", "#1565c0",
              {{"p50", fs.P50}, {"p90", fs.P90}, {"p99", fs.P99},
               {"\xE9\x96\x8B\xE5\xA7\x8B start", seasons.front().StartPN}});
  }
  {
    const Spread ds = SpreadOf(drawdowns);
    Histogram(svg, drawdowns, mid + 60, kRight, 800, 1000,
              "\xE3\x83\x89\xE3\x83\xAD\xE3\x83\xBC\xE3\x83\x80\xE3\x82\xA6\xE3\x83\xB3 Deepest fall from a peak",
              "#c8553d", {{"p50", ds.P50}, {"p90", ds.P90}, {"p99", ds.P99}});
  }
  svg.Text(kLeft, height - 30,
           Grouped(n) + " \xE3\x82\xB7\xE3\x83\xBC\xE3\x82\xBA\xE3\x83\xB3 seasons of " + std::to_string(input.Days) +
               " days" + (input.StopAt ? ", stopped at a fall of " + Grouped(*input.StopAt) : std::string()),
           "start", "fill=\"#333333\" font-size=\"12\"");
  return svg.Finish();
}

}  // namespace korvu::sim
