// The real korvu executable killed with SIGKILL at random moments of its pass:
// afterwards the settings file holds the group's ledger either as it was
// before the pass or as the pass computed it, in full; the instruction file
// is absent or whole; and the next pass, which finds whatever the killed one
// left (temporary files, the lock file), finishes with the right result.
#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <set>
#include <thread>

#include "base/Texts.h"
#include "e2e_support.h"
#include "ledger_model.h"

namespace korvu::e2e {
namespace {

constexpr unsigned kSeed = 20240611;
constexpr int kWorkers = 8;
// Generous: a pass that waits for a stale lock never ends, and fails here.
constexpr auto kPassTimeout = std::chrono::seconds(30);
constexpr int kKillSignalStatus = 128 + SIGKILL;
// "東京"
const std::string kJ = "\x93\x8C\x8B\x9E";
const std::string kT = "1015";

// Group 1 (quinella, popularity 2) between lines that no pass writes.
std::string SettingsBytes(const LedgerModel& l, const fs::path& vote) {
  return "; \x90\xDD\x92\xE8\r\n[Options]\r\nOKStep=False\r\n\r\n[Dir]\r\nVontaroRead=" +  // ; 設定
         vote.string() + "/\r\n\r\n[Group1]\r\nActive=True\r\nType=U\r\nPopularity=2\r\n" +
         "R=" + std::to_string(l.R) + "\r\nStep=" + std::to_string(l.Step) +
         "\r\nTotal=" + std::to_string(l.Total) + "\r\nBet=" + std::to_string(l.Bet) +
         "\r\nOdd=" + l.Odd + "\r\nPlus=" + std::to_string(l.Plus) +
         "\r\nMinOdd=1.5\r\nPN=" + std::to_string(l.PN) +
         "\r\nMemo=\x95\x5C\r\n\r\n[Group2]\r\nTotal=777\r\n; end";  // 表
}

// A refund settled at race, then a stake at odds_text: the amount to recover
// stays bounded however many passes run.
std::vector<std::string> PassArguments(int race, const std::string& odds_text) {
  std::vector<std::string> args = {"1", kJ, "J", std::to_string(race), "4", kT, "-1.0"};
  args.resize(32, "x");
  args[24 - 1] = odds_text;
  return args;
}

std::string InstructionName(int race) { return "1" + std::to_string(race) + ".INS"; }

std::string ExpectedInstruction(int race, int64_t stake) {
  return InstructionBytes("1", kT, kJ, std::to_string(race), false, texts::kNameU, "U", 2, stake);
}

bool EndsWith(const std::string& text, std::string_view tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// "<name>.INS.<digits>.tmp": what a killed pass may leave of its instruction file.
bool IsInstructionLeftover(const std::string& name) {
  const std::size_t ins = name.find(".INS.");
  if (ins == std::string::npos || !EndsWith(name, ".tmp")) return false;
  const std::string pid = name.substr(ins + 5, name.size() - ins - 5 - 4);
  return !pid.empty() && pid.find_first_not_of("0123456789") == std::string::npos;
}

struct Figures {
  int runs = 0;
  int completed = 0;          // ended by itself before the kill
  int killed_untouched = 0;   // killed before the ledger was replaced
  int killed_ledger = 0;      // killed after the ledger, before the instruction file
  int killed_both = 0;        // killed after both files were in place
  int ledger_leftovers = 0;   // a KorvuG.ini.tmp found after the kill
  int instruction_leftovers = 0;
  int planted = 0;            // leftovers put in place by the test itself
  int next_passes = 0;        // normal passes after a kill that finished right

  void Add(const Figures& o) {
    runs += o.runs;
    completed += o.completed;
    killed_untouched += o.killed_untouched;
    killed_ledger += o.killed_ledger;
    killed_both += o.killed_both;
    ledger_leftovers += o.ledger_leftovers;
    instruction_leftovers += o.instruction_leftovers;
    planted += o.planted;
    next_passes += o.next_passes;
  }
};

class Worker {
 public:
  Worker(const fs::path& root, int index) : rng_(kSeed + static_cast<unsigned>(index)) {
    const fs::path home = root / ("w" + std::to_string(index));
    bin_ = home / "bin";
    vote_ = home / "vote";
    cwd_ = home / "cwd";
    for (const auto& folder : {home, bin_, vote_, cwd_}) fs::create_directories(folder);
    exe_ = InstallKorvu(bin_);
    ledger_ = StartLedger();
    WriteBytes(Ini(), SettingsBytes(ledger_, vote_));
  }

  // One normal pass and how long it took from start to end.
  std::chrono::microseconds TimedPass() {
    const auto start = std::chrono::steady_clock::now();
    NormalPass(10, "3.0", 2);
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 start);
  }

  // runs killed passes, each followed by a normal one; stops at the first fault.
  void Run(int runs, std::chrono::microseconds max_delay) {
    std::uniform_int_distribution<int64_t> delay(0, max_delay.count());
    for (int i = 0; i < runs && failure_.empty(); ++i) {
      const int race = 10 + static_cast<int>(rng_() % 90);
      const bool at_three = rng_() % 2 == 0;
      KilledPass(race, at_three ? "3.0" : "5.0", at_three ? 2 : 4,
                 std::chrono::microseconds(delay(rng_)));
      if (!failure_.empty()) break;
      // The next pass builds the same instruction name at the other odds.
      NormalPass(race, at_three ? "5.0" : "3.0", at_three ? 4 : 2);
    }
  }

  const std::string& Failure() const { return failure_; }
  const Figures& Counts() const { return figures_; }

 private:
  fs::path Ini() const { return bin_ / "KorvuG.ini"; }

  void Fail(const std::string& what) {
    if (failure_.empty()) failure_ = what;
  }

  void KilledPass(int race, const std::string& odds_text, int64_t margin,
                  std::chrono::microseconds delay) {
    const std::string name = InstructionName(race);
    fs::remove(vote_ / name);
    LedgerModel after = ledger_;
    const int64_t stake = ApplyPass(after, "-1.0", race, margin, odds_text);

    StartedProgram started = StartProgram(exe_, PassArguments(race, odds_text), cwd_);
    std::this_thread::sleep_for(delay);
    ::kill(started.pid, SIGKILL);
    const RunResult result = FinishProgram(started, kPassTimeout);
    ++figures_.runs;
    const std::string run = "run " + std::to_string(figures_.runs) + " (kill after " +
                            std::to_string(delay.count()) + " us): ";

    const bool completed = result.status == 0;
    if (!completed && result.status != kKillSignalStatus) {
      return Fail(run + "status " + std::to_string(result.status) + ", " + result.err);
    }
    if (completed && !result.err.empty()) return Fail(run + "error " + result.err);

    const std::optional<std::string> ini = ReadBytes(Ini());
    const bool untouched = ini == SettingsBytes(ledger_, vote_);
    const bool advanced = ini == SettingsBytes(after, vote_);
    if (!untouched && !advanced) {
      return Fail(run + "settings file neither before nor after:\n" + ini.value_or("<none>"));
    }
    const std::optional<std::string> instruction = ReadBytes(vote_ / name);
    if (instruction && *instruction != ExpectedInstruction(race, stake)) {
      return Fail(run + "instruction file not whole:\n" + *instruction);
    }
    if (instruction && !advanced) return Fail(run + "instruction file without its ledger");
    if (completed && !(advanced && instruction)) return Fail(run + "completed pass missing a file");

    if (completed) {
      ++figures_.completed;
    } else if (instruction) {
      ++figures_.killed_both;
    } else if (advanced) {
      ++figures_.killed_ledger;
    } else {
      ++figures_.killed_untouched;
    }
    if (advanced) ledger_ = after;

    // What a killed pass may leave beside the two files: its temporary files
    // (never under a name the betting program reads) and the lock file.
    bool ledger_leftover = false;
    for (const std::string& entry : FolderNames(bin_)) {
      if (entry == "KorvuG.ini.tmp") {
        ledger_leftover = true;
      } else if (entry != "KorvuG.ini" && entry != "KorvuG.ini.lock" && entry != "korvu") {
        return Fail(run + "unexpected file " + entry);
      }
    }
    for (const std::string& entry : FolderNames(vote_)) {
      if (IsInstructionLeftover(entry)) {
        if (known_leftovers_.insert(entry).second) ++figures_.instruction_leftovers;
      } else if (!EndsWith(entry, ".INS")) {
        return Fail(run + "unexpected file " + entry);
      }
    }
    if (ledger_leftover) {
      ++figures_.ledger_leftovers;
    } else if (figures_.runs % 10 == 0) {
      // A leftover that reads like a settings file of its own must not be
      // taken for the real one either.
      LedgerModel stranger = ledger_;
      stranger.Total = 424242;
      WriteBytes(bin_ / "KorvuG.ini.tmp", SettingsBytes(stranger, vote_));
      ++figures_.planted;
    }
  }

  void NormalPass(int race, const std::string& odds_text, int64_t margin) {
    const int64_t stake = ApplyPass(ledger_, "-1.0", race, margin, odds_text);
    StartedProgram started = StartProgram(exe_, PassArguments(race, odds_text), cwd_);
    bool timed_out = false;
    const RunResult result = FinishProgram(started, kPassTimeout, &timed_out);
    const std::string run = "pass after run " + std::to_string(figures_.runs) + ": ";
    if (timed_out) return Fail(run + "did not finish (a stale lock?)");
    if (result.status != 0 || !result.err.empty()) {
      return Fail(run + "status " + std::to_string(result.status) + ", " + result.err);
    }
    if (ReadBytes(Ini()) != SettingsBytes(ledger_, vote_)) {
      return Fail(run + "settings file:\n" + ReadBytes(Ini()).value_or("<none>"));
    }
    if (ReadBytes(vote_ / InstructionName(race)) != ExpectedInstruction(race, stake)) {
      return Fail(run + "instruction file:\n" + ReadBytes(vote_ / InstructionName(race)).value_or("<none>"));
    }
    if (fs::exists(bin_ / "KorvuG.ini.tmp")) return Fail(run + "left KorvuG.ini.tmp");
    if (figures_.runs > 0) ++figures_.next_passes;
  }

  std::mt19937 rng_;
  fs::path bin_, vote_, cwd_, exe_;
  LedgerModel ledger_;
  Figures figures_;
  std::set<std::string> known_leftovers_;
  std::string failure_;
};

TEST(CrashTest, KilledPassesLeaveWholeFilesAndNeverBlockTheNext) {
  const int runs = Scaled(1000, 100);
  TempFolder tmp;
  std::vector<std::unique_ptr<Worker>> workers;
  for (int i = 0; i < kWorkers; ++i) workers.push_back(std::make_unique<Worker>(tmp.Path(), i));

  // Kills are spread from the start of a pass to a little past its usual end,
  // so that they land before, inside and after the commit.
  std::vector<std::chrono::microseconds> times;
  for (int i = 0; i < 5; ++i) times.push_back(workers[0]->TimedPass());
  ASSERT_EQ(workers[0]->Failure(), "");
  std::sort(times.begin(), times.end());
  const auto max_delay = std::max(std::chrono::microseconds(3000), times[2] * 3 / 2);

  std::vector<std::thread> threads;
  for (int i = 0; i < kWorkers; ++i) {
    const int share = runs / kWorkers + (i < runs % kWorkers ? 1 : 0);
    threads.emplace_back([&workers, i, share, max_delay] { workers[i]->Run(share, max_delay); });
  }
  for (std::thread& t : threads) t.join();

  Figures total;
  for (const auto& worker : workers) {
    EXPECT_EQ(worker->Failure(), "");
    total.Add(worker->Counts());
  }
  EXPECT_EQ(total.runs, runs);
  EXPECT_EQ(total.next_passes, runs);
  // The kills landed on both sides of the end of a pass.
  EXPECT_GT(total.completed, 0);
  EXPECT_GT(total.runs - total.completed, 0);
  std::cout << "[ figures  ] seed " << kSeed << ", " << kWorkers << " folders, kill delay 0.."
            << max_delay.count() << " us (usual pass " << times[2].count() << " us): "
            << total.runs << " killed runs, " << total.completed << " had completed, "
            << total.runs - total.completed << " did not (" << total.killed_untouched
            << " before the ledger was replaced, " << total.killed_ledger
            << " between ledger and instruction file, " << total.killed_both
            << " after both); leftovers: " << total.ledger_leftovers << " KorvuG.ini.tmp, "
            << total.instruction_leftovers << " instruction .tmp, " << total.planted
            << " planted KorvuG.ini.tmp; " << total.next_passes
            << " passes after a kill finished with the right result\n";
}

}  // namespace
}  // namespace korvu::e2e
