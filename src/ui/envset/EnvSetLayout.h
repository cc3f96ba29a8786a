// The layout of the settings window as one declarative table.
//
// Every control of the window is one row: its kind, what it stands for (a
// field of the form, an action, a text the form writes, or a caption), its
// caption, its place and size in pixels at 96 dpi from the top-left corner
// of the client area, its tab order, and the page it belongs to. The group
// list, the message and Save and Close stand on every page; below the list
// the window shows either the settings page (the group's fields, its
// buttons, the options) or the risk page (what the group's settings risk
// over a season), in the same place, as the form says (EnvSetForm::Page). A
// toolkit backend only draws this table, shows the rows of the form's page
// and hides the others, and forwards what the user does to the form
// (EnvSetForm); it adds no control of its own.
// Captions are Shift-JIS bytes. The window uses one font, korvu's own
// proportional face, for every control.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>
#include <string_view>

#include "ui/FormLayout.h"

namespace korvu {

// The values a user edits, as the form keeps them (EnvSetForm::FieldText).
enum class EnvField : int {
  kName, kActive, kType, kPopularity, kPlus, kMinOdd, kMaxstep, kPN,  // the selected group
  kOKStep, kVontaroRead,                                               // the options
  kBankroll, kDays, kRacesPerDay,  // the risk page's season: empty bankroll is the balance
  kCount
};

// What the buttons do.
enum class EnvAction : int {
  kAdd,      // a new group named by the name field
  kApply,    // the group fields into the selected group
  kToggle,   // the selected group on or off
  kReset,    // the selected group's progression back to 0, after asking
  kBalance,  // the balance field alone into the selected group
  kRemove,   // the selected group out of the file, after asking
  kHistory,  // the selected group's history from the journal
  kBrowse,   // a folder chooser for the instruction folder
  kSave,     // everything, through the checked batch (Enter)
  kClose,    // closes, asking first when anything is unsaved (Escape)
  kRisk,        // shows the risk page (and starts its run)
  kSettings,    // back to the settings page
  kRiskCancel,  // stops the risk run; its last figures stay
  kRiskReport,  // writes korvu-sim's HTML report of the risk page and opens it
};

// Which page a control stands on.
enum class EnvPage : std::uint8_t { kAll, kSettings, kRisk };

// The texts the form writes on the risk page (EnvSetForm::RiskText).
enum class EnvOutput : std::uint8_t {
  kNone,
  kSummary,   // in plain words: the chance of ruin, the balances for 5% and 1%
  kAhead, kMedian, kLoss, kLargestStake, kLongestMisses,  // the figures
  kModel,     // the race model the figures come from
  kCommand,   // korvu-sim's command line for the same seasons
  kProgress,  // how far the run is, or why there is none
};

enum class EnvControlKind : std::uint8_t {
  kLabel,    // caption; takes no focus
  kProblem,  // the reason a field's value was refused, beside the field
  kStatus,   // the form's last message, several lines
  kList,     // the groups, one row each, in columns (EnvSetColumns)
  kEdit,     // one line of text: a field
  kCheck,    // a check box: a field that is "True" or "False"
  kChoice,   // a drop-down list of the bet types: a field that is a Type letter
  kButton,   // an action
  kText,     // a text the form writes (output), several lines, wrapped
  kFigure,   // a figure the form writes (output), one line, right-aligned
  kCopy,     // a text the form writes (output) in a read-only box, to select and copy
  kChart,    // the risk page's chart of ruin against the bankroll (RiskChart.h)
};

struct EnvControl {
  EnvControlKind kind;
  std::string_view caption;  // labels, check boxes and buttons
  LayoutRect rect;
  int tab_order = -1;        // controls that take the focus; -1 for the others
  EnvField field = EnvField::kCount;     // edits, check boxes, choices, problems
  EnvAction action = EnvAction::kClose;  // buttons
  bool is_default = false;   // the button that Enter presses
  EnvPage page = EnvPage::kAll;
  EnvOutput output = EnvOutput::kNone;  // texts, figures, copies
};

struct EnvWindowLayout {
  std::string_view caption;
  int client_width = 0, client_height = 0;
  LayoutColor background;
  LayoutFont font;           // every control's
  LayoutColor problem_color; // the reasons beside refused values
};

// A column of the group list: its heading and width in pixels.
struct EnvColumn {
  std::string_view heading;
  int width = 0;
};

// The bet types in the order the choice lists them: the letter on file and
// the name the user reads.
struct EnvBetType {
  std::string_view letter;
  std::string_view name;
};

const EnvWindowLayout& EnvSetWindow();
// Every control; focus moves by tab_order, not by the order of the rows.
std::span<const EnvControl> EnvSetControls();
// The list's columns: name, Active, Type, Popularity, Plus, MinOdd, Maxstep,
// then the progression Step, Total, Bet, Odd, R, PN (EnvSetForm::RowCells).
std::span<const EnvColumn> EnvSetColumns();
// The columns' widths in pixels for the rows as they stand (Shift-JIS
// cells, as EnvSetForm::Rows gives them): each column as wide as the table
// makes it, or wider where its heading or one of its cells, measured in the
// list's face by width_of, needs more, with padding pixels to spare. So the
// widest value of every column is shown whole whatever the face.
// At dpi dots per inch the table's widths are those of Scaled (below).
std::vector<int> FitColumns(const std::vector<std::vector<std::string>>& rows,
                            const std::function<int(std::string_view)>& width_of, int padding,
                            int dpi = kTableDpi);
// The table for a screen of dpi dots per inch, as korvu's window scales its
// own (FormLayout.h): every edge multiplied by dpi / 96 and rounded, so that
// controls that touch at 96 dpi still touch and none that stand apart come
// to overlap; the font's height too. The window's client size and font; a
// control's rectangle, nothing else of it; the columns' edges from the
// list's left, so that they add up to the scaled sum of their widths.
EnvWindowLayout Scaled(const EnvWindowLayout& window, int dpi);
std::vector<EnvControl> Scaled(std::span<const EnvControl> controls, int dpi);
std::vector<EnvColumn> Scaled(std::span<const EnvColumn> columns, int dpi);
// 単勝 T, 複勝 F, 枠連 W, 馬連 U, ワイド K.
std::span<const EnvBetType> EnvBetTypes();
// The bet type's name for a letter; the letter itself when it is none of them.
std::string_view BetTypeName(std::string_view letter);

}  // namespace korvu
