#include "envset/History.h"

#include "base/Env.h"
#include "base/Exceptions.h"
#include "base/Sjis.h"
#include "envset/EnvSetTexts.h"

namespace korvu {
namespace {

// "[Group%1] の履歴 (history): %2 の %3 行 (rows)"
constexpr std::string_view kHistoryHeading = "[Group%1] \x82\xCC\x97\x9A\x97\xF0 (history): %2 \x82\xCC %3 \x8Ds (rows)";
// "[Group%1] の記録はジャーナル %2 にありません (no rows of this group in the journal)"
constexpr std::string_view kHistoryNone = "[Group%1] \x82\xCC\x8BL\x98^\x82\xCD\x83W\x83\x83\x81[\x83i\x83\x8B %2 \x82\xC9\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1 (no rows of this group in the journal)";
// "ジャーナル %1 がありません (no journal)"
constexpr std::string_view kHistoryNoJournal = "\x83W\x83\x83\x81[\x83i\x83\x8B %1 \x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1 (no journal)";
// "ジャーナル %1 を読み込めません (cannot read the journal)"
constexpr std::string_view kCannotReadJournal = "\x83W\x83\x83\x81[\x83i\x83\x8B %1 \x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1 (cannot read the journal)";
// The column names, each as wide as its column: "No", "日時" (time), "区分"
// (kind), "精算" (settled), "払戻" (payout), "賭け金" (stake).
constexpr std::string_view kNumberColumn = "No";
constexpr std::string_view kTimeColumn = "\x93\xFA\x8E\x9E";
constexpr std::string_view kKindColumn = "\x8B\xE6\x95\xAA";
constexpr std::string_view kSettledColumn = "\x90\xB8\x8EZ";
constexpr std::string_view kPayoutColumn = "\x95\xA5\x96\xDF";
constexpr std::string_view kStakeColumn = "\x93q\x82\xAF\x8B\xE0";
// "<- 最後の拒否 (last refused)"
constexpr std::string_view kLastRefused = "<- \x8D\xC5\x8C\xE3\x82\xCC\x8B\x91\x94\xDB (last refused)";
// "<- 最後の重複 (last repeat)"
constexpr std::string_view kLastRepeat = "<- \x8D\xC5\x8C\xE3\x82\xCC\x8F" "d\x95\xA1 (last repeat)";
// "削除したセクション (the section as it was; paste it back into the settings file to restore):"
constexpr std::string_view kRemovedSection = "\x8D\xED\x8F\x9C\x82\xB5\x82\xBD\x83Z\x83N\x83V\x83\x87\x83\x93 (the section as it was; paste it back into the settings file to restore):";
// "(ここまで / end)"
constexpr std::string_view kRemovedEnd = "(\x82\xB1\x82\xB1\x82\xDC\x82\xC5 / end)";

// A Shift-JIS text takes as many columns of a console as it has bytes (a
// double-byte character two), so padding by bytes lines the columns up.
std::string Cell(std::string_view text, std::size_t width, bool right = false) {
  std::string cell(text);
  if (cell.size() < width) cell.insert(right ? 0 : cell.size(), width - cell.size(), ' ');
  return cell;
}

struct Column {
  std::string_view heading;
  std::size_t width;
  bool right;
  std::string JournalRow::*value;  // null for the kind
};

constexpr Column kColumns[] = {
    {kNumberColumn, 7, true, nullptr},  // the number, written apart
    {kTimeColumn, 19, false, &JournalRow::Time},
    {kKindColumn, 6, false, nullptr},
    {"$r", 3, true, &JournalRow::Race},
    {"$R", 3, true, &JournalRow::PreviousRace},
    {"$h", 6, true, &JournalRow::Result},
    {kSettledColumn, 8, false, &JournalRow::Settled},
    {kPayoutColumn, 10, true, &JournalRow::Payout},
    {kStakeColumn, 10, true, &JournalRow::Stake},
    {"PN", 12, true, &JournalRow::PN},
};

std::string Line(const JournalRow* row) {
  std::string line;
  for (std::size_t i = 0; i < std::size(kColumns); ++i) {
    const Column& c = kColumns[i];
    std::string text;
    if (row == nullptr) {
      text = std::string(c.heading);
    } else if (i == 0) {
      text = std::to_string(row->Number);
    } else if (c.value == nullptr) {
      text = std::string(JournalKindWord(row->Kind));
    } else {
      text = row->*c.value;
    }
    if (!line.empty()) line += "  ";
    line += Cell(text, c.width, c.right);
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// A removal's section, line by line, as the file held it (its lines may end
// in CR LF, LF or a lone CR).
void AddSectionLines(std::string_view text, std::vector<std::string>* lines) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    lines->emplace_back(text.substr(at, end - at));
    at = end;
    if (at < text.size() && text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n') ++at;
  }
}

}  // namespace

GroupHistory ReadGroupHistory(Env& env, const std::string& settings_path, std::string_view group) {
  GroupHistory history;
  history.journal_path = JournalPathFor(env.ResolveLinks(settings_path));
  std::string bytes;
  switch (env.ReadFile(history.journal_path, &bytes)) {
    case ReadResult::kOk:
      break;
    case ReadResult::kNotFound:
      return history;
    case ReadResult::kError:
      throw Exception(Fill(kCannotReadJournal, {history.journal_path}));
  }
  history.journal_found = true;
  for (JournalRow& row : ParseJournal(bytes)) {
    if (row.Group.empty() || !sjis::SameNameIgnoringCase(row.Group, group)) continue;
    if (row.Kind == JournalKind::kRefused) history.last_refused = history.rows.size();
    if (row.Kind == JournalKind::kRepeat) history.last_repeat = history.rows.size();
    history.rows.push_back(std::move(row));
  }
  return history;
}

std::vector<std::string> HistoryLines(const GroupHistory& history, std::string_view group) {
  std::vector<std::string> lines;
  if (!history.journal_found) {
    lines.push_back(Fill(kHistoryNoJournal, {history.journal_path}));
    return lines;
  }
  if (history.rows.empty()) {
    lines.push_back(Fill(kHistoryNone, {group, history.journal_path}));
    return lines;
  }
  lines.push_back(
      Fill(kHistoryHeading, {group, history.journal_path, std::to_string(history.rows.size())}));
  lines.push_back(Line(nullptr));
  for (std::size_t i = 0; i < history.rows.size(); ++i) {
    const JournalRow& row = history.rows[i];
    std::string line = Line(&row);
    if (history.last_refused == i) line += "  " + std::string(kLastRefused);
    if (history.last_repeat == i) line += "  " + std::string(kLastRepeat);
    if (!row.Note.empty() && row.Kind != JournalKind::kRemoved) line += "  " + row.Note;
    lines.push_back(std::move(line));
    if (row.Kind == JournalKind::kRemoved && !row.Note.empty()) {
      lines.emplace_back(kRemovedSection);
      AddSectionLines(UnescapedLines(row.Note), &lines);
      lines.emplace_back(kRemovedEnd);
    }
  }
  return lines;
}

}  // namespace korvu
