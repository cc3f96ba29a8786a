/*
 * Collects a user's edits to one settings snapshot in memory and writes them in a single guarded
 * batch. The setters look up the section, have the value checked and hand the accepted form to
 * Stage, which keeps one pending write per key; adding or removing a group also changes the
 * section lists. Names of sections and keys are compared without regard to letter case. Save turns
 * the lists into expectations taken from the snapshot, then removals, then writes.
 */
#include "envset/SettingsEdit.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/Convert.h"
#include "base/Sjis.h"
#include "envset/EnvSetTexts.h"
#include "ledger/GroupKeys.h"
#include "ledger/SettingsBatches.h"

namespace korvu {
namespace {

// A save that writes one of the keys a pass books (GroupKey::Progression)
// is planned on all of them; an added or removed group on all fourteen
// (kGroupKeys, whose NewGroupValue a new group starts with).

bool Same(std::string_view a, std::string_view b) { return sjis::SameNameIgnoringCase(a, b); }

// A missing key and an empty one read differently: nullopt gives kNoValue, an empty string a pair
// of quotes.
std::string Shown(const std::optional<std::string>& value) {
  return value ? "'" + *value + "'" : std::string(envtexts::kNoValue);
}

}  // namespace

// The model is held by reference, so it must outlive the edit.
SettingsEdit::SettingsEdit(const SettingsModel& model, ValueContext context)
    : model_(model), context_(std::move(context)) {}

const GroupRow* SettingsEdit::KeptRow(std::string_view group) const {
  const GroupRow* row = model_.FindGroup(group);
  if (row == nullptr) return nullptr;
  for (const std::string& section : removed_) {
    if (Same(section, row->section)) return nullptr;
  }
  return row;
}

// Looks at the kept rows of the file first, then at the groups added here, so a group removed and
// added anew is found through new_groups_. AddGroup takes an empty result as a free name.
std::string SettingsEdit::SectionOf(std::string_view group) const {
  if (const GroupRow* row = KeptRow(group)) return row->section;
  for (const std::string& name : new_groups_) {
    if (Same(GroupSection(name), GroupSection(group))) return GroupSection(name);
  }
  return {};
}

// Replaces a pending value in place, so a key has at most one change. With Plus at 100 on file,
// staging 200 adds a change, 300 overwrites it and 100 erases it. Texts are compared, so 0100 on
// file still differs from 100.
void SettingsEdit::Stage(const std::string& section, const std::string& key,
                         const std::string& value, bool progression) {
  auto it = std::find_if(changes_.begin(), changes_.end(), [&](const Change& c) {
    return Same(c.section, section) && Same(c.key, key);
  });
  const bool is_new = std::any_of(new_groups_.begin(), new_groups_.end(),
                                  [&](const std::string& n) { return Same(GroupSection(n), section); });
  // A key the model lacks has no raw value and so is staged. A new group skips the comparison:
  // where it replaces a removed section of the same name, the old value goes with that section and
  // must be written even if equal.
  if (!is_new && model_.Raw(section, key) == value) {
    // Back to the value on file: nothing to write.
    if (it != changes_.end()) changes_.erase(it);
    return;
  }
  if (it != changes_.end()) {
    it->value = value;
  } else {
    changes_.push_back({section, key, value});
  }
  if (progression &&
      std::none_of(progression_sections_.begin(), progression_sections_.end(),
                   [&](const std::string& s) { return Same(s, section); })) {
    progression_sections_.push_back(section);
  }
}

std::optional<FieldProblem> SettingsEdit::SetGroupValue(std::string_view group,
                                                        std::string_view key,
                                                        std::string_view text) {
  const std::string section = SectionOf(group);
  if (section.empty()) {
    return FieldProblem{std::string(group), "Group", Fill(envtexts::kNoSuchGroup, {group}), ""};
  }
  const std::string name = SettableGroupKey(key);
  if (name.empty()) {
    return FieldProblem{std::string(group), std::string(key), Fill(envtexts::kNotSettable, {key}),
                        ""};
  }
  const Verdict verdict = CheckValue(name, text, context_);
  if (!verdict.ok()) return FieldProblem{std::string(group), name, verdict.problem, verdict.suggestion};
  // Stages the verdict's value, not the typed text. Of the keys set here, only PN has the whole
  // progression guarded.
  Stage(section, name, verdict.value, name == "PN");
  return std::nullopt;
}

std::optional<FieldProblem> SettingsEdit::SetOption(std::string_view key, std::string_view text) {
  const std::string name = SettableOptionKey(key);
  if (name.empty()) return FieldProblem{"", std::string(key), Fill(envtexts::kNotSettable, {key}), ""};
  const Verdict verdict = CheckValue(name, text, context_);
  if (!verdict.ok()) return FieldProblem{"", name, verdict.problem, verdict.suggestion};
  Stage(name == "OKStep" ? "Options" : "Dir", name, verdict.value, false);
  return std::nullopt;
}

std::optional<FieldProblem> SettingsEdit::AddGroup(std::string_view name) {
  const Verdict verdict = CheckGroupName(name);
  if (!verdict.ok()) return FieldProblem{std::string(name), "Group", verdict.problem, ""};
  if (!SectionOf(name).empty()) {
    return FieldProblem{std::string(name), "Group", Fill(envtexts::kGroupExists, {name}), ""};
  }
  new_groups_.emplace_back(name);
  const std::string section = GroupSection(name);
  // These go straight into changes_ without doubling a key: SectionOf found no live group of this
  // name, and RemoveGroup drops the changes of a group it takes out.
  for (const GroupKey& key : kGroupKeys) {
    changes_.push_back({section, std::string(key.Name), std::string(key.NewGroupValue)});
  }
  return std::nullopt;
}

// Works only on groups of the file; one added here has no kept row and is refused like an unknown
// name.
std::optional<FieldProblem> SettingsEdit::ResetProgression(std::string_view group) {
  const GroupRow* row = KeptRow(group);
  if (!row) {
    return FieldProblem{std::string(group), "Group", Fill(envtexts::kNoSuchGroup, {group}), ""};
  }
  // The keys ResetProgression puts back, with the values it gives them.
  for (const GroupKey& key : kGroupKeys) {
    if (key.Reset) Stage(row->section, std::string(key.Name), std::string(key.NewGroupValue), true);
  }
  // Even a progression that already stands at 0 is guarded: what the user
  // saw must be what is reset.
  if (std::none_of(progression_sections_.begin(), progression_sections_.end(),
                   [&](const std::string& s) { return Same(s, row->section); })) {
    progression_sections_.push_back(row->section);
  }
  return std::nullopt;
}

std::optional<FieldProblem> SettingsEdit::RemoveGroup(std::string_view group) {
  const std::string section = SectionOf(group);
  if (section.empty()) {
    return FieldProblem{std::string(group), "Group", Fill(envtexts::kNoSuchGroup, {group}), ""};
  }
  const auto of_section = [&](const std::string& s) { return Same(s, section); };
  // Pending writes must go too: Save writes after it removes, so one left behind would bring the
  // section back.
  std::erase_if(changes_, [&](const Change& c) { return of_section(c.section); });
  std::erase_if(progression_sections_, of_section);
  const auto added = std::find_if(new_groups_.begin(), new_groups_.end(),
                                  [&](const std::string& n) { return of_section(GroupSection(n)); });
  // For a group removed from the file and then added anew, this undoes the addition only; the
  // entry in removed_ stays.
  if (added != new_groups_.end()) {
    // Not in the file (or already removed from it): nothing more to do.
    new_groups_.erase(added);
    return std::nullopt;
  }
  removed_.push_back(section);
  return std::nullopt;
}

std::vector<FieldProblem> SettingsEdit::MissingForNewGroups() const {
  std::vector<FieldProblem> missing;
  for (const std::string& name : new_groups_) {
    const std::string section = GroupSection(name);
    for (const Change& c : changes_) {
      if (!Same(c.section, section)) continue;
      if (c.value.empty()) {
        missing.push_back({name, c.key, Fill(envtexts::kValueNeeded, {c.key}), ""});
        continue;
      }
      // A new group's Total is 0: its Plus alone makes its first stake.
      int32_t plus = 0;
      // With Total at 0 the sum is Plus itself: 100 passes, 0 and -5 are reported.
      if (Same(c.key, "Plus") && TryStrToInt(c.value, &plus)) {
        if (const Verdict v = CheckStakeable(0, plus); !v.ok()) {
          missing.push_back({name, c.key, v.problem, ""});
        }
      }
    }
  }
  return missing;
}

// Leaves the staged changes and the model as they are, so a further save would still compare with
// the old snapshot. When values are missing, only messages is filled and no batch is made.
SaveOutcome SettingsEdit::Save(Env& env) const {
  SaveOutcome outcome;
  const std::vector<FieldProblem> missing = MissingForNewGroups();
  if (!missing.empty()) {
    for (const FieldProblem& p : missing) outcome.messages.push_back(p.reason);
    return outcome;
  }
  CheckedBatch batch(env, model_.Path());
  std::vector<std::pair<std::string, std::string>> expected;
  // Expects a key once even when several lists name it, as with PN, both a progression key and a
  // staged change.
  const auto expect = [&](const std::string& section, std::string_view key) {
    for (const auto& [s, k] : expected) {
      if (Same(s, section) && Same(k, key)) return;
    }
    expected.emplace_back(section, std::string(key));
    batch.Expect(section, key, model_.Raw(section, key));
  };
  for (const std::string& section : removed_) {
    for (const GroupKey& key : kGroupKeys) expect(section, key.Name);
  }
  for (const std::string& section : progression_sections_) {
    for (const GroupKey& key : kGroupKeys) {
      if (key.Progression) expect(section, key.Name);
    }
  }
  for (const Change& c : changes_) expect(c.section, c.key);
  // Removals come before writes: a group removed and added anew keeps its section name, and the
  // other order would delete its new keys.
  for (const std::string& section : removed_) batch.RemoveSection(section);
  for (const Change& c : changes_) batch.WriteString(c.section, c.key, c.value);

  outcome.changed = batch.Apply();
  outcome.saved = outcome.changed.empty();
  if (!outcome.saved) outcome.messages = DescribeChanged(outcome.changed, changes_);
  return outcome;
}

std::vector<std::string> DescribeChanged(const std::vector<CheckedBatch::Mismatch>& changed,
                                         const std::vector<SettingsEdit::Change>& wanted) {
  std::vector<std::string> lines;
  for (const CheckedBatch::Mismatch& m : changed) {
    // Stays empty for a key that was guarded but not staged, such as Step when only PN is set; its
    // line then shows no value to be saved.
    std::optional<std::string> mine;
    for (const SettingsEdit::Change& c : wanted) {
      if (Same(c.section, m.section) && Same(c.key, m.key)) mine = c.value;
    }
    std::string line = Fill(envtexts::kChangedOnDisk,
                            {m.section, m.key, Shown(m.expected), Shown(m.found)});
    if (mine) line += Fill(envtexts::kWouldSave, {Shown(mine)});
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace korvu
