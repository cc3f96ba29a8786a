// korvu-sim --report: one page that needs nothing beside itself, whose
// headline figures are the text report's own, and which a real browser
// (headless Chromium, when installed) opens without errors, with its charts
// drawn.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "sim/sim_support.h"

namespace korvu {
namespace {

using e2e::RunResult;
using e2e::TempFolder;
using sim_test::RunSim;

// Both tests start from these arguments, and the browser test edits a copy by position: index 5
// must stay the season count "300" and the last element the report's file name. Add options with
// that in mind.
const std::vector<std::string> kSimulation = {
    "--ini", std::string(KORVU_SOURCE_DIR) + "/examples/KorvuG.ini", "--group", "3", "--simulate", "300",
    "--days", "40", "--fit", std::string(KORVU_SOURCE_DIR) + "/examples/races.csv", "--bankroll",
    "50000,200000", "--seed", "7", "--quiet", "--report", "r.html"};

// The page's figures: data-key to the text shown.
std::map<std::string, std::string> Figures(const std::string& html) {
  std::map<std::string, std::string> figures;
  const std::string mark = "data-key=\"";
  // The value is taken from two characters past the key's closing quote, so data-key has to be the
  // last attribute of its tag and the text must run straight up to the next '<':
  // data-key="ahead">61%< gives "61%" under "ahead". A key met twice keeps its later value.
  for (std::size_t at = html.find(mark); at != std::string::npos; at = html.find(mark, at + 1)) {
    const std::size_t key_end = html.find('"', at + mark.size());
    const std::size_t value_end = html.find('<', key_end);
    figures[html.substr(at + mark.size(), key_end - at - mark.size())] =
        html.substr(key_end + 2, value_end - key_end - 2);
  }
  return figures;
}

// The line of the text report that holds label.
std::string LineWith(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) return "<no line with " + label + ">";
  // On the text's first line rfind finds no newline and returns npos; adding 1 wraps it to 0, the
  // start of the text.
  const std::size_t start = text.rfind('\n', at) + 1;
  return text.substr(start, text.find('\n', at) - start);
}

// Page and text report come from the same run, so their figures are compared as printed text, with
// no tolerance for rounding.
TEST(SimReport, OnePageNeedingNothingBesideItWithTheTextReportsHeadlineFigures) {
  TempFolder dir;
  const RunResult r = RunSim(kSimulation, dir.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string html = e2e::ReadBytes(dir.Path() / "r.html").value_or("");
  ASSERT_FALSE(html.empty());
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
  // Nothing to fetch: no sources, links, style imports or addresses (the
  // SVG namespace names the format, it is never fetched).
  for (const char* outside : {"src=", "href=", "<link", "url(", "@import", "https:"}) {
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
  }
  // The namespace attribute is 34 characters long, quotes included. It is cut from a copy until
  // none is left, so that any "http:" still found is a real address.
  std::string rest = html;
  for (std::size_t at; (at = rest.find("xmlns=\"http://www.w3.org/2000/svg\"")) != std::string::npos;) {
    rest.erase(at, 34);
  }
  EXPECT_EQ(rest.find("http:"), std::string::npos);
  EXPECT_NE(html.find("<svg"), std::string::npos);
  EXPECT_NE(html.find("\xE7\xA0\xB4\xE7\x94\xA3\xE7\xA2\xBA\xE7\x8E\x87 probability of ruin"), std::string::npos);

  const auto f = Figures(html);
  // Twelve is what the checks below cover: ruin and its interval for two bankrolls, bankroll and
  // its interval for two percentages, and four single figures. A figure added to the page fails
  // here until it gets a check of its own.
  ASSERT_EQ(f.size(), 12u);
  for (const char* b : {"50,000", "200,000"}) {
    std::string key = b;
    // The page's keys carry the bankroll without its comma: "50,000" becomes "ruin-50000".
    key.erase(key.find(','), 1);
    const std::string line = LineWith(r.out, "bankroll " + std::string(b) + " ");
    // The blank before and the "  (" after pin the whole figure; without them "1.2%" would also
    // match inside "11.2%".
    EXPECT_NE(line.find(" " + f.at("ruin-" + key) + "  ("), std::string::npos) << line;
    EXPECT_NE(line.find("(" + f.at("ruin-" + key + "-interval") + ")"), std::string::npos) << line;
  }
  for (const char* p : {"5", "1"}) {
    // The blanks before the number keep "5%" from matching the end of "95%".
    const std::string line = LineWith(r.out, "  " + std::string(p) + "%   ");
    EXPECT_NE(line.find(" " + f.at(std::string("bankroll-") + p) + "  ("), std::string::npos) << line;
    EXPECT_NE(line.find("(" + f.at(std::string("bankroll-") + p + "-interval") + ")"), std::string::npos) << line;
  }
  EXPECT_EQ(LineWith(r.out, "expected profit per season: "),
            "\xE6\x9C\x9F\xE5\xBE\x85\xE6\x90\x8D\xE7\x9B\x8A expected profit per season: " + f.at("profit-season"));
  EXPECT_NE(LineWith(r.out, "expected return per unit staked: ").find(": " + f.at("return-model") + " (the model's)"),
            std::string::npos);
  EXPECT_NE(LineWith(r.out, "chance of ending the season ahead: ").find(": " + f.at("ahead") + " ("),
            std::string::npos);
  EXPECT_NE(LineWith(r.out, "refused passes: ").find(": " + f.at("refused") + " seasons"),
            std::string::npos);
}

TEST(SimReport, AHeadlessBrowserOpensThePageWithoutErrorsAndDrawsItsCharts) {
  const e2e::fs::path chromium = "/usr/bin/chromium";
  if (!e2e::fs::exists(chromium)) GTEST_SKIP() << "chromium is not installed";
  TempFolder dir;
  ASSERT_EQ(RunSim(kSimulation, dir.Path()).status, 0);
  std::vector<std::string> sweep = kSimulation;
  // The file name is replaced while it is still the last element, before the sweep options are
  // appended. The season count then drops from 300 to 20.
  sweep.back() = "s.html";
  sweep[5] = "20";
  for (const char* a : {"--sweep", "plus=500,1000", "--sweep", "min-odd=1.5,2.5"}) sweep.emplace_back(a);
  ASSERT_EQ(RunSim(sweep, dir.Path()).status, 0);

  for (const char* page : {"r.html", "s.html"}) {
    const std::string url = "file://" + (dir.Path() / page).string();
    // The browser's profile goes into the test's own folder, so the run neither depends on the
    // user's profile nor changes it.
    const std::vector<std::string> headless = {"--headless", "--no-sandbox", "--disable-gpu",
                                               "--user-data-dir=" + (dir.Path() / "profile").string()};
    std::vector<std::string> dump = headless;
    // --dump-dom prints the document as it stands after loading, so the marks and figures below
    // are read from the browser's output, not from the file.
    dump.insert(dump.end(), {"--dump-dom", url});
    const RunResult dom = e2e::RunProgram(chromium, dump, dir.Path());
    ASSERT_EQ(dom.status, 0) << dom.err;
    EXPECT_NE(dom.out.find("data-drawn=\"1\""), std::string::npos) << page << ": no chart drawn";
    EXPECT_NE(dom.out.find("data-errors=\"0\""), std::string::npos) << page << ": the page met errors";
    // What the browser shows is what the file says.
    const std::string html = e2e::ReadBytes(dir.Path() / page).value_or("");
    for (const auto& [key, value] : Figures(html)) {
      // A key missing from the browser's document reads as an empty string, so it shows up as a
      // mismatch instead of throwing as at() would.
      EXPECT_EQ(Figures(dom.out)[key], value) << page << " " << key;
    }
    std::vector<std::string> shot = headless;
    // Both pages write to the same shot.png, so each picture is checked before the next page
    // replaces it.
    shot.insert(shot.end(), {"--screenshot=" + (dir.Path() / "shot.png").string(), "--window-size=1200,900", url});
    ASSERT_EQ(e2e::RunProgram(chromium, shot, dir.Path()).status, 0);
    const std::string png = e2e::ReadBytes(dir.Path() / "shot.png").value_or("");
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    // A nearly uniform picture compresses to very little, so the file's size stands in for looking
    // at the picture.
    EXPECT_GT(png.size(), 20000u) << page << ": the screenshot is nearly blank";
  }
}

}  // namespace
}  // namespace korvu
