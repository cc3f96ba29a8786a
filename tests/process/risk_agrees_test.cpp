// KorvuEnvSet --risk held against korvu-sim: the risk view's figures for a
// group's settings are korvu-sim's own for the same settings, seed and
// seasons, given the options RiskCommandLine names (the default odds, or
// the odds korvu-sim fits from the same journal). And the report that
// WriteRiskReport has korvu-sim write holds the same figures.
#include <gtest/gtest.h>

#include <regex>

#include "base/SjisUtf8.h"
#include "e2e_support.h"
#include "env/posix/PosixEnv.h"
#include "envset/Risk.h"
#include "envset/SettingsModel.h"
#include "envset/risk_support.h"

namespace korvu::e2e {
namespace {

// The figures both programs give, as texts.
struct Figures {
  std::string ruin, ruin_low, ruin_high;  // of the bankroll asked about
  std::string b5, b5_low, b5_high, b1, b1_low, b1_high;
  std::string median, profit;  // profit: the value and its interval, or why none
};

std::string Match(const std::string& text, const std::string& pattern, int group = 1) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(pattern))) return "(missing: " + pattern + ")";
  return m[group].str();
}

// KorvuEnvSet's lines (UTF-8 on Linux).
Figures EnvSetFigures(const std::string& out) {
  Figures f;
  const std::string ruin = "確率は ([0-9.]+%)（([0-9.]+%)～([0-9.]+%)）";
  f.ruin = Match(out, ruin, 1);
  f.ruin_low = Match(out, ruin, 2);
  f.ruin_high = Match(out, ruin, 3);
  const std::string b = "を PCT に抑える残高: ([0-9,]+) 円 \\(95%区間 ([0-9,]+)～([^)]+)\\)";
  f.b5 = Match(out, std::regex_replace(b, std::regex("PCT"), "5%"), 1);
  f.b5_low = Match(out, std::regex_replace(b, std::regex("PCT"), "5%"), 2);
  f.b5_high = Match(out, std::regex_replace(b, std::regex("PCT"), "5%"), 3);
  f.b1 = Match(out, std::regex_replace(b, std::regex("PCT"), "1%"), 1);
  f.b1_low = Match(out, std::regex_replace(b, std::regex("PCT"), "1%"), 2);
  f.b1_high = Match(out, std::regex_replace(b, std::regex("PCT"), "1%"), 3);
  for (int k = 0; k < 2; ++k) {
    // Beyond the 32-bit range, in either program's words.
    if (out.find(std::string("を ") + (k == 0 ? "5%" : "1%") + " に抑える残高: 32 ビット") != std::string::npos) {
      (k == 0 ? f.b5 : f.b1) = (k == 0 ? f.b5_low : f.b1_low) = (k == 0 ? f.b5_high : f.b1_high) = "beyond";
    }
  }
  for (std::string* high : {&f.b5_high, &f.b1_high}) {
    if (high->rfind("32 ビットの範囲外", 0) == 0) *high = "beyond";
  }
  f.median = Match(out, "最終残高の中央値: (-?[0-9,]+) 円");
  const std::string profit = Match(out, "期待損益: 1シーズン ([^\n]*)");
  if (profit.find("信頼できない") != std::string::npos) {
    f.profit = Match(profit, "^(-?[0-9,]+) 円") + " unreliable " +
               Match(profit, "最も大きい ([0-9,]+) シーズン") + " " + Match(profit, "の ([0-9]+%) を占め");
  } else {
    const std::string p = "^(-?[0-9,]+) 円 \\(95%区間 (-?[0-9,]+)～(-?[0-9,]+)\\)";
    f.profit = Match(profit, p, 1) + " " + Match(profit, p, 2) + " " + Match(profit, p, 3);
  }
  return f;
}

// korvu-sim's report text.
Figures SimFigures(const std::string& out, int64_t bankroll) {
  Figures f;
  const std::string grouped = std::regex_replace(std::to_string(bankroll),
                                                 std::regex("(\\d)(?=(\\d{3})+$)"), "$1,");
  const std::string ruin = "bankroll " + grouped + " +([0-9.]+%)  \\(([0-9.]+%) to ([0-9.]+%)\\)";
  f.ruin = Match(out, ruin, 1);
  f.ruin_low = Match(out, ruin, 2);
  f.ruin_high = Match(out, ruin, 3);
  const std::string b = "\n  PCT +([0-9,]+)  \\(([0-9,]+) to ([^)]+)\\)";
  for (int k = 0; k < 2; ++k) {
    const std::string p = std::regex_replace(b, std::regex("PCT"), k == 0 ? "5%" : "1%");
    (k == 0 ? f.b5 : f.b1) = Match(out, p, 1);
    (k == 0 ? f.b5_low : f.b1_low) = Match(out, p, 2);
    std::string high = Match(out, p, 3);
    // The open end in words differs: the figure in it does not.
    if (high.rfind("more than the worst season's ", 0) == 0) {
      high = "最悪のシーズンの " + high.substr(29) + " 円より上 (above the worst season's " + high.substr(29);
    }
    if (high == "beyond the 32-bit range") high = "beyond";
    (k == 0 ? f.b5_high : f.b1_high) = high;
    if (out.find(std::string("\n  ") + (k == 0 ? "5%" : "1%") + "    32 ビットの範囲を超えるため計算できません") !=
        std::string::npos) {
      (k == 0 ? f.b5 : f.b1) = (k == 0 ? f.b5_low : f.b1_low) = (k == 0 ? f.b5_high : f.b1_high) = "beyond";
    }
  }
  f.median = Match(out, "final balance +(-?[0-9,]+) ");
  const std::string profit = Match(out, "expected profit per season: ([^\n]*)");
  if (profit.find("unreliable") != std::string::npos) {
    f.profit = Match(profit, "^(-?[0-9,]+) ") + " unreliable " + Match(profit, "the largest ([0-9,]+) of") + " " +
               Match(profit, "carry ([0-9]+%) of");
  } else {
    const std::string p = "^(-?[0-9,]+) \\(95% CI (-?[0-9,]+) to (-?[0-9,]+)\\)";
    f.profit = Match(profit, p, 1) + " " + Match(profit, p, 2) + " " + Match(profit, p, 3);
  }
  return f;
}

void ExpectSame(const Figures& a, const Figures& b, const std::string& what) {
  EXPECT_EQ(a.ruin, b.ruin) << what;
  EXPECT_EQ(a.ruin_low, b.ruin_low) << what;
  EXPECT_EQ(a.ruin_high, b.ruin_high) << what;
  EXPECT_EQ(a.b5, b.b5) << what;
  EXPECT_EQ(a.b5_low, b.b5_low) << what;
  EXPECT_EQ(a.b5_high, b.b5_high) << what;
  EXPECT_EQ(a.b1, b.b1) << what;
  EXPECT_EQ(a.b1_low, b.b1_low) << what;
  EXPECT_EQ(a.b1_high, b.b1_high) << what;
  EXPECT_EQ(a.median, b.median) << what;
  EXPECT_EQ(a.profit, b.profit) << what;
}

class RiskAgreesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = fs::canonical(tmp_.Path());
    envset_ = bin_ / "KorvuEnvSet.exe";
    fs::copy_file(KORVU_ENVSET_EXE, envset_);
    fs::copy_file(fs::path(KORVU_SOURCE_DIR) / "examples" / "KorvuG.ini", bin_ / "KorvuG.ini");
  }

  // The request KorvuEnvSet makes for the group of the file as saved.
  RiskRequest Request(const std::string& group, std::optional<int64_t> bankroll) {
    const SettingsModel model =
        SettingsModel::FromBytes((bin_ / "KorvuG.ini").string(), *ReadBytes(bin_ / "KorvuG.ini"));
    const GroupRow* row = model.FindGroup(group);
    EXPECT_NE(row, nullptr);
    char name[] = "korvu_tests";
    char* argv[] = {name, nullptr};
    PosixEnv env(1, argv);
    RiskRequest request = RiskRequestFor(env, (bin_ / "KorvuG.ini").string(), row->name, row->ledger, true);
    if (bankroll) request.Bankroll = *bankroll;
    return request;
  }

  // Runs both and compares; returns KorvuEnvSet's output.
  std::string Agree(const std::string& group, std::optional<int64_t> bankroll, const std::string& what) {
    std::vector<std::string> args = {"--risk", group};
    if (bankroll) args.insert(args.end(), {"--bankroll", std::to_string(*bankroll)});
    const RunResult envset = RunProgram(envset_, args, bin_);
    EXPECT_EQ(envset.status, 0) << what << "\n" << envset.err;
    const RiskRequest request = Request(group, bankroll);
    const RiskModel model = RiskModelOf(request);
    const RunResult sim =
        RunProgram(fs::path(KORVU_EXE).parent_path() / "korvu-sim", RiskCommandLine(request, model, ""), bin_);
    EXPECT_EQ(sim.status, 0) << what << "\n" << sim.err;
    ExpectSame(EnvSetFigures(envset.out), SimFigures(sim.out, request.Bankroll), what + "\n" + envset.out + "\n" + sim.out);
    // The command line KorvuEnvSet prints is the one compared.
    EXPECT_NE(envset.out.find(RiskCommandText(RiskCommandLine(request, model, ""))), std::string::npos)
        << envset.out;
    return envset.out;
  }

  TempFolder tmp_;
  fs::path bin_, envset_;
};

TEST_F(RiskAgreesTest, TheFiguresAreKorvuSimsForTheDefaultAndTheFittedOdds) {
  // The sample's Group3 (馬連 2番人気) at its balance and at a larger
  // bankroll, and Group5 (複勝, switched off: simulated as if on).
  std::string out = Agree("3", std::nullopt, "Group3 at its balance");
  EXPECT_NE(out.find("既定のモデル"), std::string::npos) << out;
  Agree("3", 5'000'000, "Group3, bankroll 5,000,000");
  Agree("5", 1000, "Group5, bankroll 1,000");
  // A group not saved yet (the window's, here the request's own): korvu-sim
  // gets its values alone, and gives the same figures as ComputeRisk.
  {
    RiskRequest request = Request("3", 100'000);
    request.Group = "\x90V";  // 新
    request.Ledger.Plus = 800;
    request.GroupInFile = false;
    const RiskModel model = RiskModelOf(request);
    const auto figures = ComputeRisk(request, model, nullptr, nullptr);
    ASSERT_TRUE(figures);
    std::string ours;
    for (const std::string& line : RiskLines(*figures)) ours += SjisToUtf8(line) + "\n";
    const auto args = RiskCommandLine(request, model, "");
    EXPECT_EQ(std::find(args.begin(), args.end(), "--ini"), args.end());
    const RunResult sim = RunProgram(fs::path(KORVU_EXE).parent_path() / "korvu-sim", args, bin_);
    EXPECT_EQ(sim.status, 0) << sim.err;
    ExpectSame(EnvSetFigures(ours), SimFigures(sim.out, 100'000), "a group not saved\n" + ours + sim.out);
  }
  // A journal with 80 of Group3's races: both fit the odds from it.
  WriteBytes(bin_ / "KorvuG-journal.csv", risk_test::JournalOf("3", risk_test::Races(80)));
  out = Agree("3", 200'000, "Group3 fitted from the journal");
  EXPECT_NE(out.find("80 レースから推定"), std::string::npos) << out;
  EXPECT_NE(out.find("--fit"), std::string::npos) << out;
}

TEST_F(RiskAgreesTest, CommandLineErrorsAreSaidAsTheOtherModesSayThem) {
  const struct {
    std::vector<std::string> args;
    int status;
    const char* said;  // on standard error
  } cases[] = {
      {{"--risk"}, 2, "--risk GROUP"},
      {{"--risk", "3", "--bankroll"}, 2, "--risk GROUP"},
      {{"--risk", "3", "--bankroll", "-5"}, 2, "'-5'"},
      {{"--risk", "3", "--days", "0"}, 2, "--days: '0'"},
      {{"--risk", "3", "--seed", "99999999999999999999"}, 2, "--seed: '99999999999999999999'"},
      {{"--risk", "3", "--colour", "red"}, 2, "--risk GROUP"},
      {{"--risk", "9"}, 1, "no such group"},
  };
  for (const auto& c : cases) {
    const RunResult r = RunProgram(envset_, c.args, bin_);
    EXPECT_EQ(r.status, c.status) << c.args.back() << "\n" << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << c.args.back() << "\n" << r.err;
    EXPECT_EQ(r.out, "") << c.args.back();
  }
  // --report: korvu-sim beside the program writes it, or is said to be missing.
  const RunResult missing = RunProgram(envset_, {"--risk", "3", "--report", "r.html"}, bin_);
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("korvu-sim が見つかりません: " + (bin_ / "korvu-sim").string()), std::string::npos)
      << missing.err;
  fs::copy_file(fs::path(KORVU_EXE).parent_path() / "korvu-sim", bin_ / "korvu-sim");
  const RunResult written = RunProgram(envset_, {"--risk", "3", "--report", "r e p.html"}, bin_);
  EXPECT_EQ(written.status, 0) << written.err;
  const auto page = ReadBytes(bin_ / "r e p.html");
  ASSERT_TRUE(page);
  EXPECT_NE(page->find("bankroll 50,000"), std::string::npos);
  EXPECT_NE(written.out.find("(korvu-sim's report written): r e p.html"), std::string::npos) << written.out;
  // A group korvu stakes nothing for.
  std::string ini = *ReadBytes(bin_ / "KorvuG.ini");
  ini.replace(ini.find("Plus=300"), 8, "Plus=0");
  WriteBytes(bin_ / "KorvuG.ini", ini);
  const RunResult r = RunProgram(envset_, {"--risk", "5"}, bin_);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Plus"), std::string::npos) << r.err;
  // The usage names the mode.
  const RunResult help = RunProgram(envset_, {"--help"}, bin_);
  EXPECT_NE(help.out.find("KorvuEnvSet --risk GROUP [--bankroll B]"), std::string::npos) << help.out;
}

TEST_F(RiskAgreesTest, TheReportKorvuSimWritesHoldsTheSameFigures) {
  // korvu-sim beside the running program (korvu_tests in the build folder).
  char name[] = "korvu_tests";
  char* argv[] = {name, nullptr};
  PosixEnv env(1, argv);
  ASSERT_EQ(KorvuSimPath(env), (fs::path(KORVU_EXE).parent_path() / "korvu-sim").string());
  const RiskRequest request = Request("3", 300'000);
  const RiskModel model = RiskModelOf(request);
  const auto figures = ComputeRisk(request, model, nullptr, nullptr);
  ASSERT_TRUE(figures);
  // A name with a blank, quotes and Japanese: one argument all the same.
  const fs::path html = bin_ / "risk report \"東京\" $(x).html";
  EXPECT_EQ(WriteRiskReport(env, request, *figures, html.string()), std::nullopt);
  const auto page = ReadBytes(html);
  ASSERT_TRUE(page);
  // The ruin of the bankroll, as the view gives it, stands in the report.
  const std::string ruin = Match(SjisToUtf8(RiskLines(*figures)[0]), "確率は ([0-9.]+%)");
  EXPECT_NE(page->find("<html"), std::string::npos);
  EXPECT_NE(page->find("bankroll 300,000"), std::string::npos);
  EXPECT_NE(page->find(ruin), std::string::npos) << ruin;
  // A report korvu-sim cannot write: its message, in Shift-JIS.
  const auto failed = WriteRiskReport(env, request, *figures, (bin_ / "no folder" / "r.html").string());
  ASSERT_TRUE(failed);
  EXPECT_NE(SjisToUtf8(*failed).find("korvu-sim が失敗しました (終了コード 2)"), std::string::npos)
      << SjisToUtf8(*failed);
}

}  // namespace
}  // namespace korvu::e2e
