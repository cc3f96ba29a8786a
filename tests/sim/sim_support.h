// What the korvu-sim tests share: running the built korvu-sim, reading its
// CSV output, and holding a replay to the real korvu run pass by pass.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledger/IniDocument.h"
#include "process/e2e_support.h"

namespace korvu::sim_test {

using e2e::RunProgram;
using e2e::RunResult;
using e2e::TempFolder;
using e2e::WriteBytes;

// korvu-sim is looked for in the folder that holds korvu itself, so both must be built into the
// same place. The path is worked out on the first call and then shared.
inline const e2e::fs::path& SimExe() {
  static const e2e::fs::path path = e2e::fs::path(KORVU_EXE).parent_path() / "korvu-sim";
  return path;
}

inline RunResult RunSim(const std::vector<std::string>& args, const e2e::fs::path& cwd) {
  return RunProgram(SimExe(), args, cwd);
}

// Empty parts are kept: "a,,b" gives three parts and an empty text gives one. The cells of a row
// therefore keep their positions even when one is blank, as the stake of an unstaked race is.
inline std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(sep, start);
    // On the last part at is npos; npos - start is then a huge count, which substr cuts off at the
    // end of the text.
    parts.push_back(text.substr(start, at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// The rows of the sim's --csv output, each as its cells, header dropped.
inline std::vector<std::vector<std::string>> CsvRows(const e2e::fs::path& file) {
  // A file that can't be read counts as empty and gives no rows, so callers have to check the
  // number of rows.
  std::string text = e2e::ReadBytes(file).value_or("");
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  std::vector<std::vector<std::string>> rows;
  for (std::string line : Split(text, '\n')) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The newline that ends the file leaves an empty last part, which is no row.
    if (!line.empty()) rows.push_back(Split(line, ','));
  }
  if (!rows.empty()) rows.erase(rows.begin());
  return rows;
}

namespace replay_columns {
// Columns of a replay's --csv output.
enum Col {
  kNo, kDay, kRace, kOdds, kResult, kStake, kStep, kTotalStaked, kBalanceStaked, kJudgement,
  kOutcome, kPayout, kTotal, kBalance
};

}  // namespace replay_columns

// The korvu executable, run once per pass in automatic mode, must store the
// ledger that the sim reports after every pass.
using namespace replay_columns;

// The sim replays all races in one go; korvu is then run once per row on the same KorvuG.ini,
// which carries its state from pass to pass.
inline void ExpectSameLedgersAsKorvu(const std::string& settings, const std::string& group,
                              const std::string& races_csv,
                              const std::vector<std::string>& sim_settings_args, int odds_position,
                              const std::string& races_per_day) {
  TempFolder dir;
  const e2e::fs::path korvu = e2e::InstallKorvu(dir.Path());
  e2e::fs::create_directory(dir.Path() / "vote");
  WriteBytes(dir.Path() / "KorvuG.ini", settings);
  WriteBytes(dir.Path() / "races.csv", races_csv);

  std::vector<std::string> args = sim_settings_args;
  for (const char* a : {"races.csv", "--csv", "out.csv", "--races-per-day"}) args.emplace_back(a);
  args.push_back(races_per_day);
  // The sim has to run before the first pass, because the passes change the settings file that it
  // starts from.
  const RunResult sim = RunSim(args, dir.Path());
  ASSERT_EQ(sim.status, 0) << sim.err;
  const auto rows = CsvRows(dir.Path() / "out.csv");
  ASSERT_FALSE(rows.empty());

  const std::string section = "Group" + group;
  const auto stored = [&](const char* key) {
    // The file is read afresh on each call, since every pass may have rewritten it.
    const IniDocument ini(e2e::ReadBytes(dir.Path() / "KorvuG.ini").value_or(""));
    return ini.Find(section, key).value_or("<missing>");
  };
  const auto pass = [&](int r, int rr, const std::string& h, const std::string& odds) {
    std::vector<std::string> a = {group, "SIM", "SIM", std::to_string(r), std::to_string(rr), "SIM", h};
    for (int p = 8; p <= 32; ++p) a.push_back(p == odds_position ? odds : "0.0");
    const RunResult k = RunProgram(korvu, a, dir.Path());
    ASSERT_EQ(k.status, 0) << "pass $r " << r << ": " << k.err;
  };

  std::size_t i = 0;
  while (i < rows.size()) {
    std::size_t end = i;
    while (end < rows.size() && rows[end][kDay] == rows[i][kDay]) ++end;
    for (std::size_t k = i; k < end; ++k) {
      const auto& row = rows[k];
      const int race = std::stoi(row[kRace]);
      // A pass settles the race before it and stakes on its own. The first of a day has nothing to
      // settle and gets "0.0".
      pass(race, race - 1, k == i ? "0.0" : rows[k - 1][kResult], row[kOdds]);
      SCOPED_TRACE("after the pass of row " + row[kNo]);
      EXPECT_EQ(stored("R"), row[kRace]);
      EXPECT_EQ(stored("Step"), row[kStep]);
      // Until the next pass the race is unsettled, so the staked columns apply: hand-worked row 4
      // stores Total 1500 here, and 0 once its hit is settled.
      EXPECT_EQ(stored("Total"), row[kTotalStaked]);
      EXPECT_EQ(stored("Bet"), row[kStake].empty() ? "0" : row[kStake]);
      EXPECT_EQ(stored("Odd"), row[kOdds]);
      EXPECT_EQ(stored("PN"), row[kBalanceStaked]);
    }
    // The closing pass settles the day's last race and saves the day's end.
    const auto& last = rows[end - 1];
    // Odds of "0.0" keep this pass from adding a stake of its own.
    pass(std::stoi(last[kRace]) + 1, 12, last[kResult], "0.0");
    SCOPED_TRACE("after the closing pass of day " + last[kDay]);
    EXPECT_EQ(stored("Total"), last[kTotal]);
    EXPECT_EQ(stored("PN"), last[kBalance]);
    if (last[kOutcome] == "hit") {
      EXPECT_EQ(stored("Step"), "0");
    }
    i = end;
  }
}

}  // namespace korvu::sim_test
