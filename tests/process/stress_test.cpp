// Many passes of the real korvu executable at once on one settings file: every
// group keeps exactly the keys its own pass computed, every line that no pass
// writes stays byte for byte, every instruction file is whole, and the
// journal holds one row for every pass with the keys the file holds. Two
// passes for the same group at once run one after the other, the second on
// the first one's result; the same pass twice at once books once.
#include <gtest/gtest.h>

#include <iostream>
#include <set>

#include "base/Texts.h"
#include "e2e_support.h"
#include "journal_check.h"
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
  std::string last_pass;  // the LastPass key; none before the group's first pass

  std::string Name() const { return std::to_string(number); }
  GroupKeys Keys() const { return KeysOf(ledger, last_pass); }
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
// on its own "Key=value" line, and LastPass, which its first pass adds after
// the section's last key.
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
    text += "PN=" + std::to_string(l.PN) + "\r\nMemo=\x95\x5C\r\n";  // 表
    if (!group.last_pass.empty()) text += "LastPass=" + group.last_pass + "\r\n";
    text += "\r\n";
  }
  return text + "; end";  // a last line without a line end
}

// The 32 arguments of the result h (a miss unless told) settled at race, then
// a stake at odds_text on the group's own odds position; every other odds
// position holds a text that no rule accepts, so reading the wrong one fails
// the pass.
std::vector<std::string> PassArguments(const Group& group, int race, const std::string& odds_text,
                                       const std::string& h = "0.0") {
  std::vector<std::string> args = {std::to_string(group.number), kJ, "J", std::to_string(race),
                                   "4", kT, h};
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

// The journal's first rows: every group carried as the settings file holds it.
std::vector<JournalRow> CarriedRows(const std::vector<Group>& groups) {
  std::vector<JournalRow> rows;
  for (const Group& g : groups) rows.push_back(KorvuRow(JournalKind::kCarried, g.Name(), g.Keys()));
  return Numbered(std::move(rows), 1);
}

TEST(StressTest, SixtyFourGroupsAtOnceKeepEveryKeyAndLine) {
  constexpr int kGroups = 64;
  const int repetitions = Scaled(20, 3);
  Folders f;
  std::vector<Group> groups = MakeGroups(kGroups);
  WriteBytes(f.Ini(), SettingsBytes(groups, f.vote));
  std::set<std::string> instruction_names;
  const std::vector<std::string> carried = RowTexts(CarriedRows(groups));
  std::size_t rows_before = kGroups;

  for (int rep = 0; rep < repetitions; ++rep) {
    SCOPED_TRACE(testing::Message() << "repetition " << rep);
    const int race = 10 + rep;  // two digits: no two groups share a file name
    std::vector<StartedProgram> started;
    std::vector<std::vector<std::string>> arguments;
    std::vector<int64_t> stakes;
    for (Group& group : groups) {
      const bool at_three = (group.number + rep) % 2 == 0;
      const std::string odds_text = at_three ? "3.0" : "5.0";
      arguments.push_back(PassArguments(group, race, odds_text));
      started.push_back(StartProgram(f.exe, arguments.back(), f.cwd));
      stakes.push_back(ApplyPass(group.ledger, "0.0", race, at_three ? 2 : 4, odds_text));
    }
    for (std::size_t i = 0; i < started.size(); ++i) {
      bool timed_out = false;
      const RunResult result = FinishProgram(started[i], kPassTimeout, &timed_out);
      EXPECT_FALSE(timed_out) << "group " << groups[i].number;
      EXPECT_EQ(result.status, 0) << "group " << groups[i].number;
      EXPECT_EQ(result.err, "") << "group " << groups[i].number;
    }

    // The journal: the carried rows, then one commit row for every pass, in
    // the order the passes took the lock, each naming its own row in
    // LastPass.
    const JournalFile journal = ReadJournal(f.bin);
    ASSERT_EQ(JournalFormFault(journal), "");
    ASSERT_EQ(journal.rows.size(), rows_before + kGroups) << Lines(RowTexts(journal.rows, rows_before));
    EXPECT_EQ(RowTexts({journal.rows.begin(), journal.rows.begin() + kGroups}), carried);
    std::map<std::string, const JournalRow*> row_of;
    for (std::size_t r = rows_before; r < journal.rows.size(); ++r) {
      EXPECT_TRUE(row_of.emplace(journal.rows[r].Group, &journal.rows[r]).second)
          << "a second row: " << RowText(journal.rows[r]);
    }
    for (std::size_t i = 0; i < groups.size(); ++i) {
      Group& group = groups[i];
      const auto found = row_of.find(group.Name());
      ASSERT_NE(found, row_of.end()) << "no row for group " << group.number;
      const JournalRow& row = *found->second;
      group.last_pass = LastPassFor(row.Number, arguments[i]);
      const std::string name = InstructionName(group, race);
      JournalRow expected = CommitRow(group.Name(), race, texts::kMiss, "", stakes[i],
                                      group.Keys(), f.vote / name);
      expected.Number = row.Number;
      EXPECT_EQ(RowText(row), RowText(expected));
    }
    rows_before = journal.rows.size();
    // Every group's last row holds the keys the settings file holds.
    const std::map<std::string, GroupKeys> replayed = Replay(journal.rows);
    EXPECT_EQ(replayed.size(), groups.size());
    for (const Group& group : groups) {
      const auto found = replayed.find(group.Name());
      EXPECT_EQ(found == replayed.end() ? "<none>" : KeysText(found->second), KeysText(group.Keys()))
          << "group " << group.number;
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
    EXPECT_EQ(FolderNames(f.bin), (std::vector<std::string>{"KorvuG-journal.csv", "KorvuG.ini",
                                                            "KorvuG.ini.lock", "korvu"}));
    if (HasFailure()) break;
  }
  std::cout << "[ figures  ] " << kGroups << " passes at once x " << repetitions
            << " repetitions = " << kGroups * repetitions << " passes\n";
}

// One pass of a pair: its arguments, its race, and the odds it stakes at
// with their margin.
struct PairPass {
  std::vector<std::string> arguments;
  int race = 0;
  std::string odds;
  int64_t margin = 0;
};

// How a pair of passes may end: the settings file, the betting program's
// folder, the journal's rows and what each pass wrote on standard error.
struct PairOutcome {
  std::string name;
  std::string ini;
  std::map<std::string, std::string> vote;
  std::vector<std::string> journal;
  std::string err_a, err_b;
};

// Two passes of one group started at once, A and B, end as if one had run
// after the other: the second books on the first one's result (a stake
// computed from a ledger that the other pass has since changed would be a
// stake lost from it), or, when B is A again (a retry racing its first try),
// books nothing and says so; a hit is paid once.
TEST(StressTest, SameGroupTwiceAtOnceRunsOneAfterTheOther) {
  const int repetitions = Scaled(15, 5);
  Folders f;
  std::vector<Group> base = MakeGroups(8);
  Group& target = base[4];  // group 5
  // Three steps into a progression, with a stake that a hit pays on.
  target.ledger.Step = 3;
  target.ledger.Total = 1500;
  target.ledger.Bet = 500;
  target.ledger.PN = -1200;
  const std::vector<JournalRow> carried = CarriedRows(base);
  constexpr int kRaceA = 30, kRaceB = 31;

  struct PairCase {
    const char* name;
    const char* h;        // the result both passes settle
    bool same_arguments;  // B is A again
  };
  const PairCase cases[] = {
      {"two races, a miss settled", "0.0", false},
      {"two races, a hit settled", "3.0", false},
      {"one pass twice, a miss settled", "0.0", true},
      {"one pass twice, a hit settled", "3.0", true},
  };
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PairPass a{PassArguments(target, kRaceA, "3.0", c.h), kRaceA, "3.0", 2};
    const PairPass b = c.same_arguments
                           ? a
                           : PairPass{PassArguments(target, kRaceB, "5.0", c.h), kRaceB, "5.0", 4};

    // The serial order first, then second.
    const auto serial = [&](const PairPass& first, const PairPass& second, bool a_first) {
      PairOutcome o;
      o.name = c.same_arguments ? (a_first ? "A booked, B repeated" : "B booked, A repeated")
                                : (a_first ? "A then B" : "B then A");
      std::vector<Group> groups = base;
      Group& g = groups[4];
      std::vector<JournalRow> rows = carried;
      const auto book = [&](const PairPass& p) {
        const int64_t paid = WholeHit(c.h) * g.ledger.Bet;
        const int64_t stake = ApplyPass(g.ledger, c.h, p.race, p.margin, p.odds);
        g.last_pass = LastPassFor(rows.size() + 1, p.arguments);
        const std::string name = InstructionName(g, p.race);
        rows.push_back(CommitRow(g.Name(), p.race, paid != 0 ? texts::kHit : texts::kMiss,
                                 paid != 0 ? std::to_string(paid) : "", stake, g.Keys(),
                                 f.vote / name));
        o.vote[name] = ExpectedInstruction(g, p.race, stake);
      };
      book(first);
      if (c.same_arguments) {
        rows.push_back(RepeatRow(g.Name(), second.race, g.Keys()));
        (a_first ? o.err_b : o.err_a) = RepeatNotice(g.Name());
      } else {
        book(second);
      }
      o.ini = SettingsBytes(groups, f.vote);
      o.journal = RowTexts(Numbered(std::move(rows), 1));
      return o;
    };
    const PairOutcome outcomes[] = {serial(a, b, true), serial(b, a, false)};
    std::map<std::string, int> seen;

    for (int rep = 0; rep < repetitions; ++rep) {
      SCOPED_TRACE(testing::Message() << "repetition " << rep);
      WriteBytes(f.Ini(), SettingsBytes(base, f.vote));
      fs::remove(JournalPath(f.bin));
      for (const std::string& name : FolderNames(f.vote)) fs::remove(f.vote / name);

      StartedProgram started_a = StartProgram(f.exe, a.arguments, f.cwd);
      StartedProgram started_b = StartProgram(f.exe, b.arguments, f.cwd);
      const RunResult result_a = FinishProgram(started_a, kPassTimeout);
      const RunResult result_b = FinishProgram(started_b, kPassTimeout);
      EXPECT_EQ(result_a.status, 0) << result_a.err;
      EXPECT_EQ(result_b.status, 0) << result_b.err;

      const std::string ini = ReadBytes(f.Ini()).value_or("<none>");
      const std::map<std::string, std::string> vote = Snapshot(f.vote);
      const JournalFile journal = ReadJournal(f.bin);
      EXPECT_EQ(JournalFormFault(journal), "");
      const std::vector<std::string> rows = RowTexts(journal.rows);
      const PairOutcome* match = nullptr;
      for (const PairOutcome& o : outcomes) {
        if (ini == o.ini && vote == o.vote && rows == o.journal && result_a.err == o.err_a &&
            result_b.err == o.err_b) {
          match = &o;
        }
      }
      if (match == nullptr) {
        std::string files;
        for (const auto& [name, bytes] : vote) files += "  " + name + ":\n" + SjisToUtf8(bytes);
        std::string expected;
        for (const PairOutcome& o : outcomes) expected += o.name + ":\n" + Lines(o.journal);
        FAIL() << "no serial order: settings file:\n"
               << SjisToUtf8(ini) << "\nvote folder:\n" << files << "journal:\n" << Lines(rows)
               << "A's standard error: " << result_a.err << "\nB's standard error: " << result_b.err
               << "\nexpected journals:\n" << expected;
      }
      ++seen[match->name];
    }
    std::cout << "[ figures  ] " << c.name << ": " << repetitions << " pairs at once:";
    for (const PairOutcome& o : outcomes) std::cout << " " << o.name << " " << seen[o.name] << ";";
    std::cout << "\n";
  }
}

}  // namespace
}  // namespace korvu::e2e
