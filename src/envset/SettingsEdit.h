// SettingsEdit: the changes that a user makes to one SettingsModel, and
// their save.
//
// Every change is checked at once by the rules that a pass reads with
// (Validation.h); a refused value is not staged, and its reason names the
// field. Only keys whose value differs from the model's are staged, so a save
// writes exactly the keys the user changed and leaves every other line byte
// for byte.
//
// Save() goes through one CheckedBatch: under the settings file's lock it
// compares every key that the save writes with the value the model read,
// and refuses the whole save when any of them changed on disk since. A save
// that writes a progression key (a new balance PN, or a reset) also requires
// the group's whole progression (R, Step, Total, Bet, Odd, PN) to be as the
// model read it: a pass that booked a result in the meantime makes the save
// refused, with both values of every key that moved. A save that removes a
// group requires every ledger key of it (its settings and its whole
// progression) to be as the model read it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "envset/SettingsModel.h"
#include "envset/Validation.h"
#include "ledger/CheckedBatch.h"

namespace korvu {

class Env;

// A refused value: the field (a key, or "Group" for a group name) and the
// reason, Shift-JIS, Japanese with English beside it.
struct FieldProblem {
  std::string group;  // the group's name; empty for an option
  std::string field;
  std::string reason;
  std::string suggestion;  // a value that would pass, if any
};

// How a save ended.
struct SaveOutcome {
  bool saved = false;
  // When refused because the file changed: one line for every key that
  // moved, with the value read, the value on disk and the value to be saved.
  std::vector<CheckedBatch::Mismatch> changed;
  std::vector<std::string> messages;
};

class SettingsEdit {
 public:
  SettingsEdit(const SettingsModel& model, ValueContext context);

  // A group's key (any letter case of a settable key); nullopt when staged
  // (or equal to the model's value, so nothing to write).
  std::optional<FieldProblem> SetGroupValue(std::string_view group, std::string_view key,
                                            std::string_view text);
  // [Options] OKStep or [Dir] VontaroRead.
  std::optional<FieldProblem> SetOption(std::string_view key, std::string_view text);
  // A new group: a section the file does not have yet, with every ledger key
  // (Active True, the progression at 0, Odd "0.0"); its settings are then set
  // with SetGroupValue. Before a save, its Type, Popularity, MinOdd and a
  // Plus that makes a stake above 0 must have been set (MissingForNewGroups).
  std::optional<FieldProblem> AddGroup(std::string_view name);
  // Step, Total and Bet to 0, Odd to "0.0" (R and PN stay).
  std::optional<FieldProblem> ResetProgression(std::string_view group);
  // Removes the group. The save removes every section of its name from the
  // file (a pass reads only the first; a later one left behind would come to
  // life), and only when all fourteen ledger keys still read on disk as the
  // model read them. Changes staged earlier for the group are dropped; a
  // group added here and not saved yet is only dropped. From then on the
  // group is gone for this edit: its keys cannot be set, and a group of that
  // name can be added anew (it is then written after the removal).
  std::optional<FieldProblem> RemoveGroup(std::string_view group);

  bool HasChanges() const { return !changes_.empty() || !removed_.empty(); }
  // The keys a new group still needs before it can be saved.
  std::vector<FieldProblem> MissingForNewGroups() const;

  // Writes the staged changes (see above). Raises EIniFileException when the
  // file cannot be written; nothing is written then.
  SaveOutcome Save(Env& env) const;

  // The staged writes, in order: section, key, value.
  struct Change {
    std::string section, key, value;
  };
  const std::vector<Change>& Changes() const { return changes_; }
  // The sections the save removes, as the file spells them, in the order
  // removed; they are removed before any key is written.
  const std::vector<std::string>& Removed() const { return removed_; }

 private:
  // The section of an existing or new group; empty when there is none (a
  // removed group has none).
  std::string SectionOf(std::string_view group) const;
  // The model's row of a group that is not removed; null when there is none.
  const GroupRow* KeptRow(std::string_view group) const;
  void Stage(const std::string& section, const std::string& key, const std::string& value,
             bool progression);

  const SettingsModel& model_;
  ValueContext context_;
  std::vector<Change> changes_;
  std::vector<std::string> new_groups_;        // group names
  std::vector<std::string> progression_sections_;  // sections whose progression is guarded
  std::vector<std::string> removed_;               // sections of the file to remove
};

// The message of a refused save, one line per key that moved.
std::vector<std::string> DescribeChanged(const std::vector<CheckedBatch::Mismatch>& changed,
                                         const std::vector<SettingsEdit::Change>& wanted);

}  // namespace korvu
