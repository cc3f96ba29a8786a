// The real executable of the platform under test (the Linux build, or
// Korvu.exe under Wine: see e2e_support.h), run in a temporary folder without
// a display: what each kind of pass leaves in the settings file, the
// instruction folder, standard error and the exit status.
#include <gtest/gtest.h>

#include "base/CommandLine.h"
#include "base/Exceptions.h"
#include "base/Texts.h"
#include "e2e_support.h"
#include "ledger/Booking.h"
#include "ledger/Journal.h"
#include "race_day_model.h"

namespace korvu::e2e {
namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;
using Files = std::map<std::string, std::string>;

// Group 3 as the settings program left it.
Keys BaseGroup3() {
  return {{"Active", "True"}, {"Type", "U"},      {"Popularity", "2"}, {"Bb", "0"},
          {"R", "4"},         {"Step", "3"},      {"Total", "1500"},   {"Bet", "500"},
          {"Odd", "5.0"},     {"Plus", "1000"},   {"Skip", "0"},       {"MinOdd", "2.0"},
          {"Maxstep", "10"},  {"PN", "-1200"},
          {"Memo", "\x93\x8C\x8B\x9E"}};  // 東京
}

// keys with the values of changes put in place.
Keys With(Keys keys, const Keys& changes) {
  for (const auto& [name, value] : changes) {
    bool found = false;
    for (auto& key : keys) {
      if (key.first == name) {
        key.second = value;
        found = true;
      }
    }
    if (!found) ADD_FAILURE() << "no key " << name;
  }
  return keys;
}

struct Settings {
  std::string ok_step = "False";
  std::string vontaro_read;
  Keys group3 = BaseGroup3();

  // Lines the pass never writes (a comment, blank lines, another group with a
  // double-byte value whose trail byte is a backslash) sit around group 3.
  std::string Bytes() const {
    std::string text = "; kept by the settings program\r\n[Options]\r\nOKStep=" + ok_step +
                       "\r\n\r\n[Dir]\r\nPatData=C:\\Pat\r\nVontaroRead=" + vontaro_read +
                       "\r\n\r\n[Group3]\r\n";
    for (const auto& [name, value] : group3) text += name + "=" + value + "\r\n";
    text += "\r\n[Group4]\r\nTotal=777\r\nMemo=\x95\x5C\r\n";  // 表
    return text;
  }
};

// The 32 arguments of a pass for group 3 at race 5; odds is the text at
// position 24 (quinella, popularity 2), every other odds position holds 3.0.
std::vector<std::string> Race(const std::string& h, const std::string& RR = "4",
                              const std::string& odds = "8.5") {
  std::vector<std::string> args = {"3", "\x93\x8C\x8B\x9E", "J", "5", RR, "1015", h};  // $j 東京
  args.resize(32, "3.0");
  args[24 - 1] = odds;
  return args;
}

// 35.INS for that pass, amount9 being the nine bytes of the amount field.
std::string InstructionFor(const std::string& amount9) {
  // "3 1015 投票項目入力 東京    5R 馬連         U2   " + amount, then "3 1015 投票" + 46 blanks
  return "3 1015 \x93\x8A\x95\x5B\x8D\x80\x96\xDA\x93\xFC\x97\xCD \x93\x8C\x8B\x9E    5R "
         "\x94\x6E\x98\x41         U2   " +
         amount9 + "\r\n3 1015 \x93\x8A\x95\x5B" + std::string(46, ' ') + "\r\n";
}

class E2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = tmp_.Path() / "Korvu Bin";  // a folder name with a blank
    vote_ = tmp_.Path() / "vote";
    cwd_ = tmp_.Path() / "cwd";
    for (const auto& folder : {bin_, vote_, cwd_}) fs::create_directory(folder);
    exe_ = InstallUnderTest(bin_);
    settings_.vontaro_read = FolderPrefix(vote_);
  }

  fs::path Ini() const { return bin_ / "KorvuG.ini"; }
  void WriteSettings() { WriteBytes(Ini(), settings_.Bytes()); }
  RunResult Run(const std::vector<std::string>& args) { return RunUnderTest(exe_, args, cwd_); }
  std::optional<std::string> Instruction() const { return ReadBytes(vote_ / "35.INS"); }
  Files All() const { return Snapshot(tmp_.Path()); }
  std::vector<JournalRow> Journal() const {
    const std::optional<std::string> bytes = ReadBytes(bin_ / "KorvuG-journal.csv");
    return bytes ? ParseJournal(*bytes) : std::vector<JournalRow>();
  }
  // Group 3 as a booking of args leaves it: keys changed, and LastPass the
  // journal's last row (which must be that booking) with the pass's identity.
  Keys Booked(const Keys& changes, const std::vector<std::string>& args) const {
    Keys keys = With(BaseGroup3(), changes);
    const std::vector<JournalRow> rows = Journal();
    if (rows.empty()) {
      ADD_FAILURE() << "no journal";
      return keys;
    }
    const JournalRow& last = rows.back();
    EXPECT_TRUE(last.Kind == JournalKind::kCommit || last.Kind == JournalKind::kDayEnd);
    const std::string last_pass =
        std::to_string(last.Number) + ":" + PassIdentityOf(TCommandLine(ProgramFileName(), args));
    EXPECT_EQ(last.LastPass, last_pass);
    keys.emplace_back("LastPass", last_pass);
    return keys;
  }

  TempFolder tmp_;
  fs::path bin_, vote_, cwd_, exe_;
  Settings settings_;
};

// The typical pass of the day: a miss, then the stake at odds 8.5.
const Keys kTypicalCommit = {{"R", "5"},     {"Step", "4"},  {"Total", "1900"},
                             {"Bet", "400"}, {"Odd", "8.5"}, {"PN", "-1600"}};

TEST_F(E2eTest, PassesWriteTheirKeysAndTheInstructionFile) {
  struct Case {
    const char* name;
    std::string h, RR, odds;
    Keys changes;                        // of group 3; every other line stays
    std::optional<std::string> amount9;  // nullopt: no instruction file
  };
  const Case cases[] = {
      {"miss, stake 400 at 8.5", "0.0", "4", "8.5", kTypicalCommit, "      400"},
      {"hit pays 1250, stake 200", "2.5", "4", "8.5",
       {{"R", "5"}, {"Step", "1"}, {"Total", "450"}, {"Bet", "200"}, {"Odd", "8.5"}, {"PN", "-150"}},
       "      200"},
      {"refund of 500, stake 300", "-1.0", "4", "8.5",
       {{"R", "5"}, {"Step", "4"}, {"Total", "1300"}, {"Bet", "300"}, {"Odd", "8.5"}, {"PN", "-1000"}},
       "      300"},
      {"no odds: Bet 0, balance kept, amount 0", "0.0", "4", "0.0",
       {{"R", "5"}, {"Bet", "0"}, {"Odd", "0.0"}}, "        0"},
      {"day-end after a hit: Total, Step 0, PN", "2.5", "12", "8.5",
       {{"Total", "250"}, {"Step", "0"}, {"PN", "50"}}, std::nullopt},
      {"day-end after a result code: Total, Bet, PN", "-1.0", "12", "8.5",
       {{"Total", "1000"}, {"Bet", "0"}, {"PN", "-700"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSettings();
    fs::remove(vote_ / "35.INS");

    const RunResult result = Run(Race(c.h, c.RR, c.odds));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "");

    Settings expected = settings_;
    expected.group3 = Booked(c.changes, Race(c.h, c.RR, c.odds));
    EXPECT_EQ(ReadBytes(Ini()), expected.Bytes());
    if (c.amount9) {
      EXPECT_EQ(Instruction(), InstructionFor(*c.amount9));
      EXPECT_EQ(FolderNames(vote_), std::vector<std::string>{"35.INS"});
    } else {
      EXPECT_TRUE(FolderNames(vote_).empty());
    }
  }
}

TEST_F(E2eTest, ShorterInstructionReplacesTheOldFileWhole) {
  WriteSettings();
  WriteBytes(vote_ / "35.INS", std::string(500, 'X'));

  const RunResult result = Run(Race("0.0"));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(Instruction(), InstructionFor("      400"));
  // No temporary file is left beside either file.
  EXPECT_EQ(FolderNames(vote_), std::vector<std::string>{"35.INS"});
  std::vector<std::string> bin_names = {"KorvuG-journal.csv", "KorvuG.ini", "KorvuG.ini.lock",
                                        ProgramFileName()};
  std::sort(bin_names.begin(), bin_names.end());
  EXPECT_EQ(FolderNames(bin_), bin_names);
}

TEST_F(E2eTest, SwitchedOffGroupWritesNothing) {
  for (const char* ok_step : {"False", "True"}) {
    SCOPED_TRACE(ok_step);
    settings_.ok_step = ok_step;
    settings_.group3 = With(BaseGroup3(), {{"Active", "False"}});
    WriteSettings();
    const Files before = All();

    const RunResult result = Run(Race("0.0"));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(All(), before);
  }
}

TEST_F(E2eTest, ConfirmModeWithoutWindowFailsAndWritesNothing) {
  settings_.ok_step = "True";
  WriteSettings();
  const Files before = All();

  const RunResult result = Run(Race("0.0"));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, ExpectedErrorLine(std::string(texts::kNoWindow)));
  EXPECT_EQ(All(), before);
}

TEST_F(E2eTest, RefusedArgumentsTouchNothing) {
  struct Case {
    std::size_t position;
    std::string value;
    std::string shown;  // as the error line shows it, control bytes escaped
  };
  const Case cases[] = {
      {1, "../x", "../x"},
      {1, "a/b", "a/b"},
      {1, "a\\b", "a\\b"},
      {1, "a:b", "a:b"},
      {1, "a]b", "a]b"},
      {1, "a\x7F", "a\\x7F"},
      // The header would read back as group 3's own section.
      {1, "3 ", "3 "},
      // A lone lead byte would swallow the header's "]". (Korvu.exe never
      // gets one: on its way through Unicode it becomes another character.)
      {1, "3\x81", "3\x81"},
      {2, "a\nb", "a\\x0Ab"},
      {6, "a\rb", "a\\x0Db"},
      {4, "5\t", "5\\x09"},
  };
  WriteSettings();
  const Files before = All();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "position " << c.position << " " << c.shown);
    if (!ArgumentArrives(c.value)) continue;
    std::vector<std::string> args = Race("0.0");
    args[c.position - 1] = c.value;

    const RunResult result = Run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, ExpectedErrorLine(Format(texts::kForbiddenChars, c.shown)));
    // Settings file byte for byte, no journal, no instruction file.
    EXPECT_EQ(All(), before);
    EXPECT_FALSE(fs::exists(bin_ / "KorvuG.ini.lock"));
  }
}

TEST_F(E2eTest, ResultThatIsNoNumberFailsUnderTheProgramsTitle) {
  struct Case {
    std::string executable;  // file name on disk
    std::string caption;     // Shift-JIS
  };
  // The title is the file name up to its first ".", every character after
  // the first in lower case; a double-byte character is never lowered, even
  // when its trail byte is an ASCII letter (ア is 83 41).
  std::vector<Case> cases = {{"korvu", "korvu"}, {"KORVU.exe", "Korvu"}, {"Korvu", "Korvu"}};
  if (UnderWine()) {
    cases = {{"Korvu.exe", "Korvu"},
             {"KORVU.EXE", "Korvu"},
             {"korvu.exe", "korvu"},
             {"Korvu", "Korvu"},
             {"Korvu.v2.exe", "Korvu"},
             {"K\xE3\x82\xA2" "B.exe", "K\x83\x41" "b"}};  // KアB.exe gives Kアb
  }
  WriteSettings();
  for (const Case& c : cases) InstallUnderTest(bin_, c.executable);
  const Files before = All();
  // "'abc' は浮動小数点数ではありません"
  const std::string message =
      "'abc' \x82\xCD\x95\x82\x93\xAE\x8F\xAC\x90\x94\x93_\x90\x94\x82\xC5\x82\xCD\x82\xA0\x82\xE8"
      "\x82\xDC\x82\xB9\x82\xF1";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.executable);
    const RunResult result = RunUnderTest(bin_ / c.executable, Race("abc"), cwd_);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, ExpectedErrorLine(message, c.caption));
    EXPECT_EQ(All(), before);
  }
}

TEST_F(E2eTest, FailuresBeforeTheCommitWriteNothing) {
  const struct {
    const char* name;
    Keys changes;
    std::string h, RR, odds, message;
  } cases[] = {
      {"bet type outside the table", {{"Type", "X"}}, "0.0", "4", "8.5",
       Format(texts::kNotABetType, "X")},
      {"Total would leave the 32-bit range", {{"Total", "2000000000"}}, "0.0", "4", "3.0",
       Format(texts::kOutOfRange, "3000000500")},
      {"$R that is no integer", {}, "0.0", "x", "8.5", Format(texts::kNotAnInteger, "x")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    settings_.group3 = With(BaseGroup3(), c.changes);
    WriteSettings();
    const Files before = All();

    const RunResult result = Run(Race(c.h, c.RR, c.odds));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, ExpectedErrorLine(c.message));
    EXPECT_EQ(All(), before);
  }
}

TEST_F(E2eTest, MissingInstructionFolderBooksNothingAndItsRetryBooksOnce) {
  const fs::path missing = tmp_.Path() / "missing";
  settings_.vontaro_read = FolderPrefix(missing);
  WriteSettings();

  const RunResult result = Run(Race("0.0"));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, ExpectedErrorLine(Format(texts::kCannotCreate, FolderPrefix(missing) + "35.INS")));
  EXPECT_EQ(ReadBytes(Ini()), settings_.Bytes());
  EXPECT_FALSE(fs::exists(missing));
  ASSERT_FALSE(Journal().empty());
  EXPECT_EQ(Journal().back().Kind, JournalKind::kRefused);

  // Once the folder is there, the same command books the stake once.
  fs::create_directory(missing);
  EXPECT_EQ(Run(Race("0.0")).status, 0);
  Settings expected = settings_;
  expected.group3 = Booked(kTypicalCommit, Race("0.0"));
  EXPECT_EQ(ReadBytes(Ini()), expected.Bytes());
  EXPECT_EQ(FolderNames(missing), std::vector<std::string>{"35.INS"});
}

TEST_F(E2eTest, WriteProtectedSettingsFileRefusesTheCommit) {
  WriteSettings();
  WriteProtect(Ini());
  const std::string before = settings_.Bytes();

  const RunResult result = Run(Race("0.0"));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, ExpectedErrorLine(Format(texts::kCannotWrite, ExpectedPath(bin_, "KorvuG.ini"))));
  EXPECT_EQ(ReadBytes(Ini()), before);
  EXPECT_TRUE(FolderNames(vote_).empty());
  EXPECT_TRUE(StillWriteProtected(Ini()));
}

TEST(E2eNoArguments, StartsTheSettingsProgramAndTouchesNothingElse) {
  const struct {
    const char* folder;
    std::vector<std::string> args;
    bool program_present;  // a missing settings program is ignored
  } cases[] = {
      {"plain", {}, true},
      {"Korvu Bin", {}, true},
      {"Korvu Bin", {"", ""}, true},  // only empty arguments: no arguments
      {"plain", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.folder << ", " << c.args.size() << " empty arguments");
    TempFolder tmp;
    const fs::path bin = tmp.Path() / c.folder;
    const fs::path cwd = tmp.Path() / "cwd";
    fs::create_directory(bin);
    fs::create_directory(cwd);
    const fs::path exe = InstallUnderTest(bin);
    if (c.program_present) InstallSettingsProgram(bin);
    const Files before = Snapshot(tmp.Path());

    const RunResult result = RunUnderTest(exe, c.args, cwd);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");

    // Started by its full path, unquoted, with no arguments.
    const fs::path marker = SettingsProgramMarker(bin);
    if (c.program_present) {
      EXPECT_EQ(AwaitFile(marker), ExpectedSettingsProgramRecord(bin));
    }
    Files after = Snapshot(tmp.Path());
    after.erase(fs::relative(marker, tmp.Path()).string());
    EXPECT_EQ(after, before);  // no settings file, no lock file
  }
}

// A whole race day of group 3 on one settings file: twelve committing passes
// chained on what the previous one wrote (boundary stakes at the worked odds
// 1.2 and 1.7 and at the MinOdd floor 1.2, no odds, a refund, a skip with
// nothing to give back, hits above 1 and between 0.9 and 1, 0.9 itself, not
// judged), then the day end. After every pass each key and every byte of the
// file and of the race's instruction file is what the model computed.
TEST_F(E2eTest, RaceDayChainsEveryKindOfPass) {
  struct Pass {
    std::string r, RR, h, odds;
  };
  const Pass day[] = {
      {"1", "0", "0.0", "1.2"},    // the first race settles nothing; 100 at 1.2 stakes 600
      {"2", "1", "0.0", "1.7"},    // a miss; 700 at 1.7 stakes 1100
      {"3", "2", "-1.0", "1.4"},   // a refund of 1100
      {"4", "3", "0.0", "0.0"},    // no odds: Bet 0, nothing deducted, amount 0
      {"5", "4", "-10.0", "1.1"},  // a skip after no stake; 1.1 floored to 1.2
      {"6", "5", "2.5", "8.5"},    // a hit paying more than Total
      {"7", "6", "0.0", "3.0"},
      {"8", "7", "0.95", "1.2"},   // a hit paying less than the stake
      {"9", "8", "0.9", "5.0"},    // 0.9 is not above 0.9: nothing settled
      {"10", "9", "-5.0", "1.4"},  // not judged; a race number of two digits
      {"11", "10", "0.0", "2.0"},
      {"12", "11", "-1.0", "4.0"},
  };
  const std::string min_odd = "1.2";
  LedgerModel model;
  model.Plus = 100;
  model.PN = 10000;
  model.Odd = "0.0";
  const auto group3 = [&] {
    return With(BaseGroup3(), {{"R", std::to_string(model.R)}, {"Step", std::to_string(model.Step)},
                               {"Total", std::to_string(model.Total)}, {"Bet", std::to_string(model.Bet)},
                               {"Odd", model.Odd}, {"Plus", std::to_string(model.Plus)},
                               {"MinOdd", min_odd}, {"PN", std::to_string(model.PN)}});
  };
  const auto args = [](const std::string& r, const std::string& RR, const std::string& h,
                       const std::string& odds) {
    std::vector<std::string> a = {"3", "\x93\x8C\x8B\x9E", "J", r, RR, "1015", h};  // $j 東京
    a.resize(32, "3.0");
    a[24 - 1] = odds;
    return a;
  };
  // "馬連" and eight blanks
  const std::string quinella = std::string("\x94\x6E\x98\x41") + std::string(8, ' ');

  settings_.group3 = group3();
  WriteSettings();
  // The model against the worked examples of the stake rule.
  ASSERT_EQ(StakeAt(100, "1.2", "1.0"), 600);
  ASSERT_EQ(StakeAt(700, "1.7", "1.0"), 1100);
  ASSERT_EQ(StakeAt(200, "1.4", "1.0"), 600);
  ASSERT_EQ(StakeAt(2500, "2.0", "2.5"), 1700);
  ASSERT_EQ(StakeAt(4000, "5.0", "1.0"), 1000);

  std::vector<std::string> instructions;
  for (const Pass& pass : day) {
    SCOPED_TRACE("race " + pass.r + ", $h " + pass.h + ", odds " + pass.odds);
    const int64_t race = std::stoll(pass.r);
    const int64_t stake = CommitPass(model, race, pass.h, pass.odds, min_odd);

    const RunResult result = Run(args(pass.r, pass.RR, pass.h, pass.odds));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    Settings expected = settings_;
    expected.group3 = group3();
    expected.group3.emplace_back("LastPass", Journal().back().LastPass);
    EXPECT_EQ(IdentityOf(Journal().back().LastPass),
              PassIdentityOf(TCommandLine(ProgramFileName(), args(pass.r, pass.RR, pass.h, pass.odds))));
    EXPECT_EQ(ReadBytes(Ini()), expected.Bytes());
    const std::string name = "3" + pass.r + ".INS";
    EXPECT_EQ(ReadBytes(vote_ / name),
              InstructionBytes("3", "1015", "\x93\x8C\x8B\x9E", pass.r, race < 10, quinella, "U", 2,
                               stake));
    instructions.push_back(name);
  }
  // The day end: race 12's stake hit at 3.0; the save writes Total, Step 0
  // and PN, and nothing is staked: no instruction file.
  const DayEndKeys kind = Settle(model, "3.0");
  ASSERT_EQ(kind, DayEndKeys::kAfterHit);
  const RunResult result = Run(args("12", "12", "3.0", "2.0"));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  Settings expected = settings_;
  expected.group3 = group3();
  expected.group3.emplace_back("LastPass", Journal().back().LastPass);
  EXPECT_EQ(Journal().back().Kind, JournalKind::kDayEnd);
  EXPECT_EQ(ReadBytes(Ini()), expected.Bytes());
  std::sort(instructions.begin(), instructions.end());
  EXPECT_EQ(FolderNames(vote_), instructions);
}

// An allocation failure (an 80 MB settings file under a 100 MB address-space
// limit) is shown in the tool's own words and ends the pass with status 1,
// nothing written; the same limit with an ordinary file passes. Native only:
// Wine cannot start under such a limit, and neither can a sanitizer build.
TEST_F(E2eTest, OutOfMemoryIsShownAndWritesNothing) {
  if (e2e::kAddressSanitizer) {
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
  }
  if (UnderWine()) GTEST_SKIP() << "Wine does not start under an address-space limit";
  const std::string prlimit = wine_detail::FindOnPath("prlimit");
  if (prlimit.empty()) GTEST_SKIP() << "prlimit (util-linux) is missing";
  const auto run_limited = [&] {
    std::vector<std::string> argv = {"prlimit", "--as=104857600", exe_.string()};
    for (const std::string& a : Race("0.0")) argv.push_back(a);
    StartedProgram started = StartCommand(prlimit, argv, NativeEnvironment(), cwd_, Streams::kOutAndErr);
    return FinishProgram(started, kRunTimeout);
  };

  WriteSettings();
  RunResult result = run_limited();
  ASSERT_EQ(result.status, 0) << "an ordinary pass under the limit: " << result.err;
  Settings expected = settings_;
  expected.group3 = Booked(kTypicalCommit, Race("0.0"));
  ASSERT_EQ(ReadBytes(Ini()), expected.Bytes());
  fs::remove(vote_ / "35.INS");

  // Eighty million bytes of a value the pass never writes.
  settings_.group3 = With(BaseGroup3(), {{"Memo", std::string(80'000'000, 'x')}});
  WriteSettings();
  const Files before = All();
  result = run_limited();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, ExpectedErrorLine(std::string(texts::kOutOfMemory)));
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(All(), before);
}

}  // namespace
}  // namespace korvu::e2e
