/*
 * Reads a journal's bytes into the races one group booked, and words what was read and what was
 * skipped. The bytes are cut into records, the records parsed into rows, the chosen group's rows
 * turned into bookings, and the settled bookings into races. A race joins two rows: the odds come
 * from the booking and the result from the row that settles it. Rows that were taken back are
 * found before any booking is paired, because they must settle nothing. Row texts stay in
 * Shift-JIS and are converted to UTF-8 for messages.
 */
#include "sim/engine/JournalRaces.h"

#include <set>
#include <utility>

#include "base/Sjis.h"
#include "base/SjisUtf8.h"
#include "base/Texts.h"
#include "ledger/Journal.h"
#include "sim/engine/Replayer.h"
#include "sim/common/SimText.h"

namespace korvu::sim {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The header constant is Shift-JIS while the journal's lines are compared as UTF-8. It is
// converted once, on the first call, and the static keeps the returned reference valid.
const std::string& HeaderUtf8() {
  static const std::string header = SjisToUtf8(texts::kJournalHeader);
  return header;
}

// Drops one mark at most. The result is a view into the caller's bytes, and a text shorter than
// the mark comes back as it is.
std::string_view WithoutMark(std::string_view text) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    text.remove_prefix(kByteOrderMark.size());
  return text;
}

std::string_view FirstLine(std::string_view text) {
  // Without a line end, find gives npos and the whole text is the first line, so a file of nothing
  // but the header is still recognised.
  text = text.substr(0, text.find('\n'));
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return text;
}

// One record of the file: a line, or more when a quoted cell holds a line
// end; without its line end.
struct Record {
  std::string_view text;
  int line = 0;  // its first line, from 1
};

// The records of the file. A last line without its line end (cut by a crash
// in its append) is left out, as the journal's own reader leaves it out.
std::vector<Record> RecordsOf(std::string_view bytes, bool* cut) {
  std::vector<Record> records;
  std::size_t at = 0;
  int line = 1;
  *cut = false;
  while (at < bytes.size()) {
    bool quoted = false;
    std::size_t i = at;
    int lines = 0;
    for (; i < bytes.size(); ++i) {
      // A doubled quote inside a quoted cell flips the state twice and leaves it as it was, so
      // counting quotes is enough to tell whether a line end belongs to a cell.
      if (bytes[i] == '"') quoted = !quoted;
      if (bytes[i] == '\n') {
        ++lines;
        if (!quoted) break;
      }
    }
    // No line end outside quotes was found, so the rest is no record. A lone '\r' left over is
    // dropped without being reported as a cut line.
    if (i >= bytes.size()) {
      *cut = !FirstLine(bytes.substr(at)).empty() || lines > 0;
      break;
    }
    std::string_view text = bytes.substr(at, i - at);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    records.push_back({text, line});
    line += lines;
    at = i + 1;
  }
  return records;
}

bool IsBlankLine(std::string_view text) {
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\r') return false;
  }
  return true;
}

// The number a void row's note names ("番号 N の記帳は…"), if it is one.
std::optional<uint64_t> VoidedNumber(const std::string& note) {
  // The note's pattern is split at its %s. A note matches when it starts with the part before and
  // ends with the part after, and what lies between is the number.
  const std::string_view pattern = texts::kVoidNote;
  const std::size_t mark = pattern.find("%s");
  if (mark == std::string_view::npos) return std::nullopt;
  const std::string_view before = pattern.substr(0, mark), after = pattern.substr(mark + 2);
  // The length test comes first: it requires at least one character between the two parts and
  // keeps them from overlapping in a short note.
  if (note.size() <= before.size() + after.size() || note.compare(0, before.size(), before) != 0 ||
      note.compare(note.size() - after.size(), after.size(), after) != 0) {
    return std::nullopt;
  }
  const std::string digits = note.substr(before.size(), note.size() - before.size() - after.size());
  // The largest number of 19 digits is below 2^64, so the sum below cannot overflow.
  if (digits.empty() || digits.size() > 19) return std::nullopt;
  uint64_t number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<uint64_t>(c - '0');
  }
  return number;
}

// A time without a blank is returned whole, as substr then gets npos.
std::string DateOf(const std::string& time) { return time.substr(0, time.find(' ')); }

// A parsed row with the line its record starts on, needed later for error messages and for
// ResultLines.
struct Row {
  JournalRow row;
  int line = 0;
};

// A booking of the group and what became of it.
struct Booking {
  enum class State { kAwaiting, kSettled, kUnsettled };
  // This and settled_by point into the vector of rows, which must not grow or move once bookings
  // are made.
  const Row* from = nullptr;
  State state = State::kAwaiting;
  const Row* settled_by = nullptr;
  bool new_day = false;
  // Chosen when the booking is read but counted only when races are made, since a booking left out
  // may not start a day of its own. Null when the booking starts no new day.
  int64_t JournalRaces::*why = nullptr;  // which count of days a new day goes to
};

}  // namespace

bool IsJournal(std::string_view bytes) { return FirstLine(WithoutMark(bytes)) == HeaderUtf8(); }

// The bytes are compared with the Shift-JIS constant directly, with no byte-order mark removed.
bool IsShiftJisJournal(std::string_view bytes) { return FirstLine(bytes) == texts::kJournalHeader; }

// Gives up with a UsageError when no group booked, when the asked group did not, when several did
// and none was asked for, or when no booking is settled. A returned table therefore holds at least
// one race.
JournalRaces ParseJournalRaces(const std::string& path, std::string_view bytes,
                               const std::optional<std::string>& group, bool lenient) {
  JournalRaces out;
  const std::vector<Record> records = RecordsOf(bytes, &out.CutLastLine);

  // Every row of the file; header lines (of each journal put one after the
  // other) and blank lines skipped.
  std::vector<Row> rows;
  for (const Record& record : records) {
    // The mark is removed from every record, not just the first, because a journal appended to
    // another brings its own mark into the middle of the file.
    const std::string_view text = WithoutMark(record.text);
    if (text == HeaderUtf8() || IsBlankLine(text)) continue;
    std::optional<JournalRow> row = ParseJournalRow(text);
    if (!row) {
      // A line that does not parse is counted and passed over; it does not stop the reading, and
      // it is not part of Rows.
      ++out.Unreadable;
      continue;
    }
    rows.push_back({std::move(*row), record.line});
  }
  out.Rows = static_cast<int64_t>(rows.size());

  // The groups that booked, in the order of their first booking.
  std::vector<std::pair<std::string, int64_t>> booked;
  // Bookings that are taken back later count here as well, so a group can be listed or chosen and
  // still yield no race.
  for (const Row& r : rows) {
    if (r.row.Kind != JournalKind::kCommit || r.row.Group.empty()) continue;
    bool found = false;
    for (auto& [name, count] : booked) {
      // Spellings that differ only in case are one group, kept under the spelling met first.
      if (sjis::SameNameIgnoringCase(name, r.row.Group)) {
        ++count;
        found = true;
        break;
      }
    }
    if (!found) booked.emplace_back(r.row.Group, 1);
  }
  const auto listed = [&] {
    std::string list;
    for (const auto& [name, count] : booked) {
      list += (list.empty() ? "" : ", ") + std::string("Group") + SjisToUtf8(name) + " (" +
              Grouped(count) + (count == 1 ? " booking)" : " bookings)");
    }
    return list;
  };
  if (booked.empty()) {
    // ジャーナルに記帳がありません
    throw UsageError(
        path +
        ": \xE3\x82\xB8\xE3\x83\xA3\xE3\x83\xBC\xE3\x83\x8A\xE3\x83\xAB\xE3\x81\xAB"
        "\xE8\xA8\x98\xE5\xB8\xB3\xE3\x81\x8C\xE3\x81\x82\xE3\x82\x8A\xE3\x81\xBE\xE3\x81\x9B"
        "\xE3\x82\x93; a korvu journal with no booking (\xE8\xA8\x98\xE5\xB8\xB3) of any group: no races in the file");
  }
  if (group) {
    out.Group = *group;
    bool found = false;
    for (const auto& entry : booked)
      found = found || sjis::SameNameIgnoringCase(entry.first, *group);
    if (!found) {
      // の記帳がありません
      throw UsageError(
          path + ": Group" + SjisToUtf8(*group) +
          " \xE3\x81\xAE\xE8\xA8\x98\xE5\xB8\xB3\xE3\x81\x8C\xE3\x81\x82\xE3\x82\x8A\xE3\x81\xBE"
          "\xE3\x81\x9B\xE3\x82\x93; the journal holds no booking of Group" +
          SjisToUtf8(*group) + ", only of " + listed());
    }
  } else if (booked.size() == 1) {
    out.Group = booked.front().first;
  } else {
    // ジャーナルには複数のグループの記帳があります
    throw UsageError(
        path +
        ": \xE3\x82\xB8\xE3\x83\xA3\xE3\x83\xBC\xE3\x83\x8A\xE3\x83\xAB\xE3\x81\xAB"
        "\xE3\x81\xAF\xE8\xA4\x87\xE6\x95\xB0\xE3\x81\xAE\xE3\x82\xB0\xE3\x83\xAB\xE3\x83\xBC"
        "\xE3\x83\x97\xE3\x81\xAE\xE8\xA8\x98\xE5\xB8\xB3\xE3\x81\x8C\xE3\x81\x82\xE3\x82\x8A"
        "\xE3\x81\xBE\xE3\x81\x99; the journal holds the bookings of " +
        listed() + ": choose one with --group G");
  }
  // A row without a group matches no group, so it ends up among OtherRows.
  const auto ours = [&](const JournalRow& row) {
    return !row.Group.empty() && sjis::SameNameIgnoringCase(row.Group, out.Group);
  };

  // The bookings that rows after them took back: a void row names the row
  // by its number, a rolled-back row follows the group's booking it takes
  // back.
  std::set<uint64_t> voided;
  // Rows are held by address here, which works because the vector of rows is complete by now.
  std::set<const Row*> taken_back;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const JournalRow& row = rows[i].row;
    if (row.Kind == JournalKind::kVoid) {
      if (const auto number = VoidedNumber(row.Note)) voided.insert(*number);
    } else if (row.Kind == JournalKind::kRolledBack && !row.Group.empty()) {
      // The test runs before the decrement's result is used, so the search starts at row i - 1 and
      // ends at row 0. Bookings already taken back are passed over: after bookings A and B, a
      // first rolled-back row takes back B and a second one A.
      for (std::size_t j = i; j-- > 0;) {
        const JournalRow& before = rows[j].row;
        if (before.Kind == JournalKind::kCommit &&
            sjis::SameNameIgnoringCase(before.Group, row.Group) && !taken_back.count(&rows[j])) {
          taken_back.insert(&rows[j]);
          break;
        }
      }
    }
  }

  // The group's bookings, each settled by the row after it that settles.
  std::vector<Booking> bookings;
  bool day_ended = false;
  std::string last_date;
  // Only the last booking can still be waiting, since each new booking decides the state of the
  // one before. The pointer must be used before the next push_back, which may move the bookings.
  const auto awaiting = [&]() -> Booking* {
    return !bookings.empty() && bookings.back().state == Booking::State::kAwaiting
               ? &bookings.back()
               : nullptr;
  };
  for (const Row& r : rows) {
    const JournalRow& row = r.row;
    if (!ours(row)) {
      ++out.OtherRows;
      continue;
    }
    // Tested before the switch, so that a row taken back neither settles a booking nor touches
    // day_ended or last_date. With bookings A, B, a rolled-back row and then C, A gets its result
    // from C and not from B.
    const bool undone = (row.Kind == JournalKind::kCommit || row.Kind == JournalKind::kDayEnd) &&
                        (voided.count(row.Number) != 0 || taken_back.count(&r) != 0);
    if (undone) {
      ++out.TakenBack;
      continue;
    }
    switch (row.Kind) {
      case JournalKind::kCommit: {
        // This pass settled the booking before it, unless it is a race 1.
        if (Booking* last = awaiting()) {
          if (row.Race == "1") {
            last->state = Booking::State::kUnsettled;
          } else {
            last->state = Booking::State::kSettled;
            last->settled_by = &r;
          }
        }
        Booking b;
        b.from = &r;
        const std::string date = DateOf(row.Time);
        if (!bookings.empty()) {
          // The order of the tests gives each new day a single reason: a race 1 on a new date
          // after a day-end save counts as DaysAfterDayEnd alone. The first booking has no day
          // before it and gets no reason.
          b.why = day_ended           ? &JournalRaces::DaysAfterDayEnd
                  : row.Race == "1"   ? &JournalRaces::DaysAtRace1
                  : date != last_date ? &JournalRaces::DaysAtDate
                                      : nullptr;
          b.new_day = b.why != nullptr;
        }
        day_ended = false;
        // The date is compared with that of the group's last booking that stands, not with the
        // last row of the file.
        last_date = date;
        bookings.push_back(b);
        break;
      }
      case JournalKind::kDayEnd:
        if (Booking* last = awaiting()) {
          last->state = Booking::State::kSettled;
          last->settled_by = &r;
        } else {
          ++out.LoneDayEnds;
        }
        // Set even when nothing was waiting, so a lone day-end save still splits the days.
        day_ended = true;
        break;
      case JournalKind::kRemoved:
        // The group's ledger is gone: its stake is settled by nothing.
        if (Booking* last = awaiting()) last->state = Booking::State::kUnsettled;
        day_ended = true;
        ++out.Removals;
        break;
      // The kinds from here on are only counted. A waiting booking stays waiting across them, so a
      // refusal between two bookings does not cut the first off from its result.
      case JournalKind::kRepeat:
        ++out.Repeats;
        break;
      case JournalKind::kRefused:
        ++out.Refusals;
        break;
      case JournalKind::kRolledBack:
        ++out.RolledBack;
        break;
      case JournalKind::kVoid:
        ++out.Voids;
        break;
      case JournalKind::kUnplaced:
        ++out.Unplaced;
        break;
      case JournalKind::kCarried:
        ++out.Carried;
        break;
      case JournalKind::kSettings:
        ++out.SettingsSaves;
        break;
    }
  }

  // The races, in days of at most 12.
  std::map<std::string, int> days_of_date;
  std::string label;
  int in_day = 0;
  bool carried_break = false;
  int64_t JournalRaces::*carried_why = nullptr;
  for (const Booking& b : bookings) {
    if (b.state != Booking::State::kSettled) {
      // The conditional picks the counter itself, which is then raised. Pending can reach 1 at
      // most, as only the last booking can still be waiting.
      ++(b.state == Booking::State::kAwaiting ? out.Pending : out.Unsettled);
      // A day that began at a race left out begins at the next one.
      if (b.new_day && !carried_break) {
        carried_break = true;
        carried_why = b.why;
      }
      continue;
    }
    const JournalRow& booking = b.from->row;
    const JournalRow& settling = b.settled_by->row;
    // The first race opens a day without a reason being counted, so Days is one more than the sum
    // of the four reason counters.
    bool start = out.Table.Races.empty();
    if (!start && (b.new_day || carried_break)) {
      start = true;
      // The reason is a pointer to a member, so this raises the matching counter of out.
      ++(out.*(b.new_day ? b.why : carried_why));
    } else if (!start && in_day == kMaxRacesPerDay) {
      // With twelve races in the day and no other reason to split, the thirteenth opens another
      // day.
      start = true;
      ++out.DaysAfter12;
    }
    carried_break = false;
    if (start) {
      // The label takes the date of the day's first race and is kept for the rest of that day. The
      // count per date runs over the whole journal, so two days on one date get different labels.
      const std::string date = DateOf(booking.Time);
      const int n = ++days_of_date[date];
      label = n == 1 ? date : date + "#" + std::to_string(n);
      in_day = 0;
      ++out.Days;
    }
    Race race;
    race.Odds = booking.Odds;
    race.Result = settling.Result;
    race.Day = label;
    race.Line = b.from->line;
    // Odds and result come from different rows, so each gets its own position for messages: the
    // booking's line with the odds column, the settling row's line with the result column.
    const std::string at = path + ":" + std::to_string(b.from->line) + ": column " +
                           std::to_string(kJournalOddsColumn) + " (odds)";
    const std::string result_at = path + ":" + std::to_string(b.settled_by->line) + ": column " +
                                  std::to_string(kJournalResultColumn) + " (result, $h)";
    CheckArgumentText(at, race.Odds, SjisToUtf8(race.Odds));
    CheckArgumentText(result_at, race.Result, SjisToUtf8(race.Result));
    // A true return is counted in LenientRows, and the race is kept all the same.
    if (CheckResultCode(result_at, race.Result, SjisToUtf8(race.Result), lenient)) {
      ++out.Table.LenientRows;
    }
    race.Values = ConvertRace(race);
    // Each booking starts on a line of its own, so no key is written twice.
    out.ResultLines[race.Line] = b.settled_by->line;
    out.Table.Races.push_back(std::move(race));
    ++in_day;
  }
  // None of the bookings was settled, so the two counts together are all that still stand. The sum
  // is 0 when every booking was taken back.
  if (out.Table.Races.empty()) {
    // 結果の出たレースがありません
    throw UsageError(
        path + ": Group" + SjisToUtf8(out.Group) +
        " \xE3\x81\xAB\xE7\xB5\x90\xE6\x9E\x9C\xE3\x81\xAE\xE5\x87\xBA\xE3\x81\x9F\xE3\x83\xAC"
        "\xE3\x83\xBC\xE3\x82\xB9\xE3\x81\x8C\xE3\x81\x82\xE3\x82\x8A\xE3\x81\xBE\xE3\x81\x9B"
        "\xE3\x82\x93; no race of the group's bookings has a result yet (" +
        Grouped(out.Pending + out.Unsettled) + " booked, settled by no pass)");
  }
  out.Table.HasDay = true;
  out.Table.OddsColumn = kJournalOddsColumn;
  out.Table.ResultColumn = kJournalResultColumn;
  out.Table.Utf8 = true;
  return out;
}

// Gives two lines, the races with their days and the rows skipped, and a third only when races
// were left out for want of a result.
std::vector<std::string> JournalNotes(const std::string& path, const JournalRaces& j) {
  std::vector<std::string> lines;
  // Counts of zero are dropped, so an empty text means that none of the items occurred. The
  // callers test for that to leave out a whole clause.
  const auto list = [](const std::vector<std::pair<std::string, int64_t>>& items) {
    std::string text;
    for (const auto& [what, n] : items) {
      if (n > 0) text += (text.empty() ? "" : ", ") + what + " " + Grouped(n);
    }
    return text;
  };
  const int64_t races = static_cast<int64_t>(j.Table.Races.size());
  // ジャーナル: Group G の N レース・D 日
  std::string first = "\xE3\x82\xB8\xE3\x83\xA3\xE3\x83\xBC\xE3\x83\x8A\xE3\x83\xAB journal " +
                      path + ": Group" + SjisToUtf8(j.Group) + " \xE3\x81\xAE " + Grouped(races) +
                      " \xE3\x83\xAC\xE3\x83\xBC\xE3\x82\xB9\xE3\x83\xBB" + Grouped(j.Days) +
                      " \xE6\x97\xA5, " + Grouped(races) +
                      (races == 1 ? " race in " : " races in ") + Grouped(j.Days) +
                      (j.Days == 1 ? " day" : " days") + " of its bookings";
  const std::string ends = list({
      {"\xE6\x97\xA5\xE7\xB7\xA0\xE3\x82\x81 day-end save", j.DaysAfterDayEnd},  // 日締め
      {"$r 1 race 1", j.DaysAtRace1},
      {"\xE6\x97\xA5\xE4\xBB\x98 new date", j.DaysAtDate},                       // 日付
      {"12 \xE3\x83\xAC\xE3\x83\xBC\xE3\x82\xB9 after race 12", j.DaysAfter12},  // 12 レース
  });
  // Empty exactly when there is one day, since each later day has a counted reason.
  if (!ends.empty())
    first +=
        " (\xE6\x97\xA5\xE3\x81\xAE\xE5\x8C\xBA\xE5\x88\x87\xE3\x82\x8A days split at: " + ends +
        ")";  // 日の区切り
  lines.push_back(first);

  // 読み飛ばした行
  const std::string nothing = list({
      {"\xE9\x87\x8D\xE8\xA4\x87 repeat", j.Repeats},          // 重複
      {"\xE6\x8B\x92\xE5\x90\xA6 refused", j.Refusals},        // 拒否
      {"\xE5\x8F\x96\xE6\xB6\x88 rolled back", j.RolledBack},  // 取消
      {"\xE6\x9C\xAA\xE5\xAE\x8C void", j.Voids},              // 未完
      // 取り消された記帳
      {"\xE5\x8F\x96\xE3\x82\x8A\xE6\xB6\x88\xE3\x81\x95\xE3\x82\x8C\xE3\x81\x9F\xE8\xA8\x98\xE5"
       "\xB8\xB3 "
       "bookings taken back",
       j.TakenBack},
  });
  const std::string no_race = list({
      {"\xE7\xB9\xB0\xE8\xB6\x8A carried", j.Carried},              // 繰越
      {"\xE8\xA8\xAD\xE5\xAE\x9A settings save", j.SettingsSaves},  // 設定
      {"\xE5\x89\x8A\xE9\x99\xA4 group removed", j.Removals},       // 削除
      {"\xE6\x9C\xAA\xE6\x8A\x95\xE7\xA5\xA8 unplaced (its booking kept, as korvu's ledger booked "
       "it)",
       j.Unplaced},  // 未投票
      // 日締め
      {"\xE6\x97\xA5\xE7\xB7\xA0\xE3\x82\x81 day-end save with nothing to settle", j.LoneDayEnds},
  });
  const std::string elsewhere = list({
      // 他のグループ
      {"\xE4\xBB\x96\xE3\x81\xAE\xE3\x82\xB0\xE3\x83\xAB\xE3\x83\xBC\xE3\x83\x97 other groups and "
       "options",
       j.OtherRows},
      // 読めない行
      {"\xE8\xAA\xAD\xE3\x82\x81\xE3\x81\xAA\xE3\x81\x84\xE8\xA1\x8C unreadable lines",
       j.Unreadable},
  });
  // Must add up the same counters that the three lists above show, or the total and its breakdown
  // disagree. A booking that was rolled back adds 2: itself, and the row that took it back.
  const int64_t skipped = j.Repeats + j.Refusals + j.RolledBack + j.Voids + j.TakenBack +
                          j.Carried + j.SettingsSaves + j.Removals + j.Unplaced + j.LoneDayEnds +
                          j.OtherRows + j.Unreadable;
  std::string second =
      "  \xE8\xAA\xAD\xE3\x81\xBF\xE9\xA3\x9B\xE3\x81\xB0\xE3\x81\x97\xE3\x81\x9F\xE8\xA1\x8C "
      "rows skipped: " +
      Grouped(skipped);
  std::string why;
  // 記帳なし
  if (!nothing.empty())
    why += "\xE8\xA8\x98\xE5\xB8\xB3\xE3\x81\xAA\xE3\x81\x97 nothing booked: " + nothing;
  // レースなし
  if (!no_race.empty())
    why += (why.empty() ? "" : "; ") +
           std::string("\xE3\x83\xAC\xE3\x83\xBC\xE3\x82\xB9\xE3\x81\xAA\xE3\x81\x97 no race: ") +
           no_race;
  // The separator depends on whether a clause came before, so any of the three clauses can be
  // missing.
  if (!elsewhere.empty()) why += (why.empty() ? "" : "; ") + elsewhere;
  if (!why.empty()) second += " (" + why + ")";
  // The cut line was never made a record, so it is told in words and is not part of the number of
  // skipped rows.
  if (j.CutLastLine) {
    // 最終行が途中で切れています
    second +=
        "; "
        "\xE6\x9C\x80\xE7\xB5\x82\xE8\xA1\x8C\xE3\x81\x8C\xE9\x80\x94\xE4\xB8\xAD\xE3\x81\xA7\xE5"
        "\x88\x87"
        "\xE3\x82\x8C\xE3\x81\xA6\xE3\x81\x84\xE3\x81\xBE\xE3\x81\x99 a last line without its line "
        "end "
        "(cut by a crash) left out";
  }
  lines.push_back(second);

  // These bookings are not among the skipped rows above: they were booked but have no result, so
  // they get a line of their own.
  if (j.Pending + j.Unsettled > 0) {
    // 結果のないレース
    lines.push_back(
        "  "
        "\xE7\xB5\x90\xE6\x9E\x9C\xE3\x81\xAE\xE3\x81\xAA\xE3\x81\x84\xE3\x83\xAC\xE3\x83\xBC\xE3"
        "\x82\xB9 "
        "races left out, no result: " +
        Grouped(j.Pending + j.Unsettled) + " (" +
        list({
            // 結果待ち
            {"\xE7\xB5\x90\xE6\x9E\x9C\xE5\xBE\x85\xE3\x81\xA1 the last booking, its result not in "
             "yet",
             j.Pending},
            // 未精算
            {"\xE6\x9C\xAA\xE7\xB2\xBE\xE7\xAE\x97 settled by no pass (a race 1 or the group's "
             "removal came next)",
             j.Unsettled},
        }) +
        ")");
  }
  return lines;
}

}  // namespace korvu::sim
