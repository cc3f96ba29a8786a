// EnvSetForm: the settings window as data plus handlers.
//
// The form holds one snapshot of the settings file (SettingsModel) and the
// user's staged changes to it (SettingsEdit). Every value the user enters
// goes through the edit's checks: a refused value is kept in its field with
// the reason beside it (Problem) and is not staged. Save writes the staged
// changes through the edit's checked batch; a save refused because the file
// changed meanwhile (a pass booked a result) shows both values of every key
// that moved and reads the file anew. A removed group leaves the rows at
// once and the file at the save. A toolkit backend only draws the
// layout table (EnvSetLayout.h) from Rows, FieldText, Problem and Message,
// forwards typing (SetFieldText), a row's selection (Select) and the buttons
// (Press), and shows the questions the form asks through EnvSetPrompts.
//
// The risk page shows what the selected group's settings risk over a
// season: the group's values as they stand in the fields, typed or staged or
// saved, with its balance as the bankroll unless another is typed. The
// seasons run on a worker thread (RiskRun) and never hold up the window: a
// changed value, another group or another season restarts the run while the
// page is shown, Cancel stops it with its last figures kept, and each round
// of more seasons replaces the figures with narrower ones. The run tells the
// view through the notifier, on its own thread; the view then calls
// UpdateRisk on the window's thread, which takes the run's latest state.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "envset/FileCheck.h"
#include "envset/Risk.h"
#include "envset/SettingsEdit.h"
#include "envset/SettingsModel.h"
#include "envset/Validation.h"
#include "ui/envset/EnvSetLayout.h"

namespace korvu {

class Env;

// What the form asks of the window while a button is handled. Texts are
// Shift-JIS.
class EnvSetPrompts {
 public:
  virtual ~EnvSetPrompts() = default;
  // Which answer Enter gives to a question.
  enum class Default { kYes, kNo };
  // A question with Yes and No; true for Yes. A question whose Yes loses
  // something (a removal, a reset, changes thrown away) defaults to No, so
  // that Enter pressed once too often keeps what the user has.
  virtual bool Confirm(const std::string& message, Default answer) = 0;
  // A message with one OK button.
  virtual void Inform(const std::string& message) = 0;
  // A folder chosen by the user, starting at start; nullopt when cancelled.
  virtual std::optional<std::string> ChooseFolder(const std::string& start) = 0;
  // A group's history in a window of its own, until the user closes it: the
  // lines (HistoryLines) as they stand, in a fixed-width face, and a chart
  // of the balances, one point per row that holds one, in order.
  virtual void ShowHistory(const std::string& caption, const std::vector<std::string>& lines,
                           const std::vector<long long>& balances) = 0;
};

// Opens a written page in the user's browser; the platform's.
class PageOpener {
 public:
  virtual ~PageOpener() = default;
  // Starts the browser on the file at path (Shift-JIS), without waiting for
  // it; false when no browser could be started.
  virtual bool OpenPage(const std::string& path) = 0;
};

// The risk page's texts (Shift-JIS) for figures of a season of days race
// days; typed_bankroll: the bankroll was typed, not the balance.
std::string RiskFigureText(EnvOutput output, const RiskFigures& figures, int days,
                           bool typed_bankroll);

class EnvSetForm {
 public:
  // The settings file at path; context gives the pass's rules of the
  // platform (decimal separator, path delimiters, which folders exist).
  EnvSetForm(Env& env, std::string path, ValueContext context);
  ~EnvSetForm();

  // Reads the file anew; drops every staged change and every field's text.
  // A file that cannot be read leaves an empty form with the reason in
  // Message.
  void Load();

  // One row per group, in file order, then the groups added here: the cells
  // of EnvSetColumns, with the staged values where there are any.
  std::vector<std::vector<std::string>> Rows() const;
  int Selected() const { return selected_; }  // -1: none
  // Selects a row, first taking the fields of the row selected so far into
  // it (as Apply); stays on that row, and returns false, when one of them is
  // refused.
  bool Select(int row);

  const std::string& FieldText(EnvField field) const { return text_[Index(field)]; }
  // On the risk page, a changed value restarts the run (UpdateRisk).
  void SetFieldText(EnvField field, std::string text);
  // Whether a check box shows a tick, as a pass reads the value: a group is
  // on unless its Active is "False", confirm mode only when OKStep is "True".
  bool FieldChecked(EnvField field) const;
  const std::string& Problem(EnvField field) const { return problem_[Index(field)]; }
  const std::string& Message() const { return status_; }

  void Press(EnvAction action, EnvSetPrompts& prompts);

  // The settings file the form edits, as it was named.
  const std::string& Path() const { return path_; }

  // The page shown below the group list (EnvPage::kSettings or kRisk).
  EnvPage Page() const { return page_; }
  // Called on the run's worker thread after each round and at its end; the
  // view wakes its own thread with it. Set before the risk page is shown.
  void SetRiskNotifier(std::function<void()> changed) { notifier_ = std::move(changed); }
  // Where Open report sends the page korvu-sim wrote (on a thread of its
  // own; UpdateRisk opens it once written); none: the report is only
  // written.
  void SetPageOpener(PageOpener* opener) { opener_ = opener; }
  // On the risk page: starts the run for the request as the fields stand
  // when it differs from the one running (cancelling that one), and takes
  // the run's latest figures and progress. The view calls it when notified
  // and, while RiskRunning, every moment or so for the progress.
  void UpdateRisk();
  bool RiskRunning() const { return run_ != nullptr && !run_finished_; }
  // The risk page's request as the fields stand; nullopt, with the reason
  // (Shift-JIS) in *why, when there is none (no group, a refused value, a
  // bankroll, days or races a day out of range).
  std::optional<RiskRequest> RiskRequestNow(std::string* why) const;
  // A text of the risk page, for the figures and the run as UpdateRisk last
  // took them. korvu-sim's command line (kCommand) is for the figures shown,
  // in the encoding the system hands a program its arguments in (UTF-8 on
  // Linux, Shift-JIS on Windows), as RiskCommandText gives it.
  std::string RiskText(EnvOutput output) const;
  // The chart's curve (empty before the first figures) and the bankroll it marks.
  const std::vector<RuinPoint>& RiskCurve() const;
  int64_t RiskBankroll() const;
  // The page Open report writes: beside the settings file.
  std::string RiskReportPath() const;

  // Whether anything is staged or typed that a save would write.
  bool HasUnsaved() const;
  bool Closed() const { return closed_; }
  const SettingsEdit& Edit() const { return *edit_; }

 private:
  static std::size_t Index(EnvField f) { return static_cast<std::size_t>(f); }
  // The group names of the rows: the file's groups that are not removed,
  // then the groups added here.
  std::vector<std::string> GroupNames() const;
  std::string SelectedGroup() const;
  std::string SectionOf(const std::string& group) const;
  // A key's value with the staged change, if any, over the file's.
  std::string Effective(const std::string& section, std::string_view key) const;
  // Fills the fields from the selected group and the options.
  void FillFields();
  void FillGroupFields();
  // Stages the typed values that differ from the effective ones; false when
  // any is refused (its reason is then beside its field).
  bool ApplyGroup(bool balance_only);
  bool ApplyOptions(EnvSetPrompts& prompts);
  bool Stage(EnvField field, std::optional<FieldProblem> problem);
  void ClearProblems();

  void Add();
  void Toggle();
  void Reset(EnvSetPrompts& prompts);
  void Remove(EnvSetPrompts& prompts);
  void Browse(EnvSetPrompts& prompts);
  void History(EnvSetPrompts& prompts);
  void Save(EnvSetPrompts& prompts);
  // Stages again, on the file as read anew, the changes of a refused save
  // (removals, added groups, keys) of every section that no mismatch names.
  void Restage(const std::vector<SettingsEdit::Change>& changes,
               const std::vector<std::string>& removed, const std::vector<std::string>& added,
               const std::vector<CheckedBatch::Mismatch>& moved);
  void Close(EnvSetPrompts& prompts);
  void RiskReport();
  // Cancels the run and waits for its thread.
  void StopRisk();
  // The request of the figures shown: as many seasons as they come from
  // (the run's rounds grow), so that korvu-sim given it prints the same
  // figures. Only with run_request_ and figures_.
  RiskRequest ShownRequest() const;

  Env& env_;
  std::string path_;
  ValueContext context_;
  std::unique_ptr<SettingsModel> model_;
  // What --check finds in the file as read: a group's shown beside its
  // fields, the count of the rest in the message.
  std::vector<Finding> findings_;
  std::unique_ptr<SettingsEdit> edit_;
  std::vector<std::string> added_;  // groups added here, not yet saved
  int selected_ = -1;
  std::array<std::string, static_cast<std::size_t>(EnvField::kCount)> text_, problem_;
  std::string status_;
  bool closed_ = false;

  // The risk page.
  EnvPage page_ = EnvPage::kSettings;
  std::function<void()> notifier_;
  PageOpener* opener_ = nullptr;
  std::unique_ptr<RiskRun> run_;
  std::optional<RiskRequest> run_request_;  // what run_ runs
  std::string risk_why_;                   // why there is no run
  std::optional<RiskFigures> figures_;     // the run's latest, as UpdateRisk took them
  double progress_ = 0;
  bool run_finished_ = false, run_cancelled_ = false;
  std::optional<std::string> run_failure_;
  // Open report: korvu-sim writing the page, on a thread of its own.
  std::thread report_thread_;
  std::atomic<bool> report_done_{false};
  std::string report_path_;
  std::optional<std::string> report_failure_;  // written before report_done_
};

}  // namespace korvu
