// A pass's save written straight into a settings file, for tests of what a
// save's keys do to the file's lines and for tests that need a pass to have
// changed the file between another program's read and its save: the keys of
// the save from run's ledger, in the plain locked write step (no LastPass,
// no journal, no instruction file).
#pragma once

#include <span>

#include "base/RunState.h"
#include "ledger/IniDocument.h"
#include "ledger/IniFile.h"
#include "ledger/MoneyRules.h"
#include "ledger/SettingsBatches.h"

namespace korvu::test {

inline void WriteSavedKeys(TRunState& run, Env& env, std::span<const SavedKey> keys) {
  ChangeSettingsFile(env, run.SettingsPath, [&](IniDocument& document) {
    SetSavedKeys(document, run, keys);
    return true;
  });
}

inline void WriteCommitKeys(TRunState& run, Env& env) { WriteSavedKeys(run, env, CommitKeys()); }

}  // namespace korvu::test
