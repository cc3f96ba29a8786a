/*
 * Turns the argument list of korvu-sim into an exit status. Arguments become text options, the
 * options become the settings of one group, and both go to a replay of a race file or to a
 * simulation. Numbers stay text until the code that needs them parses them with a range. Faults
 * travel as exceptions from the helpers up to RunCommandLine, which prints them and picks the
 * status, so a helper never prints an error and carries on. Texts for the pass are held in
 * Shift-JIS and converted to UTF-8 as they enter a message.
 */
#include "sim/cli/Cli.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <new>

#include "KorvuVersion.h"
#include "base/Convert.h"
#include "base/Exceptions.h"
#include "base/SjisUtf8.h"
#include "base/Texts.h"
#include "ledger/GroupKeys.h"
#include "ledger/IniDocument.h"
#include "ledger/NextStake.h"
#include "sim/cli/CliCommon.h"
#include "sim/common/Console.h"
#include "sim/cli/Help.h"
#include "sim/common/SimText.h"

namespace korvu::sim {

// Does not return: callers put no return or fallback after it, and the value lambda of
// ParseOptions ends in this call.
void Usage(const std::string& message) {
  throw UsageError(message + " (korvu-sim --help shows the usage)");
}

// The whole text must be the number. from_chars skips no spaces and takes no plus sign, so "5x"
// stops at the x and "1,000" at the comma, and both are refused because end is not the end of the
// text. An empty text or one beyond 64 bits comes back as an error code, before the bounds are
// compared.
int64_t ParseInteger(const std::string& option, const std::string& text, int64_t lo, int64_t hi) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < lo || value > hi) {
    Usage(option + " " + text + ": expected a whole number from " + Grouped(lo) + " to " +
          Grouped(hi));
  }
  return value;
}

double ParseReal(const std::string& option, const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // The empty text needs its own test: strtod then leaves end at the start, which is also the end
  // of the text. strtod also reads "inf" and "nan", which isfinite refuses. A trailing character,
  // as in "1.5x", leaves end short.
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value)) {
    Usage(option + " " + text + ": expected a number");
  }
  return value;
}

// Callers pass a finite value or plus infinity; llround has no defined result for NaN or for a
// value outside 64 bits. Halves round away from zero, so 2.5 gives 3.
std::string MoneyFigure(double value) {
  if (std::isinf(value) && value > 0) return kBeyondCell;
  return Grouped(std::llround(value));
}

std::string BetTypeName(const std::string& type) {
  for (const TBetTypeInfo& row : BetTypeTable()) {
    if (type == row.Code) {
      // The spaces at the end of a table name are cut after the conversion to UTF-8, where a space
      // byte is never part of a longer character. A code that is not in the table is shown by
      // itself, without brackets.
      std::string name = SjisToUtf8(row.Name);
      while (!name.empty() && name.back() == ' ') name.pop_back();
      return name + " (" + SjisToUtf8(type) + ")";
    }
  }
  return SjisToUtf8(type);
}

// Popularity is printed twice, once before the Japanese words and once after the English one, so
// that the line reads in both languages.
std::string GroupLine(const GroupSettings& s) {
  const TGroupLedger& l = s.Ledger;
  return "Group" + SjisToUtf8(s.Group) + ": " + BetTypeName(l.Type) + " " +
         std::to_string(l.Popularity) + "\xE7\x95\xAA\xE4\xBA\xBA\xE6\xB0\x97 popularity " +  // 番人気
         std::to_string(l.Popularity) + ", Plus " + Grouped(l.Plus) + ", MinOdd " +
         SjisToUtf8(l.MinOdd) + ", Total " + Grouped(l.Total) + ", Step " +
         std::to_string(l.Step) + ", PN " + Grouped(l.PN);
}

// An existing file is emptied on opening, so a failed write does not bring the old content back.
// Binary mode keeps the line ends as the caller built them.
void WriteWhole(const std::string& path, const std::string& bytes) {
  std::ofstream out(NativePath(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closed before the test, because buffered bytes may reach the disk only here; a full disk would
  // otherwise go unnoticed.
  out.close();
  if (!out) {
    throw UsageError(path + ": cannot be written (\xE6\x9B\xB8\xE3\x81\x8D\xE8\xBE\xBC\xE3\x82\x81\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93)");  // 書き込めません
  }
}

// Builds one of two forms. With a reader and an input it points into the file, as in
// "races.csv:12: column 4 (odds): day 2, pass $r 3: ...". Without a reader it names just the day
// and pass, and quotes the odds or result text in brackets if there is an input. Both forms start
// with "korvu-sim: ", eleven characters that Replay cuts off again for its summary; change the two
// together.
std::string FailureText(const std::string& where, const PassFailure& f, const RaceReader* reader) {
  std::string message = "korvu-sim: ";
  if (reader != nullptr && f.Input != nullptr) {
    const int column = f.OnResult ? reader->ResultColumn() : reader->OddsColumn();
    message += where + ":" + std::to_string(f.Input->Line) + ": column " + std::to_string(column) +
               (f.OnResult ? " (result)" : " (odds)") + ": ";
    message += "day " + std::to_string(f.Day) + ", pass $r " + std::to_string(f.Race) + ": ";
  } else {
    message += where + ", day " + std::to_string(f.Day) + ", pass $r " + std::to_string(f.Race);
    if (f.Input != nullptr) {
      message += std::string(" (") +
                 (f.OnResult ? "result " + SjisToUtf8(f.Input->Result)
                             : "odds " + SjisToUtf8(f.Input->Odds)) +
                 ")";
    }
    message += ": ";
  }
  return message + SjisToUtf8(f.Message);
}

std::string FailureText(const std::string& where, const PassFailure& f,
                        const JournalRaces& journal) {
  if (f.Input == nullptr) return FailureText(where, f, nullptr);
  // The odds and the result of a journal race can stand in different rows. The input carries the
  // booking's line, and ResultLines leads from it to the row holding the result; with no entry the
  // booking's line is kept.
  int line = f.Input->Line;
  if (f.OnResult) {
    const auto it = journal.ResultLines.find(line);
    if (it != journal.ResultLines.end()) line = it->second;
  }
  return "korvu-sim: " + where + ":" + std::to_string(line) + ": column " +
         std::to_string(f.OnResult ? kJournalResultColumn : kJournalOddsColumn) +
         (f.OnResult ? " (result, $h)" : " (odds)") + ": day " + std::to_string(f.Day) +
         ", pass $r " + std::to_string(f.Race) + ": " + SjisToUtf8(f.Message);
}

std::optional<JournalRaces> ReadJournal(const Options& o, const std::string& path,
                                        const std::string& bytes, GroupSettings* settings) {
  // Tested first, so that such a file ends with its own explanation before the nullopt below could
  // pass it on to the race CSV parser.
  if (IsShiftJisJournal(bytes)) {
    // korvu のジャーナルが Shift-JIS で保存し直されています
    throw UsageError(
        path +
        ": korvu \xE3\x81\xAE\xE3\x82\xB8\xE3\x83\xA3\xE3\x83\xBC\xE3\x83\x8A"
        "\xE3\x83\xAB\xE3\x81\x8C Shift-JIS \xE3\x81\xA7\xE4\xBF\x9D\xE5\xAD\x98\xE3\x81"
        "\x97\xE7\x9B\xB4\xE3\x81\x95\xE3\x82\x8C\xE3\x81\xA6\xE3\x81\x84\xE3\x81\xBE"
        "\xE3\x81\x99; a korvu journal saved again in Shift-JIS (by a spreadsheet?), which "
        "rewrites its texts (\"0.0\" as \"0\"): give korvu-sim the journal as korvu writes it "
        "(UTF-8 with a byte-order mark)");
  }
  if (!IsJournal(bytes)) return std::nullopt;
  // The filter is settings->Group and not o.group, because BuildSettings has already turned the
  // former into Shift-JIS. Without --group the parser gets no filter, and the group it finds
  // replaces the default "1" in the settings.
  JournalRaces journal = ParseJournalRaces(
      path, bytes, o.group ? std::optional<std::string>(settings->Group) : std::nullopt, o.lenient);
  if (!o.group) settings->Group = journal.Group;
  return journal;
}

RaceFile ReadRaceFile(const Options& o, const std::string& path, GroupSettings* settings) {
  std::string bytes = ReadFileBytes(path);
  RaceFile file;
  file.Journal = ReadJournal(o, path, bytes, settings);
  // The bytes are moved only in the CSV branch, after ReadJournal is done with them. For a
  // journal, Table repeats Journal's own table, so callers can read Table in either case.
  file.Table = file.Journal ? file.Journal->Table : ParseRaces(path, std::move(bytes), o.lenient);
  return file;
}

std::optional<int64_t> StopAt(const Options& o) {
  if (!o.stop_at) return std::nullopt;
  // Zero is allowed, and the upper bound is 2 to the 40th, 1,099,511,627,776, well beyond 32 bits.
  // No option means no stop, which differs from a stop of zero.
  return ParseInteger("--stop-at", *o.stop_at, 0, INT64_C(1) << 40);
}

int RacesPerDay(const Options& o) {
  return o.races_per_day ? static_cast<int>(ParseInteger("--races-per-day", *o.races_per_day, 1,
                                                         kMaxRacesPerDay))
                         : kMaxRacesPerDay;
}

namespace {

// Collects texts without judging numbers. --help does not end the loop, so a later unknown option
// still raises its usage error instead of showing the help.
Options ParseOptions(const std::vector<std::string>& args) {
  Options o;
  // Maps each option that takes one value to its member, which also serves as the mark that it was
  // given. A new option for the simulation needs a row here, a member in Options and a place in
  // the refusal list of RunCommandLine.
  const std::map<std::string, std::optional<std::string> Options::*> valued = {
      {"--ini", &Options::ini},
      {"--group", &Options::group},
      {"--type", &Options::type},
      {"--popularity", &Options::popularity},
      {"--plus", &Options::plus},
      {"--total", &Options::total},
      {"--step", &Options::step},
      {"--min-odd", &Options::min_odd},
      {"--pn", &Options::pn},
      {"--csv", &Options::csv},
      {"--chart", &Options::chart},
      {"--fit", &Options::fit},
      {"--bootstrap", &Options::bootstrap},
      {"--odds", &Options::odds},
      {"--hit-rate", &Options::hit_rate},
      {"--return-rate", &Options::return_rate},
      {"--seed", &Options::seed},
      {"--threads", &Options::threads},
      {"--simulate", &Options::simulate},
      {"--exact-seasons", &Options::exact_seasons},
      {"--days", &Options::days},
      {"--races-per-day", &Options::races_per_day},
      {"--stop-at", &Options::stop_at},
      {"--sort", &Options::sort},
      {"--report", &Options::report},
      {"--flat-stake", &Options::flat_stake},
      {"--reset-above", &Options::reset_above},
      {"--reset-after", &Options::reset_after},
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> inline_value;
    // Only names starting with two dashes are split, and at the first equals sign: "--chart=a=b"
    // gives the value "a=b", while a race file called "a=b.csv" stays whole.
    if (name.rfind("--", 0) == 0) {
      const std::size_t eq = name.find('=');
      if (eq != std::string::npos) {
        inline_value = name.substr(eq + 1);
        name = name.substr(0, eq);
      }
    }
    if (name == "--help" || name == "-h") {
      o.help = true;
      continue;
    }
    if (name == "--quiet" || name == "--lenient") {
      (name == "--quiet" ? o.quiet : o.lenient) = true;
      continue;
    }
    if (name == "--whole-pass") {
      o.whole_pass = true;
      continue;
    }
    // Takes the text after the equals sign or else consumes the next argument by advancing i, so
    // each call can use up one argument. The next argument is taken even if it starts with a dash,
    // which lets "--plus -100" work.
    const auto value = [&]() {
      if (inline_value) return *inline_value;
      if (i + 1 < args.size()) return args[++i];
      Usage(name + " needs a value");
    };
    if (name == "--bankroll") {
      // Several allowed: repeated, or separated by commas.
      const std::string list = value();
      std::size_t start = 0;
      for (;;) {
        const std::size_t comma = list.find(',', start);
        // For "100,200" the first turn takes three characters from 0 and the second starts at 4.
        // There comma is npos and the huge length is clamped by substr to the rest. A trailing
        // comma adds an empty text.
        o.bankrolls.push_back(list.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
      continue;
    }
    if (name == "--sweep") {
      o.sweep.push_back(value());
      continue;
    }
    if (name == "--dump-season") {
      if (o.dump_season) Usage("--dump-season is given twice");
      o.dump_season = value();
      // This option takes two arguments, so the form with an equals sign is refused. value() has
      // already moved i to K, and i + 1 must be the file.
      if (inline_value || i + 1 >= args.size()) Usage("--dump-season needs K and FILE");
      o.dump_file = args[++i];
      continue;
    }
    const auto it = valued.find(name);
    if (it != valued.end()) {
      const std::string v = value();
      if (o.*(it->second)) Usage(name + " is given twice");
      o.*(it->second) = v;
      continue;
    }
    // A lone "-" passes this test and is taken as the race file's name.
    if (name.size() > 1 && name[0] == '-') Usage("unknown option " + name);
    if (o.races) Usage("more than one race file: " + *o.races + " and " + name);
    o.races = name;
  }
  return o;
}

// A text from the command line as the pass receives it (Shift-JIS).
std::string ToSjis(const std::string& text) { return IsUtf8(text) ? Utf8ToSjis(text) : text; }

constexpr int32_t kInt32Min = INT32_MIN, kInt32Max = INT32_MAX;

// Fills the ledger from the settings file or from defaults, lays the command line's values over
// it, and checks the result last. An override can thus replace a faulty value of the file before
// it is judged.
GroupSettings BuildSettings(const Options& o) {
  GroupSettings settings;
  std::string source;  // where the settings came from, for messages
  if (o.ini) {
    if (!o.group) Usage("--ini needs --group");
    settings.Group = ToSjis(*o.group);
    const std::string bytes = ReadFileBytes(*o.ini);
    const std::string section = "Group" + SjisToUtf8(settings.Group);
    source = *o.ini + ": [" + section + "]";
    // The settings are checked before any race is read: a fault here is the
    // settings file's, and is named so.
    const IniDocument ini(bytes);
    // The lookup uses the Shift-JIS section name, while section above is the same name in UTF-8
    // for messages.
    const std::string sjis_section = std::string(texts::kGroupPrefix) + settings.Group;
    bool any = false;
    // One known key is enough to count the section as present.
    for (const GroupKey& key : kGroupKeys) any |= ini.Find(sjis_section, key.Name).has_value();
    if (!any) {
      // にグループの項目がありません
      throw UsageError(*o.ini + ": [" + section + "] \xE3\x81\x8C\xE3\x81\x82\xE3\x82\x8A\xE3\x81\xBE"
                       "\xE3\x81\x9B\xE3\x82\x93; the settings file has no section " + section +
                       " (or none of its keys)");
    }
    if (!o.min_odd && !ini.Find(sjis_section, "MinOdd")) {
      throw UsageError(source + " MinOdd \xE3\x81\x8C\xE3\x81\x82\xE3\x82\x8A\xE3\x81\xBE\xE3\x81\x9B"
                       "\xE3\x82\x93; the key MinOdd is missing: korvu would fail on every stake");
    }
    settings.Ledger = ReadGroupLedger(ini, settings.Group);
  } else {
    if (!o.type || !o.popularity || !o.plus) {
      Usage("give the group's settings: --ini FILE --group G, or --type, --popularity and --plus");
    }
    settings.Group = o.group ? ToSjis(*o.group) : "1";
    settings.Ledger.MinOdd = "1.0";
    source = "the command line";
  }
  TGroupLedger& l = settings.Ledger;
  if (o.type) l.Type = ToSjis(*o.type);
  const auto integer = [](const std::optional<std::string>& text, const char* option,
                          int32_t* member) {
    // An option that is absent leaves the member alone, which keeps the file's value or the
    // default. The 32-bit bounds make the cast lossless.
    if (text) *member = static_cast<int32_t>(ParseInteger(option, *text, kInt32Min, kInt32Max));
  };
  integer(o.popularity, "--popularity", &l.Popularity);
  integer(o.plus, "--plus", &l.Plus);
  integer(o.total, "--total", &l.Total);
  integer(o.step, "--step", &l.Step);
  integer(o.pn, "--pn", &l.PN);
  if (o.min_odd) l.MinOdd = ToSjis(*o.min_odd);
  const std::string where = o.ini ? source + " " : std::string();
  if (FindBetType(l.Type) == nullptr) {
    // The message blames the option if one was given, since it has replaced the file's value, and
    // otherwise the file and section.
    throw UsageError((o.type ? std::string("--type: ") : where + "Type: ") +
                     SjisToUtf8(Format(texts::kNotABetType, l.Type)) +
                     "; expected T (win), F (place), W (bracket quinella), U (quinella) or K (wide)");
  }
  // Parsed just as a check: the number is dropped and the ledger keeps the text.
  Extended min_odd = 0;
  if (!TryStrToFloat(l.MinOdd, '.', &min_odd)) {
    throw UsageError((o.min_odd ? std::string("--min-odd: ") : where + "MinOdd: ") +
                     SjisToUtf8(Format(texts::kNotADecimal, l.MinOdd)) +
                     "; korvu would fail on every stake");
  }
  const std::string group_utf8 = SjisToUtf8(settings.Group);
  if (l.Popularity < 1 || l.Popularity > 5) {
    throw UsageError(where + "Group" + group_utf8 + ": Popularity " + std::to_string(l.Popularity) +
                     " is outside 1 to 5; the simulator places odds only at the five ranks");
  }
  if (l.Active == texts::kFalse) {
    WriteErr("korvu-sim: note: Group" + group_utf8 +
             " is switched off (Active=False); simulated as if it were on\n");
  }
  // Set after the note, so that a group switched off in its file is still simulated.
  l.Active = std::string(texts::kTrue);
  return settings;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& arguments) {
  try {
    // Recognised only as the sole argument; next to others, --version reaches ParseOptions and is
    // refused as unknown.
    if (arguments.size() == 1 && arguments[0] == "--version") {
      WriteOut("korvu-sim " KORVU_VERSION_TEXT "\n");
      return kExitOk;
    }
    const Options o = ParseOptions(arguments);
    if (o.help) {
      WriteOut(kHelpText);
      return kExitOk;
    }
    const GroupSettings settings = BuildSettings(o);
    if (o.simulate) {
      if (o.races) Usage("--simulate takes no race file (use --fit FILE or --bootstrap FILE)");
      return Simulation(o, settings);
    }
    if (!o.races) Usage("give a race file to replay, or --simulate N");
    // Options that would have no effect on a replay are refused instead of ignored: "races.csv
    // --seed 7" ends with the usage status.
    if (o.fit || o.bootstrap || o.odds || o.hit_rate || o.return_rate || o.seed || o.threads ||
        !o.bankrolls.empty() || o.days || o.dump_season || !o.sweep.empty() || o.sort || o.report ||
        o.exact_seasons || o.flat_stake || o.reset_above || o.reset_after) {
      Usage("--fit, --bootstrap, --odds, --hit-rate, --return-rate, --seed, --threads, --days, "
            "--bankroll, --dump-season, --sweep, --sort, --report, --exact-seasons, --flat-stake, "
            "--reset-above and --reset-after belong to --simulate");
    }
    return Replay(o, settings);
  } catch (const UsageError& e) {
    WriteErr("korvu-sim: " + e.Message() + "\n");
    return kExitUsage;
  } catch (const Exception& e) {
    // A rule of korvu's own refused the settings.
    WriteErr("korvu-sim: " + SjisToUtf8(e.Message()) + "\n");
    return kExitFailure;
  } catch (const std::bad_alloc&) {
    // メモリが不足しています (out of memory)
    WriteErr("korvu-sim: " + SjisToUtf8(texts::kOutOfMemory) + " (out of memory)\n");
    return kExitFailure;
  }
}

}  // namespace korvu::sim
