// One booking per race, with the real executable of the platform under test
// (the Linux build, or Korvu.exe under Wine: see e2e_support.h): whatever the
// calling program, a second copy of korvu or the settings program does at the
// same moment, every race is booked exactly once or refused with nothing
// written, and the journal says which.
//
// The sample group: R 4, Step 2, Total 1500, Bet 300, PN 10000; the pass
// "3 東京 J 5 4 1015 0.0" with 8.5 at quinella popularity 2 books R 5,
// Step 3, Total 1900, Bet 400, PN 9600 and 35.INS of 400.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "base/CommandLine.h"
#include "base/Texts.h"
#include "e2e_support.h"
#include "ledger/Booking.h"
#include "ledger/IniDocument.h"
#include "ledger/Journal.h"

namespace korvu::e2e {
namespace {

const std::string kJ = "\x93\x8C\x8B\x9E";  // 東京

std::vector<std::string> Race(const std::string& h = "0.0", const std::string& r = "5",
                              const std::string& rr = "4") {
  std::vector<std::string> args = {"3", kJ, "J", r, rr, "1015", h};
  args.resize(32, "3.0");
  args[24 - 1] = "8.5";
  return args;
}

class E2eBookingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = tmp_.Path() / "bin";
    vote_ = tmp_.Path() / "vote";
    cwd_ = tmp_.Path() / "cwd";
    for (const auto& folder : {bin_, vote_, cwd_}) fs::create_directory(folder);
    exe_ = InstallUnderTest(bin_);
    vontaro_read_ = FolderPrefix(vote_);
  }

  fs::path Ini() const { return bin_ / "KorvuG.ini"; }
  std::string SettingsBytes(const std::string& ok_step = "False") const {
    return "; sample\r\n[Options]\r\nOKStep=" + ok_step + "\r\n[Dir]\r\nVontaroRead=" + vontaro_read_ +
           "\r\n[Group3]\r\nActive=True\r\nType=U\r\nPopularity=2\r\nBb=0\r\nR=4\r\nStep=2\r\n"
           "Total=1500\r\nBet=300\r\nOdd=6.1\r\nPlus=1000\r\nSkip=0\r\nMinOdd=2.0\r\nMaxstep=10\r\n"
           "PN=10000\r\n";
  }
  void WriteSettings() { WriteBytes(Ini(), SettingsBytes()); }
  std::string Key(const char* key) const {
    return IniDocument(ReadBytes(Ini()).value_or("")).Find("Group3", key).value_or("-");
  }
  std::vector<JournalRow> Rows() const { return JournalRows(Ini()); }
  RunResult Run(const std::vector<std::string>& args) { return RunUnderTest(exe_, args, cwd_); }
  // The notice of a repeat on standard error.
  static std::string RepeatLine() {
    const std::string line = ProgramCaption() + ": " + Format(texts::kRepeatPass, "Group3");
    return (UnderWine() ? line : SjisToUtf8(line)) + "\n";
  }
  // The sample pass booked once: the keys, the journal and the instruction
  // file of 400 in folder (the instruction folder when empty).
  void ExpectBookedOnce(fs::path folder = {}, const std::vector<std::string>& args = Race()) {
    if (folder.empty()) folder = vote_;
    EXPECT_EQ(Key("PN"), "9600");
    EXPECT_EQ(Key("Step"), "3");
    EXPECT_EQ(Key("Total"), "1900");
    EXPECT_EQ(IdentityOf(Key("LastPass")), PassIdentityOf(TCommandLine(ProgramFileName(), args)));
    const std::optional<std::string> instruction = ReadBytes(folder / "35.INS");
    ASSERT_TRUE(instruction.has_value());
    EXPECT_NE(instruction->find("      400\r\n"), std::string::npos);
    // A commit taken back (取消) or never arrived (未完) has its own row.
    int commits = 0;
    for (const JournalRow& row : Rows()) {
      commits += row.Kind == JournalKind::kCommit;
      commits -= row.Kind == JournalKind::kRolledBack || row.Kind == JournalKind::kVoid;
    }
    EXPECT_EQ(commits, 1);
  }

  TempFolder tmp_;
  fs::path bin_, vote_, cwd_, exe_;
  std::string vontaro_read_;
};

TEST_F(E2eBookingTest, ARetryBooksNothingAndSaysSo) {
  const struct {
    const char* name;
    std::string h, pn;
  } cases[] = {{"a miss", "0.0", "9600"}, {"a hit of 5.0 on 300", "5.0", "11300"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSettings();
    for (const auto& name : FolderNames(vote_)) fs::remove(vote_ / name);
    fs::remove(JournalPathFor(Ini().string()));
    ASSERT_EQ(Run(Race(c.h)).status, 0);
    const std::optional<std::string> booked = ReadBytes(Ini());
    const std::optional<std::string> instruction = ReadBytes(vote_ / "35.INS");
    EXPECT_EQ(Key("PN"), c.pn);
    for (int retry = 0; retry < 2; ++retry) {
      const RunResult result = Run(Race(c.h));
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.err, RepeatLine());
      EXPECT_EQ(ReadBytes(Ini()), booked);
      EXPECT_EQ(ReadBytes(vote_ / "35.INS"), instruction);
      EXPECT_EQ(Rows().back().Kind, JournalKind::kRepeat);
    }
  }
}

// Each way the instruction file can fail: the pass exits 1 with the create
// message and books nothing; once the cause is mended the same command books
// the stake once.
TEST_F(E2eBookingTest, AFailedInstructionFileBooksNothingAndItsRetryBooksOnce) {
  struct Case {
    const char* name;
    bool windows_only;
    std::function<void()> spoil, mend;
    std::string file;  // the file name in the message
    fs::path landed = {};  // where the retry's file lands, when not the instruction folder
  };
  const fs::path missing = tmp_.Path() / "missing";
  const fs::path long_folder =
      tmp_.Path() / std::string(100, 'a') / std::string(100, 'b') / std::string(100, 'c');
  std::optional<StartedProgram> holder;
  std::vector<Case> cases = {
      {"the folder is missing", false, [&] { vontaro_read_ = FolderPrefix(missing); },
       [&] { fs::create_directory(missing); }, FolderPrefix(missing) + "35.INS", missing},
      {"35.INS is read-only", false,
       [&] {
         WriteBytes(vote_ / "35.INS", "older order\r\n");
         WriteProtect(vote_ / "35.INS");
       },
       [&] { fs::remove(vote_ / "35.INS"); }, FolderPrefix(vote_) + "35.INS"},
  };
  for (const char* device : {"NUL\\", "CON\\", "COM1\\", "\\\\.\\NUL\\"}) {
    cases.push_back({device, true, [&, device] { vontaro_read_ = device; },
                     [&] { vontaro_read_ = FolderPrefix(vote_); }, std::string(device) + "35.INS"});
  }
  cases.push_back({"a path of more than 300 characters", true,
                   [&] {
                     fs::create_directories(long_folder);
                     vontaro_read_ = FolderPrefix(long_folder);
                   },
                   [&] { vontaro_read_ = FolderPrefix(vote_); },
                   FolderPrefix(long_folder) + "35.INS"});
  for (const Hold hold : {Hold::kOpen, Hold::kOpenSharingAll}) {
    cases.push_back({hold == Hold::kOpen ? "35.INS held open" : "35.INS held open, sharing all",
                     true,
                     [&, hold] {
                       WriteBytes(vote_ / "35.INS", "older order\r\n");
                       holder = HoldFile(vote_ / "35.INS", hold, 3);
                     },
                     [&] {
                       FinishProgram(*holder, kRunTimeout);
                       fs::remove(vote_ / "35.INS");
                     },
                     FolderPrefix(vote_) + "35.INS"});
  }
  for (Case& c : cases) {
    if (c.windows_only && !UnderWine()) continue;
    SCOPED_TRACE(c.name);
    vontaro_read_ = FolderPrefix(vote_);
    for (const auto& name : FolderNames(vote_)) fs::remove(vote_ / name);
    fs::remove(JournalPathFor(Ini().string()));
    c.spoil();
    WriteSettings();
    const std::string before = SettingsBytes();

    const RunResult failed = Run(Race());
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err, ExpectedErrorLine(Format(texts::kCannotCreate, c.file)));
    EXPECT_EQ(ReadBytes(Ini()), before);
    ASSERT_FALSE(Rows().empty());
    EXPECT_NE(Rows().back().Kind, JournalKind::kCommit);
    for (const std::string& name : FolderNames(vote_)) {
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }

    c.mend();
    WriteBytes(Ini(), SettingsBytes());  // VontaroRead as mended
    const RunResult retried = Run(Race());
    EXPECT_EQ(retried.status, 0) << retried.err;
    ExpectBookedOnce(c.landed);
  }
}

// A full disk, natively: a limit on the size of a file makes the write of
// the instruction file fail (its signal ignored, as a full disk gives an
// error and no signal).
TEST_F(E2eBookingTest, AFullDiskBooksNothingAndItsRetryBooksOnce) {
  if (UnderWine()) GTEST_SKIP() << "a file-size limit is a Linux test";
  const std::string prlimit = wine_detail::FindOnPath("prlimit");
  if (prlimit.empty()) GTEST_SKIP() << "prlimit (util-linux) is missing";
  WriteSettings();
  std::vector<std::string> argv = {"sh", "-c", "trap '' XFSZ; exec \"$@\"", "sh", prlimit,
                                   "--fsize=100", exe_.string()};
  for (const std::string& a : Race()) argv.push_back(a);
  StartedProgram started = StartCommand("/bin/sh", argv, NativeEnvironment(), cwd_, Streams::kErr);
  const RunResult full = FinishProgram(started, kRunTimeout);
  EXPECT_EQ(full.status, 1) << full.err;
  EXPECT_EQ(ReadBytes(Ini()), SettingsBytes());
  EXPECT_TRUE(FolderNames(vote_).empty());

  EXPECT_EQ(Run(Race()).status, 0);
  ExpectBookedOnce();
}

TEST_F(E2eBookingTest, TwoPassesOfOneGroupAtOnceBookEachRaceOnce) {
  const int rounds = Scaled(6, 2);
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // The same pass twice at once: one books, the other is its repeat.
    WriteSettings();
    for (const auto& name : FolderNames(vote_)) fs::remove(vote_ / name);
    fs::remove(JournalPathFor(Ini().string()));
    StartedProgram a = StartUnderTest(exe_, Race(), cwd_);
    StartedProgram b = StartUnderTest(exe_, Race(), cwd_);
    const RunResult ra = FinishProgram(a, kRunTimeout), rb = FinishProgram(b, kRunTimeout);
    EXPECT_EQ(ra.status, 0);
    EXPECT_EQ(rb.status, 0);
    EXPECT_EQ((ra.err == RepeatLine()) + (rb.err == RepeatLine()), 1) << ra.err << rb.err;
    ExpectBookedOnce();

    // Races 5 and 6 at once: both booked, in one order or the other.
    StartedProgram five = StartUnderTest(exe_, Race("-1.0", "6", "5"), cwd_);
    StartedProgram six = StartUnderTest(exe_, Race("0.0", "7", "6"), cwd_);
    EXPECT_EQ(FinishProgram(five, kRunTimeout).status, 0);
    EXPECT_EQ(FinishProgram(six, kRunTimeout).status, 0);
    // From Total 1900, Bet 400, PN 9600 either order books two stakes of 400
    // and gives one back: Total 2300, PN 9200, Step 5; R is the race of the
    // pass that came last.
    EXPECT_EQ(Key("PN"), "9200");
    EXPECT_EQ(Key("Total"), "2300");
    EXPECT_EQ(Key("Step"), "5");
    EXPECT_TRUE(Key("R") == "6" || Key("R") == "7") << Key("R");
    EXPECT_TRUE(fs::exists(vote_ / "36.INS"));
    EXPECT_TRUE(fs::exists(vote_ / "37.INS"));
    int commits = 0;
    for (const JournalRow& row : Rows()) commits += row.Kind == JournalKind::kCommit;
    EXPECT_EQ(commits, 3);
  }
}

// The settings program saves, resets or removes the group while a pass waits
// for the same lock: one of them comes first, and the other sees it (the
// pass books on the saved values, or the save is refused because the pass
// moved the group); nothing that either reported as done is lost.
TEST_F(E2eBookingTest, ASaveOfTheSettingsProgramDuringAPassIsNeverLost) {
  const fs::path envset = bin_ / (UnderWine() ? "KorvuEnvSet.exe" : "KorvuEnvSet");
  if (UnderWine()) {
    const fs::path built = wine_detail::Wine().build / "KorvuEnvSet.exe";
    if (!fs::exists(built)) GTEST_SKIP() << "no KorvuEnvSet.exe beside Korvu.exe";
    fs::copy_file(built, envset);
  } else {
    fs::copy_file(KORVU_ENVSET_EXE, envset);
  }
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string pn_if_saved_first;  // the pass then books on the saved group
  } cases[] = {
      {"a new balance", {"--set", "3", "PN=50000"}, "49600"},
      {"a reset", {"--reset", "3"}, "9800"},  // Total 0: 200 at 8.5
      {"a removal", {"--remove", "3"}, "-"},
  };
  std::set<std::string> orders;
  for (const auto& c : cases) {
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(testing::Message() << c.name << ", round " << round);
      WriteSettings();
      for (const auto& name : FolderNames(vote_)) fs::remove(vote_ / name);
      fs::remove(JournalPathFor(Ini().string()));
      // Both start while another program holds the lock, and both wait for it.
      // Each starts first in turn.
      StartedProgram lock = HoldFile(bin_ / "KorvuG.ini.lock", Hold::kLock, 2);
      std::optional<StartedProgram> pass, save;
      if (round % 2 == 0) pass = StartUnderTest(exe_, Race(), cwd_);
      save = StartUnderTest(envset, c.args, cwd_);
      if (round % 2 == 1) pass = StartUnderTest(exe_, Race(), cwd_);
      FinishProgram(lock, kRunTimeout);
      const RunResult pass_result = FinishProgram(*pass, kRunTimeout);
      const RunResult save_result = FinishProgram(*save, kRunTimeout);

      const bool saved = save_result.status == 0;
      const std::string pn = Key("PN");
      if (saved) {
        // The save came first: the pass read it (a removed group has no bet
        // type: the pass is refused and books nothing).
        orders.insert("save first");
        EXPECT_EQ(pn, c.pn_if_saved_first);
        EXPECT_EQ(pass_result.status, c.pn_if_saved_first == "-" ? 1 : 0) << pass_result.err;
      } else {
        // The pass came first: the save was refused, and the booking stands.
        orders.insert("pass first");
        EXPECT_EQ(pass_result.status, 0) << pass_result.err;
        EXPECT_EQ(save_result.status, 1);
        ExpectBookedOnce();
      }
    }
  }
  std::cout << "[ figures  ] orders seen:";
  for (const std::string& order : orders) std::cout << " " << order << ";";
  std::cout << "\n";
}

TEST_F(E2eBookingTest, ALockHeldPastTheLimitFailsThePassWithNothingWritten) {
  WriteSettings();
  StartedProgram holder = HoldFile(bin_ / "KorvuG.ini.lock", Hold::kLock, 6);
  const RunResult result = Run(Race());
  FinishProgram(holder, kRunTimeout);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, ExpectedErrorLine(Format(Format(texts::kSettingsBusy,
                                                        ExpectedPath(bin_, "KorvuG.ini")),
                                                 "5")));
  EXPECT_EQ(ReadBytes(Ini()), SettingsBytes());
  EXPECT_TRUE(FolderNames(vote_).empty());
  EXPECT_FALSE(fs::exists(JournalPathFor(Ini().string())));
}

TEST_F(E2eBookingTest, ASettingsFileWithAByteOrderMarkIsRefused) {
  // In confirm mode: read as it is, its [Options] would be missed and the
  // pass would stake without asking.
  const std::string shift_jis = SettingsBytes("True");
  std::string utf16;
  for (const char c : SjisToUtf8(shift_jis)) {
    utf16 += c;
    utf16 += '\0';  // ASCII only, so one unit a byte
  }
  for (const std::string& bytes :
       {"\xEF\xBB\xBF" + SjisToUtf8(shift_jis), "\xFF\xFE" + utf16}) {
    SCOPED_TRACE(bytes.substr(0, 2) == "\xFF\xFE" ? "UTF-16" : "UTF-8");
    WriteBytes(Ini(), bytes);
    const RunResult result = Run(Race());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              ExpectedErrorLine(Format(texts::kNotShiftJis, ExpectedPath(bin_, "KorvuG.ini"))));
    EXPECT_EQ(ReadBytes(Ini()), bytes);
    EXPECT_TRUE(FolderNames(vote_).empty());
  }
}

TEST_F(E2eBookingTest, GroupNamesWindowsCannotUseAreRefusedBeforeAnything) {
  WriteSettings();
  const std::map<std::string, std::string> before = Snapshot(tmp_.Path());
  const struct {
    std::string name;
    bool device;
  } cases[] = {{"CON", true},  {"prn", true},  {"Aux", true},    {"NUL", true},
               {"COM1", true}, {"lpt9", true}, {"con.txt", true}, {"A?", false},
               {"*", false},   {"<", false},   {"|", false},      {"A.", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = Race();
    args[0] = c.name;
    const RunResult result = Run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, ExpectedErrorLine(Format(
                              c.device ? texts::kReservedName : texts::kForbiddenChars, c.name)));
    EXPECT_EQ(Snapshot(tmp_.Path()), before);
    EXPECT_FALSE(fs::exists(bin_ / "KorvuG.ini.lock"));
  }
}

}  // namespace
}  // namespace korvu::e2e
