/*
 * Moves a group's ledger between TRunState and the settings document. Loading reads whichever
 * section SectionName already names, so it has to be set beforehand; saving forms the name again
 * from Arg_g and edits only the IniDocument in memory. Getting that document onto the disk is left
 * to the caller.
 */
#include "ledger/SettingsBatches.h"

#include "base/Convert.h"
#include "base/Exceptions.h"
#include "base/RunState.h"
#include "base/Sjis.h"
#include "base/Texts.h"
#include "ledger/GroupKeys.h"
#include "ledger/IniDocument.h"
#include "ledger/IniFile.h"

namespace korvu {
namespace {

void FormSectionName(TRunState& run) { run.SectionName = GroupSection(run.Arg_g); }

}  // namespace

std::string GroupSection(std::string_view group) {
  return std::string(texts::kGroupPrefix) + std::string(group);
}

bool IsGroupSection(std::string_view section, std::string* name) {
  const std::string_view prefix = texts::kGroupPrefix;
  // The length is tested first because cutting the name off below would throw if the section were
  // shorter than the prefix. "group7" matches and yields "7"; a bare "Group" matches with an empty
  // name.
  if (section.size() < prefix.size() ||
      !sjis::SameNameIgnoringCase(section.substr(0, prefix.size()), prefix)) {
    return false;
  }
  if (name) *name = std::string(section.substr(prefix.size()));
  return true;
}

namespace {

void Load(TRunState& run, TIniFile& ini) {
  const std::string& s = run.SectionName;
  TGroupLedger& l = run.Ledger;
  for (const GroupKey& key : kGroupKeys) {
    if (key.IsText()) {
      l.*key.Text = ini.ReadString(s, key.Name, kMissingText);
    } else {
      l.*key.Number = ini.ReadInteger(s, key.Name, kMissingInteger);
    }
  }
  run.OKStep = ini.ReadString("Options", "OKStep", kMissingText);
  run.PatData = ini.ReadString("Dir", "PatData", kMissingText);
  run.VontaroRead = ini.ReadString("Dir", "VontaroRead", kMissingText);
}

}  // namespace

void LoadRun(TRunState& run, Env& env) {
  TIniFile ini(env, run.SettingsPath);
  Load(run, ini);
}

void LoadRun(TRunState& run, const IniDocument& file) {
  TIniFile ini(run.SettingsPath, file);
  Load(run, ini);
}

void SetSavedKeys(IniDocument& document, TRunState& run, std::span<const SavedKey> keys) {
  FormSectionName(run);
  const std::string& s = run.SectionName;
  // Keys are set one by one, so a throw leaves the earlier ones changed in document: in the
  // commit's list, a line break in Odd is found after R, Step, Total and Bet are set.
  for (const SavedKey& key : keys) {
    const std::string value = key.text != nullptr ? run.Ledger.*key.text
                                                  : IntToStr(key.as_zero ? 0 : run.Ledger.*key.number);
    // A line break would smuggle a line of its own into the file.
    if (HoldsLineBreak(value)) throw EIniFileException(Format(texts::kCannotWrite, run.SettingsPath));
    document.Set(s, key.name, value);
  }
}

void SetGroupSection(IniDocument& document, std::string_view group, const TGroupLedger& l) {
  const std::string s = GroupSection(group);
  for (const GroupKey& key : kGroupKeys) document.Set(s, key.Name, KeyValue(l, key));
}

}  // namespace korvu
