// Settings files whose lines end in a lone CR, or in a mix of CR, LF and
// CR LF: every batch reads the group's ledger from them, and a write batch
// rewrites only its own keys' lines (in CR LF), keeping every other line with
// its own line end, both through the batches and through a whole pass.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "base/RunState.h"
#include "env/test/MemEnv.h"
#include "ledger/Booking.h"
#include "support/pass_on_file.h"
#include "ledger/SettingsBatches.h"
#include "ui/KorvuMain.h"

namespace korvu {
namespace {

constexpr const char* kExe = "/opt/korvu/Korvu.exe";
constexpr const char* kIni = "/opt/korvu/KorvuG.ini";

struct Line {
  std::string text, end;
};

// The settings file's lines without their ends. Group 3 is the last section,
// so its last key line is the file's last line.
const std::vector<std::string> kLedgerLines = {
    "; \x91\xe6"
    "3\x83O\x83\x8b\x81[\x83v",  // "; 第3グループ": a trail byte "["
    "[Options]",
    "OKStep=False",
    "[Dir]",
    "VontaroRead=/vote/",
    "",
    "[Group4]",
    "Total=77",
    "PN=88",
    "",
    "[Group3]",
    "Active=True",
    "Type=U",
    "Popularity=2",
    "Bb=0",
    "R=4",
    "Step=3",
    "Total=1500",
    "Bet=500",
    "Odd=5.0",
    "Plus=1000",
    "Skip=0",
    "MinOdd=2.0",
    "Maxstep=10",
    "PN=-1200",
};

// How the lines of a file end: a name and the end of line i.
struct LineEnds {
  const char* name;
  const char* (*end)(std::size_t i);
};
const LineEnds kLineEnds[] = {
    {"lone CR", [](std::size_t) { return "\r"; }},
    {"CR, LF and CR LF in turn",
     [](std::size_t i) {
       const char* const ends[] = {"\r", "\n", "\r\n"};
       return ends[i % 3];
     }},
    {"CR LF, but lone CR in group 3", [](std::size_t i) { return i >= 10 ? "\r" : "\r\n"; }},
};

std::vector<Line> WithEnds(const std::vector<std::string>& texts, const LineEnds& ends) {
  std::vector<Line> lines;
  for (std::size_t i = 0; i < texts.size(); ++i) lines.push_back({texts[i], ends.end(i)});
  return lines;
}

std::string Join(const std::vector<Line>& lines) {
  std::string bytes;
  for (const Line& line : lines) bytes += line.text + line.end;
  return bytes;
}

// The file after a batch that wrote `keys` of group 3 (all present in the
// file): each of their lines is "key=value" CR LF, every other line as it was.
std::string Rewritten(std::vector<Line> lines,
                      const std::vector<std::pair<std::string, std::string>>& keys) {
  bool in_group3 = false;
  for (Line& line : lines) {
    if (!line.text.empty() && line.text[0] == '[') in_group3 = line.text == "[Group3]";
    if (!in_group3) continue;
    for (const auto& [key, value] : keys) {
      if (line.text.rfind(key + "=", 0) == 0) line = {key + "=" + value, "\r\n"};
    }
  }
  return Join(lines);
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TRunState RunOfGroup3() {
  TRunState run;
  run.Arg_g = "3";
  run.SettingsPath = kIni;
  run.SectionName = "Group3";
  return run;
}

TEST(LineEndsTest, LoadRunReadsTheWholeLedger) {
  for (const LineEnds& ends : kLineEnds) {
    SCOPED_TRACE(ends.name);
    MemEnv env(kExe);
    env.files[kIni] = Join(WithEnds(kLedgerLines, ends));
    TRunState run = RunOfGroup3();
    LoadRun(run, env);
    const TGroupLedger& l = run.Ledger;
    EXPECT_EQ(l.Active, "True");
    EXPECT_EQ(l.Type, "U");
    EXPECT_EQ(l.Popularity, 2);
    EXPECT_EQ(l.R, 4);
    EXPECT_EQ(l.Step, 3);
    EXPECT_EQ(l.Total, 1500);
    EXPECT_EQ(l.Bet, 500);
    EXPECT_EQ(l.Odd, "5.0");
    EXPECT_EQ(l.Plus, 1000);
    EXPECT_EQ(l.MinOdd, "2.0");
    EXPECT_EQ(l.Maxstep, 10);
    EXPECT_EQ(l.PN, -1200);
    EXPECT_EQ(run.OKStep, "False");
    EXPECT_EQ(run.VontaroRead, "/vote/");
  }
}

TEST(LineEndsTest, WriteBatchesRewriteOnlyTheirOwnLines) {
  struct Batch {
    const char* name;
    void (*run)(TRunState&, Env&);
    std::vector<std::pair<std::string, std::string>> keys;  // as the ledger below holds them
  };
  const Batch batches[] = {
      {"commit",
       [](TRunState& run, Env& env) { test::WriteCommitKeys(run, env); },
       {{"R", "5"},
        {"Step", "4"},
        {"Total", "1900"},
        {"Bet", "400"},
        {"Odd", "8.5"},
        {"PN", "-1600"}}},
      {"day end after a hit",
       [](TRunState& run, Env& env) { test::WriteSavedKeys(run, env, DayEndKeys(DayEndKind::kAfterHit)); },
       {{"Total", "1900"}, {"Step", "0"}, {"PN", "-1600"}}},
      {"day end after a result code",
       [](TRunState& run, Env& env) {
         test::WriteSavedKeys(run, env, DayEndKeys(DayEndKind::kAfterResultCode));
       },
       {{"Total", "1900"}, {"Bet", "400"}, {"PN", "-1600"}}},
  };
  for (const LineEnds& ends : kLineEnds) {
    for (const Batch& batch : batches) {
      SCOPED_TRACE(std::string(ends.name) + ", " + batch.name);
      const std::vector<Line> lines = WithEnds(kLedgerLines, ends);
      MemEnv env(kExe);
      env.files[kIni] = Join(lines);
      TRunState run = RunOfGroup3();
      LoadRun(run, env);
      TGroupLedger& l = run.Ledger;
      l.R = 5;
      l.Step = 4;
      l.Total = 1900;
      l.Bet = 400;
      l.Odd = "8.5";
      l.PN = -1600;
      batch.run(run, env);
      EXPECT_EQ(env.files[kIni], Rewritten(lines, batch.keys));

      // The next pass reads what this one wrote.
      TRunState next = RunOfGroup3();
      LoadRun(next, env);
      EXPECT_EQ(next.Ledger.Total, 1900);
      EXPECT_EQ(next.Ledger.PN, -1600);
      EXPECT_EQ(next.Ledger.Type, "U");
    }
  }
}

// A whole automatic pass, as the process runs it, on files without an R key:
// the commit adds it after the group's last line, which ends in a lone CR,
// and LastPass (row 3 of a new journal, after Group4 and Group3 carried)
// after it.
TEST(LineEndsTest, AWholePassAndADayEndKeepTheLedger) {
  std::vector<std::string> texts = kLedgerLines;
  std::erase(texts, std::string("R=4"));
  struct Case {
    const char* name;
    std::string RR, h;
    std::vector<std::pair<std::string, std::string>> keys;
    std::string added;  // after the last line
  };
  const Case cases[] = {
      // A hit of 2.5 on 500 pays 1250: Total 250, PN 50; the next stake at
      // 8.5 is 200: Total 450, PN -150, Step 1.
      {"commit after a hit",
       "4",
       "2.5",
       {{"Step", "1"}, {"Total", "450"}, {"Bet", "200"}, {"Odd", "8.5"}, {"PN", "-150"}},
       "R=5\r\n"},
      // A refund at the day's closing race gives back the stake of 500.
      {"day end after a refund",
       "12",
       "-1.0",
       {{"Total", "1000"}, {"Bet", "0"}, {"PN", "-700"}},
       ""},
  };
  for (const LineEnds& ends : kLineEnds) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(ends.name) + ", " + c.name);
      const std::vector<Line> lines = WithEnds(texts, ends);
      std::vector<std::string> args = {"3", "J", "JJ", "5", c.RR, "1015", c.h};
      args.resize(32, "3.0");
      args[24 - 1] = "8.5";  // the quinella odds of popularity 2
      MemEnv env(kExe, std::move(args));
      env.folders.insert("/vote/");
      env.files[kIni] = Join(lines);

      const TCommandLine command_line(env.ExecutablePath(), env.Arguments());
      TForm1 form(env, command_line, [] { return false; });
      form.FormCreate();
      EXPECT_TRUE(env.error_boxes.empty());
      const std::string written = env.files[kIni];
      EXPECT_EQ(written, Rewritten(lines, c.keys) + c.added + "LastPass=3:" +
                             PassIdentityOf(command_line) + "\r\n");
      EXPECT_EQ(Count(written, "[Group3]"), 1u);
      EXPECT_EQ(env.files.count("/vote/35.INS"), c.added.empty() ? 0u : 1u);
    }
  }
}

}  // namespace
}  // namespace korvu
