// The three batches in which a pass uses the settings file.
#pragma once

#include <string>
#include <string_view>

#include "ledger/MoneyRules.h"

namespace korvu {

class Env;
class IniDocument;
struct TGroupLedger;
struct TRunState;

// The settings section of the group $g: "Group" + $g.
std::string GroupSection(std::string_view group);

// Fills Ledger, OKStep, PatData and VontaroRead from the file at SettingsPath,
// section SectionName. Never fails: missing values read as their defaults.
void LoadRun(TRunState& run, Env& env);

// The day-end save: after a hit Total, Step (as 0) and PN; after a result
// code Total, Bet and PN. Raises EIniFileException; then nothing is written.
void SaveDayEnd(TRunState& run, Env& env, DayEndKind kind);

// Sets all fourteen keys of the group's section in document, from ledger, in
// the order LoadRun reads them: a settings file that LoadRun reads back as
// that ledger (a simulated pass's, a test's).
void SetGroupSection(IniDocument& document, std::string_view group, const TGroupLedger& ledger);

// The commit batch: R, Step, Total, Bet, Odd and PN. Raises
// EIniFileException; then nothing is written.
void SaveCommit(TRunState& run, Env& env);

}  // namespace korvu
