// The three batches in which a pass uses the settings file.
#pragma once

#include <span>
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
// Whether section is a group's ("Group" in any letter case, then the
// group's name, which name receives when given).
bool IsGroupSection(std::string_view section, std::string* name);

// Fills Ledger, OKStep, PatData and VontaroRead from the file at SettingsPath,
// section SectionName. Never fails: missing values read as their defaults.
void LoadRun(TRunState& run, Env& env);
// The same, from the file as already read (under its lock, or by the
// settings program).
void LoadRun(TRunState& run, const IniDocument& file);

// A save's keys of the group's section, from the run's ledger, set in
// document: the day-end save's (DayEndKeys) or the commit's (CommitKeys).
// SectionName is formed afresh from $g first.
void SetSavedKeys(IniDocument& document, TRunState& run, std::span<const SavedKey> keys);

// Sets all fourteen keys of the group's section in document, from ledger, in
// the order LoadRun reads them: a settings file that LoadRun reads back as
// that ledger (a simulated pass's, a test's).
void SetGroupSection(IniDocument& document, std::string_view group, const TGroupLedger& ledger);

}  // namespace korvu
