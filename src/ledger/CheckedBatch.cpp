#include "ledger/CheckedBatch.h"

#include <utility>

#include "base/Env.h"
#include "base/Exceptions.h"
#include "base/Texts.h"
#include "ledger/IniDocument.h"
#include "base/Sjis.h"
#include "ledger/Booking.h"
#include "ledger/IniFile.h"
#include "ledger/Journal.h"
#include "ledger/SettingsBatches.h"
#include "ledger/LockedSettings.h"

namespace korvu {

CheckedBatch::CheckedBatch(Env& env, std::string path, std::string program)
    : env_(env), path_(std::move(path)), program_(std::move(program)) {}

void CheckedBatch::Expect(std::string_view section, std::string_view key,
                          std::optional<std::string> value) {
  expected_.push_back({std::string(section), std::string(key), std::move(value)});
}

void CheckedBatch::WriteString(std::string_view section, std::string_view key,
                               std::string_view value) {
  // A line break would smuggle a line of its own into the file.
  if (HoldsLineBreak(section) || HoldsLineBreak(key) || HoldsLineBreak(value)) {
    throw EIniFileException(Format(texts::kCannotWrite, path_));
  }
  staged_.push_back({std::string(section), std::string(key), std::string(value)});
}

void CheckedBatch::RemoveSection(std::string_view section) {
  if (HoldsLineBreak(section)) throw EIniFileException(Format(texts::kCannotWrite, path_));
  staged_.push_back({std::string(section), {}, {}, true});
}

std::vector<CheckedBatch::Mismatch> CheckedBatch::Compare(const IniDocument& document) const {
  std::vector<Mismatch> mismatches;
  for (const Expected& e : expected_) {
    std::optional<std::string> found = document.Find(e.section, e.key);
    // A missing key differs from one with an empty value: nullopt equals only nullopt.
    if (found != e.value) mismatches.push_back({e.section, e.key, e.value, std::move(found)});
  }
  return mismatches;
}


// The settings file's one write step, with the comparison between the read
// under the lock and the write, and a journal row for every section the
// batch changes.
std::vector<CheckedBatch::Mismatch> CheckedBatch::Apply() {
  LockedSettings settings(env_, path_, LockedSettings::Need::kToWrite);
  IniDocument document = settings.Document();
  std::vector<Mismatch> mismatches = Compare(document);
  if (!mismatches.empty() || staged_.empty()) return mismatches;
  settings.CheckWritable();
  BookingJournal journal(env_, settings, program_);

  // One row for each section the batch changes, in the order first
  // staged: a group's, or one for the options.
  struct Touched {
    std::string section;
    std::optional<std::string> group;
    bool removed = false;
    std::string changes;
  };
  std::vector<Touched> touched;
  const auto touch = [&](const std::string& section) -> Touched& {
    std::string name;
    const std::optional<std::string> group =
        IsGroupSection(section, &name) ? std::optional<std::string>(name) : std::nullopt;
    for (Touched& t : touched) {
      if (group ? (t.group && sjis::SameNameIgnoringCase(*t.group, *group)) : !t.group) return t;
    }
    touched.push_back({section, group, false, {}});
    return touched.back();
  };
  for (const Staged& s : staged_) {
    Touched& t = touch(s.section);
    if (s.remove) {
      // The section as it was goes into the row, so that nothing removed
      // is lost for good.
      std::string removed;
      document.RemoveSection(s.section, &removed);
      t.removed = true;
      t.changes = EscapedLines(removed);
      continue;
    }
    document.Set(s.section, s.key, s.value);
    t.section = s.section;
    t.removed = false;
    if (!t.changes.empty()) t.changes += ", ";
    t.changes += s.key + "=" + s.value;
  }

  // The rows of one batch carry its mark: the number of its last row.
  const std::string mark = LastPassValue(journal.NextNumber() + touched.size() - 1, "");
  std::vector<JournalRow> rows;
  std::vector<std::string> groups;
  const std::string time = env_.LocalTime();
  for (const Touched& t : touched) {
    JournalRow row;
    row.Time = time;
    row.Program = program_;
    row.Group = t.group.value_or(std::string());
    row.Kind = t.removed ? JournalKind::kRemoved : JournalKind::kSettings;
    if (t.group && !t.removed) TakeLedgerKeys(document, t.section, &row);
    row.LastPass = mark;
    row.Note = t.changes;
    groups.push_back(row.Group);
    rows.push_back(std::move(row));
  }
  const uint64_t first = journal.Append(std::move(rows));
  try {
    settings.Replace(document.Bytes());
  } catch (...) {
    journal.NoteQuietly(groups, JournalKind::kVoid,
                        Format(texts::kVoidNote, std::to_string(first + groups.size() - 1)));
    throw;
  }
  staged_.clear();
  return mismatches;
}

}  // namespace korvu
