// korvu-sim's charts, read back from the SVG they write: every text has a
// place of its own, the ruin curve's bankroll axis is logarithmic and holds
// the bankrolls asked, the balance fan is scaled to its bands, the
// histograms show the bulk of the seasons, and the sweep's heatmap colours
// every value as its legend says, the same in every sweep.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "sim/common/SimText.h"
#include "sim/output/Chart.h"
#include "sim/output/Heatmap.h"
#include "sim/sim_support.h"

namespace korvu {
namespace {

using sim::HeatmapInput;
using sim::SeasonResult;
using sim::SimulationChartInput;
using sim::SimulationResult;
using sim::SweepMeasure;
using sim::SweepRow;

// One element of a chart: its name, attributes and text.
struct Element {
  // Name is the bare tag name. Attr keeps each value exactly as written in the SVG, entities
  // included; Text alone is decoded, and it stays empty for anything but a text element with
  // content.
  std::string Name;
  std::map<std::string, std::string> Attr;
  std::string Text;
  // Reads an attribute as a number with its grouping commas dropped, so "1,234" gives 1234. A
  // missing attribute gives NAN, which fails every ordered or equality comparison. Reading stops
  // at the first character that is no part of a number, so a list of points must go through
  // Points() instead.
  double Num(const std::string& key) const {
    const auto it = Attr.find(key);
    if (it == Attr.end()) return NAN;
    std::string digits;
    for (char c : it->second) {
      if (c != ',') digits += c;
    }
    return std::strtod(digits.c_str(), nullptr);
  }
  // Blanks around both strings make this a whole-word match: class "bin tail" is both "bin" and
  // "tail", while "tail-label" is not "tail".
  bool Is(const std::string& cls) const {
    const auto it = Attr.find("class");
    if (it == Attr.end()) return false;
    return (" " + it->second + " ").find(" " + cls + " ") != std::string::npos;
  }
};

std::string Unescape(std::string text) {
  // The ampersand entity comes last, so that an escaped "&amp;lt;" ends as the literal "&lt;" and
  // is not decoded a second time into "<".
  for (const auto& [entity, c] : std::vector<std::pair<std::string, std::string>>{
           {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}}) {
    for (std::size_t at; (at = text.find(entity)) != std::string::npos;) text.replace(at, entity.size(), c);
  }
  return text;
}

// The drawing elements of an SVG, scanned by hand: std::regex recurses once
// per character it matches, and a polyline of thousands of points overflows
// the stack of a sanitizer build.
std::vector<Element> Parse(const std::string& svg) {
  // Elements with other names, such as svg and g, are passed over, but their children are still
  // found because the scan moves on from one "<" to the next.
  static const std::vector<std::string> kNames = {"text", "rect", "line", "polyline", "polygon", "circle"};
  std::vector<Element> out;
  for (std::size_t at = svg.find('<'); at != std::string::npos; at = svg.find('<', at + 1)) {
    // A closing tag or a comment has no letter right after "<", so its name comes out empty and it
    // is skipped.
    std::size_t name_end = at + 1;
    while (name_end < svg.size() && std::isalpha(static_cast<unsigned char>(svg[name_end]))) ++name_end;
    const std::string name = svg.substr(at + 1, name_end - at - 1);
    if (std::find(kNames.begin(), kNames.end(), name) == kNames.end()) continue;
    // The first ">" after the name is taken as the end of the tag. This holds only while attribute
    // values carry no raw ">".
    const std::size_t close = svg.find('>', name_end);
    if (close == std::string::npos) break;
    Element e;
    e.Name = name;
    // Attributes: NAME="VALUE", blanks between.
    for (std::size_t i = name_end; i < close;) {
      // A match at or past the closing bracket belongs to a later element, so the attributes of
      // this one are finished.
      const std::size_t eq = svg.find("=\"", i);
      if (eq == std::string::npos || eq >= close) break;
      // Walks back from the equals sign to the blank before the key, never past i, so the previous
      // attribute's value cannot leak into the key.
      std::size_t key_start = eq;
      while (key_start > i && !std::isspace(static_cast<unsigned char>(svg[key_start - 1]))) --key_start;
      const std::size_t value_end = svg.find('"', eq + 2);
      if (value_end == std::string::npos) break;
      e.Attr[svg.substr(key_start, eq - key_start)] = svg.substr(eq + 2, value_end - eq - 2);
      i = value_end + 1;
    }
    // A self-closed text element has no content. Looking for its end tag would swallow everything
    // up to the next text's end.
    if (name == "text" && svg[close - 1] != '/') {
      const std::size_t end = svg.find("</text>", close);
      if (end == std::string::npos) break;
      e.Text = Unescape(svg.substr(close + 1, end - close - 1));
    }
    out.push_back(std::move(e));
    // Resumes after the opening tag, not after the text's content; the next search starts one
    // character past this bracket.
    at = close;
  }
  return out;
}

// The picture's width, from the svg element.
double SvgWidth(const std::string& svg) {
  const std::size_t tag = svg.find("<svg ");
  // The leading blank keeps attributes such as "stroke-width" from matching, and the check against
  // the tag's ">" keeps a later element's width from being taken for the picture's. With no width
  // the result is 1e9, which ordinary coordinates don't reach. The 8 added below is the length of
  // the searched string.
  const std::size_t width = tag == std::string::npos ? tag : svg.find(" width=\"", tag);
  if (width == std::string::npos || width > svg.find('>', tag)) return 1e9;
  return std::stod(svg.substr(width + 8));
}

// Copies the matching elements in document order. The heatmap test relies on that order when it
// compares neighbouring legend entries.
std::vector<Element> With(const std::vector<Element>& all, const std::string& cls) {
  std::vector<Element> out;
  for (const Element& e : all) {
    if (e.Is(cls)) out.push_back(e);
  }
  return out;
}

// A text's box from the widths measured on the faces the charts name
// (IPAPGothic, and DejaVu Sans where a browser falls back): at most 0.64 em
// for a digit or a small letter, 0.76 em for a capital, 0.95 em for M, W,
// m, w and %, 1 em for Japanese and any other character; bold 8% wider.
// Up 0.8 em from the baseline, down 0.2 em.
struct Box {
  // SVG's y grows downwards, so Y0 is the top edge and Y1 the bottom one.
  double X0, Y0, X1, Y1;
  std::string Text;
};

Box TextBoxOf(const Element& t) {
  const double size = t.Attr.count("font-size") ? t.Num("font-size") : 13;
  double em = 0;
  for (std::size_t i = 0; i < t.Text.size();) {
    const auto b = static_cast<unsigned char>(t.Text[i]);
    if (b < 0x80) {
      em += std::string("MWmw%").find(char(b)) != std::string::npos ? 0.95 : std::isupper(b) ? 0.76 : 0.64;
      ++i;
    } else {
      em += 1;
      // Skips UTF-8 continuation bytes, whose top two bits are 10, so a three-byte character
      // counts as one em and not three.
      for (++i; i < t.Text.size() && (static_cast<unsigned char>(t.Text[i]) & 0xC0) == 0x80; ++i) {
      }
    }
  }
  // The presence of a font-weight attribute is what counts as bold; its value is not read.
  const double w = em * size * (t.Attr.count("font-weight") ? 1.08 : 1.0);
  const std::string anchor = t.Attr.count("text-anchor") ? t.Attr.at("text-anchor") : "start";
  const double x = t.Num("x"), y = t.Num("y");
  // The anchor decides which part of the text sits at x: its middle, its end or, as SVG has it by
  // default, its start.
  const double x0 = anchor == "middle" ? x - w / 2 : anchor == "end" ? x - w : x;
  return {x0, y - 0.8 * size, x0 + w, y + 0.2 * size, t.Text};
}

// Every pair of texts that overlap, and every text that leaves the picture.
std::vector<std::string> Collisions(const std::string& svg) {
  const std::vector<Element> all = Parse(svg);
  const double width = SvgWidth(svg);
  std::vector<Box> boxes;
  std::vector<std::string> faults;
  for (const Element& e : all) {
    if (e.Name != "text") continue;
    const Box b = TextBoxOf(e);
    if (b.X0 < 0 || b.X1 > width) faults.push_back("outside the picture: " + b.Text);
    for (const Box& o : boxes) {
      // Strict comparisons let boxes that merely touch pass. Each text is held against the earlier
      // ones only, so a clashing pair is reported once.
      if (b.X0 < o.X1 && o.X0 < b.X1 && b.Y0 < o.Y1 && o.Y0 < b.Y1) faults.push_back(o.Text + " | " + b.Text);
    }
    boxes.push_back(b);
  }
  return faults;
}

// All seasons start from 50000, the same balance that the paths in SpreadSeasons and the bands in
// BandOverDays start from.
SeasonResult Season(int64_t fall, int64_t final_pn, int64_t drawdown, bool beyond = false) {
  SeasonResult s;
  s.StartPN = 50000;
  s.Fall = fall;
  s.FinalPN = final_pn;
  s.Drawdown = drawdown;
  s.StakeBeyondRange = beyond;
  return s;
}

// Seasons whose falls spread over five decades, most of them ending a little
// ahead and a few far behind, with their day-end balances.
SimulationResult SpreadSeasons(int n, int beyond) {
  SimulationResult r;
  for (int i = 0; i < n; ++i) {
    // Falls grow with i from 2000 towards 200 million; with n = 1000, season 500 falls 2000 *
    // 10^2.5 = 632,456. Since they only grow, the last season has the worst fall, which the ruin
    // curve tests depend on.
    const int64_t fall = int64_t(std::llround(2000 * std::pow(10.0, 5.0 * i / n)));
    // The first nine tenths end between 200,000 and 209,600. The last tenth end at the start minus
    // their fall, far below zero, and form the tail of the final balances.
    const int64_t final_pn = i < n * 9 / 10 ? 50000 + 100 * (i % 97) + 150000 : 50000 - fall;
    // The flagged seasons are the last ones, those with the largest falls. The drawdown exceeds
    // the fall by up to 12,000.
    r.Seasons.push_back(Season(fall, final_pn, fall + 1000 * (i % 13), i >= n - beyond));
    std::vector<int64_t> path;
    for (int d = 1; d <= 40; ++d) {
      // Seasons 7, 57, 107 and so on crash on day 20 alone; otherwise balances climb by 1000 to
      // 1400 a day. The paths are made independently of FinalPN, so the two don't agree at the end
      // of a season.
      path.push_back(i % 50 == 7 && d == 20 ? 50000 - 100 * fall : 50000 + d * (1000 + 10 * (i % 41)));
    }
    r.Paths.push_back(path);
  }
  return r;
}

// Days must match the 40 balances per path that SpreadSeasons makes. The title mixes multi-byte
// and ASCII characters, so both width rules of TextBoxOf are used.
std::string ChartOf(const SimulationResult& r, std::vector<int64_t> bankrolls) {
  SimulationChartInput input;
  input.Title = "\xE3\x82\xB7\xE3\x83\xBC\xE3\x82\xBA\xE3\x83\xB3 test seasons";
  input.Subtitle = "Group3";
  input.Days = 40;
  input.Bankrolls = std::move(bankrolls);
  return SimulationChart(r, input);
}

// The value at x on a log axis given by its ticks (value, x).
double LogValueAt(const std::vector<std::pair<double, double>>& ticks, double x) {
  const auto& [v0, x0] = ticks.front();
  const auto& [v1, x1] = ticks.back();
  return std::pow(10.0, std::log10(v0) + (x - x0) / (x1 - x0) * (std::log10(v1) - std::log10(v0)));
}

// The pairs are sorted by value, so front and back are the lowest and highest tick in whatever
// order they were drawn.
std::vector<std::pair<double, double>> Ticks(const std::vector<Element>& all, const std::string& cls,
                                             const std::string& coordinate) {
  std::vector<std::pair<double, double>> ticks;
  for (const Element& e : With(all, cls)) ticks.emplace_back(e.Num("data-value"), e.Num(coordinate));
  std::sort(ticks.begin(), ticks.end());
  return ticks;
}

// Expects "x,y" pairs parted by blanks; the stream skips the blanks and comma takes the one
// character between the numbers. A polyline without points throws from at().
std::vector<std::pair<double, double>> Points(const Element& polyline) {
  std::vector<std::pair<double, double>> points;
  std::istringstream in(polyline.Attr.at("points"));
  double x, y;
  char comma;
  while (in >> x >> comma >> y) points.emplace_back(x, y);
  return points;
}

// Runs the real program for its replay, simulation and sweep charts, then draws a few extreme
// results directly through ChartOf.
TEST(SimChart, NoTextOfAnyChartCoversAnother) {
  e2e::TempFolder dir;
  const std::string ini = std::string(KORVU_SOURCE_DIR) + "/examples/KorvuG.ini";
  const std::string races = std::string(KORVU_SOURCE_DIR) + "/examples/races.csv";
  // The chart's file name must be the last argument of each run, because the loop uses args.back()
  // to find the picture and to name the failure. In the crowded run, bankrolls 1000 to 1200 lie
  // within 0.08 of a decade on an axis that must also hold 5,000,000, which forces their labels
  // together.
  const std::vector<std::vector<std::string>> runs = {
      {"--ini", ini, "--group", "3", races, "--chart", "replay.svg"},
      {"--ini", ini, "--group", "3", "--simulate", "2000", "--fit", races, "--bankroll", "50000,200000", "--seed",
       "7", "--quiet", "--chart", "simulate.svg"},
      {"--ini", ini, "--group", "3", "--simulate", "300", "--days", "30", "--fit", races, "--bankroll",
       "1000,1100,1200,5000000", "--seed", "3", "--quiet", "--chart", "crowded.svg"},
      {"--ini", ini, "--group", "3", "--simulate", "100", "--fit", races, "--bankroll", "200000", "--seed", "7",
       "--quiet", "--sweep", "plus=100,200,300,500,1000,2000", "--sweep", "min-odd=1.5:3.5:0.5", "--chart",
       "sweep.svg"},
      {"--ini", ini, "--group", "3", "--simulate", "50", "--fit", races, "--seed", "7", "--quiet", "--sort",
       "profit", "--sweep", "plus=100,2000", "--sweep", "min-odd=1.5,3.5", "--sweep", "popularity=2", "--chart",
       "profit.svg"},
  };
  for (const auto& args : runs) {
    const e2e::RunResult r = sim_test::RunSim(args, dir.Path());
    ASSERT_EQ(r.status, 0) << args.back() << ": " << r.err;
    const std::string svg = e2e::ReadBytes(dir.Path() / args.back()).value_or("");
    // An unreadable file becomes an empty string above and has no collisions at all, so without
    // this count a chart that was never written would pass.
    ASSERT_GT(Parse(svg).size(), 20u) << args.back();
    EXPECT_EQ(Collisions(svg), std::vector<std::string>{}) << args.back();
  }
  // Seasons beyond the 32-bit range, seasons all alike, a single season.
  SimulationResult alike;
  // Equal seasons leave the data's range without any width.
  for (int i = 0; i < 50; ++i) alike.Seasons.push_back(Season(30000, 60000, 30000));
  SimulationResult one;
  // A fall of 0 has no logarithm, so this season has no natural place on the ruin curve's axis.
  one.Seasons.push_back(Season(0, 50000, 0));
  for (const auto& [name, chart] : std::vector<std::pair<std::string, std::string>>{
           {"beyond", ChartOf(SpreadSeasons(400, 30), {50000, 60000, 70000})},
           {"alike", ChartOf(alike, {30000})},
           {"one", ChartOf(one, {})}}) {
    EXPECT_EQ(Collisions(chart), std::vector<std::string>{}) << name;
  }
}

TEST(SimChart, TheRuinCurveReadsFromEachBankrollOnALogAxisUpToTheWorstFall) {
  const SimulationResult r = SpreadSeasons(1000, 0);
  const std::vector<int64_t> bankrolls = {50000, 200000, 3000000};
  const std::vector<Element> all = Parse(ChartOf(r, bankrolls));
  // The ruin panel's ticks come before the histograms'.
  std::vector<std::pair<double, double>> ruin_ticks;
  // Both the ruin panel and the histograms use the class "xtick"; the height 420 separates the
  // upper panel from the lower ones.
  for (const Element& e : all) {
    if (e.Is("xtick") && e.Num("y") < 420) ruin_ticks.emplace_back(e.Num("data-value"), e.Num("x"));
  }
  std::sort(ruin_ticks.begin(), ruin_ticks.end());
  ASSERT_GE(ruin_ticks.size(), 4u);
  EXPECT_LT(ruin_ticks.front().first, 50000);
  // Logarithmic: the ticks at the powers of ten are evenly spaced.
  std::vector<double> decades;
  for (const auto& [v, x] : ruin_ticks) {
    // Keeps the ticks whose log10 is a whole number: 100,000 gives 5 and stays, 200,000 gives 5.30
    // and is left out.
    if (std::fabs(std::log10(v) - std::round(std::log10(v))) < 1e-9) decades.push_back(x);
  }
  ASSERT_GE(decades.size(), 3u);
  for (std::size_t i = 2; i < decades.size(); ++i) {
    EXPECT_NEAR(decades[i] - decades[i - 1], decades[1] - decades[0], 0.2);
  }
  const auto markers = With(all, "bankroll");
  ASSERT_EQ(markers.size(), bankrolls.size());
  for (const Element& m : markers) {
    const double b = m.Num("data-value"), x = m.Num("x1");
    // Finds the first tick above the bankroll, which needs ruin_ticks sorted. The two assertions
    // below make sure that there is a tick on either side before std::prev and the dereference.
    const auto above = std::find_if(ruin_ticks.begin(), ruin_ticks.end(), [&](const auto& t) { return t.first > b; });
    ASSERT_NE(above, ruin_ticks.begin()) << b;
    ASSERT_NE(above, ruin_ticks.end()) << b;
    // If the tick below equals the bankroll, the marker may sit up to 0.05 left of it through
    // rounding; otherwise it must lie at least 0.05 to its right.
    EXPECT_GE(x, std::prev(above)->second - (std::prev(above)->first == b ? 0.05 : -0.05)) << b;
    EXPECT_LT(x, above->second) << b;
    // Compares the ratio rather than the difference, so the 1% tolerance means the same at 50,000
    // as at 3,000,000.
    EXPECT_NEAR(LogValueAt(ruin_ticks, x) / b, 1, 0.01) << b;
  }
  // Each bankroll's label gives its own share of ruined seasons.
  const auto labels = With(all, "bankroll-label");
  ASSERT_EQ(labels.size(), bankrolls.size());
  for (int64_t b : bankrolls) {
    // A season is ruined only when its fall exceeds the bankroll. For 200,000, season 400 falls
    // exactly that much and survives; seasons 401 to 999 are ruined, 599 of 1000, so the label
    // must say "59.90%".
    const auto ruined = std::count_if(r.Seasons.begin(), r.Seasons.end(), [&](const SeasonResult& s) { return s.Fall > b; });
    char share[32];
    std::snprintf(share, sizeof share, "%.2f%%", 100.0 * double(ruined) / double(r.Seasons.size()));
    // Bankroll and share must stand in the same label, so shares swapped between two bankrolls
    // fail.
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](const Element& e) {
      return e.Text.find(sim::Grouped(b)) != std::string::npos && e.Text.find(share) != std::string::npos;
    })) << b << " " << share;
  }
  // The curve reaches the worst fall.
  const auto curve = With(all, "ruin-curve");
  ASSERT_EQ(curve.size(), 1u);
  const double worst = double(r.Seasons.back().Fall);
  EXPECT_GE(LogValueAt(ruin_ticks, Points(curve[0]).back().first), worst);
  // The 5% and 1% lines are drawn.
  EXPECT_EQ(With(all, "ruin-line").size(), 2u);
  EXPECT_TRUE(With(all, "beyond").empty());
}

TEST(SimChart, SeasonsBeyondThe32BitRangeAreSaidAndTheCurveStopsAtTheirShare) {
  const SimulationResult r = SpreadSeasons(400, 30);
  const std::vector<Element> all = Parse(ChartOf(r, {50000}));
  const auto beyond = With(all, "beyond");
  ASSERT_EQ(beyond.size(), 1u);
  EXPECT_NE(beyond[0].Text.find("30 of 400"), std::string::npos) << beyond[0].Text;
  // The probability axis: the curve's last point is their share, 7.5%, not 0.
  std::vector<std::pair<double, double>> pticks;
  for (const Element& e : With(all, "ytick")) {
    // Only the ticks with a percent sign belong to the probability axis; "5%" is read as 0.05.
    // Taking 4 from y goes back from the text's baseline to the height of the line it labels.
    if (e.Text.find('%') != std::string::npos) pticks.emplace_back(std::strtod(e.Text.c_str(), nullptr) / 100, e.Num("y") - 4);
  }
  std::sort(pticks.begin(), pticks.end());
  ASSERT_GE(pticks.size(), 3u);
  const auto end = Points(With(all, "ruin-curve").at(0)).back();
  // The probability axis is logarithmic too, so the same helper reads it from the y coordinates.
  EXPECT_NEAR(LogValueAt(pticks, end.second), 30.0 / 400, 0.002);
  // No tick or curve point stands for a fall beyond the worst finite one.
  std::vector<std::pair<double, double>> ruin_ticks;
  for (const Element& e : With(all, "xtick")) {
    if (e.Num("y") < 420) ruin_ticks.emplace_back(e.Num("data-value"), e.Num("x"));
  }
  std::sort(ruin_ticks.begin(), ruin_ticks.end());
  // Seasons 370 to 399 are flagged, so 369 is the last finite one, with a fall of about 82
  // million. The flagged ones go up to about 194 million, and a curve drawn to them would pass the
  // 10% allowance.
  const double worst_finite = double(r.Seasons[400 - 31].Fall);
  EXPECT_LT(LogValueAt(ruin_ticks, end.first), 1.1 * worst_finite);
}

// The lowest and highest of a percentile band's edges over the days.
std::pair<double, double> BandOverDays(const SimulationResult& r, double low, double high) {
  double lo = 50000, hi = 50000;  // the start is on the axis
  const std::size_t n = r.Paths.size();
  for (std::size_t d = 0; d < r.Paths[0].size(); ++d) {
    std::vector<double> column;
    for (const auto& p : r.Paths) column.push_back(double(p[d]));
    std::sort(column.begin(), column.end());
    lo = std::min(lo, column[std::size_t(low * double(n))]);
    hi = std::max(hi, column[std::size_t(high * double(n))]);
  }
  return {lo, hi};
}

TEST(SimChart, TheBalanceFanIsScaledToItsBandsAndSaysWhatEachHolds) {
  // One season in 50 falls far on day 20; in the second case one in 8 stays
  // far down from day 5, so that the 5-95% band is many times the middle's.
  SimulationResult crashes = SpreadSeasons(500, 0);
  // Every eighth season makes 63 of 500, or 12.6%: enough to drag the 5% edge down, too few to
  // reach the 25% edge.
  for (std::size_t s = 0; s < crashes.Paths.size(); s += 8) {
    for (std::size_t d = 4; d < 40; ++d) crashes.Paths[s][d] = -50'000'000 - int64_t(s) * 1000;
  }
  // The last value tells which band the axis must cover: 5–95% if true, 25–75% if false. In the
  // first case 10 of 500 seasons crash, 2%, so only the 1% edge goes down with them and has to be
  // noted as off the axis.
  for (const auto& [name, r, outer] : std::vector<std::tuple<std::string, SimulationResult, bool>>{
           {"one in 50 falls", SpreadSeasons(500, 0), true}, {"one in 8 ruined", crashes, false}}) {
    const std::vector<Element> all = Parse(ChartOf(r, {}));
    const auto middle = BandOverDays(r, 0.25, 0.75), nine = BandOverDays(r, 0.05, 0.95);
    const auto ticks = Ticks(all, "fan-tick", "y");
    ASSERT_GE(ticks.size(), 3u) << name;
    const double axis_lo = ticks.front().first, axis_hi = ticks.back().first;
    const auto& [lo, hi] = outer ? nine : middle;
    EXPECT_LE(axis_lo, lo) << name;
    EXPECT_GE(axis_hi, hi) << name;
    // Not stretched beyond: the band it is scaled to fills at least a third.
    EXPECT_LT(axis_hi - axis_lo, 3 * (hi - lo)) << name;
    std::string off;
    for (const Element& e : With(all, "off-axis")) off += e.Text;
    EXPECT_NE(off.find(outer ? "1% edge down to" : "5% edge down to"), std::string::npos) << name << ": " << off;
    std::string legend;
    for (const Element& e : With(all, "legend")) legend += e.Text + "\n";
    // The literals are split after the dash because a hex escape takes in every hex digit that
    // follows it; unsplit, "\x93" would swallow the 7 of 75.
    for (const char* band : {"25%\xE2\x80\x93" "75%", "5%\xE2\x80\x93" "95%", "1%\xE2\x80\x93" "99%", "median"}) {
      EXPECT_NE(legend.find(band), std::string::npos) << band << " in\n" << legend;
    }
  }
}

// Values that put most seasons in one bar of a histogram over their whole range.
std::vector<double> Sorted(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(SimChart, HistogramBinsShowTheBulkWithTheTailsInEndBins) {
  std::vector<std::pair<std::string, std::vector<double>>> cases;
  std::vector<double> v;
  for (int i = 0; i < 1000; ++i) v.push_back(i);
  cases.emplace_back("uniform", v);
  v.clear();
  for (int i = 0; i < 1000; ++i) v.push_back(i < 950 ? 200000 + 37 * i : -2e9 + 1e6 * i);
  cases.emplace_back("95% near, 5% three billion away", v);
  v.clear();
  for (int i = 0; i < 2000; ++i) v.push_back(std::floor(1000 * std::exp(6.0 * i / 2000) * (1 + (i % 7) * 0.01)));
  cases.emplace_back("long right tail", v);
  v.clear();
  // A bar with 60% of the seasons can't be avoided here, as no bin edge can divide equal values.
  for (int i = 0; i < 1000; ++i) v.push_back(i < 600 ? 0 : 1e6 * i);
  cases.emplace_back("60% at one value", v);
  v.clear();
  for (int i = 0; i < 1000; ++i) v.push_back(std::floor(2000 * std::pow(10.0, 5.0 * i / 1000)));
  cases.emplace_back("even over five decades", v);
  cases.emplace_back("all equal", std::vector<double>(300, 42));
  v.clear();
  // Twenty of the 500 values are infinite and can't lie in a bin with finite edges.
  for (int i = 0; i < 500; ++i) v.push_back(i < 480 ? 1000 * (i % 60) : HUGE_VAL);
  cases.emplace_back("beyond the 32-bit range", v);
  for (auto& [name, values] : cases) {
    const std::vector<double> sorted = Sorted(values);
    // ChooseBins gets its values in ascending order, and the binary searches below need the same
    // order.
    const sim::HistogramBins bins = sim::ChooseBins(sorted);
    const double n = double(sorted.size());
    ASSERT_EQ(bins.Counts.size() + 1, bins.Edges.size()) << name;
    int64_t inside = 0;
    for (std::size_t i = 0; i < bins.Counts.size(); ++i) {
      const double from = bins.Edges[i], to = bins.Edges[i + 1];
      // Bins are half-open: a value on an edge counts in the bin that starts there, never in both.
      const auto first = std::lower_bound(sorted.begin(), sorted.end(), from);
      const auto last = std::lower_bound(sorted.begin(), sorted.end(), to);
      ASSERT_EQ(bins.Counts[i], last - first) << name << " bin " << i;
      inside += bins.Counts[i];
      // A bin may hold more than a quarter of the seasons only if all its values are equal. As the
      // range is sorted, comparing its first and last value settles that.
      if (double(bins.Counts[i]) > 0.25 * n) {
        EXPECT_EQ(*first, *(last - 1)) << name << ": bin " << from << " to " << to << " holds " << bins.Counts[i];
      }
    }
    EXPECT_EQ(bins.Below, std::lower_bound(sorted.begin(), sorted.end(), bins.Edges.front()) - sorted.begin()) << name;
    // Together the bins and the two tails must account for every value exactly once.
    EXPECT_EQ(inside + bins.Below + bins.Above, int64_t(n)) << name;
    // The tails may hold a fifth of the values, with room for the 20 infinite ones on top: 100 +
    // 20 of 500 in that case.
    EXPECT_LE(double(bins.Below + bins.Above), 0.2 * n + (sorted.back() == HUGE_VAL ? 20 : 0)) << name;
  }
}

TEST(SimChart, TheHistogramsDrawnHoldWhatTheirLabelsSay) {
  const SimulationResult r = SpreadSeasons(1000, 12);
  const std::vector<Element> all = Parse(ChartOf(r, {50000}));
  std::vector<double> finals, drawdowns;
  for (const SeasonResult& s : r.Seasons) {
    finals.push_back(double(s.FinalPN));
    drawdowns.push_back(s.DrawdownFigure());
  }
  const double mid = 530;  // the final balance on the left, the drawdown on the right
  for (const auto& [name, values] : {std::make_pair(std::string("final"), Sorted(finals)),
                                     std::make_pair(std::string("drawdown"), Sorted(drawdowns))}) {
    int64_t total = 0;
    int tails = 0;
    for (const Element& bin : With(all, "bin")) {
      // Both histograms share the class "bin", so the side of the picture decides which one a bar
      // belongs to.
      if ((bin.Num("x") < mid) != (name == "final")) continue;
      // An end bin may leave out its outer bound, which is then read as open to infinity on that
      // side.
      const double from = bin.Attr.count("data-from") ? bin.Num("data-from") : -HUGE_VAL;
      const double to = bin.Attr.count("data-to") ? bin.Num("data-to") : HUGE_VAL;
      const auto first = std::lower_bound(values.begin(), values.end(), from);
      // lower_bound for infinity would stop before infinite values; going to the end counts them
      // in the open bin on the right.
      const auto last = to == HUGE_VAL ? values.end() : std::lower_bound(values.begin(), values.end(), to);
      EXPECT_EQ(bin.Num("data-count"), double(last - first)) << name << " " << from << " to " << to;
      if (bin.Num("data-count") > 0.25 * double(values.size())) {
        EXPECT_EQ(*first, *(last - 1)) << name << " " << from << " to " << to;
      }
      total += int64_t(bin.Num("data-count"));
      tails += bin.Is("tail");
    }
    EXPECT_EQ(total, int64_t(values.size())) << name;
    EXPECT_GE(tails, 1) << name;
  }
  // The end bins say their ranges.
  EXPECT_GE(With(all, "tail-label").size(), 2u);
}

// Derives each measure from the ruin alone, so rows with equal ruin have identical values in all
// of them. A ruin of 0.742 gives a median of -22,600, a drawdown of 74.2 million and a profit of
// -1.71 million; above 0.95 the drawdown is infinite.
SweepRow RuinRow(std::string plus, std::string min_odd, double ruin) {
  SweepRow row;
  row.Values = {std::move(plus), std::move(min_odd)};
  row.Ruin = sim::Interval{ruin, ruin, ruin, {}};
  row.MedianFinal = 200000 - 300000 * ruin;
  row.P99Drawdown = ruin > 0.95 ? HUGE_VAL : 1e8 * ruin;
  row.Profit.Value = -5e6 * ruin + 2e6;
  return row;
}

std::string HeatmapOf(const std::vector<SweepRow>& rows, SweepMeasure measure) {
  HeatmapInput input;
  input.Title = "korvu-sim sweep";
  input.Axes = {{"plus", {}}, {"min-odd", {}}};
  for (const SweepRow& r : rows) {
    // Collects each axis' values from the rows, without duplicates and in the order they first
    // appear.
    for (int a = 0; a < 2; ++a) {
      auto& values = input.Axes[std::size_t(a)].Values;
      if (std::find(values.begin(), values.end(), r.Values[std::size_t(a)]) == values.end()) {
        values.push_back(r.Values[std::size_t(a)]);
      }
    }
  }
  input.Rows = rows;
  // CellTexts runs parallel to Rows, one text per row at the same index.
  for (const SweepRow& r : rows) input.CellTexts.push_back("cell " + r.Values[0] + "/" + r.Values[1]);
  input.Measure = measure;
  input.Bankroll = 200000;
  return sim::SweepHeatmap(input);
}

TEST(SimHeatmap, EveryCellHasItsLegendColourOnOneFixedScaleForEverySweep) {
  // Two sweeps: in the first 74.2% is the best ruin, in the second the worst.
  const std::vector<SweepRow> high = {RuinRow("100", "2.0", 0.742), RuinRow("100", "3.0", 0.80),
                                      RuinRow("500", "2.0", 0.93), RuinRow("500", "3.0", 0.999)};
  const std::vector<SweepRow> low = {RuinRow("100", "2.0", 0.004), RuinRow("100", "3.0", 0.05),
                                     RuinRow("500", "2.0", 0.30), RuinRow("500", "3.0", 0.742)};
  for (const SweepMeasure measure :
       {SweepMeasure::kRuin, SweepMeasure::kMedian, SweepMeasure::kDrawdown, SweepMeasure::kProfit}) {
    std::map<double, std::string> colour_of[2];  // value -> fill, in each sweep
    for (int sweep = 0; sweep < 2; ++sweep) {
      const std::vector<SweepRow>* rows = sweep == 0 ? &high : &low;
      const std::string svg = HeatmapOf(*rows, measure);
      EXPECT_EQ(Collisions(svg), std::vector<std::string>{}) << int(measure);
      const std::vector<Element> all = Parse(svg);
      const auto legend = With(all, "legend");
      ASSERT_GE(legend.size(), 5u);
      // Also requires the legend to be drawn in order, each entry starting exactly where the one
      // before it ends.
      for (std::size_t k = 1; k < legend.size(); ++k) {  // one scale without gaps
        EXPECT_EQ(legend[k].Num("data-from"), legend[k - 1].Num("data-to")) << int(measure) << " " << k;
      }
      if (measure == SweepMeasure::kRuin) {
        EXPECT_EQ(legend.front().Num("data-from"), 0);
        EXPECT_EQ(legend.back().Num("data-to"), 1);
      }
      const auto cells = With(all, "cell");
      ASSERT_EQ(cells.size(), rows->size());
      for (const Element& cell : cells) {
        const double v = cell.Num("data-value");
        // An entry holds its lower bound but not its upper one, except for the last, which holds
        // both. The separate test for the lower bound lets an infinite value match an entry that
        // starts at infinity, where "less than the upper bound" can't be true. Comparing addresses
        // works because find_if passes the vector's own elements.
        const auto in = std::find_if(legend.begin(), legend.end(), [&](const Element& l) {
          return (v >= l.Num("data-from") && v < l.Num("data-to")) || v == l.Num("data-from") ||
                 (&l == &legend.back() && v == l.Num("data-to"));
        });
        ASSERT_NE(in, legend.end()) << int(measure) << " " << v;
        EXPECT_EQ(cell.Attr.at("fill"), in->Attr.at("fill")) << int(measure) << " " << v;
        colour_of[sweep][v] = cell.Attr.at("fill");
      }
      // Each cell holds its row's value and text.
      for (const SweepRow& row : *rows) {
        const double v = sim::HeatValue(row, measure);
        // Exact equality requires data-value to be written with enough digits to read back as the
        // same double.
        EXPECT_TRUE(std::any_of(cells.begin(), cells.end(), [&](const Element& c) { return c.Num("data-value") == v; }))
            << int(measure) << " " << v;
      }
      std::string texts;
      for (const Element& e : With(all, "cell-text")) texts += e.Text + "\n";
      EXPECT_NE(texts.find("cell 500/3.0"), std::string::npos) << texts;
    }
    // The same value, best in one sweep and worst in the other, one colour.
    const double shared = sim::HeatValue(high[0], measure);
    // Both rows were built with a ruin of 0.742, so this only guards the test's own data before
    // the colours are compared.
    ASSERT_EQ(shared, sim::HeatValue(low[3], measure));
    EXPECT_EQ(colour_of[0].at(shared), colour_of[1].at(shared)) << int(measure);
  }
}

TEST(SimHeatmap, WhereMoreSettingsVaryACellShowsTheBestCombinationWithItsTwoValues) {
  HeatmapInput input;
  input.Title = "korvu-sim sweep";
  input.Axes = {{"plus", {"100", "200"}}, {"min-odd", {"2.0"}}, {"maxstep", {"5", "30"}}};
  // Best first, as the sweep sorts them.
  for (const auto& [plus, step, ruin] : std::vector<std::tuple<std::string, std::string, double>>{
           {"100", "30", 0.2}, {"200", "5", 0.6}, {"100", "5", 0.7}, {"200", "30", 0.9}}) {
    SweepRow row = RuinRow(plus, "2.0", ruin);
    row.Values.push_back(step);
    input.Rows.push_back(row);
    input.CellTexts.push_back(plus + " maxstep " + step);
  }
  input.Measure = SweepMeasure::kRuin;
  const std::vector<Element> all = Parse(sim::SweepHeatmap(input));
  std::vector<std::string> texts;
  for (const Element& e : With(all, "cell-text")) texts.push_back(e.Text);
  std::sort(texts.begin(), texts.end());
  // For plus 100 the ruin 0.2 at step 30 beats 0.7 at step 5; for plus 200 the 0.6 at step 5 beats
  // 0.9 at step 30. Comparing whole lists also shows that no further cells are drawn.
  EXPECT_EQ(texts, (std::vector<std::string>{"100 maxstep 30", "200 maxstep 5"}));
  std::vector<double> values;
  for (const Element& e : With(all, "cell")) values.push_back(e.Num("data-value"));
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, (std::vector<double>{0.2, 0.6}));
}

}  // namespace
}  // namespace korvu
