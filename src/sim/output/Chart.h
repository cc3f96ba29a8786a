// SVG charts of a replay and of a simulation, and the drawing surface that
// they and the sweep's heatmap share.
//
// Plain SVG 1.1 with no script or external reference, so any browser or
// renderer opens it; labels in Japanese and English. Every text goes
// through SvgCanvas, which knows the box each one takes (from a width per
// character no narrower than the faces the charts name draw it): a label
// is placed only where it crosses no text already there, so no two texts
// overlap. Texts passed in are UTF-8.
//
// The elements a reader (or a test) looks for carry a class and their
// values as data- attributes: the axis ticks, the bankroll markers, the
// histogram bins with their ranges and counts.
//
// A replay chart keeps at most about 2,000 columns whatever the number of
// races: beyond that, neighbouring races share a column that shows their
// lowest and highest balance and their largest stake, so a million races
// make a chart of the same size as a thousand. Day labels are thinned out
// to the room they need.
#pragma once

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "sim/stats/Simulation.h"
#include "sim/engine/Replayer.h"
#include "sim/engine/Season.h"

namespace korvu::sim {

// The width a UTF-8 text takes at a font size: a Latin capital 0.76 em,
// M, W, m, w and % 0.95 em, any other ASCII character 0.64 em, any other
// character (Japanese among them) 1 em; bold 8% wider.
double TextWidth(const std::string& utf8, double size, bool bold = false);

// An SVG document whose texts never overlap: each text's box is kept, and
// the Place calls draw a text only where its box is free.
class SvgCanvas {
 public:
  struct Box {
    double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    bool Crosses(const Box& o) const { return X0 < o.X1 && o.X0 < X1 && Y0 < o.Y1 && o.Y0 < Y1; }
  };
  struct Style {
    double Size = 13;
    const char* Anchor = "start";  // start, middle or end
    const char* Fill = "#333333";
    bool Bold = false;
    std::string Extra;  // further attributes, e.g. class="xtick" data-value="1000"
  };
  SvgCanvas(double width, double height);

  // The box of a text with its baseline at y: 0.9 em above it, 0.25 em
  // below, 1 px of margin to the sides.
  static Box TextBox(double x, double y, const std::string& text, const Style& style);
  bool Free(const Box& box) const;

  // Draws a text whatever is there (titles, drawn first), and keeps its box.
  void Text(double x, double y, const std::string& text, const Style& style);
  // Draws it only where its box is free; false: nothing drawn.
  bool TextIfFree(double x, double y, const std::string& text, const Style& style);
  // Draws it at the first free one of the baselines given (x, y); returns
  // its index, or -1 when none is free (nothing drawn). background: a white
  // box behind the text, to stand out from lines it crosses.
  int Place(const std::vector<std::pair<double, double>>& at, const std::string& text, const Style& style,
            bool background = false);

  void Line(double x1, double y1, double x2, double y2, const char* colour, double width = 1,
            const char* dash = nullptr, const std::string& extra = "");
  void Rect(double x, double y, double w, double h, const std::string& fill, const std::string& extra = "");
  void Polyline(const std::vector<std::pair<double, double>>& points, const char* colour, double width,
                const std::string& extra = "");
  void Polygon(const std::vector<std::pair<double, double>>& points, const char* fill,
               const std::string& extra = "");
  void Circle(double x, double y, double r, const char* stroke, const char* fill, const std::string& extra = "");
  void Raw(const std::string& svg) { out_ << svg; }
  std::string Finish();

 private:
  std::ostringstream out_;
  std::vector<Box> boxes_;
};

// A number as an SVG attribute: one digit after the point.
std::string SvgNumber(double v);

// The races of a replay, thinned as they come in.
class ReplaySeries {
 public:
  explicit ReplaySeries(int32_t start_pn, std::size_t max_columns = 2000);
  void Add(const RaceOutcome& race, const std::string& day_label);

  struct Column {
    int64_t FirstRace = 0;  // index from 0
    int64_t Count = 0;
    int64_t Low = 0, High = 0;   // balance after stakes and settlements
    int64_t Staked = 0, Settled = 0;  // of a column of one race: its two balances
    int32_t LargestStake = 0;
    int Hits = 0, Misses = 0, Others = 0;
    bool AnyStake = false;
  };
  struct Day {
    int64_t FirstRace = 0;
    std::string Label;
  };
  const std::vector<Column>& Columns() const { return columns_; }
  const std::vector<Day>& Days() const { return days_; }
  int64_t Races() const { return races_; }
  int64_t RacesPerColumn() const { return per_column_; }
  int32_t StartPN() const { return start_pn_; }
  int64_t LowestRace() const { return lowest_race_; }  // -1: the start

 private:
  int32_t start_pn_;
  std::size_t max_columns_;
  int64_t per_column_ = 1;
  int64_t races_ = 0;
  int64_t lowest_race_ = -1;
  int64_t lowest_ = 0;
  int last_day_ = 0;
  std::vector<Column> columns_;
  std::vector<Day> days_;
};

// Balance and stake per race, the lowest point marked.
std::string ReplayChart(const ReplaySeries& series, const SeasonResult& season,
                        const std::string& title, const std::string& subtitle);

// What the simulation chart shows besides the seasons.
struct SimulationChartInput {
  std::string Title, Subtitle;
  int Days = 0;
  std::optional<int64_t> StopAt;
  std::vector<int64_t> Bankrolls;  // marked on the ruin curve
};

// The panels, top down:
//  - The probability of ruin against the bankroll, both on log scales, with
//    its 95% band: the bankroll axis runs from below the smallest bankroll
//    asked (or, with none, the median season's fall) to the worst fall, so
//    each asked bankroll is marked with its probability where it can be
//    read; the 5% and 1% lines are drawn with the bankroll each needs. A
//    season that asked for a stake beyond the 32-bit range has no fall to
//    draw: the chart says how many there are (the curve cannot fall below
//    their share).
//  - A fan of the seasons' balance at the end of each day: the 25-75%,
//    5-95% and 1-99% bands of the seasons and the median, a few seasons
//    drawn whole; the axis is scaled to the 25-75% band and the start, and
//    to the 5-95% band unless that is more than five times as wide, never
//    to single seasons; the chart says what runs off it.
//  - The distributions of the final balance and of the drawdown: bins over
//    the bulk of the seasons (ChooseBins: no bin holds more than a quarter
//    of them where the data allow), the rest gathered in an end bin on each
//    side, labelled with its range.
std::string SimulationChart(const SimulationResult& result, const SimulationChartInput& input);

// The bins of a histogram: Counts over [Edges.front(), Edges.back()), each
// [Edges[i], Edges[i + 1]); Below and Above count the values outside. Log:
// the edges are even on a log scale (1, 2, 5, 10... or finer).
struct HistogramBins {
  bool Log = false;
  std::vector<double> Edges;
  std::vector<int64_t> Counts;
  int64_t Below = 0, Above = 0;
};
// Bins for sorted values (not empty) such that no bin holds more than
// max_share of them unless all its values are equal, where the data allow:
// even bins over the bulk (the shortest range holding 98%, 95%, 90% or 80%
// of the values, up to 96 bins), else bins even on a log scale over the
// bulk of the positive values (values spread over decades); +infinity goes
// above.
HistogramBins ChooseBins(const std::vector<double>& sorted, double max_share = 0.25);

}  // namespace korvu::sim
