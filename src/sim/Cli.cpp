/*
 * Turns a command line into either a replay of a race file or a simulation of many random days,
 * and prints the report. RunCommandLine has the arguments parsed into raw texts, then has the
 * group's settings built from them, and passes both to Replay or Simulation. Bad options and
 * unreadable files travel up to it as UsageError, while a failed pass comes back as a PassFailure
 * that ReportFailure puts into words. The settings hold Shift-JIS text, which is converted to
 * UTF-8 on its way out. Reports go to stdout; messages and the progress bar go to stderr, so a
 * redirected report stays free of them.
 */
#include "sim/Cli.h"

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "base/Convert.h"
#include "base/SjisUtf8.h"
#include "base/Texts.h"
#include "ledger/NextStake.h"
#include "sim/Chart.h"
#include "sim/MonteCarlo.h"
#include "sim/RaceCsv.h"
#include "sim/Replay.h"
#include "sim/SimText.h"

namespace korvu::sim {
namespace {

// Printed by --help alone; usage errors just point to it. The text is fixed, so a changed range,
// default or kMaxRacesPerDay has to be carried over here by hand. As a raw string it prints its
// backslashes as they stand.
constexpr const char* kHelp = R"(korvu-sim - how deep a group's stake-recovery progression goes

Every race is run through the very pass that korvu makes (settlement, next
stake, commit) on a settings file kept in memory, so the stakes are exactly
the ones korvu would place. Nothing on disk is changed.

Usage:
  korvu-sim SETTINGS RACES.csv [--csv OUT.csv] [--chart OUT.svg]
  korvu-sim SETTINGS --simulate N (--hit-rate P --odds DIST | --fit RACES.csv)
            [--races-per-day N] [--seed S] [--threads N] [--bankroll B]
            [--chart OUT.svg]

Settings (a group's section of KorvuG.ini, and/or single values on top of it):
  --ini FILE --group G   the section Group<G> of a settings file
  --type T               bet type: T (win), F (place), W (bracket quinella),
                         U (quinella), K (wide)
  --popularity N         popularity rank 1 to 5
  --plus N               profit each hit is to bring          (Plus)
  --total N              amount still to recover at the start (Total, 0)
  --step N               stakes since the last hit            (Step, 0)
  --min-odd X            odds floor                           (MinOdd, 1.0)
  --pn N                 balance at the start                 (PN, 0)
  Without --ini, --type, --popularity and --plus are needed; the group is 1.
  A group switched off (Active=False) is simulated as if it were on.

Replay:
  RACES.csv              one row per race, in order: odds,result or
                         day,odds,result, or any columns under a header
                         naming odds (オッズ), result (結果), day (日付).
                         odds: the odds at the group's position ("0.0": none
                         offered); result: 0.0 miss, -1.0 refund, -10.0 skip,
                         -5.0 not judged, or the payout odds of a hit.
                         UTF-8 (byte-order mark optional) or Shift-JIS.
  --races-per-day N      without a day column, days of N races (default 12,
                         at most 12). Each day ends with the closing pass
                         ($R 12) that settles its last race.
  --csv FILE             the table as CSV (UTF-8)
  --chart FILE.svg       balance and stake per race, the lowest point marked

Simulation:
  --simulate N           N random days, each from the settings as given
  --races-per-day N      races a day (default 12)
  --hit-rate P           chance of a hit, 0 to 1
  --odds lognormal:MU,SIGMA | uniform:A,B
                         odds offered (rounded to 0.1, at least 1.1); a hit
                         pays at the odds offered
  --fit FILE             hit rate and lognormal odds fitted from a race CSV
                         (--hit-rate and --odds given as well win)
  --seed S               random seed (default 1); the same seed gives the
                         same result with any number of threads
  --threads N            threads (default: all cores)
  --bankroll B           report the days that need more than B (whose lowest
                         balance falls below the start balance minus B)
  --chart FILE.svg       histograms of the lowest balance and largest stake
  --quiet                no progress bar

Exit status: 0 done, 1 a pass failed under korvu's own rules (its message is
shown), 2 bad usage or a bad CSV row.

Examples:
  korvu-sim --ini KorvuG.ini --group 3 races.csv --chart season.svg
  korvu-sim --type U --popularity 2 --plus 1000 --min-odd 2.0 races.csv --csv out.csv
  korvu-sim --ini KorvuG.ini --group 3 --simulate 100000 --hit-rate 0.25 \
            --odds lognormal:1.9,0.5 --bankroll 100000 --seed 7 --chart days.svg
  korvu-sim --ini KorvuG.ini --group 3 --simulate 100000 --fit races.csv
)";

// Values stay as the raw text typed, and an empty optional means the option was not given. That
// lets later code tell an absent option from one set to its default, and lets settings from a file
// stand unless overridden.
struct Options {
  std::optional<std::string> ini, group, type, popularity, plus, total, step, min_odd, pn;
  // races is filled from the bare argument; the others here come from named options.
  std::optional<std::string> races, csv, chart, fit, odds, hit_rate, seed, threads, bankroll,
      simulate, races_per_day;
  bool quiet = false, help = false;
};

// Being noreturn, it lets callers go on after the test without an else branch, for instance
// reading an optional that was just found to be set.
[[noreturn]] void Usage(const std::string& message) {
  throw UsageError(message + " (korvu-sim --help shows the usage)");
}

// Walks the arguments once, left to right, and checks no value's content; that is left to the code
// that uses it. Both "--plus 1000" and "--plus=1000" store "1000" in plus.
Options ParseOptions(const std::vector<std::string>& args) {
  Options o;
  // Maps each option name to the member that receives its text. A new option with a value needs a
  // member in Options and an entry here; the loop below needs no change.
  const std::map<std::string, std::optional<std::string> Options::*> valued = {
      {"--ini", &Options::ini},           {"--group", &Options::group},
      {"--type", &Options::type},         {"--popularity", &Options::popularity},
      {"--plus", &Options::plus},         {"--total", &Options::total},
      {"--step", &Options::step},         {"--min-odd", &Options::min_odd},
      {"--pn", &Options::pn},             {"--csv", &Options::csv},
      {"--chart", &Options::chart},       {"--fit", &Options::fit},
      {"--odds", &Options::odds},         {"--hit-rate", &Options::hit_rate},
      {"--seed", &Options::seed},         {"--threads", &Options::threads},
      {"--bankroll", &Options::bankroll}, {"--simulate", &Options::simulate},
      {"--races-per-day", &Options::races_per_day},
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> inline_value;
    // Arguments without two leading dashes are not split, so a race file called a=b.csv keeps its
    // whole name.
    if (name.rfind("--", 0) == 0) {
      const std::size_t eq = name.find('=');
      if (eq != std::string::npos) {
        // The first equals sign splits and later ones stay in the value: "--chart=a=b.svg" gives
        // "a=b.svg".
        inline_value = name.substr(eq + 1);
        name = name.substr(0, eq);
      }
    }
    // Parsing goes on after the flag is set, so a wrong option elsewhere on the line still ends in
    // a usage error instead of the help.
    if (name == "--help" || name == "-h") {
      o.help = true;
      continue;
    }
    if (name == "--quiet") {
      o.quiet = true;
      continue;
    }
    const auto it = valued.find(name);
    if (it != valued.end()) {
      std::string value;
      if (inline_value) {
        value = *inline_value;
      } else if (i + 1 < args.size()) {
        // The next argument is taken whatever it looks like, so "--pn -500" works and the -500 is
        // not read as an option. Advancing i keeps it from being parsed again.
        value = args[++i];
      } else {
        Usage(name + " needs a value");
      }
      // A repeated option is refused instead of letting the last one win. An empty value such as
      // "--pn=" counts as given.
      if (o.*(it->second)) Usage(name + " is given twice");
      o.*(it->second) = value;
      continue;
    }
    // A lone "-" passes this test and is taken as the race file's name.
    if (name.size() > 1 && name[0] == '-') Usage("unknown option " + name);
    if (o.races) Usage("more than one race file: " + *o.races + " and " + name);
    o.races = name;
  }
  return o;
}

// Accepts the text only if from_chars uses it up, so "12x", "1,000" and "+5" are refused, as is a
// number too large for 64 bits. Both bounds are themselves allowed.
int64_t ParseInteger(const std::string& option, const std::string& text, int64_t lo, int64_t hi) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < lo || value > hi) {
    Usage(option + " " + text + ": expected a whole number from " + Grouped(lo) + " to " +
          Grouped(hi));
  }
  return value;
}

// Like ParseInteger, wants the whole text used up. The test for empty text is needed because
// strtod then leaves end at the start, which is also the end, and "" would pass as 0. Infinities
// and NaN, which strtod accepts, are refused.
double ParseReal(const std::string& option, const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value)) {
    Usage(option + " " + text + ": expected a number");
  }
  return value;
}

// A text from the command line as the pass receives it (Shift-JIS).
std::string ToSjis(const std::string& text) { return IsUtf8(text) ? Utf8ToSjis(text) : text; }

// Reads in binary mode, so Shift-JIS bytes and line ends arrive unchanged.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw UsageError(path + ": cannot be read");
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The stream is closed before it is tested, because a full disk may show only when the buffered
// bytes are flushed. An existing file is emptied on opening, so its old content is gone even if
// the write then fails.
void WriteWhole(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw UsageError(path + ": cannot be written");
}

constexpr int32_t kInt32Min = INT32_MIN, kInt32Max = INT32_MAX;

// Lays down a base first, from the settings file or from defaults, and then puts the single
// options on top. The order matters: loading the file later would wipe out the overrides.
GroupSettings BuildSettings(const Options& o) {
  GroupSettings settings;
  if (o.ini) {
    if (!o.group) Usage("--ini needs --group");
    settings.Group = ToSjis(*o.group);
    settings.Ledger = LoadGroup(ReadWhole(*o.ini), settings.Group);
  } else {
    if (!o.type || !o.popularity || !o.plus) {
      Usage("give the group's settings: --ini FILE --group G, or --type, --popularity and --plus");
    }
    settings.Group = o.group ? ToSjis(*o.group) : "1";
    // The odds floor is kept as text, so its default is text too. Without a settings file, the
    // fields not named by an option keep the values a new TGroupLedger has.
    settings.Ledger.MinOdd = "1.0";
  }
  TGroupLedger& l = settings.Ledger;
  if (o.type) {
    // A fresh ledger with just the type set, so that settings already loaded play no part in the
    // check. A position of 0 is taken to mean an unknown type.
    TGroupLedger probe;
    probe.Type = *o.type;
    if (OddsPosition(probe) == 0) {
      Usage("--type " + *o.type + ": expected T, F, W, U or K");
    }
    l.Type = *o.type;
  }
  // Leaves the member alone when the option is absent. The range is checked in 64 bits before the
  // cast, so the cast cannot change the value.
  const auto integer = [](const std::optional<std::string>& text, const char* option,
                          int32_t* member, int64_t lo = kInt32Min) {
    if (text) *member = static_cast<int32_t>(ParseInteger(option, *text, lo, kInt32Max));
  };
  integer(o.popularity, "--popularity", &l.Popularity);
  integer(o.plus, "--plus", &l.Plus);
  integer(o.total, "--total", &l.Total);
  integer(o.step, "--step", &l.Step);
  integer(o.pn, "--pn", &l.PN);
  if (o.min_odd) {
    // The parsed number is dropped: parsing serves as a check, and the ledger gets the text
    // exactly as typed.
    Extended ignored;
    if (!TryStrToFloat(*o.min_odd, '.', &ignored)) Usage("--min-odd " + *o.min_odd + ": expected a number");
    l.MinOdd = *o.min_odd;
  }
  const std::string group_utf8 = SjisToUtf8(settings.Group);
  // Comes after the overrides, so it judges the popularity that will really be used, whether it
  // came from the file or from the command line.
  if (OddsPosition(l) != 0 && (l.Popularity < 1 || l.Popularity > 5)) {
    Usage("Group" + group_utf8 + ": Popularity " + std::to_string(l.Popularity) +
          " is outside 1 to 5; the simulator places odds only at the five ranks");
  }
  // The note goes to stderr and does not stop the run.
  if (l.Active == texts::kFalse) {
    std::cerr << "korvu-sim: note: Group" << group_utf8
              << " is switched off (Active=False); simulated as if it were on\n";
  }
  // Set outside the condition above, so whatever the field held is replaced, not just False.
  l.Active = std::string(texts::kTrue);
  return settings;
}

// The description of the group in one line (UTF-8).
std::string GroupLine(const GroupSettings& s) {
  const TGroupLedger& l = s.Ledger;
  std::string name;
  // The name stays empty if no row has the ledger's type code. Trailing spaces are cut so that the
  // code in parentheses follows after a single space.
  for (const TBetTypeInfo& row : BetTypeTable()) {
    if (l.Type == row.Code) {
      name = SjisToUtf8(row.Name);
      while (!name.empty() && name.back() == ' ') name.pop_back();
    }
  }
  // The rank appears twice because it precedes the Japanese word but follows the English one.
  return "Group" + SjisToUtf8(s.Group) + ": " + name + " (" + SjisToUtf8(l.Type) + ") " +
         std::to_string(l.Popularity) + "\xE7\x95\xAA\xE4\xBA\xBA\xE6\xB0\x97 popularity " +  // 番人気
         std::to_string(l.Popularity) + ", Plus " + Grouped(l.Plus) + ", MinOdd " +
         SjisToUtf8(l.MinOdd) + ", Total " + Grouped(l.Total) + ", Step " +
         std::to_string(l.Step) + ", PN " + Grouped(l.PN);
}

// Outcomes without a name, kNone among them, give empty text, which leaves the CSV cell blank.
const char* OutcomeName(Outcome kind) {
  switch (kind) {
    case Outcome::kHit: return "hit";
    case Outcome::kMiss: return "miss";
    case Outcome::kRefund: return "refund";
    case Outcome::kSkip: return "skip";
    case Outcome::kUnjudged: return "unjudged";
    default: return "";
  }
}

// Quotes a field only if it holds a comma, a quote or a line break, and doubles the quotes inside
// it: a"b becomes "a""b".
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// The message of a failed pass, with where its text came from.
int ReportFailure(const std::string& where, const PassFailure& f, const RaceTable* table) {
  std::string message = "korvu-sim: ";
  // With a table, where is the file's name and the message leads with file, line and column, as in
  // "races.csv:7: column 2 (result): day 1, pass $r 6: ". OnResult tells which of the race's two
  // texts the pass stopped at.
  if (table != nullptr && f.Input != nullptr) {
    const int column = f.OnResult ? table->ResultColumn : table->OddsColumn;
    message += where + ":" + std::to_string(f.Input->Line) + ": column " + std::to_string(column) +
               (f.OnResult ? " (result)" : " (odds)") + ": ";
    message += "day " + std::to_string(f.Day) + ", pass $r " + std::to_string(f.Race) + ": ";
  } else if (f.Input != nullptr) {
    // A simulated race has no row to point to, so the odds or the result itself is shown. If the
    // failure names no input race, its message is printed alone.
    message += where + ", pass $r " + std::to_string(f.Race) + " (" +
               (f.OnResult ? "result " + SjisToUtf8(f.Input->Result)
                           : "odds " + SjisToUtf8(f.Input->Odds)) +
               "): ";
  }
  message += SjisToUtf8(f.Message);
  std::cerr << message << "\n";
  return kExitFailure;
}

// Runs the days in file order through one Replayer, which appends to outcomes, then builds the
// table, the summary and the optional files from that list. A failed pass returns before anything
// is written to stdout or to a file.
int Replay(const Options& o, const GroupSettings& settings) {
  const RaceTable table = ReadRaces(*o.races);
  const int per_day = o.races_per_day
                          ? static_cast<int>(ParseInteger("--races-per-day", *o.races_per_day, 1,
                                                          kMaxRacesPerDay))
                          : kMaxRacesPerDay;
  // Each entry is the number of races in one day. The loop below turns them into positions: counts
  // 12, 12 and 5 make the days start at 0, 12 and 24.
  const std::vector<int> days = SplitDays(*o.races, table, per_day);

  Replayer replayer(settings);
  std::vector<RaceOutcome> outcomes;
  outcomes.reserve(table.Races.size());
  std::size_t at = 0;
  std::vector<std::string> day_labels;
  for (int count : days) {
    const Race& first = table.Races[at];
    // The size is read before the label is added, so days without a name of their own are numbered
    // from 1.
    day_labels.push_back(table.HasDay ? SjisToUtf8(first.Day) : std::to_string(day_labels.size() + 1));
    PassFailure failure;
    if (!replayer.RunDay(&table.Races[at], count, &outcomes, &failure)) {
      return ReportFailure(*o.races, failure, &table);
    }
    at += static_cast<std::size_t>(count);
  }
  const Summary s = Summarize(settings.Ledger.PN, outcomes);

  // The table.
  struct Col {
    const char* en;
    const char* ja;
    bool right;
  };
  // Cells are matched to these headings by position, so a column added here needs its cell at the
  // same place in the rows below.
  const std::vector<Col> cols = {
      {"#", "\xE7\x95\xAA\xE5\x8F\xB7", true},                                // 番号
      {"day", "\xE6\x97\xA5", false},                                         // 日
      {"R", "R", true},
      {"odds", "\xE3\x82\xAA\xE3\x83\x83\xE3\x82\xBA", true},                 // オッズ
      {"stake", "\xE8\xB3\xAD\xE3\x81\x91\xE9\x87\x91", true},                // 賭け金
      {"step", "\xE3\x82\xB9\xE3\x83\x86\xE3\x83\x83\xE3\x83\x97", true},     // ステップ
      {"staked bal.", "\xE8\xB3\xAD\xE5\xBE\x8C\xE6\xAE\x8B\xE9\xAB\x98", true},  // 賭後残高
      {"result", "\xE7\xB5\x90\xE6\x9E\x9C", true},                           // 結果
      {"judgement", "\xE5\x88\xA4\xE5\xAE\x9A", false},                       // 判定
      {"payout", "\xE6\x89\x95\xE6\x88\xBB", true},                           // 払戻
      {"Total", "\xE6\x9C\xAA\xE5\x9B\x9E\xE5\x8F\x8E", true},                // 未回収
      {"balance", "\xE6\xAE\x8B\xE9\xAB\x98", true},                          // 残高
  };
  std::vector<std::vector<std::string>> rows;
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    const RaceOutcome& r = outcomes[i];
    // Day counts from 1 and the labels from 0, hence the subtraction. The payout is left blank
    // except for a hit, while the CSV file writes it for each race.
    rows.push_back({
        std::to_string(i + 1),
        day_labels[static_cast<std::size_t>(r.Day - 1)],
        std::to_string(r.Race),
        SjisToUtf8(r.Input->Odds),
        r.Staked ? Grouped(r.Stake) : SjisToUtf8(texts::kNoOdds) + " none",
        std::to_string(r.Step),
        Grouped(r.PN),
        SjisToUtf8(r.Input->Result),
        SjisToUtf8(r.Judgement) + (r.Kind == Outcome::kNone ? "" : std::string(" ") + OutcomeName(r.Kind)),
        r.Kind == Outcome::kHit ? Grouped(r.Payout) : "",
        Grouped(r.SettledTotal),
        Grouped(r.SettledPN),
    });
  }
  // The table is held back until its rows are complete, because a column is as wide as its widest
  // cell or heading. Widths come from DisplayWidth, not from byte counts, which would give nine
  // for the three kana of the odds heading.
  std::vector<std::size_t> widths;
  for (std::size_t c = 0; c < cols.size(); ++c) {
    std::size_t w = std::max(DisplayWidth(cols[c].en), DisplayWidth(cols[c].ja));
    for (const auto& row : rows) w = std::max(w, DisplayWidth(row[c]));
    widths.push_back(w);
  }
  std::ostringstream out;
  out << GroupLine(settings) << "\n";
  out << table.Races.size() << " races in " << days.size() << " days from " << *o.races << "\n\n";
  const auto print_row = [&](const std::vector<std::string>& cells) {
    std::string line;
    for (std::size_t c = 0; c < cols.size(); ++c) {
      if (c != 0) line += "  ";
      line += cols[c].right ? PadLeft(cells[c], widths[c]) : PadRight(cells[c], widths[c]);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << "\n";
  };
  std::vector<std::string> en, ja;
  for (const Col& c : cols) {
    en.emplace_back(c.en);
    ja.emplace_back(c.ja);
  }
  print_row(ja);
  print_row(en);
  for (const auto& row : rows) print_row(row);

  // The label fills 34 columns and the value is set right in 12, so the figures line up whatever
  // the labels' lengths.
  const auto item = [&](const char* ja_label, const char* en_label, const std::string& value) {
    out << PadRight(std::string(ja_label) + " " + en_label, 34) << PadLeft(value, 12) << "\n";
  };
  out << "\n";
  item("\xE6\x9C\x80\xE7\xB5\x82\xE6\xAE\x8B\xE9\xAB\x98", "final balance", Grouped(s.FinalPN));
  std::string where = "at the start";
  // A negative LowestRace means that the balance never went below its starting value, so there is
  // no race to name.
  if (s.LowestRace >= 0) {
    // A race has two balances, PN after the stake and SettledPN after the settlement. If PN equals
    // the lowest balance, the low point came with the stake; otherwise it came with the
    // settlement.
    const RaceOutcome& r = outcomes[static_cast<std::size_t>(s.LowestRace)];
    where = "#" + std::to_string(s.LowestRace + 1) + ", day " + day_labels[static_cast<std::size_t>(r.Day - 1)] +
            " race " + std::to_string(r.Race) + (r.PN == s.LowestPN ? ", after its stake" : ", after it");
  }
  item("\xE6\x9C\x80\xE4\xBD\x8E\xE6\xAE\x8B\xE9\xAB\x98", "lowest balance", Grouped(s.LowestPN));
  // The start balance is widened to 64 bits before the subtraction, since two 32-bit balances can
  // lie further apart than 32 bits hold. A start of 5,000 and a low of -20,000 need 25,000; a
  // balance that never falls below its start needs 0.
  out << "    " << where << "; bankroll needed "
      << Grouped(std::max<int64_t>(0, int64_t{s.StartPN} - s.LowestPN)) << "\n";
  item("\xE6\x9C\x80\xE5\xA4\xA7\xE8\xB3\xAD\xE3\x81\x91\xE9\x87\x91", "largest stake", Grouped(s.LargestStake));
  item("\xE6\x9C\x80\xE9\x95\xB7\xE9\x80\xA3\xE6\x95\x97", "longest run of misses", std::to_string(s.LongestMisses));
  item("\xE6\x9C\x80\xE5\xA4\xA7\xE3\x82\xB9\xE3\x83\x86\xE3\x83\x83\xE3\x83\x97", "deepest step", std::to_string(s.DeepestStep));
  item("\xE7\x9A\x84\xE4\xB8\xAD\xE6\x95\xB0", "hits",
       std::to_string(s.Hits) + " / " + std::to_string(s.Races));
  std::cout << out.str();

  if (o.csv) {
    std::string csv = "\xEF\xBB\xBF";  // a byte-order mark: spreadsheets then read UTF-8
    // These names and the cells below must keep the same order. Unlike the table, amounts are
    // written without digit grouping, so they read as plain numbers and need no quotes.
    csv += "race_no,day,race,odds,result,stake,step,total_after_stake,balance_after_stake,"
           "judgement,outcome,payout,total,balance\r\n";
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
      const RaceOutcome& r = outcomes[i];
      // The stake is blank when none was placed, which keeps such a race apart from one with a
      // number in that cell.
      const std::vector<std::string> cells = {
          std::to_string(i + 1),
          day_labels[static_cast<std::size_t>(r.Day - 1)],
          std::to_string(r.Race),
          SjisToUtf8(r.Input->Odds),
          SjisToUtf8(r.Input->Result),
          r.Staked ? std::to_string(r.Stake) : "",
          std::to_string(r.Step),
          std::to_string(r.Total),
          std::to_string(r.PN),
          SjisToUtf8(r.Judgement),
          OutcomeName(r.Kind),
          std::to_string(r.Payout),
          std::to_string(r.SettledTotal),
          std::to_string(r.SettledPN),
      };
      // The comma goes before each cell but the first, so no row ends in one.
      for (std::size_t c = 0; c < cells.size(); ++c) csv += (c ? "," : "") + CsvField(cells[c]);
      csv += "\r\n";
    }
    WriteWhole(*o.csv, csv);
  }
  if (o.chart) {
    const std::string title = "\xE6\xAE\x8B\xE9\xAB\x98\xE3\x81\xA8\xE8\xB3\xAD\xE3\x81\x91\xE9\x87\x91 "
                              "Balance and stake per race \xE2\x80\x94 " + *o.races;  // 残高と賭け金
    WriteWhole(*o.chart, ReplayChart(outcomes, s, title, GroupLine(settings), day_labels));
  }
  return kExitOk;
}

// Hit rate and lognormal odds of a race file.
struct Fit {
  // mu and sigma are the mean and standard deviation of the natural logarithm of the odds, not of
  // the odds themselves.
  double hit_rate = 0, mu = 0, sigma = 0;
  // judged counts hits and misses and divides the hit rate; offered counts races with odds and
  // stands behind mu and sigma.
  int64_t judged = 0, offered = 0;
};

// Gathers sums in one pass over the races. Odds and results are counted apart: odds 2.0 with a
// miss, 3.0 with a hit and 5.0 with a refund give three offered but two judged, so a hit rate of
// 0.5, while all three odds shape mu and sigma.
Fit FitRaces(const std::string& path) {
  const RaceTable table = ReadRaces(path);
  Fit fit;
  int64_t hits = 0;
  double sum = 0, sum2 = 0;
  for (const Race& r : table.Races) {
    const auto bad = [&](int column, const char* name, const std::string& text) {
      throw UsageError(path + ":" + std::to_string(r.Line) + ": column " + std::to_string(column) +
                       " (" + name + "): '" + SjisToUtf8(text) + "' is not a number");
    };
    // The comparison is on the exact text. Such a race is left out before its result is looked at,
    // so it touches neither the hit rate nor the odds.
    if (r.Odds == "0.0") continue;
    Extended odds, result;
    // The logarithm below needs odds above zero. Written as a negation, the test turns away NaN as
    // well.
    if (!TryStrToFloat(r.Odds, '.', &odds) || !(odds > 0)) bad(table.OddsColumn, "odds", r.Odds);
    if (!TryStrToFloat(r.Result, '.', &result)) bad(table.ResultColumn, "result", r.Result);
    ++fit.offered;
    const double l = std::log(static_cast<double>(odds));
    sum += l;
    sum2 += l * l;
    // The pass's hit test; of the codes only a miss is counted.
    if (result > 0.9L) {
      ++hits;
      ++fit.judged;
    } else if (r.Result == "0.0") {
      ++fit.judged;
    }
  }
  // The divisions below use judged and offered - 1, so at least one judged race and two with odds
  // are needed.
  if (fit.offered < 2 || fit.judged == 0) {
    throw UsageError(path + ": too few races with odds and a hit or a miss to fit");
  }
  fit.hit_rate = static_cast<double>(hits) / static_cast<double>(fit.judged);
  fit.mu = sum / static_cast<double>(fit.offered);
  // The sum of squares less sum times mean is the sum of squared deviations. Logarithms 1 and 3
  // give 10 - 4 * 2 = 2, divided by 1, so sigma is about 1.414. With nearly equal odds, rounding
  // can push the difference just below zero, and the floor keeps the square root from returning
  // NaN.
  fit.sigma = std::sqrt(std::max(0.0, (sum2 - sum * fit.mu) / static_cast<double>(fit.offered - 1)));
  return fit;
}

// Splits at the colon and the comma: "lognormal:1.9,0.5" has them at 9 and 13, giving the kind
// "lognormal", A 1.9 and B 0.5.
OddsDistribution ParseOdds(const std::string& text) {
  OddsDistribution d;
  const std::size_t colon = text.find(':');
  // Starts at the colon, so a comma before it is not mistaken for the separator.
  const std::size_t comma = text.find(',', colon == std::string::npos ? 0 : colon);
  if (colon == std::string::npos || comma == std::string::npos) {
    Usage("--odds " + text + ": expected lognormal:MU,SIGMA or uniform:A,B");
  }
  const std::string kind = text.substr(0, colon);
  d.A = ParseReal("--odds", text.substr(colon + 1, comma - colon - 1));
  // Takes the rest of the text, so a third number after another comma makes ParseReal refuse it.
  d.B = ParseReal("--odds", text.substr(comma + 1));
  if (kind == "lognormal") {
    d.Kind = OddsDistribution::Kind::kLognormal;
    // A SIGMA of 0 is allowed, as are equal bounds for uniform; both describe constant odds.
    if (d.B < 0) Usage("--odds " + text + ": SIGMA must not be negative");
  } else if (kind == "uniform") {
    d.Kind = OddsDistribution::Kind::kUniform;
    if (d.B < d.A) Usage("--odds " + text + ": B must not be below A");
  } else {
    Usage("--odds " + text + ": expected lognormal:MU,SIGMA or uniform:A,B");
  }
  return d;
}

// snprintf cuts a number too long for the buffer instead of writing past its end.
std::string Fixed(double v, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, v);
  return text;
}

// Checks the options and completes the plan before starting the runner thread, so a usage error
// never leaves a thread behind. The days then run on that thread while this one waits and draws
// the bar.
int Simulation(const Options& o, const GroupSettings& settings) {
  SimulationPlan plan;
  plan.Days = ParseInteger("--simulate", *o.simulate, 1, 10'000'000);
  plan.RacesPerDay = o.races_per_day ? static_cast<int>(ParseInteger(
                                           "--races-per-day", *o.races_per_day, 1, kMaxRacesPerDay))
                                     : kMaxRacesPerDay;
  std::string source;
  if (o.fit) {
    const Fit fit = FitRaces(*o.fit);
    plan.HitRate = fit.hit_rate;
    plan.Odds = {OddsDistribution::Kind::kLognormal, fit.mu, fit.sigma};
    source = "fitted from " + *o.fit + " (" + std::to_string(fit.offered) + " races with odds, " +
             std::to_string(fit.judged) + " judged)";
  } else if (!o.hit_rate || !o.odds) {
    Usage("--simulate needs --hit-rate and --odds, or --fit");
  }
  // Placed after the fit so that given values replace fitted ones, each on its own: --fit with
  // --hit-rate 0.3 keeps the fitted odds.
  if (o.hit_rate) {
    plan.HitRate = ParseReal("--hit-rate", *o.hit_rate);
    if (plan.HitRate < 0 || plan.HitRate > 1) Usage("--hit-rate " + *o.hit_rate + ": expected 0 to 1");
  }
  if (o.odds) plan.Odds = ParseOdds(*o.odds);
  plan.Seed = o.seed ? static_cast<uint64_t>(ParseInteger("--seed", *o.seed, 0, INT64_MAX)) : 1;
  // hardware_concurrency may return 0 when the number of cores is unknown, and the plan needs at
  // least one thread.
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  plan.Threads = o.threads ? static_cast<int>(ParseInteger("--threads", *o.threads, 1, 1024)) : cores;
  // Left empty without --bankroll, which is not the same as 0: a bankroll of 0 still asks for the
  // report, with the start balance as its limit.
  std::optional<int64_t> bankroll;
  if (o.bankroll) bankroll = ParseInteger("--bankroll", *o.bankroll, 0, INT64_C(1) << 40);
  if (o.csv) Usage("--csv writes a replay's table; a simulation has none");

  // The simulation runs beside a thread that draws the progress bar once it
  // has taken longer than a second.
  std::atomic<int64_t> done{0};
  // Written by the runner without holding the mutex, so it must not be read before the join below.
  // Only finished is guarded by the mutex.
  SimulationResult result;
  std::mutex mutex;
  std::condition_variable finished_cv;
  bool finished = false;
  // The lambda refers to local variables of this function, so the thread has to be joined before
  // they go out of scope.
  std::thread runner([&] {
    result = Simulate(settings, plan, &done);
    std::lock_guard<std::mutex> lock(mutex);
    finished = true;
    finished_cv.notify_all();
  });
  // When stderr is not a terminal the bar is left out, so log files do not fill with carriage
  // returns.
  const bool bar = !o.quiet && ::isatty(STDERR_FILENO) == 1;
  {
    std::unique_lock<std::mutex> lock(mutex);
    const auto start = std::chrono::steady_clock::now();
    bool drawn = false;
    // Waiting releases the lock, which lets the runner set finished. The predicate is tested
    // before the first wait too, so a run that ends early is not missed. A false return means 100
    // ms went by, and the body may redraw the bar.
    while (!finished_cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return finished; })) {
      if (!bar || std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) continue;
      const int64_t n = done.load();
      // With 25,000 of 100,000 days done, 10 of the 40 places are filled and 25% is shown. The
      // product is taken in 64 bits. The count must not exceed plan.Days, or the length of the
      // dotted part would turn negative.
      const int filled = static_cast<int>(40 * n / plan.Days);
      std::fprintf(stderr, "\r[%s%s] %3d%% %s / %s days", std::string(filled, '#').c_str(),
                   std::string(40 - filled, '.').c_str(), static_cast<int>(100 * n / plan.Days),
                   Grouped(n).c_str(), Grouped(plan.Days).c_str());
      std::fflush(stderr);
      drawn = true;
    }
    if (drawn) std::fprintf(stderr, "\r%s\r", std::string(72, ' ').c_str());
  }
  // Once the thread has ended, result can be read without the lock.
  runner.join();
  // FailedDay counts from 0, the message from 1. The null table makes ReportFailure show the
  // failing value in place of a file position.
  if (result.Failed) {
    return ReportFailure("simulated day " + std::to_string(result.FailedDay + 1), result.Failure,
                         nullptr);
  }

  // Built from the final plan, so it shows the odds really used, and is shared by the report and
  // the chart's title.
  const std::string odds_text =
      plan.Odds.Kind == OddsDistribution::Kind::kLognormal
          ? "lognormal(mu " + Fixed(plan.Odds.A, 3) + ", sigma " + Fixed(plan.Odds.B, 3) + ")"
          : "uniform(" + Fixed(plan.Odds.A, 2) + ", " + Fixed(plan.Odds.B, 2) + ")";
  std::ostringstream out;
  out << GroupLine(settings) << "\n";
  out << Grouped(plan.Days) << " days x " << plan.RacesPerDay << " races, hit rate "
      << Fixed(plan.HitRate, 3) << ", odds " << odds_text << ", seed " << plan.Seed << "\n";
  if (!source.empty()) out << source << "\n";
  out << "\n";
  const Spread low = LowestBalanceSpread(result.Days);
  const Spread large = LargestStakeSpread(result.Days);
  // The heading row goes through the same function with an empty label, which puts p50 to worst
  // above their figures.
  const auto line = [&](const std::string& label, const std::vector<std::string>& cells) {
    std::string text = PadRight(label, 30);
    for (const std::string& c : cells) text += PadLeft(c, 12);
    out << text << "\n";
  };
  line("", {"p50", "p90", "p99", "worst"});
  line("\xE6\x9C\x80\xE4\xBD\x8E\xE6\xAE\x8B\xE9\xAB\x98 lowest balance",
       {Grouped(low.P50), Grouped(low.P90), Grouped(low.P99), Grouped(low.Worst)});
  line("\xE6\x9C\x80\xE5\xA4\xA7\xE8\xB3\xAD\xE3\x81\x91\xE9\x87\x91 largest stake",
       {Grouped(large.P50), Grouped(large.P90), Grouped(large.P99), Grouped(large.Worst)});
  out << "(p90 of the lowest balance: 90% of days stay at or above it)\n";
  if (bankroll) {
    // The limit printed below is the start balance minus the bankroll: 0 and 100,000 give
    // -100,000. If 250 of 100,000 days count, the line reads 0.25%.
    const int64_t below = DaysBelow(result.Days, settings.Ledger.PN, *bankroll);
    out << "\n\xE8\xB3\x87\xE9\x87\x91\xE4\xB8\x8D\xE8\xB6\xB3 days needing more than bankroll "
        << Grouped(*bankroll) << " (lowest balance below "
        << Grouped(int64_t{settings.Ledger.PN} - *bankroll) << "): "
        << Fixed(100.0 * static_cast<double>(below) / static_cast<double>(plan.Days), 2) << "% ("
        << Grouped(below) << " of " << Grouped(plan.Days) << ")\n";
  }
  std::cout << out.str();
  if (o.chart) {
    const std::string title = "\xE6\x97\xA5\xE5\x88\xA5\xE5\x88\x86\xE5\xB8\x83 " +
                              Grouped(plan.Days) + " simulated days x " +
                              std::to_string(plan.RacesPerDay) + " races, hit rate " +
                              Fixed(plan.HitRate, 3) + ", odds " + odds_text + ", seed " +
                              std::to_string(plan.Seed);  // 日別分布
    // Comes after the report is printed, so a chart that cannot be written does not cost the user
    // the results.
    WriteWhole(*o.chart,
               SimulationChart(result.Days, settings.Ledger.PN, title, GroupLine(settings), bankroll));
  }
  return kExitOk;
}

}  // namespace

// Returns the exit status and turns a UsageError into a message and kExitUsage; exceptions of
// other types pass through to the caller. Help is answered before the settings are built, so it
// needs no other option.
int RunCommandLine(const std::vector<std::string>& arguments) {
  try {
    const Options o = ParseOptions(arguments);
    if (o.help) {
      std::cout << kHelp;
      return kExitOk;
    }
    const GroupSettings settings = BuildSettings(o);
    // The presence of --simulate picks the mode. The settings are already built by now, so an
    // error in them is reported ahead of a missing race file.
    if (o.simulate) {
      if (o.races) Usage("--simulate takes no race file (use --fit FILE to fit one)");
      return Simulation(o, settings);
    }
    if (!o.races) Usage("give a race file to replay, or --simulate N");
    // Refused instead of ignored, so that nobody takes a replay for a run that used these values.
    if (o.fit || o.odds || o.hit_rate || o.seed || o.threads || o.bankroll) {
      Usage("--fit, --odds, --hit-rate, --seed, --threads and --bankroll belong to --simulate");
    }
    return Replay(o, settings);
  } catch (const UsageError& e) {
    std::cerr << "korvu-sim: " << e.what() << "\n";
    return kExitUsage;
  }
}

}  // namespace korvu::sim
