// The real korvu executable killed with SIGKILL at random moments of its pass:
// afterwards the settings file holds the group's ledger either as it was
// before the pass or as the pass computed it, in full; the instruction file
// is absent or whole, and there only when the pass booked (a pass killed
// between the settings file's replacement and the instruction file's rename
// leaves its booking with the file whole under its temporary name); and the
// journal's rows, replayed from the first, give the keys the settings file
// holds, but for a last booking row that never reached it. The next pass, a
// retry with the same arguments or the same race at the other odds, finds
// whatever the killed one left (its journal row, temporary files, the lock
// file): it voids a booking that never reached the settings file, records
// one whose instruction file was never placed, books nothing when it is the
// booked pass again, and otherwise finishes with the right result.
#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <set>
#include <thread>

#include "base/Texts.h"
#include "e2e_support.h"
#include "journal_check.h"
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
const std::string kGroup = "1";

// Group 1 (quinella, popularity 2) between lines that no pass writes; its
// LastPass key, once a pass booked, after the section's last key.
std::string SettingsBytes(const LedgerModel& l, const std::string& last_pass, const fs::path& vote) {
  return "; \x90\xDD\x92\xE8\r\n[Options]\r\nOKStep=False\r\n\r\n[Dir]\r\nVontaroRead=" +  // ; 設定
         vote.string() + "/\r\n\r\n[Group1]\r\nActive=True\r\nType=U\r\nPopularity=2\r\n" +
         "R=" + std::to_string(l.R) + "\r\nStep=" + std::to_string(l.Step) +
         "\r\nTotal=" + std::to_string(l.Total) + "\r\nBet=" + std::to_string(l.Bet) +
         "\r\nOdd=" + l.Odd + "\r\nPlus=" + std::to_string(l.Plus) +
         "\r\nMinOdd=1.5\r\nPN=" + std::to_string(l.PN) + "\r\nMemo=\x95\x5C\r\n" +  // 表
         (last_pass.empty() ? "" : "LastPass=" + last_pass + "\r\n") +
         "\r\n[Group2]\r\nTotal=777\r\n; end";
}

// The keys of Group2, which no pass writes.
const GroupKeys kGroup2Keys = {"", "", "777", "", "", "", ""};

// A refund settled at race, then a stake at odds_text: the amount to recover
// stays bounded however many passes run.
std::vector<std::string> PassArguments(int race, const std::string& odds_text) {
  std::vector<std::string> args = {kGroup, kJ, "J", std::to_string(race), "4", kT, "-1.0"};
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

struct Figures {
  int runs = 0;
  int completed = 0;          // ended by itself before the kill
  int killed_before_row = 0;  // killed before its journal row
  int killed_pending = 0;     // killed after its journal row, before the settings file
  int killed_unplaced = 0;    // killed after the settings file, before the instruction file
  int killed_both = 0;        // killed after both files were in place
  int ledger_leftovers = 0;   // a KorvuG.ini.tmp found after the kill
  int instruction_leftovers = 0;  // a "<name>.INS.tmp" found after the kill
  int cut_journal_lines = 0;  // a journal row cut by the kill
  int planted = 0;            // leftovers put in place by the test itself
  int retries = 0;            // next passes with the killed pass's own arguments
  int repeats = 0;            // of them, the booked pass again: nothing booked
  int next_passes = 0;        // normal passes after a kill that finished right

  void Add(const Figures& o) {
    runs += o.runs;
    completed += o.completed;
    killed_before_row += o.killed_before_row;
    killed_pending += o.killed_pending;
    killed_unplaced += o.killed_unplaced;
    killed_both += o.killed_both;
    ledger_leftovers += o.ledger_leftovers;
    instruction_leftovers += o.instruction_leftovers;
    cut_journal_lines += o.cut_journal_lines;
    planted += o.planted;
    retries += o.retries;
    repeats += o.repeats;
    next_passes += o.next_passes;
  }
};

// What a killed pass left for the next one to find.
struct Left {
  std::vector<std::string> arguments;
  uint64_t row = 0;      // its booking's journal row; 0 when the journal has none
  bool booked = false;   // the settings file holds its booking
  bool placed = false;   // its instruction file is in place
  int64_t stake = 0;
  fs::path instruction;  // the instruction file's path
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
    WriteBytes(Ini(), SettingsBytes(ledger_, last_pass_, vote_));
  }

  // One normal pass, each at a race of its own, and how long it took from
  // start to end.
  std::chrono::microseconds TimedPass() {
    last_race_ = std::max(10, last_race_ + 1);
    const int race = last_race_;
    const auto start = std::chrono::steady_clock::now();
    NormalPass(race, "3.0", 2, Left{});
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 start);
  }

  // runs killed passes, each followed by a normal one; stops at the first fault.
  void Run(int runs, std::chrono::microseconds max_delay) {
    std::uniform_int_distribution<int64_t> delay(0, max_delay.count());
    for (int i = 0; i < runs && failure_.empty(); ++i) {
      // Never the race of the group's last booked pass: a killed pass is
      // never a repeat.
      int race = last_race_;
      while (race == last_race_) race = 10 + static_cast<int>(rng_() % 90);
      last_race_ = race;
      const bool at_three = rng_() % 2 == 0;
      const Left left = KilledPass(race, at_three ? "3.0" : "5.0", at_three ? 2 : 4,
                                   std::chrono::microseconds(delay(rng_)));
      if (!failure_.empty()) break;
      // Then the killed pass once more, or the same instruction name at the
      // other odds.
      if (rng_() % 2 == 0) {
        NormalPass(race, at_three ? "3.0" : "5.0", at_three ? 2 : 4, left);
      } else {
        NormalPass(race, at_three ? "5.0" : "3.0", at_three ? 4 : 2, left);
      }
    }
  }

  const std::string& Failure() const { return failure_; }
  const Figures& Counts() const { return figures_; }

 private:
  fs::path Ini() const { return bin_ / "KorvuG.ini"; }
  GroupKeys Keys() const { return KeysOf(ledger_, last_pass_); }

  void Fail(const std::string& what) {
    if (failure_.empty()) failure_ = what;
  }

  // The rows a new journal starts with: both groups carried as they stand.
  std::vector<JournalRow> CarriedRows() const {
    return {KorvuRow(JournalKind::kCarried, kGroup, Keys()),
            KorvuRow(JournalKind::kCarried, "2", kGroup2Keys)};
  }

  // What is wrong with the replay of rows against the settings file's keys
  // for group 1 ("" when nothing).
  static std::string ReplayFault(const std::vector<JournalRow>& rows, const GroupKeys& file) {
    const std::map<std::string, GroupKeys> replayed = Replay(rows);
    const std::map<std::string, GroupKeys> expected = {{kGroup, file}, {"2", kGroup2Keys}};
    if (replayed == expected) return "";
    std::string text = "replayed journal:";
    for (const auto& [group, keys] : replayed) text += "\n  " + group + ": " + KeysText(keys);
    return text + "\nsettings file:\n  1: " + KeysText(file) + "\n  2: " + KeysText(kGroup2Keys);
  }

  Left KilledPass(int race, const std::string& odds_text, int64_t margin,
                  std::chrono::microseconds delay) {
    const std::string name = InstructionName(race);
    fs::remove(vote_ / name);
    const JournalFile before = ReadJournal(bin_);
    Left left;
    left.arguments = PassArguments(race, odds_text);
    left.instruction = vote_ / name;
    LedgerModel after = ledger_;
    const int64_t given_back = after.Bet;
    left.stake = ApplyPass(after, "-1.0", race, margin, odds_text);
    const std::string expected_instruction = ExpectedInstruction(race, left.stake);
    // Its booking row, after the carried rows when it starts the journal.
    std::vector<JournalRow> booking;
    if (before.rows.empty()) booking = CarriedRows();
    const uint64_t number = before.NextNumber() + booking.size();
    const std::string after_pass = LastPassFor(number, left.arguments);
    booking.push_back(CommitRow(kGroup, race, texts::kRefund,
                                given_back != 0 ? std::to_string(given_back) : "", left.stake,
                                KeysOf(after, after_pass), left.instruction));
    booking = Numbered(std::move(booking), before.NextNumber());

    StartedProgram started = StartProgram(exe_, left.arguments, cwd_);
    std::this_thread::sleep_for(delay);
    ::kill(started.pid, SIGKILL);
    const RunResult result = FinishProgram(started, kPassTimeout);
    ++figures_.runs;
    const std::string run = "run " + std::to_string(figures_.runs) + " (kill after " +
                            std::to_string(delay.count()) + " us): ";

    const bool completed = result.status == 0;
    if (!completed && result.status != kKillSignalStatus) {
      Fail(run + "status " + std::to_string(result.status) + ", " + result.err);
      return left;
    }
    if (completed && !result.err.empty()) {
      Fail(run + "error " + result.err);
      return left;
    }

    // The settings file: before or after, in full.
    const std::optional<std::string> ini = ReadBytes(Ini());
    const bool untouched = ini == SettingsBytes(ledger_, last_pass_, vote_);
    const bool advanced = ini == SettingsBytes(after, after_pass, vote_);
    if (!untouched && !advanced) {
      Fail(run + "settings file neither before nor after:\n" + ini.value_or("<none>"));
      return left;
    }
    // The instruction file: whole or absent, and there only when booked;
    // its temporary file a part of it at most, and whole when the pass booked
    // without placing it.
    const std::optional<std::string> instruction = ReadBytes(vote_ / name);
    const std::optional<std::string> temporary = ReadBytes(vote_ / (name + ".tmp"));
    if (instruction && *instruction != expected_instruction) {
      Fail(run + "instruction file not whole:\n" + *instruction);
      return left;
    }
    if (instruction && !advanced) {
      Fail(run + "instruction file without its booking");
      return left;
    }
    if (temporary && (instruction || temporary->size() > expected_instruction.size() ||
                      expected_instruction.compare(0, temporary->size(), *temporary) != 0)) {
      Fail(run + "temporary instruction file that is no part of the file:\n" + *temporary);
      return left;
    }
    if (advanced && !instruction && temporary != expected_instruction) {
      Fail(run + "booked, without its instruction file whole under either name");
      return left;
    }
    if (completed && !(advanced && instruction)) {
      Fail(run + "completed pass missing a file");
      return left;
    }

    // The journal: the earlier rows byte for byte, then the booking's row or
    // nothing (a row cut by the kill aside); replayed, the keys the settings
    // file holds, but for a booking row that never reached it.
    const JournalFile journal = ReadJournal(bin_);
    if (journal.bytes.compare(0, before.bytes.size(), before.bytes) != 0) {
      Fail(run + "journal's earlier rows changed");
      return left;
    }
    const std::vector<std::string> added = RowTexts(journal.rows, before.rows.size());
    const bool has_row = !added.empty();
    if (has_row && added != RowTexts(booking)) {
      Fail(run + "journal rows after the kill:\n" + Lines(added) + "expected:\n" +
           Lines(RowTexts(booking)));
      return left;
    }
    if (advanced && !has_row) {
      Fail(run + "booked without its journal row");
      return left;
    }
    if (journal.Cut()) ++figures_.cut_journal_lines;
    const GroupKeys file_keys = advanced ? KeysOf(after, after_pass) : Keys();
    std::vector<JournalRow> replayed = journal.rows;
    if (has_row && !advanced) replayed.pop_back();  // pending: the next pass voids it
    if (!journal.rows.empty()) {
      if (const std::string fault = ReplayFault(replayed, file_keys); !fault.empty()) {
        Fail(run + fault);
        return left;
      }
    }

    if (completed) {
      ++figures_.completed;
    } else if (instruction) {
      ++figures_.killed_both;
    } else if (advanced) {
      ++figures_.killed_unplaced;
    } else if (has_row) {
      ++figures_.killed_pending;
    } else {
      ++figures_.killed_before_row;
    }
    if (temporary) ++figures_.instruction_leftovers;
    left.row = has_row ? number : 0;
    left.booked = advanced;
    left.placed = instruction.has_value();
    if (advanced) {
      ledger_ = after;
      last_pass_ = after_pass;
    }

    // What a killed pass may leave beside the files: its temporary files
    // (never under a name the betting program reads) and the lock file.
    bool ledger_leftover = false;
    for (const std::string& entry : FolderNames(bin_)) {
      if (entry == "KorvuG.ini.tmp") {
        ledger_leftover = true;
      } else if (entry != "KorvuG.ini" && entry != "KorvuG.ini.lock" &&
                 entry != "KorvuG-journal.csv" && entry != "korvu") {
        Fail(run + "unexpected file " + entry);
        return left;
      }
    }
    for (const std::string& entry : FolderNames(vote_)) {
      if (entry != name + ".tmp" && !EndsWith(entry, ".INS")) {
        Fail(run + "unexpected file " + entry);
        return left;
      }
    }
    if (ledger_leftover) {
      ++figures_.ledger_leftovers;
    } else if (figures_.runs % 10 == 0) {
      // A leftover that reads like a settings file of its own must not be
      // taken for the real one either.
      LedgerModel stranger = ledger_;
      stranger.Total = 424242;
      WriteBytes(bin_ / "KorvuG.ini.tmp", SettingsBytes(stranger, last_pass_, vote_));
      ++figures_.planted;
    }
    return left;
  }

  // A pass that runs to its end after the killed pass left (nothing, for
  // the first passes).
  void NormalPass(int race, const std::string& odds_text, int64_t margin, const Left& left) {
    const std::vector<std::string> arguments = PassArguments(race, odds_text);
    const std::string name = InstructionName(race);
    const JournalFile before = ReadJournal(bin_);
    const std::optional<std::string> ledger_leftover = ReadBytes(bin_ / "KorvuG.ini.tmp");
    const bool retry = arguments == left.arguments;
    const bool repeat = retry && left.booked;

    // Its rows: a new journal's carried rows; the void row of a booking that
    // never reached the settings file, or the unplaced row of one whose
    // instruction file never took its name; then its own.
    std::vector<JournalRow> rows;
    if (before.rows.empty()) rows = CarriedRows();
    if (left.row != 0 && !left.booked) {
      rows.push_back(RecoveryRow(JournalKind::kVoid, kGroup, left.row, Keys(), left.instruction));
    } else if (left.booked && !left.placed) {
      rows.push_back(RecoveryRow(JournalKind::kUnplaced, kGroup, left.row, Keys(), left.instruction));
    }
    std::optional<std::string> expected_instruction;
    std::string expected_err;
    if (repeat) {
      rows.push_back(RepeatRow(kGroup, race, Keys()));
      expected_err = RepeatNotice(kGroup);
      if (left.placed) expected_instruction = ExpectedInstruction(race, left.stake);
    } else {
      const int64_t given_back = ledger_.Bet;
      const int64_t stake = ApplyPass(ledger_, "-1.0", race, margin, odds_text);
      last_pass_ = LastPassFor(before.NextNumber() + rows.size(), arguments);
      rows.push_back(CommitRow(kGroup, race, texts::kRefund,
                               given_back != 0 ? std::to_string(given_back) : "", stake, Keys(),
                               vote_ / name));
      expected_instruction = ExpectedInstruction(race, stake);
    }
    rows = Numbered(std::move(rows), before.NextNumber());

    StartedProgram started = StartProgram(exe_, arguments, cwd_);
    bool timed_out = false;
    const RunResult result = FinishProgram(started, kPassTimeout, &timed_out);
    const std::string run = "pass after run " + std::to_string(figures_.runs) +
                            (retry ? " (a retry)" : "") + ": ";
    if (timed_out) return Fail(run + "did not finish (a stale lock?)");
    if (result.status != 0 || result.err != expected_err) {
      return Fail(run + "status " + std::to_string(result.status) + ", " + result.err);
    }
    if (ReadBytes(Ini()) != SettingsBytes(ledger_, last_pass_, vote_)) {
      return Fail(run + "settings file:\n" + ReadBytes(Ini()).value_or("<none>"));
    }
    if (ReadBytes(vote_ / name) != expected_instruction) {
      return Fail(run + "instruction file:\n" + ReadBytes(vote_ / name).value_or("<none>"));
    }
    // No temporary file is left in the betting program's folder, nor the
    // settings file's own.
    for (const std::string& entry : FolderNames(vote_)) {
      if (!EndsWith(entry, ".INS")) return Fail(run + "left " + entry);
    }
    // A booking replaces the settings file through its temporary file; a
    // repeat writes nothing there, and a leftover stays as it was.
    const std::optional<std::string> ledger_temporary = ReadBytes(bin_ / "KorvuG.ini.tmp");
    if (repeat ? ledger_temporary != ledger_leftover : ledger_temporary.has_value()) {
      return Fail(run + (ledger_temporary ? "left KorvuG.ini.tmp" : "removed KorvuG.ini.tmp"));
    }

    // The journal: a cut row gone, every other byte kept, then the rows of
    // this pass; replayed, the keys the settings file holds.
    const JournalFile journal = ReadJournal(bin_);
    if (const std::string fault = JournalFormFault(journal); !fault.empty()) {
      return Fail(run + fault);
    }
    const std::string kept = before.WholeLines();
    if (journal.bytes.compare(0, kept.size(), kept) != 0) {
      return Fail(run + "journal's earlier rows changed");
    }
    const std::vector<std::string> added = RowTexts(journal.rows, before.rows.size());
    if (added != RowTexts(rows)) {
      return Fail(run + "journal rows:\n" + Lines(added) + "expected:\n" + Lines(RowTexts(rows)));
    }
    if (const std::string fault = ReplayFault(journal.rows, Keys()); !fault.empty()) {
      return Fail(run + fault);
    }
    if (figures_.runs > 0) {
      ++figures_.next_passes;
      if (retry) ++figures_.retries;
      if (repeat) ++figures_.repeats;
    }
  }

  std::mt19937 rng_;
  fs::path bin_, vote_, cwd_, exe_;
  LedgerModel ledger_;
  std::string last_pass_;
  int last_race_ = 0;
  Figures figures_;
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
            << total.runs - total.completed << " did not (" << total.killed_before_row
            << " before the journal row, " << total.killed_pending
            << " between journal row and settings file, " << total.killed_unplaced
            << " between settings file and instruction file, " << total.killed_both
            << " after both); leftovers: " << total.ledger_leftovers << " KorvuG.ini.tmp, "
            << total.instruction_leftovers << " instruction .tmp, " << total.cut_journal_lines
            << " cut journal rows, " << total.planted << " planted KorvuG.ini.tmp; "
            << total.next_passes << " passes after a kill finished with the right result ("
            << total.retries << " retries, " << total.repeats << " of them repeats)\n";
}

}  // namespace
}  // namespace korvu::e2e
