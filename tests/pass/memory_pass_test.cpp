// The pass on a ledger in memory is the pass: random chains of passes near
// every boundary (the hit threshold, stake rounding at multiples of 100, the
// odds floor, no odds, refunds and skips, day ends, the 32-bit limits,
// payouts near 100,000,000, texts that are no numbers) run through both the
// full pass on an in-memory settings file and RunMemoryPass (its working
// copy of the ledger kept from pass to pass), which must agree
// on the ledger as stored, the display fields the money rules write, the run
// record's values and every refusal with its message.
//
// 200,000 passes by default; KORVU_DIFFERENTIAL_PASSES=N runs N (and
// KORVU_DIFFERENTIAL_SEED another seed), for a long run by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "base/CommandLine.h"
#include "base/DisplayFields.h"
#include "base/Exceptions.h"
#include "base/RunState.h"
#include "env/test/MemEnv.h"
#include "ledger/Booking.h"
#include "ledger/IniDocument.h"
#include "ledger/SettingsBatches.h"
#include "pass/MemoryPass.h"
#include "pass/Startup.h"

namespace korvu {
namespace {

constexpr const char* kExe = "/opt/korvu/korvu";
constexpr const char* kIni = "/opt/korvu/KorvuG.ini";

uint64_t EnvNumber(const char* name, uint64_t otherwise) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : otherwise;
}

class Draw {
 public:
  explicit Draw(uint64_t seed) : rng_(seed) {}

  int Below(int n) { return static_cast<int>(rng_() % static_cast<uint64_t>(n)); }
  bool Chance(int percent) { return Below(100) < percent; }
  template <class T>
  const T& Pick(const std::vector<T>& v) { return v[static_cast<std::size_t>(Below(static_cast<int>(v.size())))]; }

  // Amounts near the boundaries that matter.
  int32_t Amount() {
    switch (Below(6)) {
      case 0: return Below(3000);
      case 1: return (Below(100) * 100) + Pick<int>({-1, 0, 0, 1});
      case 2: return INT32_MAX - Below(5000);
      case 3: return INT32_MIN + Below(5000);
      case 4: return -Below(100000);
      default: return static_cast<int32_t>(rng_());
    }
  }
  int32_t Step() { return Chance(5) ? INT32_MAX - Below(2) : Below(20); }

  std::string Odds() {
    switch (Below(10)) {
      case 0: return "0.0";
      case 1: return Pick<std::string>({"1.0", "1", "1.00", "0.5", "-2.0"});
      case 2: return Pick<std::string>({"1.2", "1.7", "1.4", "2.0", "3.0", "6.0", "11.0"});
      case 3: return Pick<std::string>({"abc", "", "1.5x", "1e5000", "1.1e1"});
      case 4: return "1." + std::string(static_cast<std::size_t>(Below(30) + 1), '0') + "1";
      default: return std::to_string(1 + Below(60)) + "." + std::to_string(Below(10));
    }
  }
  std::string Result() {
    switch (Below(12)) {
      case 0: return "-1.0";
      case 1: return "-10.0";
      case 2: return "-5.0";
      case 3: case 4: return "0.0";
      case 5: return Pick<std::string>({"0", "-1", "0.00", "-1.00", "0.9", "0.95", "1.0"});
      case 6: return Pick<std::string>({"0.9000000000000000000001", "0.90000000000000000000", "x", ""});
      case 7: return Pick<std::string>({"99999999", "100000000", "1e8", "123456.7", "49999999.5"});
      default: return std::to_string(1 + Below(80)) + "." + std::to_string(Below(10));
    }
  }
  std::string Race() {
    if (Chance(3)) return Pick<std::string>({"x", "01", "-3", ""});
    return std::to_string(1 + Below(12));
  }
  std::string PreviousRace() {
    if (Chance(4)) return Pick<std::string>({"00", "x", "13", "-1"});
    if (Chance(12)) return "12";
    return std::to_string(Below(12));
  }

  TGroupLedger Ledger() {
    TGroupLedger l;
    l.Active = Chance(4) ? "False" : "True";
    l.Type = Chance(3) ? Pick<std::string>({"Z", "t", "UU"}) : Pick<std::string>({"T", "F", "W", "U", "K"});
    l.Popularity = Chance(4) ? Pick<int32_t>({0, 6, -7, INT32_MAX}) : 1 + Below(5);
    l.R = Below(12);
    l.Step = Step();
    l.Total = Amount();
    l.Bet = Amount();
    l.Odd = Odds();
    l.Plus = Chance(70) ? Pick<int32_t>({100, 300, 500, 1000, 2000}) : Amount();
    l.MinOdd = Chance(6) ? Pick<std::string>({"x", "", "1.0"}) : Pick<std::string>({"1.1", "1.5", "2.0", "3.5"});
    l.Maxstep = 10;
    l.PN = Amount();
    return l;
  }

 private:
  std::mt19937_64 rng_;
};

std::string SettingsBytes(const TGroupLedger& l) {
  IniDocument ini;
  ini.Set("Options", "OKStep", "False");
  ini.Set("Dir", "VontaroRead", "/vote/");
  SetGroupSection(ini, "3", l);
  return ini.Bytes();
}

TGroupLedger StoredLedger(MemEnv& env) {
  TRunState run;
  run.SettingsPath = kIni;
  run.SectionName = GroupSection("3");
  LoadRun(run, env);
  return run.Ledger;
}

// The fields the money rules write, and the two the pass shows first from the
// loaded ledger before a rule may overwrite them.
constexpr Field kRuleFields[] = {Field::Edit_han,    Field::Edit_Total2, Field::Edit_hai,
                                 Field::Edit_preOdd, Field::Edit_PN,     Field::Edit_Type,
                                 Field::Edit_nextBet, Field::Edit_Total3, Field::Edit_nextOdd,
                                 Field::Edit_Plus,   Field::Edit_nStep};

TEST(MemoryPassTest, AgreesWithTheFullPassOnRandomChainsOfPasses) {
  const uint64_t passes = EnvNumber("KORVU_DIFFERENTIAL_PASSES", 200000);
  const uint64_t seed = EnvNumber("KORVU_DIFFERENTIAL_SEED", 20261218);
  Draw draw(seed);
  uint64_t done = 0, refused = 0, committed = 0, day_ends = 0, hits = 0;
  int mismatches = 0;

  while (done < passes && mismatches < 5) {
    MemEnv env(kExe);
    env.folders.insert("/vote/");
    TGroupLedger stored = draw.Ledger();
    env.files[kIni] = SettingsBytes(stored);
    stored = StoredLedger(env);  // as the file reads back
    // The passes' own copy, kept across the chain as the simulator keeps it:
    // a rule that wrote a member no save writes would carry into the next
    // pass and part from the full pass there.
    TGroupLedger work = stored;
    const int chain = 1 + draw.Below(30);

    for (int p = 0; p < chain && done < passes; ++p, ++done) {
      std::vector<std::string> args(32);
      args[0] = "3";
      args[1] = "SIM";
      args[2] = "SIM";
      args[3] = draw.Race();
      args[4] = draw.PreviousRace();
      args[5] = "1015";
      args[6] = draw.Result();
      for (int i = 7; i < 32; ++i) args[static_cast<std::size_t>(i)] = draw.Chance(70) ? "0.0" : draw.Odds();
      // The group's own position gets odds more often.
      if (const TBetTypeInfo* t = FindBetType(stored.Type)) {
        const int64_t pos = OddsPosition(stored.Popularity, *t);
        if (pos >= 8 && pos <= 32) args[static_cast<std::size_t>(pos - 1)] = draw.Odds();
      }
      // An empty argument takes no position: the full pass gets what is left.
      std::vector<std::string> passed;
      for (const std::string& a : args) {
        if (!a.empty()) passed.push_back(a);
      }
      const TCommandLine command_line(kExe, passed);

      // The full pass.
      TRunState run;
      DisplayFields full;
      std::string full_error;
      try {
        PassLedger book(env);
        RunStartup(run, full, env, book, command_line, [] { return false; });
      } catch (const Exception& e) {
        full_error = e.Message();
      }

      // The pass in memory, on the same arguments by position.
      DisplayFields mem;
      mem.Set(Field::Edit_preOdd, stored.Odd);
      mem.Set(Field::Edit_PN, IntToStr(stored.PN));
      FieldSink sink{mem};
      MemoryPassRecord record;
      std::string mem_error;
      const TGroupLedger before = stored;
      try {
        const std::string& h = command_line.At(7);
        const bool settles = command_line.At(4) != "1" && stored.Active != "False";
        RaceResult result;
        if (settles) result = RaceResult{StrToFloat(h, '.'), ResultCodeOf(h), h};
        const MemoryPassArgs a{IntegerArg(command_line.At(4)), IntegerArg(command_line.At(5)),
                               result, '.'};
        const auto outcome = RunMemoryPass(
            stored, work, a, DecimalArg(stored.MinOdd, '.'),
            [&](int64_t position) {
              const std::string& text = command_line.At(position);
              return std::pair<std::string_view, DecimalArg>(text, DecimalArg(text, '.'));
            },
            record, sink);
        committed += outcome.committed;
        day_ends += outcome.settlement.day_end;
        hits += outcome.settlement.shown == Judgement::kHit;
      } catch (const Exception& e) {
        mem_error = e.Message();
      }
      refused += !full_error.empty();

      bool same = full_error == mem_error && StoredLedger(env) == stored;
      for (Field f : kRuleFields) same = same && full.Text(f) == mem.Text(f);
      same = same && run.Payout == record.Payout && run.PayoutExact == record.PayoutExact &&
             run.NextStake == record.NextStake && run.RawStake == record.RawStake &&
             run.NextOdds == record.NextOdds && run.MinOddValue == record.MinOddValue &&
             (run.OddsPos == record.OddsPos || !full_error.empty());
      if (!same) {
        ++mismatches;
        std::string line;
        for (const std::string& s : passed) line += "'" + s + "' ";
        ADD_FAILURE() << "pass " << done << ": " << line << "\n  ledger Total " << before.Total
                      << " Bet " << before.Bet << " PN " << before.PN << " Step " << before.Step
                      << " Type " << before.Type << " Popularity " << before.Popularity
                      << " MinOdd '" << before.MinOdd << "'\n  full error '" << full_error
                      << "' memory error '" << mem_error << "'\n  stake " << run.NextStake
                      << " / " << record.NextStake;
        stored = StoredLedger(env);  // go on from the file
        work = stored;
      }
    }
  }
  // The draw reaches every path often enough to mean something.
  EXPECT_GT(refused, passes / 50);
  EXPECT_GT(committed, passes / 10);
  EXPECT_GT(day_ends, passes / 100);
  EXPECT_GT(hits, passes / 100);
  RecordProperty("passes", std::to_string(done));
}

}  // namespace
}  // namespace korvu
