/*
 * Turns the bytes of the settings file into a snapshot of its groups and options. Load maps the
 * read result to bytes, an empty model or an exception, and FromBytes parses them, taking one row
 * per group name through FindGroup. Lookups afterwards use the parsed document, not the disk.
 */
#include "envset/SettingsModel.h"

#include <utility>

#include "base/Env.h"
#include "base/Exceptions.h"
#include "base/RunState.h"
#include "base/Sjis.h"
#include "base/Texts.h"
#include "ledger/GroupKeys.h"
#include "ledger/IniDocument.h"
#include "ledger/IniFile.h"
#include "ledger/SettingsBatches.h"

namespace korvu {

SettingsModel SettingsModel::Load(Env& env, const std::string& path) {
  std::string bytes;
  switch (env.ReadFile(path, &bytes)) {
    case ReadResult::kOk:
      return FromBytes(path, std::move(bytes), true);
    case ReadResult::kNotFound:
      return FromBytes(path, {}, false);
    case ReadResult::kError:
      break;
  }
  throw EIniFileException(Format(texts::kCannotRead, path));
}

SettingsModel SettingsModel::FromBytes(std::string path, std::string bytes, bool exists) {
  SettingsModel m;
  m.path_ = std::move(path);
  m.exists_ = exists;
  m.bytes_ = std::move(bytes);
  m.document_ = IniDocument(m.bytes_);

  TRunState run;
  run.SettingsPath = m.path_;
  for (const IniLine& line : ScanIniLines(m.bytes_)) {
    std::string name;
    if (line.kind != IniLine::Kind::kSection || !IsGroupSection(line.name, &name)) continue;
    // Spelling in another letter case counts as the same name: GroupA followed by Groupa gives one
    // row with sections at 2. FindGroup returns a const pointer, so its index is used to reach the
    // row for the count.
    if (const GroupRow* first = m.FindGroup(name)) {
      // A later section of the same name is never read; it is counted.
      ++m.groups_[static_cast<std::size_t>(first - m.groups_.data())].sections;
      continue;
    }
    GroupRow row;
    row.name = name;
    row.section = std::string(line.name);
    row.line = line.number;
    row.ledger = ReadGroupLedger(m.document_, name);
    m.groups_.push_back(std::move(row));
  }
  // Only the two options are taken from this run; the rows already have their ledgers.
  run.SectionName = GroupSection("");
  LoadRun(run, m.document_);
  m.ok_step_ = run.OKStep;
  m.vontaro_read_ = run.VontaroRead;
  return m;
}

bool SettingsModel::ReadsAsInteger(std::string_view section, std::string_view key,
                                   int32_t* value) const {
  TIniFile ini(path_, document_);
  // The reader gives its default for a text it cannot convert: a value that
  // reads the same under two defaults is the text's own.
  const int32_t a = ini.ReadInteger(section, key, 0);
  const int32_t b = ini.ReadInteger(section, key, 1);
  // A text of 12 reads as 12 twice and passes; abc reads as 0, then 1, and fails with *value
  // untouched.
  if (a != b) return false;
  if (value) *value = a;
  return true;
}

// The pointer leads into groups_, so it must not be kept beyond the model's life.
const GroupRow* SettingsModel::FindGroup(std::string_view name) const {
  const std::string section = GroupSection(name);
  for (const GroupRow& row : groups_) {
    if (sjis::SameNameIgnoringCase(row.section, section)) return &row;
  }
  return nullptr;
}

}  // namespace korvu
