// Many passes of the real korvu executable at once on one settings file: every
// group keeps exactly the keys its own pass computed, every line that no pass
// writes stays byte for byte, and every instruction file is whole. Two passes
// for the same group at once leave the result of one of them, never a mix.
#include <gtest/gtest.h>

#include <iostream>
#include <set>

#include "base/Texts.h"
#include "e2e_support.h"
#include "ledger_model.h"

namespace korvu::e2e {
namespace {

constexpr auto kPassTimeout = std::chrono::seconds(60);
// "東京"
const std::string kJ = "\x93\x8C\x8B\x9E";
const std::string kT = "1015";

struct BetType {
  std::string code;
  int odds_base;
  std::string_view name;
  std::string selection;
};

const BetType kBetTypes[] = {
    {"T", 7, texts::kNameT, "T"},  {"F", 12, texts::kNameF, "T"}, {"W", 17, texts::kNameW, "W"},
    {"U", 22, texts::kNameU, "U"}, {"K", 27, texts::kNameK, "K"},
};

struct Group {
  int number = 0;
  const BetType* type = nullptr;
  int popularity = 1;
  LedgerModel ledger;
};

// Groups 1..count, with every bet type and popularity among them.
std::vector<Group> MakeGroups(int count) {
  std::vector<Group> groups;
  for (int g = 1; g <= count; ++g) {
    Group group;
    group.number = g;
    group.type = &kBetTypes[g % 5];
    group.popularity = 1 + (g / 5) % 5;
    group.ledger.R = 4;
    group.ledger.Total = 100 * g;
    group.ledger.Plus = 500 + 250 * (g % 3);
    group.ledger.Odd = "5.0";
    groups.push_back(group);
  }
  return groups;
}

// The settings file: other sections, comments (some in Shift-JIS), blank
// lines, lines ending in LF alone and odd spacing around lines that no pass
// writes; a pass rewrites only R, Step, Total, Bet, Odd and PN, each already
// on its own "Key=value" line.
std::string SettingsBytes(const std::vector<Group>& groups, const fs::path& vote) {
  std::string text =
      "; Korvu\r\n"
      "; \x90\xDD\x92\xE8\x83t\x83@\x83" "C\x83\x8B\n"  // ; 設定ファイル
      "\r\n[Options]\r\nOKStep=False\r\n\r\n"
      "[Dir]\r\nPatData=C:\\Pat\r\nVontaroRead=" + vote.string() + "/\r\n\n"
      "[Memo]\r\n  Note =  \x93\x8C\x8B\x9E \x95\x5C  \r\n"  // 東京 表
      "Total=99999\r\n\r\n";
  for (const Group& group : groups) {
    const LedgerModel& l = group.ledger;
    const std::string g = std::to_string(group.number);
    text += "; \x83O\x83\x8B\x81[\x83v " + g + "\r\n";  // ; グループ g
    text += "[Group" + g + "]\r\nActive=True\r\nType=" + group.type->code +
            "\r\nPopularity=" + std::to_string(group.popularity) + "\r\nBb=0\r\n";
    text += "R=" + std::to_string(l.R) + "\r\nStep=" + std::to_string(l.Step) +
            "\r\nTotal=" + std::to_string(l.Total) + "\r\nBet=" + std::to_string(l.Bet) +
            "\r\nOdd=" + l.Odd + "\r\n";
    text += "Plus = " + std::to_string(l.Plus) + " \r\nSkip=0\nMinOdd=1.5\r\nMaxstep=10\r\n";
    text += "PN=" + std::to_string(l.PN) + "\r\nMemo=\x95\x5C\r\n\r\n";  // 表
  }
  return text + "; end";  // a last line without a line end
}

// The 32 arguments of a miss settled at race, then a stake at odds_text on
// the group's own odds position; every other odds position holds a text that
// no rule accepts, so reading the wrong one fails the pass.
std::vector<std::string> PassArguments(const Group& group, int race, const std::string& odds_text) {
  std::vector<std::string> args = {std::to_string(group.number), kJ, "J", std::to_string(race),
                                   "4", kT, "0.0"};
  args.resize(32, "x");
  args[group.type->odds_base + group.popularity - 1] = odds_text;
  return args;
}

std::string InstructionName(const Group& group, int race) {
  return std::to_string(group.number) + std::to_string(race) + ".INS";
}

std::string ExpectedInstruction(const Group& group, int race, int64_t stake) {
  return InstructionBytes(std::to_string(group.number), kT, kJ, std::to_string(race), race <= 9,
                          group.type->name, group.type->selection, group.popularity, stake);
}

struct Folders {
  Folders() {
    bin = tmp.Path() / "bin";
    vote = tmp.Path() / "vote";
    cwd = tmp.Path() / "cwd";
    for (const auto& folder : {bin, vote, cwd}) fs::create_directory(folder);
    exe = InstallKorvu(bin);
  }
  fs::path Ini() const { return bin / "KorvuG.ini"; }

  TempFolder tmp;
  fs::path bin, vote, cwd, exe;
};

TEST(StressTest, SixtyFourGroupsAtOnceKeepEveryKeyAndLine) {
  constexpr int kGroups = 64;
  const int repetitions = Scaled(20, 3);
  Folders f;
  std::vector<Group> groups = MakeGroups(kGroups);
  WriteBytes(f.Ini(), SettingsBytes(groups, f.vote));
  std::set<std::string> instruction_names;

  for (int rep = 0; rep < repetitions; ++rep) {
    SCOPED_TRACE(testing::Message() << "repetition " << rep);
    const int race = 10 + rep;  // two digits: no two groups share a file name
    std::vector<StartedProgram> started;
    std::vector<int64_t> stakes;
    for (Group& group : groups) {
      const bool at_three = (group.number + rep) % 2 == 0;
      const std::string odds_text = at_three ? "3.0" : "5.0";
      started.push_back(StartProgram(f.exe, PassArguments(group, race, odds_text), f.cwd));
      stakes.push_back(ApplyPass(group.ledger, "0.0", race, at_three ? 2 : 4, odds_text));
    }
    for (std::size_t i = 0; i < started.size(); ++i) {
      bool timed_out = false;
      const RunResult result = FinishProgram(started[i], kPassTimeout, &timed_out);
      EXPECT_FALSE(timed_out) << "group " << groups[i].number;
      EXPECT_EQ(result.status, 0) << "group " << groups[i].number;
      EXPECT_EQ(result.err, "") << "group " << groups[i].number;
    }

    // Each group's keys as its own pass computed them, all other bytes as
    // they were.
    ASSERT_EQ(ReadBytes(f.Ini()), SettingsBytes(groups, f.vote));
    for (std::size_t i = 0; i < groups.size(); ++i) {
      const std::string name = InstructionName(groups[i], race);
      instruction_names.insert(name);
      EXPECT_EQ(ReadBytes(f.vote / name), ExpectedInstruction(groups[i], race, stakes[i]))
          << name;
    }
    // No temporary file is left in either folder.
    const std::vector<std::string> names = FolderNames(f.vote);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), instruction_names);
    EXPECT_EQ(FolderNames(f.bin), (std::vector<std::string>{"KorvuG.ini", "KorvuG.ini.lock", "korvu"}));
    if (HasFailure()) break;
  }
  std::cout << "[ figures  ] " << kGroups << " passes at once x " << repetitions
            << " repetitions = " << kGroups * repetitions << " passes\n";
}

TEST(StressTest, SameGroupTwiceAtOnceLeavesOneWholeResult) {
  const int repetitions = Scaled(40, 10);
  Folders f;
  const std::vector<Group> base = MakeGroups(8);
  const Group& target = base[4];  // group 5
  constexpr int kRaceA = 30, kRaceB = 31;

  // Pass A stakes at 3.0 at race 30, pass B at 5.0 at race 31; either may read
  // the ledger before or after the other's commit.
  struct Outcome {
    const char* name;
    LedgerModel ledger;
    int64_t stake_a, stake_b;
  };
  std::vector<Outcome> outcomes;
  {
    LedgerModel a = target.ledger, b = target.ledger;
    const int64_t a_alone = ApplyPass(a, "0.0", kRaceA, 2, "3.0");
    const int64_t b_alone = ApplyPass(b, "0.0", kRaceB, 4, "5.0");
    LedgerModel ab = a, ba = b;
    const int64_t b_after_a = ApplyPass(ab, "0.0", kRaceB, 4, "5.0");
    const int64_t a_after_b = ApplyPass(ba, "0.0", kRaceA, 2, "3.0");
    outcomes = {{"both read first, A committed last", a, a_alone, b_alone},
                {"both read first, B committed last", b, a_alone, b_alone},
                {"B read A's commit", ab, a_alone, b_after_a},
                {"A read B's commit", ba, a_after_b, b_alone}};
  }
  std::map<std::string, int> seen;

  for (int rep = 0; rep < repetitions; ++rep) {
    SCOPED_TRACE(testing::Message() << "repetition " << rep);
    WriteBytes(f.Ini(), SettingsBytes(base, f.vote));
    for (const std::string& name : FolderNames(f.vote)) fs::remove(f.vote / name);

    StartedProgram a = StartProgram(f.exe, PassArguments(target, kRaceA, "3.0"), f.cwd);
    StartedProgram b = StartProgram(f.exe, PassArguments(target, kRaceB, "5.0"), f.cwd);
    for (StartedProgram* p : {&a, &b}) {
      const RunResult result = FinishProgram(*p, kPassTimeout);
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.err, "");
    }

    const std::optional<std::string> ini = ReadBytes(f.Ini());
    const std::optional<std::string> file_a = ReadBytes(f.vote / InstructionName(target, kRaceA));
    const std::optional<std::string> file_b = ReadBytes(f.vote / InstructionName(target, kRaceB));
    const Outcome* match = nullptr;
    for (const Outcome& o : outcomes) {
      std::vector<Group> expected = base;
      expected[4].ledger = o.ledger;
      if (ini == SettingsBytes(expected, f.vote) &&
          file_a == ExpectedInstruction(target, kRaceA, o.stake_a) &&
          file_b == ExpectedInstruction(target, kRaceB, o.stake_b)) {
        match = &o;
      }
    }
    ASSERT_NE(match, nullptr) << "settings file:\n"
                              << ini.value_or("<none>") << "\nA: " << file_a.value_or("<none>")
                              << "\nB: " << file_b.value_or("<none>");
    ++seen[match->name];
  }
  std::cout << "[ figures  ] " << repetitions << " pairs of passes for one group:";
  for (const auto& [name, count] : seen) std::cout << " " << name << " " << count << ";";
  std::cout << "\n";
}

}  // namespace
}  // namespace korvu::e2e
