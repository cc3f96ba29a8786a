// korvu-sim's replay: a race file run as one season, its table streamed.
#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

#include "base/SjisUtf8.h"
#include "sim/output/Chart.h"
#include "sim/cli/CliCommon.h"
#include "sim/common/Console.h"
#include "sim/common/Progress.h"
#include "sim/common/SimText.h"

namespace korvu::sim {
namespace {

// An outcome without a word, such as kNone, gives an empty text; the table then also leaves out
// the space before it.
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

// Quotes a field only if it holds a comma, a quote or a line end, and doubles the quotes inside:
// a,"b becomes "a,""b".
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// 破産: the word of a race whose stake the bankroll could not cover.
constexpr const char* kRuinedJa = "\xE7\xA0\xB4\xE7\x94\xA3";
constexpr const char* kRuinedWord = "\xE7\xA0\xB4\xE7\x94\xA3 ruined";
// After the judgement of a hit korvu refused to book: " (拒否 refused)".
constexpr const char* kRefusedMark = " (\xE6\x8B\x92\xE5\x90\xA6 refused)";

// The two header texts of a column, its side of alignment and its width.
struct Col {
  const char* en;
  const char* ja;
  bool right;
  std::size_t width;
};

// Row pairs cells with these entries by position, so their order must match both lists of cells
// that Replay builds, the one for a ruined race included. The CSV file has its own, longer list of
// columns.
const Col kCols[] = {
    {"#", "\xE7\x95\xAA\xE5\x8F\xB7", true, 6},                                   // 番号
    {"day", "\xE6\x97\xA5", false, 10},                                           // 日
    {"R", "R", true, 2},
    {"odds", "\xE3\x82\xAA\xE3\x83\x83\xE3\x82\xBA", true, 6},                    // オッズ
    {"stake", "\xE8\xB3\xAD\xE3\x81\x91\xE9\x87\x91", true, 9},                   // 賭け金
    {"step", "\xE3\x82\xB9\xE3\x83\x86\xE3\x83\x83\xE3\x83\x97", true, 8},        // ステップ
    {"staked bal.", "\xE8\xB3\xAD\xE5\xBE\x8C\xE6\xAE\x8B\xE9\xAB\x98", true, 11},  // 賭後残高
    {"result", "\xE7\xB5\x90\xE6\x9E\x9C", true, 6},                              // 結果
    {"judgement", "\xE5\x88\xA4\xE5\xAE\x9A", false, 11},                         // 判定
    {"payout", "\xE6\x89\x95\xE6\x88\xBB", true, 9},                              // 払戻
    {"Total", "\xE6\x9C\xAA\xE5\x9B\x9E\xE5\x8F\x8E", true, 9},                   // 未回収
    {"balance", "\xE6\xAE\x8B\xE9\xAB\x98", true, 11},                            // 残高
};

// Takes at most as many cells as kCols has entries. Spaces left at the end by padding or by empty
// last cells are cut.
std::string Row(const std::vector<std::string>& cells) {
  std::string line;
  for (std::size_t c = 0; c < cells.size(); ++c) {
    if (c != 0) line += "  ";
    line += kCols[c].right ? PadLeft(cells[c], kCols[c].width) : PadRight(cells[c], kCols[c].width);
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line + "\n";
}

}  // namespace

// Checks the whole input, then runs it day by day through a SeasonRunner whose callback writes one
// row per race, and ends with the summary and the chart. The settings come by value because a
// journal read without --group puts its own group into them.
int Replay(const Options& o, GroupSettings settings) {
  const std::string& path = *o.races;
  const int per_day = RacesPerDay(o);
  const std::optional<int64_t> stop_at = StopAt(o);
  std::string bytes = ReadFileBytes(path);

  // The whole file is checked first: a bad row ends the run before anything
  // is shown. A journal is read whole; a race file is read again, a day at
  // a time.
  int64_t race_count = 0, day_count = 0, lenient_rows = 0;
  const std::optional<JournalRaces> journal = ReadJournal(o, path, bytes, &settings);
  std::vector<int> journal_days;
  if (journal) {
    // Each entry is the number of races in one day, in the table's order; next_day below walks the
    // table with these counts.
    journal_days = SplitDays(path, journal->Table, per_day);
    race_count = int64_t(journal->Table.Races.size());
    day_count = int64_t(journal_days.size());
    lenient_rows = journal->Table.LenientRows;
  } else {
    // This reader serves the check alone. The bytes are not moved here because a second reader
    // takes them over for the run.
    RaceReader check(path, bytes, o.lenient);
    DayReader days(&check, per_day);
    std::vector<Race> day;
    while (days.Next(&day)) {
      ++day_count;
      race_count += int64_t(day.size());
    }
    if (race_count == 0) throw UsageError(path + ": no races in the file");
    lenient_rows = check.LenientRows();
  }

  std::ofstream csv;
  // Opened after the input has passed its check and before the header is printed, so a bad race
  // file leaves an existing CSV untouched and a path that cannot be written shows no table.
  if (o.csv) {
    csv.open(NativePath(*o.csv), std::ios::binary | std::ios::trunc);
    if (!csv) throw UsageError(*o.csv + ": cannot be written");
    csv << "\xEF\xBB\xBF"  // a byte-order mark: spreadsheets then read UTF-8
        << "race_no,day,race,odds,result,stake,step,total_after_stake,balance_after_stake,"
           "judgement,outcome,payout,total,balance\r\n";
  }

  {
    std::ostringstream head;
    head << GroupLine(settings) << "\n"
         << Grouped(race_count) << " races in " << Grouped(day_count) << " days from " << path;
    if (stop_at) head << ", stopped at a fall of " << Grouped(*stop_at);
    head << "\n";
    if (journal) {
      for (const std::string& line : JournalNotes(path, *journal)) head << line << "\n";
    }
    if (lenient_rows > 0) {
      head << "--lenient: " << Grouped(lenient_rows)
           << " results that are no code and not above 0.9, booked as korvu books them (no result)\n";
    }
    head << "\n";
    std::vector<std::string> ja, en;
    for (const Col& c : kCols) {
      ja.emplace_back(c.ja);
      en.emplace_back(c.en);
    }
    WriteOut(head.str() + Row(ja) + Row(en));
  }

  // Both stay empty for a journal. days holds a pointer to reader, so reader must stay in place
  // while days is used; it is also needed after the loop for the failure messages.
  std::optional<RaceReader> reader;
  std::optional<DayReader> days;
  if (!journal) {
    reader.emplace(path, std::move(bytes), o.lenient);
    days.emplace(&*reader, per_day);
  }
  std::size_t journal_day = 0, journal_at = 0;
  const auto next_day = [&](std::vector<Race>* day) {
    if (!journal) return days->Next(day);
    if (journal_day == journal_days.size()) return false;
    const auto first = journal->Table.Races.begin() + std::ptrdiff_t(journal_at);
    // With counts 3 and 2, the first call copies races 0 to 2 and moves journal_at to 3, the
    // second copies races 3 and 4, and the third returns false.
    day->assign(first, first + journal_days[journal_day]);
    journal_at += std::size_t(journal_days[journal_day++]);
    return true;
  };
  ReplaySeries series(settings.Ledger.PN);
  std::vector<std::string> day_labels;
  std::string label;
  int64_t number = 0;
  // The callback adds its rows here, and the loop below writes and clears the text once per day.
  std::string out;
  // Called while RunDay works through a day. It reads label by reference, so the loop must set the
  // label before each call to RunDay.
  SeasonRunner runner(settings, stop_at, [&](const RaceOutcome& r) {
    ++number;
    series.Add(r, label);
    if (r.Ruined) {
      // The stake the bankroll could not cover: asked for, never placed.
      const std::string before = Grouped(int64_t{r.PN} + r.Stake);
      out += Row({std::to_string(number), label, std::to_string(r.Race), SjisToUtf8(r.Input->Odds),
                  Grouped(r.Stake), "", "", "", kRuinedWord, "", "", before});
      if (csv.is_open()) {
        // Fourteen cells in the order of the CSV header. The result, the step and the figures
        // after the stake stay empty because the stake was never placed; the last cell holds the
        // untouched balance.
        const std::vector<std::string> cells = {std::to_string(number), label, std::to_string(r.Race),
                                                SjisToUtf8(r.Input->Odds), "", std::to_string(r.Stake), "", "", "",
                                                kRuinedJa, "ruined", "", "", std::to_string(int64_t{r.PN} + r.Stake)};
        for (std::size_t c = 0; c < cells.size(); ++c) csv << (c ? "," : "") << CsvField(cells[c]);
        csv << "\r\n";
      }
      return;
    }
    // The table shows a payout for hits only, while the CSV row below writes the figure for any
    // outcome.
    const std::string payout = r.Kind == Outcome::kHit ? Grouped(r.Payout) : "";
    const std::string judgement =
        SjisToUtf8(r.Judgement()) + (r.Kind == Outcome::kNone ? "" : std::string(" ") + OutcomeName(r.Kind)) +
        (r.PaidOutsideLedger ? kRefusedMark : "");
    // A race without a stake shows "-", and one that was not settled leaves its last two cells
    // empty.
    out += Row({std::to_string(number), label, std::to_string(r.Race), SjisToUtf8(r.Input->Odds),
                r.Staked ? Grouped(r.Stake) : "-", std::to_string(r.Step), Grouped(r.PN),
                SjisToUtf8(r.Input->Result), judgement, payout,
                r.Settled ? Grouped(r.SettledTotal) : "", r.Settled ? Grouped(r.SettledPN) : ""});
    if (csv.is_open()) {
      // Numbers are written without grouping, since a comma inside a figure would force quotes.
      // Unlike the table, this row also has the Total after the stake and keeps the outcome in a
      // column of its own.
      const std::vector<std::string> cells = {
          std::to_string(number),
          label,
          std::to_string(r.Race),
          SjisToUtf8(r.Input->Odds),
          SjisToUtf8(r.Input->Result),
          r.Staked ? std::to_string(r.Stake) : "",
          std::to_string(r.Step),
          std::to_string(r.Total),
          std::to_string(r.PN),
          SjisToUtf8(r.Judgement()) + (r.PaidOutsideLedger ? kRefusedMark : ""),
          OutcomeName(r.Kind),
          std::to_string(r.Payout),
          r.Settled ? std::to_string(r.SettledTotal) : "",
          r.Settled ? std::to_string(r.SettledPN) : "",
      };
      for (std::size_t c = 0; c < cells.size(); ++c) csv << (c ? "," : "") << CsvField(cells[c]);
      csv << "\r\n";
    }
  }, o.whole_pass ? Replayer::Mode::kWholePass : Replayer::Mode::kMoneyRules);
  std::vector<Race> day;
  bool refused = false;
  // A replay whose table goes to a file or a pipe shows its progress on a
  // terminal's standard error once it has taken a second; a table shown on
  // the terminal is its own progress.
  Progress progress(race_count, "races", Progress::StandardError(!o.quiet && !OutIsTerminal()));
  int64_t replayed = 0;
  while (next_day(&day)) {
    // The journal is tested first because reader is empty for one. Without a day column the days
    // are numbered from 1, which is the count of labels so far plus one.
    label = journal || reader->HasDay() ? SjisToUtf8(day.front().Day)
                                        : std::to_string(day_labels.size() + 1);
    // Stored before the day runs, so that day n has its label at n - 1 even if the season ends
    // within that day. The summary looks days up this way.
    day_labels.push_back(label);
    const bool go_on = runner.RunDay(day.data(), static_cast<int>(day.size()));
    // Written before go_on is looked at, so the rows of the day that ended the season still
    // appear.
    WriteOut(out);
    out.clear();
    replayed += int64_t(day.size());
    progress.Update(replayed);
    if (!go_on) {
      // The runner stops for a refused pass and also for ruin; only a refusal kind other than
      // kNone sets this flag.
      refused = runner.Result().RefusalKind != Refusal::kNone;
      break;
    }
  }
  progress.Finish();
  // A payout or a value beyond korvu's 32-bit ledger ends the season as a
  // simulation ends it, counted among the figures; a pass refused on its
  // texts (an odds text that is no number, ...) is the file's fault.
  const Refusal kind = runner.Result().RefusalKind;
  const bool counted = kind == Refusal::kPayout || kind == Refusal::kRange;
  // Ends without a summary or chart. The rows written up to the refused pass have already gone
  // out.
  if (refused && !counted) {
    WriteErr((journal ? FailureText(path, runner.Failure(), *journal)
                      : FailureText(path, runner.Failure(), &*reader)) +
             "\n");
    return kExitFailure;
  }

  const SeasonResult& s = runner.Result();
  std::ostringstream sum;
  const auto item = [&](const char* ja_label, const char* en_label, const std::string& value) {
    sum << PadRight(std::string(ja_label) + " " + en_label, 34) << PadLeft(value, 12) << "\n";
  };
  sum << "\n";
  item("\xE6\x9C\x80\xE7\xB5\x82\xE6\xAE\x8B\xE9\xAB\x98", "final balance", Grouped(s.FinalPN));
  // Stays as it is when no race brought a new low: LowestRace is then negative.
  std::string where = "at the start";
  const PassFailure& failure = runner.Failure();
  // The lowest balance can belong to the refused pass itself. It has no number in the series, so
  // it is named by day and race alone, provided the failure came before the result, had a stake
  // and matches the lowest day and race.
  if (refused && !failure.OnResult && failure.Stake != 0 && s.LowestDay == failure.Day &&
      s.LowestRace == failure.Race && s.LowestAfterStake) {
    // The stake of the refused pass: korvu computed it but could not book it.
    where = "day " + day_labels[std::size_t(s.LowestDay - 1)] + " race " + std::to_string(s.LowestRace) +
            ", after the stake korvu computed but could not book";
  } else if (series.LowestRace() >= 0) {
    where = "#" + Grouped(series.LowestRace() + 1) + ", day " +
            day_labels[std::size_t(s.LowestDay - 1)] + " race " + std::to_string(s.LowestRace) +
            (s.LowestAfterStake ? ", after its stake" : ", after it");
  }
  item("\xE6\x9C\x80\xE4\xBD\x8E\xE6\xAE\x8B\xE9\xAB\x98", "lowest balance", Grouped(s.LowestPN));
  sum << "    " << where << "; bankroll needed " << MoneyFigure(s.FallFigure()) << "\n";
  item("\xE3\x83\x89\xE3\x83\xAD\xE3\x83\xBC\xE3\x83\x80\xE3\x82\xA6\xE3\x83\xB3", "drawdown (from a peak)",
       MoneyFigure(s.DrawdownFigure()));  // ドローダウン
  item("\xE6\x9C\x80\xE5\xA4\xA7\xE8\xB3\xAD\xE3\x81\x91\xE9\x87\x91", "largest stake", MoneyFigure(s.StakeFigure()));
  item("\xE6\x9C\x80\xE9\x95\xB7\xE9\x80\xA3\xE6\x95\x97", "longest run of misses", std::to_string(s.LongestMisses));
  item("\xE6\x9C\x80\xE5\xA4\xA7\xE3\x82\xB9\xE3\x83\x86\xE3\x83\x83\xE3\x83\x97", "deepest step", std::to_string(s.DeepestStep));
  item("\xE7\x9A\x84\xE4\xB8\xAD\xE6\x95\xB0", "hits", Grouped(s.Hits) + " / " + Grouped(s.Races));
  // Skipped when nothing was staked, which would divide by zero. 750 returned on 1,000 staked
  // prints 0.750.
  if (s.StakedAmount > 0) {
    item("\xE5\x9B\x9E\xE5\x8F\x8E\xE7\x8E\x87", "paid back per unit staked",
         Fixed(double(s.Returned) / double(s.StakedAmount), 3));  // 回収率
  }
  if (s.StakeBeyondRange) {
    sum << "(" << kBeyondCell << ": " << kBeyondText
        << ": the season asked for a stake korvu cannot compute, which no bankroll covers)\n";
  }
  // Days count from 1, so zero means no ruin. The limit is the starting balance less the allowed
  // fall: 10,000 with --stop-at 3,000 gives 7,000. stop_at is read only in the second case; a
  // stake beyond the range can end a season without that option.
  if (s.RuinDay != 0) {
    sum << "\xE7\xA0\xB4\xE7\x94\xA3 ruined: day " << day_labels[std::size_t(s.RuinDay - 1)] << " race "
        << s.RuinRace
        << (s.StakeBeyondRange ? std::string(": its stake is beyond the 32-bit range")
                               : ": its stake would take the balance below " +
                                     Grouped(int64_t{s.StartPN} - *stop_at))
        << "; the season stops there\n";  // 破産
  }
  if (s.PaidOutside > 0) {
    // korvu が記帳を拒否した的中
    sum << "korvu \xE3\x81\x8C\xE8\xA8\x98\xE5\xB8\xB3\xE3\x82\x92\xE6\x8B\x92\xE5\x90\xA6\xE3\x81\x97"
           "\xE3\x81\x9F\xE7\x9A\x84\xE4\xB8\xAD hit korvu refused to book: "
        << Grouped(s.PaidOutsideAmount) << " paid by the pool all the same, counted in the balance\n";
  }
  // Only payout and range refusals get this far, as the others have returned above. If the season
  // also counts as ruined, the paragraph on ruin has already told how it ended.
  if (refused && s.RuinDay == 0) {
    // korvu が拒否したパス
    const std::string text = journal ? FailureText(path, runner.Failure(), *journal)
                                     : FailureText(path, runner.Failure(), &*reader);
    // The first eleven characters are the "korvu-sim: " that FailureText puts in front for
    // standard error, out of place in the middle of a summary.
    sum << "korvu \xE3\x81\x8C\xE6\x8B\x92\xE5\x90\xA6\xE3\x81\x97\xE3\x81\x9F\xE3\x83\x91\xE3\x82\xB9 "
           "refused pass: "
        << text.substr(11) << "; the season stops there\n";
  }
  WriteOut(sum.str());

  if (csv.is_open()) {
    // Closing pushes out what is still buffered, so the stream is tested after it; earlier write
    // errors also remain set and are caught here.
    csv.close();
    if (!csv) throw UsageError(*o.csv + ": cannot be written");
  }
  if (o.chart) {
    const std::string title = "\xE6\xAE\x8B\xE9\xAB\x98\xE3\x81\xA8\xE8\xB3\xAD\xE3\x81\x91\xE9\x87\x91 "
                              "Balance and stake per race \xE2\x80\x94 " + path;  // 残高と賭け金
    // Comes last, so a chart that cannot be written still leaves the table, the summary and the
    // CSV file complete.
    WriteWhole(*o.chart, ReplayChart(series, s, title, GroupLine(settings)));
  }
  // Ruin and the counted refusals are results of the replay and not errors, so they end with this
  // status too.
  return kExitOk;
}

}  // namespace korvu::sim
