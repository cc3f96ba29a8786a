// TForm1: the main window as data plus handlers.
//
// The form owns the run record and the display fields of the pass. Its three
// handlers are the whole behaviour of the window; a toolkit backend (FormView)
// only draws the layout table and forwards the two button presses and the
// close box. In automatic mode no backend is ever loaded.
#pragma once

#include <functional>
#include <string>

#include "base/CommandLine.h"
#include "base/DisplayFields.h"
#include "base/RunState.h"
#include "ledger/Booking.h"
#include "ui/FormView.h"

namespace korvu {

class Env;

class TForm1 : public FormController {
 public:
  // window_available tells, when asked, whether a window can be shown to
  // confirm the pass; it is asked only in confirm mode.
  TForm1(Env& env, TCommandLine command_line, std::function<bool()> window_available);

  // The start-up computation. Every failure, of the system's own or any
  // other exception, ends it and is shown in the error box; it never leaves.
  void FormCreate();
  // The Execute button: the commit, then Close. Every failure is shown in
  // the error box and the window stays open; it never leaves.
  void ExecuteClick() override;
  // The Cancel button and the close box: Close, nothing written.
  void CancelClick() override;

  // Whether Execute can be pressed: not after a failed start-up.
  bool ExecuteEnabled() const override { return !run_.StartupFailed; }
  bool Closed() const override { return closed_; }
  const std::string& Text(Field field) const override { return fields_.Text(field); }
  // Whether the window is to be shown after creation.
  bool ShowsWindow() const;
  // Whether any failure was shown during the run.
  bool FailureShown() const { return failure_shown_; }

  const TRunState& Run() const { return run_; }
  TRunState& MutableRun() { return run_; }
  const DisplayFields& Fields() const { return fields_; }

 private:
  // Shows the failure being handled (see CurrentFailureMessage); called only
  // inside a catch block.
  void ShowCurrentFailure() noexcept;
  void Close() { closed_ = true; }

  Env& env_;
  TCommandLine command_line_;
  std::function<bool()> window_available_;
  TRunState run_;
  DisplayFields fields_;
  PassLedger book_;
  bool closed_ = false;
  bool failure_shown_ = false;
};

}  // namespace korvu
