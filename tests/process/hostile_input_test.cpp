// The real executable of the platform under test (see e2e_support.h) fed
// hostile arguments and settings files: each case ends with the rules' result
// or a clear one-line message and exit status 1, never with a signal, and
// nothing is written outside the executable's folder and the instruction
// folder.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "base/Exceptions.h"
#include "base/Texts.h"
#include "e2e_support.h"
#include "ledger_model.h"

namespace korvu::e2e {
namespace {

using Files = std::map<std::string, std::string>;

// "東京"
const std::string kJ = "\x93\x8C\x8B\x9E";

// A quinella group at popularity 2 with the odds floor 2.0; extra lines go
// at the end of its section.
std::string GroupSection(const std::string& group, const LedgerModel& l,
                         const std::string& extra = "") {
  return "[Group" + group + "]\r\nActive=True\r\nType=U\r\nPopularity=2\r\nR=" +
         std::to_string(l.R) + "\r\nStep=" + std::to_string(l.Step) +
         "\r\nTotal=" + std::to_string(l.Total) + "\r\nBet=" + std::to_string(l.Bet) +
         "\r\nOdd=" + l.Odd + "\r\nPlus=" + std::to_string(l.Plus) +
         "\r\nMinOdd=2.0\r\nPN=" + std::to_string(l.PN) + "\r\n" + extra;
}

// A pass for group at race 5: a miss, then odds at position 24.
std::vector<std::string> Pass(const std::string& group, const std::string& odds = "3.0") {
  std::vector<std::string> args = {group, kJ, "J", "5", "4", "1015", "0.0"};
  args.resize(32, "3.0");
  args[24 - 1] = odds;
  return args;
}

std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(rng() & 0xFF);
  return bytes;
}

class HostileInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path home = tmp_.Path() / "k";
    bin_ = home / "bin";
    vote_ = home / "vote";
    cwd_ = home / "cwd";
    for (const auto& folder : {home, bin_, vote_, cwd_}) fs::create_directory(folder);
    exe_ = InstallUnderTest(bin_);
  }

  fs::path Ini() const { return bin_ / "KorvuG.ini"; }
  // The options, then body.
  std::string Settings(const std::string& body) const {
    return "[Options]\r\nOKStep=False\r\n[Dir]\r\nVontaroRead=" + FolderPrefix(vote_) + "\r\n" + body;
  }

  // Runs one pass and checks what holds for every input: no signal, no hang,
  // exit 0 with nothing on standard error or exit 1 with one line under the
  // program's caption,
  // and changes only inside the executable's and the instruction folder.
  RunResult Run(const std::vector<std::string>& args) {
    const Files before = Snapshot(tmp_.Path());
    bool timed_out = false;
    const RunResult result = RunUnderTest(exe_, args, cwd_, &timed_out);
    EXPECT_FALSE(timed_out);
    EXPECT_TRUE(result.status == 0 || result.status == 1) << "status " << result.status;
    if (result.status == 0) {
      EXPECT_EQ(result.err, "");
    } else {
      EXPECT_EQ(result.err.rfind(ProgramCaption() + ": ", 0), 0u) << result.err;
      EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    }
    const Files after = Snapshot(tmp_.Path());
    std::set<std::string> paths;
    for (const auto& [path, bytes] : before) paths.insert(path);
    for (const auto& [path, bytes] : after) paths.insert(path);
    for (const std::string& path : paths) {
      const auto b = before.find(path), a = after.find(path);
      const bool same = b != before.end() && a != after.end() && b->second == a->second;
      if (!same) {
        EXPECT_TRUE(path.rfind("k/bin/", 0) == 0 || path.rfind("k/vote/", 0) == 0)
            << "written outside: " << path;
      }
    }
    unchanged_ = after == before;
    return result;
  }

  // The pass ends with message and writes nothing at all.
  void ExpectRefused(const std::vector<std::string>& args, const std::string& message) {
    const RunResult result = Run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, ExpectedErrorLine(message));
    EXPECT_TRUE(unchanged_) << "a refused pass wrote";
  }

  // The pass of group at odds commits: the settings file becomes
  // settings_after, and the instruction file for the stake is written.
  void ExpectCommit(const std::string& group, const std::string& odds,
                    const std::string& settings_after, int64_t stake) {
    const RunResult result = Run(Pass(group, odds));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(BytesWithoutLastPass(Ini()) == settings_after) << "settings file differs";
    ASSERT_FALSE(JournalRows(Ini()).empty());
    EXPECT_EQ(JournalRows(Ini()).back().Kind, JournalKind::kCommit);
    const std::string name = NameOnDisk(group + "5.INS");
    EXPECT_EQ(FolderNames(vote_), std::vector<std::string>{name});
    EXPECT_EQ(ReadBytes(vote_ / name),
              InstructionBytes(group, "1015", kJ, "5", true, texts::kNameU, "U", 2, stake));
  }

  TempFolder tmp_;
  fs::path bin_, vote_, cwd_, exe_;
  bool unchanged_ = false;
};

TEST_F(HostileInputTest, ArgumentsThatWouldLeaveTheirPlaceAreRefused) {
  // The groups exist, so that a pass let through would commit and write its
  // instruction file where the name leads.
  std::string groups;
  for (const char* g : {"3", "../3", "/3", "..\\3", "3:"}) groups += GroupSection(g, StartLedger());
  WriteBytes(Ini(), Settings(groups));
  const struct {
    std::size_t position;
    std::string value, shown;
  } cases[] = {
      {1, "../3", "../3"},
      {1, "/3", "/3"},
      {1, "..\\3", "..\\3"},
      {1, "3:", "3:"},
      {1, "3]", "3]"},
      {2, "\x93\x8C\r\n\x8B\x9E", "\x93\x8C\\x0D\\x0A\x8B\x9E"},  // 東 CR LF 京
      {6, "10\r15", "10\\x0D15"},
      {6, "10\n15", "10\\x0A15"},
      {4, "5\r", "5\\x0D"},
      {4, "\n5", "\\x0A5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "position " << c.position << ": " << c.shown);
    std::vector<std::string> args = Pass("3");
    args[c.position - 1] = c.value;
    const RunResult result = Run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, ExpectedErrorLine(Format(texts::kForbiddenChars, c.shown)));
    EXPECT_TRUE(unchanged_);
  }
}

TEST_F(HostileInputTest, SettingsFilesOfGarbageAndHugeLines) {
  const std::string garbage = RandomBytes(256 * 1024, 7);
  const std::string one_mb(1 << 20, 'A');
  std::string sjis_mb;  // 東 repeated to 1 MB
  while (sjis_mb.size() < one_mb.size()) sjis_mb += kJ;
  LedgerModel after = StartLedger();
  const int64_t stake = ApplyPass(after, "0.0", 5, 2, "3.0");

  {
    SCOPED_TRACE("random bytes only: no group, so no bet type");
    WriteBytes(Ini(), garbage);
    ExpectRefused(Pass("3"), Format(texts::kNotABetType, ""));
  }
  {
    SCOPED_TRACE("random bytes before the group: kept byte for byte");
    WriteBytes(Ini(), garbage + "\r\n" + Settings(GroupSection("3", StartLedger())));
    ExpectCommit("3", "3.0", garbage + "\r\n" + Settings(GroupSection("3", after)), stake);
  }
  {
    SCOPED_TRACE("1 MB comment line and 1 MB value that no pass writes");
    fs::remove(vote_ / "35.INS");
    const std::string memo = "Memo=" + sjis_mb + "\r\n";
    WriteBytes(Ini(), ";" + one_mb + "\r\n" + Settings(GroupSection("3", StartLedger(), memo)));
    ExpectCommit("3", "3.0", ";" + one_mb + "\r\n" + Settings(GroupSection("3", after, memo)),
                 stake);
  }
  {
    SCOPED_TRACE("1 MB bet type: read as its first 2047 bytes");
    fs::remove(vote_ / "35.INS");
    WriteBytes(Ini(), Settings("[Group3]\r\nType=U" + one_mb + "\r\nPopularity=2\r\n"));
    ExpectRefused(Pass("3"), Format(texts::kNotABetType, "U" + one_mb.substr(0, 2046)));
  }
  {
    SCOPED_TRACE("50 MB of other sections before the group");
    fs::remove(vote_ / "35.INS");
    std::string others;
    others.reserve(51 << 20);
    for (int i = 0; others.size() < (50u << 20); ++i) {
      others += "[Other" + std::to_string(i) + "]\r\nNote=" + std::string(80, 'n') +
                "\r\n; \x93\x8C\x8B\x9E\r\n\r\n";  // ; 東京
    }
    WriteBytes(Ini(), Settings(others + GroupSection("3", StartLedger())));
    ExpectCommit("3", "3.0", Settings(others + GroupSection("3", after)), stake);
  }
}

TEST_F(HostileInputTest, ShiftJisGroupNamesKeepTheirOwnSection) {
  // A section whose name differs only in an ASCII-letter trail byte comes
  // first: folding that byte as a letter would pick it.
  const std::string decoy = GroupSection("\x83\x61", StartLedger(), "Memo=decoy\r\n");
  const struct {
    const char* name;
    std::string group;
  } cases[] = {
      {"trail byte A (ア)", "\x83\x41"},
      {"trail byte backslash (ソ)", "\x83\x5C"},
      {"trail byte ] (ゾ)", "\x83\x5D"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : FolderNames(vote_)) fs::remove(vote_ / name);
    LedgerModel start = StartLedger();
    start.Total = 900;
    LedgerModel after = start;
    const int64_t stake = ApplyPass(after, "0.0", 5, 2, "3.0");
    WriteBytes(Ini(), Settings(decoy + GroupSection(c.group, start)));
    ExpectCommit(c.group, "3.0", Settings(decoy + GroupSection(c.group, after)), stake);
  }
}

TEST_F(HostileInputTest, OddsTextsAtTheEdgesOfTheNumberRange) {
  const std::string digits_5000 = "3" + std::string(4999, '0');  // 3E4999: past the extended range
  const std::string tiny_5000 = "0." + std::string(4998, '0') + "3";  // 3E-4999: reads as 0
  const std::string settings = Settings(GroupSection("3", StartLedger()));
  const struct {
    const char* name;
    std::string odds;
    std::optional<std::string> message;  // nullopt: a commit at the odds floor 2.0
  } cases[] = {
      {"5000 digits", digits_5000, Format(texts::kNotADecimal, digits_5000)},
      {"5000 digits of a tiny number", tiny_5000, std::nullopt},
      {"exponent 499: no double holds it", "1E499", std::string(texts::kOverflow)},
      {"exponent 5000: past the exponent limit", "1E5000", Format(texts::kNotADecimal, "1E5000")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(Ini(), settings);
    for (const std::string& name : FolderNames(vote_)) fs::remove(vote_ / name);
    if (c.message) {
      ExpectRefused(Pass("3", c.odds), *c.message);
    } else {
      LedgerModel after = StartLedger();
      const int64_t stake = ApplyPass(after, "0.0", 5, 1, c.odds);  // floor 2.0: margin 1
      ExpectCommit("3", c.odds, Settings(GroupSection("3", after)), stake);
    }
  }
}

}  // namespace
}  // namespace korvu::e2e
