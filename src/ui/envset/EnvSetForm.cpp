#include "ui/envset/EnvSetForm.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/Convert.h"
#include "base/Exceptions.h"
#include "base/Sjis.h"
#include "envset/EnvSetTexts.h"
#include "envset/History.h"
#include "ledger/SettingsBatches.h"
#include "ui/envset/EnvSetWindowTexts.h"

namespace korvu {
namespace {

struct GroupField {
  EnvField field;
  std::string_view key;
};

// The group's fields and the keys they set, in the order they are applied.
constexpr GroupField kGroupFields[] = {
    {EnvField::kActive, "Active"}, {EnvField::kType, "Type"},
    {EnvField::kPopularity, "Popularity"}, {EnvField::kPlus, "Plus"},
    {EnvField::kMinOdd, "MinOdd"}, {EnvField::kMaxstep, "Maxstep"}, {EnvField::kPN, "PN"},
};

bool Same(std::string_view a, std::string_view b) { return sjis::SameNameIgnoringCase(a, b); }

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

// A journal row's balance as the pass would read it; none when the cell is
// empty or no integer.
std::optional<long long> ParseBalance(std::string_view cell) {
  int32_t value = 0;
  if (cell.empty() || !TryStrToInt(cell, &value)) return std::nullopt;
  return value;
}

}  // namespace

EnvSetForm::EnvSetForm(Env& env, std::string path, ValueContext context)
    : env_(env), path_(std::move(path)), context_(std::move(context)) {
  Load();
}

void EnvSetForm::Load() {
  edit_.reset();
  status_.clear();
  try {
    model_ = std::make_unique<SettingsModel>(SettingsModel::Load(env_, path_));
  } catch (const Exception& e) {
    model_ = std::make_unique<SettingsModel>(SettingsModel::FromBytes(path_, "", false));
    status_ = e.Message();
  }
  edit_ = std::make_unique<SettingsEdit>(*model_, context_);
  added_.clear();
  selected_ = model_->Groups().empty() ? -1 : 0;
  ClearProblems();
  findings_ = CheckSettings(*model_, context_);
  FillFields();
  const auto passes = std::count_if(findings_.begin(), findings_.end(), [](const Finding& f) {
    return f.effect == Finding::Effect::kPass;
  });
  if (passes > 0 && status_.empty()) status_ = Fill(envwin::kFileHasProblems, {IntToStr(passes)});
}

std::vector<std::string> EnvSetForm::GroupNames() const {
  std::vector<std::string> names;
  const std::vector<std::string>& removed = edit_->Removed();
  for (const GroupRow& row : model_->Groups()) {
    if (std::none_of(removed.begin(), removed.end(),
                     [&](const std::string& s) { return Same(s, row.section); })) {
      names.push_back(row.name);
    }
  }
  names.insert(names.end(), added_.begin(), added_.end());
  return names;
}

std::string EnvSetForm::SelectedGroup() const {
  const std::vector<std::string> names = GroupNames();
  if (selected_ < 0 || selected_ >= static_cast<int>(names.size())) return {};
  return names[static_cast<std::size_t>(selected_)];
}

std::string EnvSetForm::SectionOf(const std::string& group) const {
  if (const GroupRow* row = model_->FindGroup(group)) return row->section;
  return GroupSection(group);
}

std::string EnvSetForm::Effective(const std::string& section, std::string_view key) const {
  for (const SettingsEdit::Change& c : edit_->Changes()) {
    if (Same(c.section, section) && Same(c.key, key)) return c.value;
  }
  return model_->Raw(section, key).value_or("");
}

std::vector<std::vector<std::string>> EnvSetForm::Rows() const {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& name : GroupNames()) {
    const std::string section = SectionOf(name);
    const auto value = [&](std::string_view key) { return Effective(section, key); };
    // As a pass reads it: on unless "False" (any other text shown beside).
    const std::string active = value("Active");
    std::vector<std::string> cells = {
        name,
        active == "False" ? std::string(envwin::kOff)
        : active == "True" ? std::string(envwin::kOn)
                           : std::string(envwin::kOn) + " (" + active + ")",
        std::string(BetTypeName(value("Type"))),
    };
    for (std::string_view key :
         {"Popularity", "Plus", "MinOdd", "Maxstep", "Step", "Total", "Bet", "Odd", "R", "PN"}) {
      std::string cell = value(key);
      // A missing or empty integer key is read by a pass as 0: so shown,
      // in parentheses, to tell it from a 0 on file.
      if (cell.empty() && key != "MinOdd" && key != "Odd") cell = "(0)";
      cells.push_back(std::move(cell));
    }
    rows.push_back(std::move(cells));
  }
  return rows;
}

void EnvSetForm::FillGroupFields() {
  const std::string group = SelectedGroup();
  text_[Index(EnvField::kName)] = group;
  const std::string section = group.empty() ? std::string() : SectionOf(group);
  for (const GroupField& f : kGroupFields) {
    text_[Index(f.field)] = group.empty() ? std::string() : Effective(section, f.key);
    // A value on file that a pass misreads shows why beside its field (a
    // "u" for Type shows as no choice at all otherwise).
    problem_[Index(f.field)].clear();
    if (group.empty()) continue;
    const std::string where = "[" + section + "] " + std::string(f.key);
    for (const Finding& finding : findings_) {
      if (sjis::NameKey(finding.where) == sjis::NameKey(where)) {
        problem_[Index(f.field)] = finding.reason;
        break;
      }
    }
  }
}

void EnvSetForm::FillFields() {
  FillGroupFields();
  text_[Index(EnvField::kOKStep)] = Effective("Options", "OKStep");
  text_[Index(EnvField::kVontaroRead)] = Effective("Dir", "VontaroRead");
}

void EnvSetForm::ClearProblems() {
  for (std::string& p : problem_) p.clear();
}

bool EnvSetForm::Stage(EnvField field, std::optional<FieldProblem> problem) {
  if (problem) {
    problem_[Index(field)] = problem->reason;
    return false;
  }
  problem_[Index(field)].clear();
  return true;
}

bool EnvSetForm::ApplyGroup(bool balance_only) {
  const std::string group = SelectedGroup();
  if (group.empty()) {
    status_ = envwin::kNoGroupSelected;
    return false;
  }
  const std::string section = SectionOf(group);
  bool ok = true;
  // The name field names the group shown; a group is never renamed here
  // (the race-data program calls it by its name), so a changed name is
  // refused rather than silently dropped.
  if (!balance_only && text_[Index(EnvField::kName)] != group) {
    problem_[Index(EnvField::kName)] = envwin::kNoRename;
    ok = false;
  } else {
    problem_[Index(EnvField::kName)].clear();
  }
  for (const GroupField& f : kGroupFields) {
    if (balance_only && f.field != EnvField::kPN) continue;
    std::string& text = text_[Index(f.field)];
    if (text == Effective(section, f.key)) {
      problem_[Index(f.field)].clear();
      continue;
    }
    if (Stage(f.field, edit_->SetGroupValue(group, f.key, text))) {
      text = Effective(section, f.key);  // as it will be written
    } else {
      ok = false;
    }
  }
  return ok;
}

bool EnvSetForm::ApplyOptions(EnvSetPrompts& prompts) {
  bool ok = true;
  std::string& ok_step = text_[Index(EnvField::kOKStep)];
  if (ok_step != Effective("Options", "OKStep")) {
    ok = Stage(EnvField::kOKStep, edit_->SetOption("OKStep", ok_step)) && ok;
  } else {
    problem_[Index(EnvField::kOKStep)].clear();
  }
  std::string& folder = text_[Index(EnvField::kVontaroRead)];
  if (folder != Effective("Dir", "VontaroRead")) {
    std::optional<FieldProblem> problem = edit_->SetOption("VontaroRead", folder);
    // A folder that only lacks its final separator: offer the one that passes.
    if (problem && !problem->suggestion.empty() &&
        prompts.Confirm(Fill(envwin::kOfferSeparator, {problem->reason, problem->suggestion}),
                        EnvSetPrompts::Default::kYes)) {
      folder = problem->suggestion;
      problem = edit_->SetOption("VontaroRead", folder);
    }
    if (Stage(EnvField::kVontaroRead, std::move(problem))) {
      folder = Effective("Dir", "VontaroRead");
    } else {
      ok = false;
    }
  } else {
    problem_[Index(EnvField::kVontaroRead)].clear();
  }
  return ok;
}

bool EnvSetForm::Select(int row) {
  if (row == selected_) return true;
  if (row < 0 || row >= static_cast<int>(GroupNames().size())) return false;
  if (selected_ >= 0 && !ApplyGroup(false)) {
    status_ = envwin::kFixFields;
    return false;
  }
  selected_ = row;
  problem_[Index(EnvField::kName)].clear();
  for (const GroupField& f : kGroupFields) problem_[Index(f.field)].clear();
  FillGroupFields();
  return true;
}

bool EnvSetForm::FieldChecked(EnvField field) const {
  const std::string& text = text_[Index(field)];
  return field == EnvField::kActive ? text != "False" : text == "True";
}

bool EnvSetForm::HasUnsaved() const {
  if (edit_->HasChanges()) return true;
  const std::string group = SelectedGroup();
  if (!group.empty()) {
    const std::string section = SectionOf(group);
    for (const GroupField& f : kGroupFields) {
      if (text_[Index(f.field)] != Effective(section, f.key)) return true;
    }
  }
  return text_[Index(EnvField::kOKStep)] != Effective("Options", "OKStep") ||
         text_[Index(EnvField::kVontaroRead)] != Effective("Dir", "VontaroRead");
}

void EnvSetForm::Press(EnvAction action, EnvSetPrompts& prompts) {
  status_.clear();
  switch (action) {
    case EnvAction::kAdd: Add(); break;
    case EnvAction::kApply:
      if (!ApplyGroup(false) && status_.empty()) status_ = envwin::kFixFields;
      break;
    case EnvAction::kToggle: Toggle(); break;
    case EnvAction::kReset: Reset(prompts); break;
    case EnvAction::kBalance:
      if (!ApplyGroup(true) && status_.empty()) status_ = envwin::kFixFields;
      break;
    case EnvAction::kRemove: Remove(prompts); break;
    case EnvAction::kHistory: History(prompts); break;
    case EnvAction::kBrowse: Browse(prompts); break;
    case EnvAction::kSave: Save(prompts); break;
    case EnvAction::kClose: Close(prompts); break;
  }
}

void EnvSetForm::Add() {
  const std::string name = text_[Index(EnvField::kName)];
  if (selected_ >= 0 && name == SelectedGroup()) {
    problem_[Index(EnvField::kName)] = Fill(envtexts::kGroupExists, {name});
    return;
  }
  // The typed values of the group shown so far go into it first.
  if (selected_ >= 0) {
    const std::string typed_name = name;
    text_[Index(EnvField::kName)] = SelectedGroup();  // the name typed is the new group's
    const bool applied = ApplyGroup(false);
    text_[Index(EnvField::kName)] = typed_name;
    if (!applied) {
      status_ = envwin::kFixFields;
      return;
    }
  }
  if (!Stage(EnvField::kName, edit_->AddGroup(name))) return;
  added_.push_back(name);
  selected_ = static_cast<int>(GroupNames().size()) - 1;
  FillGroupFields();
  status_ = Fill(envwin::kNewGroupNeeds, {name});
}

void EnvSetForm::Toggle() {
  const std::string group = SelectedGroup();
  if (group.empty()) {
    status_ = envwin::kNoGroupSelected;
    return;
  }
  const std::string section = SectionOf(group);
  const std::string now = Effective(section, "Active") == "False" ? "True" : "False";
  if (Stage(EnvField::kActive, edit_->SetGroupValue(group, "Active", now))) {
    text_[Index(EnvField::kActive)] = Effective(section, "Active");
  }
}

void EnvSetForm::Reset(EnvSetPrompts& prompts) {
  const std::string group = SelectedGroup();
  if (group.empty()) {
    status_ = envwin::kNoGroupSelected;
    return;
  }
  const std::string section = SectionOf(group);
  const std::string question =
      Fill(envwin::kConfirmReset, {group, Effective(section, "Step"), Effective(section, "Total"),
                                   Effective(section, "Bet"), Effective(section, "Odd")});
  if (!prompts.Confirm(question, EnvSetPrompts::Default::kNo)) return;
  if (std::optional<FieldProblem> problem = edit_->ResetProgression(group)) {
    status_ = problem->reason;
  }
}

void EnvSetForm::Remove(EnvSetPrompts& prompts) {
  const std::string group = SelectedGroup();
  if (group.empty()) {
    status_ = envwin::kNoGroupSelected;
    return;
  }
  // What is lost: the progression and balance on file, whatever is staged
  // over them; for a group added here, what it would have started with.
  const bool added = std::find(added_.begin(), added_.end(), group) != added_.end();
  const GroupRow* row = added ? nullptr : model_->FindGroup(group);
  const std::string section = SectionOf(group);
  const auto lost = [&](std::string_view key) {
    return row ? model_->Raw(row->section, key).value_or("") : Effective(section, key);
  };
  std::string question = Fill(envwin::kConfirmRemove, {group, lost("Step"), lost("Total"),
                                                       lost("Bet"), lost("Odd"), lost("R"),
                                                       lost("PN")});
  if (row && row->sections > 1) {
    question += "\n" + Fill(envtexts::kRemoveDuplicates, {IntToStr(row->sections)});
  }
  if (!prompts.Confirm(question, EnvSetPrompts::Default::kNo)) return;
  if (std::optional<FieldProblem> problem = edit_->RemoveGroup(group)) {
    status_ = problem->reason;
    return;
  }
  if (added) added_.erase(std::find(added_.begin(), added_.end(), group));
  // The row below moves up into its place; the last row's place goes to the
  // one above. What was typed for the removed group goes with it.
  const int rows = static_cast<int>(GroupNames().size());
  selected_ = std::min(selected_, rows - 1);
  problem_[Index(EnvField::kName)].clear();
  for (const GroupField& f : kGroupFields) problem_[Index(f.field)].clear();
  FillGroupFields();
  status_ = Fill(envwin::kRemovedOnSave, {group});
}

void EnvSetForm::History(EnvSetPrompts& prompts) {
  const std::string group = SelectedGroup();
  if (group.empty()) {
    status_ = envwin::kNoGroupSelected;
    return;
  }
  GroupHistory history;
  try {
    history = ReadGroupHistory(env_, path_, group);
  } catch (const Exception& e) {
    status_ = e.Message();
    return;
  }
  std::vector<long long> balances;
  for (const JournalRow& row : history.rows) {
    // A removal's row holds no balance; a hand-edited one may hold text.
    if (const std::optional<long long> pn = ParseBalance(row.PN)) balances.push_back(*pn);
  }
  prompts.ShowHistory(Fill(envwin::kHistoryCaption, {group}), HistoryLines(history, group),
                      balances);
}

void EnvSetForm::Browse(EnvSetPrompts& prompts) {
  std::optional<std::string> folder = prompts.ChooseFolder(text_[Index(EnvField::kVontaroRead)]);
  if (!folder) return;
  // A chosen folder is named without its final separator; the pass needs it.
  const Verdict verdict = CheckValue("VontaroRead", *folder, context_);
  text_[Index(EnvField::kVontaroRead)] =
      verdict.ok() ? verdict.value : verdict.suggestion.empty() ? *folder : verdict.suggestion;
}

void EnvSetForm::Save(EnvSetPrompts& prompts) {
  ClearProblems();
  bool ok = selected_ < 0 || ApplyGroup(false);
  ok = ApplyOptions(prompts) && ok;
  if (!ok) {
    status_ = std::string(envwin::kFixFields) + "\n" + std::string(envtexts::kNothingSaved);
    return;
  }
  const std::vector<FieldProblem> missing = edit_->MissingForNewGroups();
  if (!missing.empty()) {
    std::vector<std::string> lines;
    for (const FieldProblem& p : missing) {
      lines.push_back("Group" + p.group + ": " + p.reason);
      for (const GroupField& f : kGroupFields) {
        if (p.group == SelectedGroup() && Same(p.field, f.key)) problem_[Index(f.field)] = p.reason;
      }
    }
    lines.emplace_back(envtexts::kNothingSaved);
    status_ = Joined(lines);
    return;
  }
  if (!edit_->HasChanges()) {
    status_ = envtexts::kNoChange;
    return;
  }
  SaveOutcome outcome;
  try {
    outcome = edit_->Save(env_);
  } catch (const Exception& e) {
    status_ = e.Message() + "\n" + std::string(envtexts::kNothingSaved);
    return;
  }
  const std::string group = SelectedGroup();
  std::string message;
  if (outcome.saved) {
    message = std::string(envtexts::kSaved);
    bool first = true;
    for (const std::string& section : edit_->Removed()) {
      message += (first ? "" : ", ") + ("[" + section + "] " + std::string(envtexts::kRemoved));
      first = false;
    }
    for (const SettingsEdit::Change& c : edit_->Changes()) {
      message += (first ? "" : ", ") + ("[" + c.section + "] " + c.key + "=" + c.value);
      first = false;
    }
  } else if (!outcome.changed.empty()) {
    message = std::string(envwin::kRefusedReloaded) + "\n" + Joined(outcome.messages);
    prompts.Inform(message);
    // The file as it is now, with every change staged again that touches
    // no section a pass moved: only the conflicting group's are dropped.
    const std::vector<SettingsEdit::Change> changes = edit_->Changes();
    const std::vector<std::string> removed = edit_->Removed();
    const std::vector<std::string> added = added_;
    Load();
    Restage(changes, removed, added, outcome.changed);
    selected_ = -1;
    const std::vector<std::string> names = GroupNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (Same(names[i], group)) selected_ = static_cast<int>(i);
    }
    if (selected_ < 0 && !names.empty()) selected_ = 0;
    FillFields();
    status_ = message;
    if (edit_->HasChanges()) status_ += "\n" + std::string(envwin::kChanged);
    return;
  } else {
    message = Joined(outcome.messages) + "\n" + std::string(envtexts::kNothingSaved);
    status_ = message;
    return;
  }
  // The file as it is now, with the same group selected.
  Load();
  const std::vector<std::string> names = GroupNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (Same(names[i], group)) {
      selected_ = static_cast<int>(i);
      FillGroupFields();
    }
  }
  // What the save did first, then what reading the file anew found.
  status_ = status_.empty() ? message : message + "\n" + status_;
}

void EnvSetForm::Restage(const std::vector<SettingsEdit::Change>& changes,
                         const std::vector<std::string>& removed,
                         const std::vector<std::string>& added,
                         const std::vector<CheckedBatch::Mismatch>& moved) {
  const auto conflicts = [&](const std::string& section) {
    return std::any_of(moved.begin(), moved.end(),
                       [&](const CheckedBatch::Mismatch& m) { return Same(m.section, section); });
  };
  for (const std::string& section : removed) {
    std::string group;
    if (!conflicts(section) && IsGroupSection(section, &group)) edit_->RemoveGroup(group);
  }
  for (const std::string& group : added) {
    if (!conflicts(GroupSection(group)) && !edit_->AddGroup(group)) added_.push_back(group);
  }
  for (const SettingsEdit::Change& c : changes) {
    if (conflicts(c.section)) continue;
    std::string group;
    if (IsGroupSection(c.section, &group)) {
      edit_->SetGroupValue(group, c.key, c.value);
    } else {
      edit_->SetOption(c.key, c.value);
    }
  }
}

void EnvSetForm::Close(EnvSetPrompts& prompts) {
  if (HasUnsaved() &&
      !prompts.Confirm(std::string(envwin::kConfirmDiscard), EnvSetPrompts::Default::kNo)) {
    return;
  }
  closed_ = true;
}

}  // namespace korvu
