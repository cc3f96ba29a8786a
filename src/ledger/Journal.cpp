/*
 * Turns journal rows into lines of CSV and back, and keeps the journal of a settings file. Rows
 * are held in Shift-JIS and converted to UTF-8 as they are formatted; parsing splits the UTF-8
 * line first and converts each cell after. Open must run before Append: it repairs the end of the
 * file, finds the last row, its batch and the next number, and prepares the start of a new journal
 * in pending_start_. Append then writes that start together with the caller's rows, so a new file
 * does not exist until the first append.
 */
#include "ledger/Journal.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_set>
#include <utility>

#include "base/Env.h"
#include "base/Exceptions.h"
#include "base/Sjis.h"
#include "base/SjisUtf8.h"
#include "base/Texts.h"
#include "ledger/IniDocument.h"
#include "ledger/SettingsBatches.h"

namespace korvu {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Number, the 19 entries of kTextColumns and Note. A line with any other count of cells is not
// taken as a row, so adding a column makes rows written before it unreadable.
constexpr std::size_t kColumns = 21;
// Enough of the end of the journal to hold its last row whole.
constexpr std::size_t kTailBytes = 64 * 1024;
constexpr std::string_view kLastPassKey = "LastPass";

struct KindWord {
  JournalKind kind;
  std::string_view word;
};
// Used in both directions, to write a kind and to recognise it. A kind left out here would be
// written as an empty cell, and its row would not parse again.
constexpr std::array<KindWord, 10> kKindWords = {{
    {JournalKind::kCarried, texts::kJournalCarried},
    {JournalKind::kCommit, texts::kJournalCommit},
    {JournalKind::kDayEnd, texts::kJournalDayEnd},
    {JournalKind::kRepeat, texts::kJournalRepeat},
    {JournalKind::kRefused, texts::kJournalRefused},
    {JournalKind::kRolledBack, texts::kJournalRolledBack},
    {JournalKind::kVoid, texts::kJournalVoid},
    {JournalKind::kUnplaced, texts::kJournalUnplaced},
    {JournalKind::kSettings, texts::kJournalSettings},
    {JournalKind::kRemoved, texts::kJournalRemoved},
}};

}  // namespace

std::string_view JournalKindWord(JournalKind kind) {
  for (const KindWord& k : kKindWords) {
    if (k.kind == kind) return k.word;
  }
  return {};
}

namespace {

// The columns in file order; Number is written apart.
constexpr std::array<std::string JournalRow::*, kColumns - 2> kTextColumns = {
    &JournalRow::Time,        &JournalRow::Program, &JournalRow::Group,
    nullptr,  // the kind
    &JournalRow::Race,        &JournalRow::PreviousRace, &JournalRow::Result,
    &JournalRow::Odds,        &JournalRow::Settled, &JournalRow::Payout,
    &JournalRow::Stake,       &JournalRow::R,       &JournalRow::Step,
    &JournalRow::Total,       &JournalRow::Bet,     &JournalRow::Odd,
    &JournalRow::PN,          &JournalRow::Instruction, &JournalRow::LastPass};

// Accepts an optional sign, digits and at most one point, with at least one digit: "-5" and "+.5"
// pass, "-", "1.2.3" and "1e5" do not.
bool IsPlainNumber(std::string_view text) {
  std::size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  bool digits = false, point = false;
  for (; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      digits = true;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digits;
}

// One cell of a row, Shift-JIS, with what a spreadsheet needs around it.
void AppendCell(std::string* line, std::string_view text) {
  std::string cell;
  const char first = text.empty() ? '\0' : text[0];
  const bool formula = first == '=' || first == '+' || first == '-' || first == '@' ||
                       first == '\t' || first == '\r';
  // "-5" stays as it is, "-A" becomes "'-A" and "'A" becomes "''A". Doubling the leading
  // apostrophe is what lets CellText take one away without losing one that belongs to the text.
  if (first == '\'' || (formula && !IsPlainNumber(text))) cell += '\'';
  cell.append(text);
  // Quotes and commas are never trail bytes of Shift-JIS, so they are found
  // byte by byte.
  if (cell.find_first_of(",\"\r\n") != std::string::npos || (!cell.empty() && cell[0] == ' ') ||
      (!cell.empty() && cell.back() == ' ')) {
    std::string quoted = "\"";
    for (char c : cell) {
      if (c == '"') quoted += '"';
      quoted += c;
    }
    cell = quoted + "\"";
  }
  line->append(cell);
}

// The cells of one UTF-8 line; false when a quote is left open.
bool SplitCells(std::string_view line, std::vector<std::string>* cells) {
  cells->clear();
  std::string cell;
  bool quoted = false, was_quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // Inside quotes a doubled quote stands for one, so "a""b" gives a"b; the extra step skips
      // the second of the pair.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c == '"' && cell.empty() && !was_quoted) {
      quoted = was_quoted = true;
    } else if (c == ',') {
      cells->push_back(std::move(cell));
      cell.clear();
      was_quoted = false;
    } else {
      cell += c;
    }
  }
  if (quoted) return false;
  cells->push_back(std::move(cell));
  return true;
}

// Undoes AppendCell: the conversion first, then one leading apostrophe removed. SplitCells has
// already taken the quotes away.
std::string CellText(std::string_view utf8) {
  std::string text = Utf8ToSjis(utf8);
  if (!text.empty() && text[0] == '\'') text.erase(0, 1);
  return text;
}

bool ParseNumber(std::string_view text, uint64_t* value) {
  // Nineteen digits give at most 9999999999999999999, which fits in 64 bits, so the loop below
  // cannot overflow.
  if (text.empty() || text.size() > 19) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  *value = v;
  return true;
}

// The rows at the end of tail, last first, for as long as keep_going says
// so of each (the last row is always taken). tail ends with a line end; when
// it does not start at the file's first byte (whole is false) its first line
// may be cut and is not read.
template <class KeepGoing>
std::vector<JournalRow> RowsFromEnd(std::string_view tail, bool whole, KeepGoing keep_going) {
  std::vector<JournalRow> rows;
  std::size_t end = tail.size();
  while (end > 0) {
    // end - 2 steps over the line's own LF at end - 1. In "a\nb\n" the search starts at index 2,
    // finds the LF at 1 and takes the line from 2.
    const std::size_t lf = end >= 2 ? tail.rfind('\n', end - 2) : std::string_view::npos;
    const std::size_t from = lf == std::string_view::npos ? 0 : lf + 1;
    if (from == 0 && !whole) break;
    std::string_view line = tail.substr(from, end - from);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    end = from;
    auto row = ParseJournalRow(line);
    // The header and unreadable lines are passed over and do not end the walk.
    if (!row) continue;
    // rows.front() is the last row of the file, so each earlier row is compared with that one and
    // not with its neighbour.
    if (!rows.empty() && !keep_going(rows.front(), *row)) break;
    rows.push_back(std::move(*row));
  }
  return rows;
}

// "YYYYMMDD-HHMMSS" of a local time "YYYY-MM-DD HH:MM:SS".
std::string Stamp(std::string_view time) {
  std::string stamp;
  for (char c : time) {
    if (c >= '0' && c <= '9') stamp += c;
    // The dash goes in at the blank after the eighth digit: "2024-03-05 14:07:09" gives
    // "20240305-140709".
    if (stamp.size() == 8 && c == ' ') stamp += '-';
  }
  return stamp;
}

}  // namespace

// Open groups rows into a batch by this test, so a kind that stamps LastPass and changes the
// settings file has to be listed here.
bool IsBookingKind(JournalKind kind) {
  return kind == JournalKind::kCommit || kind == JournalKind::kDayEnd ||
         kind == JournalKind::kSettings || kind == JournalKind::kRemoved;
}

std::string EscapedLines(std::string_view text) {
  std::string cell;
  cell.reserve(text.size() + text.size() / 8);
  for (const char c : text) {
    // The backslash must be doubled too; otherwise a backslash followed by the letter n in the
    // text would come back as a line feed.
    if (c == '\\') {
      cell += "\\\\";
    } else if (c == '\r') {
      cell += "\\r";
    } else if (c == '\n') {
      cell += "\\n";
    } else {
      cell += c;
    }
  }
  return cell;
}

std::string UnescapedLines(std::string_view cell) {
  std::string text;
  text.reserve(cell.size());
  for (std::size_t i = 0; i < cell.size(); ++i) {
    if (cell[i] == '\\' && i + 1 < cell.size()) {
      const char next = cell[i + 1];
      if (next == '\\' || next == 'r' || next == 'n') {
        text += next == 'r' ? '\r' : next == 'n' ? '\n' : '\\';
        // Skips the second character of the pair, so a doubled backslash followed by n gives one
        // backslash and the letter n, not a line feed.
        ++i;
        continue;
      }
    }
    text += cell[i];
  }
  return text;
}

std::string JournalPathFor(const std::string& settings_target) {
  std::string base = settings_target;
  // The extension matches in any case: "book.INI" gives "book-journal.csv", while "book.dat" keeps
  // its ending and gives "book.dat-journal.csv".
  if (base.size() >= 4 && sjis::SameNameIgnoringCase(std::string_view(base).substr(base.size() - 4), ".ini")) {
    base.resize(base.size() - 4);
  }
  return base + "-journal.csv";
}

std::string FormatJournalRow(const JournalRow& row) {
  std::string line = std::to_string(row.Number);
  for (std::string JournalRow::*column : kTextColumns) {
    line += ',';
    AppendCell(&line, column == nullptr ? JournalKindWord(row.Kind) : std::string_view(row.*column));
  }
  line += ',';
  AppendCell(&line, row.Note);
  // The line is converted whole, after its cells were quoted in Shift-JIS; the CR LF marks it as
  // complete for ParseJournal and Open.
  return SjisToUtf8(line) + "\r\n";
}

std::optional<JournalRow> ParseJournalRow(std::string_view line) {
  // The mark stands before the first line of a file only, and is dropped here so that callers need
  // not treat that line apart.
  if (line.substr(0, kByteOrderMark.size()) == kByteOrderMark) line.remove_prefix(kByteOrderMark.size());
  std::vector<std::string> cells;
  if (!SplitCells(line, &cells) || cells.size() != kColumns) return std::nullopt;
  JournalRow row;
  // Also what turns the header away, since its first cell is no number.
  if (!ParseNumber(cells[0], &row.Number)) return std::nullopt;
  for (std::size_t i = 0; i < kTextColumns.size(); ++i) {
    if (kTextColumns[i] != nullptr) {
      row.*kTextColumns[i] = CellText(cells[i + 1]);
      continue;
    }
    // The kind is matched as the file spells it, in UTF-8.
    static const std::array<std::string, kKindWords.size()> kUtf8Words = [] {
      // Converted once, at the first row parsed, and kept for later calls.
      std::array<std::string, kKindWords.size()> words;
      for (std::size_t k = 0; k < kKindWords.size(); ++k) words[k] = SjisToUtf8(kKindWords[k].word);
      return words;
    }();
    bool known = false;
    for (std::size_t k = 0; k < kKindWords.size(); ++k) {
      if (kUtf8Words[k] == cells[i + 1]) {
        row.Kind = kKindWords[k].kind;
        known = true;
      }
    }
    // A row with an unknown kind is dropped whole, not read with the default kind.
    if (!known) return std::nullopt;
  }
  row.Note = CellText(cells[kColumns - 1]);
  return row;
}

std::vector<JournalRow> ParseJournal(std::string_view bytes) {
  std::vector<JournalRow> rows;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t lf = bytes.find('\n', at);
    if (lf == std::string_view::npos) break;  // a line cut by a crash
    std::string_view line = bytes.substr(at, lf - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (auto row = ParseJournalRow(line)) rows.push_back(std::move(*row));
    at = lf + 1;
  }
  return rows;
}

// Row 12 with identity "abc" gives "12:abc"; with no identity the colon stays, as "12:". NumberOf
// and IdentityOf split at the first colon, so an identity may hold colons itself.
std::string LastPassValue(uint64_t number, std::string_view identity) {
  return std::to_string(number) + ":" + std::string(identity);
}

std::string_view NumberOf(std::string_view last_pass) {
  // min turns "not found" into the full length, so a text without a colon is returned whole.
  return last_pass.substr(0, std::min(last_pass.find(':'), last_pass.size()));
}

std::string_view IdentityOf(std::string_view last_pass) {
  const std::size_t colon = last_pass.find(':');
  return colon == std::string_view::npos ? std::string_view() : last_pass.substr(colon + 1);
}

void TakeLedgerKeys(const IniDocument& document, std::string_view section, JournalRow* row) {
  const auto take = [&](std::string_view key) {
    // A missing key and a key with an empty value both end as an empty cell.
    return document.Find(section, key).value_or(std::string());
  };
  row->R = take("R");
  row->Step = take("Step");
  row->Total = take("Total");
  row->Bet = take("Bet");
  row->Odd = take("Odd");
  row->PN = take("PN");
  row->LastPass = take(kLastPassKey);
}

Journal::Journal(Env& env, std::string path, std::string program, std::string permissions_from)
    : env_(env),
      path_(std::move(path)),
      program_(std::move(program)),
      permissions_from_(std::move(permissions_from)) {}

void Journal::Open(const IniDocument& document) {
  const auto refuse = [this] { throw EIniFileException(Format(texts::kCannotWrite, path_)); };
  std::string tail;
  uint64_t size = 0;
  const ReadResult read = env_.ReadFileTail(path_, kTailBytes, &tail, &size);
  if (read == ReadResult::kError) refuse();
  // The tail is the entire file when the sizes agree; only then can its first line be trusted to
  // start at a line's beginning.
  const bool whole = tail.size() == size;
  bool fresh = read == ReadResult::kNotFound || size == 0;

  if (!fresh) {
    // A last line without its line end was cut by a crash in its append:
    // its batch never reached the settings file, so it goes.
    const std::size_t lf = tail.rfind('\n');
    // With no LF at all, lf + 1 wraps to 0, which differs from the size of the tail, so this case
    // enters the branch too.
    if (lf + 1 != tail.size()) {
      // Translates a position in the tail into one in the file. With a size of 100000, a tail of
      // 65536 and the last LF at 65000, it keeps 34464 + 65001 = 99465 bytes.
      const uint64_t keep = lf == std::string::npos ? size - tail.size() : size - tail.size() + lf + 1;
      if (lf == std::string::npos && !whole) refuse();  // a line longer than the tail: no journal of ours
      if (!env_.TruncateFile(path_, keep)) refuse();
      tail.resize(lf == std::string::npos ? 0 : lf + 1);
      size = keep;
    }
    // Runs after the cut because RowsFromEnd expects the tail to end with a line end. The test
    // gathers neighbouring booking rows that carry the same number in LastPass.
    std::vector<JournalRow> rows =
        RowsFromEnd(tail, whole, [](const JournalRow& last, const JournalRow& row) {
          return IsBookingKind(last.Kind) && IsBookingKind(row.Kind) &&
                 NumberOf(row.LastPass) == NumberOf(last.LastPass);
        });
    if (!rows.empty()) {
      last_ = rows.front();
      next_ = last_->Number + 1;
      // The rows were found last first; the reversed copy puts them back in file order.
      if (IsBookingKind(last_->Kind)) last_batch_.assign(rows.rbegin(), rows.rend());
    }
    // The cut may have left nothing, for instance when only part of a header had been written; the
    // file then gets a new start.
    fresh = size == 0;
    // Rotation comes after the last row was read, so last_, last_batch_ and the numbering carry
    // over into the new journal.
    if (!fresh && size > kRotateBytes) {
      // Moved aside whole; the new journal carries every group's ledger.
      // When it cannot be moved, it grows on.
      std::string aside = path_;
      // Inserted before the four characters of ".csv", so path_ must end in such an extension, as
      // the result of JournalPathFor does.
      aside.insert(aside.size() - 4, "-" + Stamp(env_.LocalTime()));
      fresh = env_.RenameFile(path_, aside);
    }
  }
  if (!fresh) return;

  // A new journal: the header, then every group's ledger as it stands.
  pending_start_ = std::string(kByteOrderMark) + SjisToUtf8(texts::kJournalHeader) + "\r\n";
  // One pass over the lines, as the reader reads them: only the first
  // section of a name counts, and in it the first key of a name.
  const std::string time = env_.LocalTime();
  std::unordered_set<std::string> seen;
  std::optional<JournalRow> row;
  std::unordered_set<std::string> taken;
  // Finishes the row of the group being read, if there is one; called at each section line and
  // once more after the last line.
  const auto carry = [&] {
    if (row) pending_start_ += FormatJournalRow(*row);
    row.reset();
  };
  for (const IniLine& line : ScanIniLines(document.Bytes())) {
    if (line.kind == IniLine::Kind::kSection) {
      carry();
      std::string group;
      // A repeated section is skipped with row left empty, so its keys are ignored as well. Names
      // are compared through NameKey, as the keys below are.
      if (!IsGroupSection(line.name, &group) || !seen.insert(sjis::NameKey(line.name)).second) {
        continue;
      }
      row.emplace();
      // Carried rows use up numbers here, before any append: with next_ at 5 and three groups they
      // get 5, 6 and 7, and the first appended row gets 8.
      row->Number = next_++;
      row->Time = time;
      row->Program = program_;
      row->Group = std::move(group);
      row->Kind = JournalKind::kCarried;
      taken.clear();
    } else if (line.kind == IniLine::Kind::kKey && row) {
      std::string key = sjis::NameKey(line.name);
      std::string* cell = key == "r"       ? &row->R
                          : key == "step"  ? &row->Step
                          : key == "total" ? &row->Total
                          : key == "bet"   ? &row->Bet
                          : key == "odd"   ? &row->Odd
                          : key == "pn"    ? &row->PN
                          : key == "lastpass" ? &row->LastPass
                                              : nullptr;
      // The first key of a name wins even when its value is empty, because taken records the name
      // and not the value.
      if (cell != nullptr && taken.insert(std::move(key)).second) *cell = std::string(line.value);
    }
  }
  carry();
}

void Journal::Append(std::vector<JournalRow> rows) {
  // A copy, so that pending_start_ survives a failed write and is still there for another attempt.
  std::string bytes = pending_start_;
  for (JournalRow& row : rows) {
    row.Number = next_++;
    bytes += FormatJournalRow(row);
  }
  auto file = env_.NewAppendableFile(path_, permissions_from_);
  bool written = file && file->Append(bytes) && file->Sync();
  // Close stands before written so that it runs even after a failed Append or Sync, and its own
  // failure counts too.
  written = file && file->Close() && written;
  if (!written) {
    // Gives back the numbers of these rows only; those of the carried rows stay used, as their
    // text is still held in pending_start_.
    next_ -= rows.size();
    throw EIniFileException(Format(texts::kCannotWrite, path_));
  }
  pending_start_.clear();
  // Moved out only after the write succeeded, so until then Last() shows the row before this step.
  if (!rows.empty()) last_ = std::move(rows.back());
  last_batch_.clear();
}

}  // namespace korvu
