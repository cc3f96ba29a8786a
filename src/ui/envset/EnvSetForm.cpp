#include "ui/envset/EnvSetForm.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>
#include <optional>
#include <thread>
#include <utility>

#include "base/Convert.h"
#include "base/Env.h"
#include "base/Exceptions.h"
#include "base/Path.h"
#include "base/Sjis.h"
#include "envset/EnvSetTexts.h"
#include "envset/History.h"
#include "ledger/IniDocument.h"
#include "ledger/GroupKeys.h"
#include "ledger/Journal.h"
#include "ledger/MoneyRules.h"
#include "ledger/SettingsBatches.h"
#include "sim/common/SimText.h"
#include "ui/envset/EnvSetWindowTexts.h"

namespace korvu {
namespace {

// Ties a field of the window to its key in the group's section. A key missing from the table below
// is not filled, applied or compared as a group field; the name is left out, so applying never
// renames a group.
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

// Used for sections, keys and group names, where case does not count. Values such as "False" are
// compared exactly instead.
bool Same(std::string_view a, std::string_view b) { return sjis::SameNameIgnoringCase(a, b); }

// The break goes in front of a line once there is text, so {"a", "b"} gives "a\nb" with none at
// the end, and an empty list gives an empty text.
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

// A season's race days unless others are typed (korvu-sim's default), and
// the most the risk page takes.
constexpr int kRiskDefaultDays = 100, kRiskMostDays = 100'000;
// The page Open report writes, beside the settings file.
constexpr std::string_view kRiskReportName = "KorvuG-risk.html";

// A share as a percentage with one decimal ("99.2%"), as korvu-sim writes it.
std::string Percent(double share) { return sim::PercentText(std::isfinite(share) ? share : 0, 1); }

// An amount rounded to whole yen with its digits grouped.
std::string Amount(double value) {
  if (!std::isfinite(value)) return std::string(envwin::kRiskBeyondShort);
  return GroupedDigits(std::llround(value));
}

// A bankroll for a share of seasons: "123,000 円（100,000〜150,000）", an
// interval whose upper end lies beyond the seasons run is open.
std::string BankrollFor(const sim::QuantileEstimate& q, bool beyond) {
  if (beyond) return std::string(envwin::kRiskBeyond);
  return Fill(envwin::kRiskAmount, {Amount(q.Value), Amount(q.Low),
                                    q.High ? Amount(*q.High) : std::string(envwin::kRiskOpenEnd)});
}

// A whole number from low to high typed in a field; empty gives fallback.
std::optional<int64_t> TypedCount(const std::string& text, int64_t fallback, int64_t low,
                                  int64_t high) {
  std::string_view t = text;
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  if (t.empty()) return fallback;
  int32_t value = 0;
  if (!TryStrToInt(t, &value) || value < low || value > high) return std::nullopt;
  return value;
}

}  // namespace

std::string RiskFigureText(EnvOutput output, const RiskFigures& f, int days, bool typed_bankroll) {
  switch (output) {
    case EnvOutput::kSummary: {
      std::string text = Fill(envwin::kRiskSummary,
                              {IntToStr(days),
                               typed_bankroll ? envwin::kWordBankroll : envwin::kWordBalance,
                               GroupedDigits(f.Bankroll), Percent(f.Ruin.Value),
                               Percent(f.Ruin.Low), Percent(f.Ruin.High)});
      text += "\n" + Fill(envwin::kRiskKeep, {BankrollFor(f.Bankroll5, f.Bankroll5Beyond),
                                              BankrollFor(f.Bankroll1, f.Bankroll1Beyond)});
      if (f.Refused > 0) text += "\n" + Fill(envwin::kRiskRefused, {GroupedDigits(f.Refused)});
      return text;
    }
    case EnvOutput::kAhead: return Percent(f.Ahead.Value);
    case EnvOutput::kMedian: return Fill(envwin::kRiskYen, {Amount(f.MedianFinal)});
    case EnvOutput::kLoss:
      // A loss is what the season's profit lacks; a mean that a few
      // seasons carry says nothing.
      if (!f.ExpectedProfit.Reliable()) return std::string(envwin::kRiskUnreliable);
      return Fill(envwin::kRiskYen, {Amount(-f.ExpectedProfit.Value)});
    case EnvOutput::kLargestStake: return Fill(envwin::kRiskYen, {Amount(f.LargestStake)});
    case EnvOutput::kLongestMisses: return Fill(envwin::kRiskRaces, {IntToStr(f.LongestMisses)});
    case EnvOutput::kModel: return f.Model.Description;  // names the model, with its return
    default: return {};
  }
}

EnvSetForm::EnvSetForm(Env& env, std::string path, ValueContext context)
    : env_(env), path_(std::move(path)), context_(std::move(context)) {
  text_[Index(EnvField::kDays)] = IntToStr(kRiskDefaultDays);
  text_[Index(EnvField::kRacesPerDay)] = IntToStr(kClosingRace);
  Load();
}

EnvSetForm::~EnvSetForm() {
  StopRisk();
  if (report_thread_.joinable()) report_thread_.join();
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

// Row numbers index this list, not the file's groups. With A, B and C on file, B removed and D
// added, it is A, C, D, and row 2 is D.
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

// An index out of range gives an empty name, which callers test for as "no group selected".
std::string EnvSetForm::SelectedGroup() const {
  const std::vector<std::string> names = GroupNames();
  if (selected_ < 0 || selected_ >= static_cast<int>(names.size())) return {};
  return names[static_cast<std::size_t>(selected_)];
}

// A group on file keeps the section name the file uses; for one that is not there yet, the name is
// built from the group's.
std::string EnvSetForm::SectionOf(const std::string& group) const {
  if (const GroupRow* row = model_->FindGroup(group)) return row->section;
  return GroupSection(group);
}

// A staged change wins even when its value is empty. A key that is neither staged nor on file
// reads as empty, the same as one with an empty value.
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
      if (cell.empty() && !FindGroupKey(key)->IsText()) cell = "(0)";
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

// By the time this runs the edit has already taken or refused the value; this only records the
// outcome beside the field. The typed text stays as it is.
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
  if (page_ == EnvPage::kRisk) UpdateRisk();
  return true;
}

void EnvSetForm::SetFieldText(EnvField field, std::string text) {
  text_[Index(field)] = std::move(text);
  if (page_ == EnvPage::kRisk) UpdateRisk();
}

// Empty text therefore ticks Active but leaves OKStep clear.
bool EnvSetForm::FieldChecked(EnvField field) const {
  const std::string& text = text_[Index(field)];
  return field == EnvField::kActive ? text != "False" : text == "True";
}

// Typed text counts before it is applied. A name typed but not added does not count, since a save
// would not write it.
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
    case EnvAction::kRisk: page_ = EnvPage::kRisk; break;
    case EnvAction::kSettings: page_ = EnvPage::kSettings; break;
    case EnvAction::kRiskCancel:
      if (run_) run_->Cancel();
      break;
    case EnvAction::kRiskReport: RiskReport(); break;
  }
  // A save reads the file anew, a removal selects another group: the risk
  // page follows.
  if (page_ == EnvPage::kRisk) UpdateRisk();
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

// Works from the effective value, not the check box. With "True" on file and the box cleared but
// not applied, the result is still "False". A missing Active counts as on and also becomes
// "False".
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

// Only fills the field; the folder is staged at the save. A choice with neither a valid value nor
// a suggestion is put in as chosen, to be refused then with its reason.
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

std::optional<RiskRequest> EnvSetForm::RiskRequestNow(std::string* why) const {
  const std::string group = SelectedGroup();
  if (group.empty()) {
    *why = envwin::kNoGroupSelected;
    return std::nullopt;
  }
  // The file as read, with every staged change and then the group's fields
  // as typed, read as a pass reads it: the values the window shows, saved
  // or not.
  IniDocument document(model_->Bytes());
  for (const SettingsEdit::Change& c : edit_->Changes()) document.Set(c.section, c.key, c.value);
  const std::string section = SectionOf(group);
  for (const GroupField& f : kGroupFields) {
    const std::string& text = text_[Index(f.field)];
    if (text == Effective(section, f.key)) continue;
    const Verdict verdict = CheckValue(f.key, text, context_);
    if (!verdict.ok()) {
      *why = std::string(envwin::kRiskFixFields) + "\n" + verdict.problem;
      return std::nullopt;
    }
    document.Set(section, f.key, verdict.value);
  }
  const SettingsModel typed = SettingsModel::FromBytes(path_, document.Bytes());
  const GroupRow* row = typed.FindGroup(group);
  if (row == nullptr) {
    *why = envwin::kNoGroupSelected;
    return std::nullopt;
  }
  // korvu-sim reads the group from the file only when the file as read
  // holds it (a group added here and not saved yet is given by its values).
  RiskRequest request = RiskRequestFor(env_, path_, group, row->ledger, model_->FindGroup(group) != nullptr);
  const std::optional<int64_t> bankroll =
      TypedCount(text_[Index(EnvField::kBankroll)], request.Ledger.PN, 1, INT32_MAX);
  if (!bankroll || *bankroll < 1) {
    *why = envwin::kRiskBadBankroll;
    return std::nullopt;
  }
  const std::optional<int64_t> days =
      TypedCount(text_[Index(EnvField::kDays)], kRiskDefaultDays, 1, kRiskMostDays);
  if (!days) {
    *why = Fill(envwin::kRiskBadDays, {GroupedDigits(kRiskMostDays)});
    return std::nullopt;
  }
  const std::optional<int64_t> races =
      TypedCount(text_[Index(EnvField::kRacesPerDay)], kClosingRace, 1, kClosingRace);
  if (!races) {
    *why = Fill(envwin::kRiskBadRaces, {IntToStr(kClosingRace)});
    return std::nullopt;
  }
  request.Bankroll = *bankroll;
  request.Days = static_cast<int>(*days);
  request.RacesPerDay = static_cast<int>(*races);
  return request;
}

namespace {
bool SameRequest(const RiskRequest& a, const RiskRequest& b) {
  return a.Group == b.Group && a.Ledger == b.Ledger && a.Bankroll == b.Bankroll &&
         a.Days == b.Days && a.RacesPerDay == b.RacesPerDay && a.Seasons == b.Seasons &&
         a.Seed == b.Seed && a.SettingsPath == b.SettingsPath && a.JournalPath == b.JournalPath;
}
}  // namespace

void EnvSetForm::UpdateRisk() {
  if (report_thread_.joinable() && report_done_.load()) {
    report_thread_.join();
    if (report_failure_) {
      status_ = *report_failure_;
    } else {
      status_ = Fill(envwin::kRiskReportWritten, {report_path_});
      if (opener_ != nullptr && !opener_->OpenPage(report_path_)) {
        status_ = Fill(envwin::kRiskNoBrowser, {report_path_});
      }
    }
  }
  if (page_ == EnvPage::kRisk) {
    std::string why;
    const std::optional<RiskRequest> request = RiskRequestNow(&why);
    if (!request) {
      // Nothing to run: what was shown goes, with the reason in its place.
      StopRisk();
      run_request_.reset();
      figures_.reset();
      risk_why_ = why;
    } else if (!run_request_ || !SameRequest(*run_request_, *request)) {
      // The model too is found on the run's thread (it reads the journal):
      // a group korvu cannot stake for comes back as the run's failure.
      StopRisk();
      figures_.reset();
      run_request_ = request;
      risk_why_.clear();
      std::function<void()> notify = notifier_;
      run_ = std::make_unique<RiskRun>(*request, [notify] {
        if (notify) notify();
      });
    }
  }
  if (run_) {
    // Finished first: a round that ends between the two reads is then
    // taken with the figures.
    run_finished_ = run_->Finished();
    run_cancelled_ = run_->Cancelled();
    progress_ = run_->Progress();
    if (std::optional<RiskFigures> latest = run_->Latest()) figures_ = std::move(latest);
    run_failure_ = run_->Failure();
  }
}

void EnvSetForm::StopRisk() {
  run_.reset();  // cancels and waits for the thread
  run_finished_ = false;
  run_cancelled_ = false;
  run_failure_.reset();
  progress_ = 0;
}

std::string EnvSetForm::RiskText(EnvOutput output) const {
  const int days = run_request_ ? run_request_->Days : kRiskDefaultDays;
  const bool typed = !text_[Index(EnvField::kBankroll)].empty();
  switch (output) {
    case EnvOutput::kProgress: {
      if (!risk_why_.empty()) return risk_why_;
      if (run_failure_) return *run_failure_;
      const std::string seasons = figures_ ? GroupedDigits(figures_->Seasons) : std::string();
      if (run_cancelled_) {
        return figures_ ? Fill(envwin::kRiskCancelledAfter, {seasons})
                        : std::string(envwin::kRiskCancelled);
      }
      if (run_finished_) return figures_ ? Fill(envwin::kRiskDone, {seasons}) : std::string();
      if (!run_) return {};
      const std::string percent = IntToStr(static_cast<int64_t>(std::floor(progress_ * 100)));
      return figures_ ? Fill(envwin::kRiskRunning, {percent, seasons})
                      : Fill(envwin::kRiskStarting, {percent});
    }
    case EnvOutput::kCommand:
      // The model comes with the figures.
      if (!run_request_ || !figures_) return {};
      return RiskCommandText(RiskCommandLine(ShownRequest(), figures_->Model, RiskReportPath()));
    case EnvOutput::kSummary:
      if (!figures_) return risk_why_.empty() ? std::string(envwin::kRiskNoFigures) : risk_why_;
      return RiskFigureText(output, *figures_, days, typed);
    default:
      return figures_ ? RiskFigureText(output, *figures_, days, typed) : std::string();
  }
}

RiskRequest EnvSetForm::ShownRequest() const {
  RiskRequest request = *run_request_;
  request.Seasons = figures_->Seasons;
  return request;
}

const std::vector<RuinPoint>& EnvSetForm::RiskCurve() const {
  static const std::vector<RuinPoint> kNone;
  return figures_ ? figures_->Curve : kNone;
}

int64_t EnvSetForm::RiskBankroll() const { return run_request_ ? run_request_->Bankroll : 0; }

std::string EnvSetForm::RiskReportPath() const {
  return FolderOf(path_, context_.delimiters) + std::string(kRiskReportName);
}

void EnvSetForm::RiskReport() {
  UpdateRisk();
  if (report_thread_.joinable()) return;  // one report at a time
  if (!run_request_ || !figures_) {
    status_ = risk_why_.empty() ? std::string(envwin::kRiskNoFigures) : risk_why_;
    return;
  }
  // korvu-sim runs the seasons of the figures shown again, which takes a
  // while: on a thread of its own, the window going on meanwhile;
  // UpdateRisk takes the outcome and opens the page.
  report_path_ = RiskReportPath();
  report_done_ = false;
  report_failure_.reset();
  status_ = Fill(envwin::kRiskWritingReport, {report_path_});
  report_thread_ = std::thread([this, request = ShownRequest(), model = figures_->Model,
                                notify = notifier_] {
    std::optional<std::string> failure;
    try {
      failure = WriteRiskReport(env_, request, model, report_path_);
    } catch (const Exception& e) {
      failure = e.Message();
    } catch (const std::exception& e) {
      failure = std::string(e.what());
    }
    report_failure_ = std::move(failure);
    report_done_ = true;
    if (notify) notify();
  });
}

}  // namespace korvu
