#include "ledger/SettingsBatches.h"

#include "base/Convert.h"
#include "base/Exceptions.h"
#include "base/RunState.h"
#include "base/Sjis.h"
#include "base/Texts.h"
#include "ledger/IniDocument.h"
#include "ledger/IniFile.h"

namespace korvu {
namespace {

constexpr std::string_view kTextDefault = " ";
constexpr int32_t kIntegerDefault = 0;

void FormSectionName(TRunState& run) { run.SectionName = GroupSection(run.Arg_g); }

}  // namespace

std::string GroupSection(std::string_view group) {
  return std::string(texts::kGroupPrefix) + std::string(group);
}

bool IsGroupSection(std::string_view section, std::string* name) {
  const std::string_view prefix = texts::kGroupPrefix;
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
  l.Active = ini.ReadString(s, "Active", kTextDefault);
  l.Type = ini.ReadString(s, "Type", kTextDefault);
  l.Popularity = ini.ReadInteger(s, "Popularity", kIntegerDefault);
  l.Bb = ini.ReadInteger(s, "Bb", kIntegerDefault);
  l.R = ini.ReadInteger(s, "R", kIntegerDefault);
  l.Step = ini.ReadInteger(s, "Step", kIntegerDefault);
  l.Total = ini.ReadInteger(s, "Total", kIntegerDefault);
  l.Bet = ini.ReadInteger(s, "Bet", kIntegerDefault);
  l.Odd = ini.ReadString(s, "Odd", kTextDefault);
  l.Plus = ini.ReadInteger(s, "Plus", kIntegerDefault);
  l.Skip = ini.ReadInteger(s, "Skip", kIntegerDefault);
  l.MinOdd = ini.ReadString(s, "MinOdd", kTextDefault);
  l.Maxstep = ini.ReadInteger(s, "Maxstep", kIntegerDefault);
  l.PN = ini.ReadInteger(s, "PN", kIntegerDefault);
  run.OKStep = ini.ReadString("Options", "OKStep", kTextDefault);
  run.PatData = ini.ReadString("Dir", "PatData", kTextDefault);
  run.VontaroRead = ini.ReadString("Dir", "VontaroRead", kTextDefault);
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
  document.Set(s, "Active", l.Active);
  document.Set(s, "Type", l.Type);
  document.Set(s, "Popularity", IntToStr(l.Popularity));
  document.Set(s, "Bb", IntToStr(l.Bb));
  document.Set(s, "R", IntToStr(l.R));
  document.Set(s, "Step", IntToStr(l.Step));
  document.Set(s, "Total", IntToStr(l.Total));
  document.Set(s, "Bet", IntToStr(l.Bet));
  document.Set(s, "Odd", l.Odd);
  document.Set(s, "Plus", IntToStr(l.Plus));
  document.Set(s, "Skip", IntToStr(l.Skip));
  document.Set(s, "MinOdd", l.MinOdd);
  document.Set(s, "Maxstep", IntToStr(l.Maxstep));
  document.Set(s, "PN", IntToStr(l.PN));
}

}  // namespace korvu
