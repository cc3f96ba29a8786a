#include "ledger/SettingsBatches.h"

#include "base/RunState.h"
#include "base/Texts.h"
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

void LoadRun(TRunState& run, Env& env) {
  TIniFile ini(env, run.SettingsPath);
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

void SaveDayEnd(TRunState& run, Env& env, DayEndKind kind) {
  TIniFile ini(env, run.SettingsPath);
  FormSectionName(run);
  const std::string& s = run.SectionName;
  ini.WriteInteger(s, "Total", run.Ledger.Total);
  if (kind == DayEndKind::kAfterHit) {
    ini.WriteInteger(s, "Step", 0);
  } else {
    ini.WriteInteger(s, "Bet", run.Ledger.Bet);
  }
  ini.WriteInteger(s, "PN", run.Ledger.PN);
  ini.Apply();
}

void SaveCommit(TRunState& run, Env& env) {
  TIniFile ini(env, run.SettingsPath);
  FormSectionName(run);
  const std::string& s = run.SectionName;
  ini.WriteInteger(s, "R", run.Ledger.R);
  ini.WriteInteger(s, "Step", run.Ledger.Step);
  ini.WriteInteger(s, "Total", run.Ledger.Total);
  ini.WriteInteger(s, "Bet", run.Ledger.Bet);
  ini.WriteString(s, "Odd", run.Ledger.Odd);
  ini.WriteInteger(s, "PN", run.Ledger.PN);
  ini.Apply();
}

}  // namespace korvu
