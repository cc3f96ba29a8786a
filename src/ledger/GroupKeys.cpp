/*
 * Renders and resets ledger fields through the member pointers of the kGroupKeys rows, and loads a
 * group's ledger by way of a temporary run whose other fields are dropped.
 */
#include "ledger/GroupKeys.h"

#include "base/Convert.h"
#include "base/RunState.h"
#include "ledger/IniDocument.h"
#include "ledger/SettingsBatches.h"

namespace korvu {

const GroupKey* FindGroupKey(std::string_view name) {
  for (const GroupKey& key : kGroupKeys) {
    if (key.Name == name) return &key;
  }
  return nullptr;
}

std::string KeyValue(const TGroupLedger& ledger, const GroupKey& key) {
  // Each row sets just one of the two pointers, so IsText must decide before either is followed.
  return key.IsText() ? ledger.*key.Text : IntToStr(ledger.*key.Number);
}

void ResetProgression(TGroupLedger& ledger) {
  for (const GroupKey& key : kGroupKeys) {
    if (!key.Reset) continue;
    if (key.IsText()) {
      ledger.*key.Text = std::string(key.NewGroupValue);
    } else {
      ledger.*key.Number = StrToInt(key.NewGroupValue);
    }
  }
}

TGroupLedger ReadGroupLedger(const IniDocument& file, std::string_view group) {
  TRunState run;
  run.Arg_g = std::string(group);
  run.SectionName = GroupSection(group);
  LoadRun(run, file);
  return run.Ledger;
}

}  // namespace korvu
