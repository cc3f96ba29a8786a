/*
 * Builds the window's controls, list columns and bet types as compile-time tables in 96 dpi pixels
 * and hands them out read-only. Small constexpr helpers turn a row number, field or action into a
 * full table entry, so spacing and unused members are settled in one place. The Scaled overloads
 * derive a table for another screen, while FitColumns scales the list's columns itself and then
 * widens them to their text. Scaling works on copies and assumes 96 dpi input, so it must start
 * from the original tables: passing in an earlier result would apply the factor twice.
 */
#include "ui/envset/EnvSetLayout.h"

#include <algorithm>
#include <array>

#include "ui/envset/EnvSetWindowTexts.h"

namespace korvu {
namespace {

using K = EnvControlKind;
using F = EnvField;
using A = EnvAction;

// The controls reach x 772 and y 592 at most, which leaves an 8 pixel margin inside this client
// area. A control placed further out needs a larger window here.
constexpr EnvWindowLayout kWindow = {
    envwin::kWindowCaption, 780, 600, LayoutColor::Of(LayoutColor::System::kButtonFace),
    LayoutFont{kFaceMsPGothic, 12, LayoutColor::Of(LayoutColor::System::kWindowText)},
    LayoutColor::Rgb(192, 0, 0)};

// The group's fields: a caption at x 8, the field at x 184, the reason of a
// refused value beside it at x 312, one row every 26 pixels from y 184.
constexpr int kFieldX = 184, kFieldWidth = 120, kProblemX = 312, kProblemWidth = 460;
// Row(7) is 366, so the last field ends at y 386, ten pixels above the buttons at 396. A further
// row would start at 392 and run into them.
constexpr int Row(int n) { return 184 + 26 * n; }

// Callers pass the y of the field, not of the text: the 2 pixel drop centres the 16 pixel caption
// on a 20 pixel field.
constexpr EnvControl Caption(std::string_view text, int y) {
  return {K::kLabel, text, {8, y + 2, 172, 16}};
}
// The action keeps its default, kClose, which means nothing outside a button, so the kind has to
// be checked before the action is read.
constexpr EnvControl Field(K kind, F field, int y, int tab, int width = kFieldWidth) {
  return {kind, "", {kFieldX, y, width, 20}, tab, field};
}
// The caller gives the rectangle because the options leave the common column: the reason for
// kOKStep starts at x 368, and the one for kVontaroRead stands below its field.
constexpr EnvControl Problem(F field, LayoutRect rect) { return {K::kProblem, "", rect, -1, field}; }
// The page stays kAll unless the result is wrapped in OnSettings; Save and Close are left
// unwrapped and so stand on both pages.
constexpr EnvControl Button(A action, std::string_view text, LayoutRect rect, int tab,
                            bool is_default = false) {
  return {K::kButton, text, rect, tab, F::kCount, action, is_default};
}

// A control of the settings page.
constexpr EnvControl OnSettings(EnvControl c) {
  c.page = EnvPage::kSettings;
  return c;
}
// A control of the risk page: a caption, a field, a button, or a text, a
// figure or a copy that the form writes.
constexpr EnvControl RiskCaption(std::string_view text, LayoutRect rect) {
  // The values are positional, here and in the helpers below, so a member added to EnvControl
  // ahead of page or output would shift them. kCount, kClose and false only fill the places in
  // between.
  return {K::kLabel, text, rect, -1, F::kCount, A::kClose, false, EnvPage::kRisk};
}
constexpr EnvControl RiskField(F field, LayoutRect rect, int tab) {
  return {K::kEdit, "", rect, tab, field, A::kClose, false, EnvPage::kRisk};
}
constexpr EnvControl RiskButton(A action, std::string_view text, LayoutRect rect, int tab) {
  return {K::kButton, text, rect, tab, F::kCount, action, false, EnvPage::kRisk};
}
// The chart passes kNone as its output, since it is drawn from EnvSetForm::RiskCurve and not from
// a text. Of these controls only the kCopy box gets a tab position.
constexpr EnvControl RiskOutput(K kind, EnvOutput output, LayoutRect rect, int tab = -1) {
  return {kind, "", rect, tab, F::kCount, A::kClose, false, EnvPage::kRisk, output};
}
// The risk page's figures: a caption at x 8, the figure right-aligned
// beside it, one row every 20 pixels from y 296.
constexpr int FigureRow(int n) { return 296 + 20 * n; }
// The caption ends at x 202 and the figure spans 204 to 352, short of the chart at 360. Row 4
// starts at y 376, so the last figure ends at 392, above the report button at 404.
constexpr EnvControl FigureCaption(std::string_view text, int n) {
  return RiskCaption(text, {8, FigureRow(n), 194, 16});
}
constexpr EnvControl Figure(EnvOutput output, int n) {
  return RiskOutput(K::kFigure, output, {204, FigureRow(n), 148, 16});
}

// Tab positions form one sequence over both pages: 0 for the list, 1 to 19 for the settings page,
// 20 to 26 for the risk page, then 30 and 31 for Save and Close. The pages' rectangles overlap, so
// a moved control has to be checked against its own page and the kAll entries only.
constexpr auto kControls = std::to_array<EnvControl>({
    {K::kLabel, envwin::kGroupsCaption, {8, 6, 300, 16}},
    {K::kList, "", {8, 24, 764, 150}, 0},

    // The settings page.
    OnSettings(Caption(envwin::kLabelName, Row(0))),
    OnSettings(Field(K::kEdit, F::kName, Row(0), 1)),
    OnSettings(Problem(F::kName, {kProblemX, Row(0) + 2, kProblemWidth, 16})),
    OnSettings(Caption(envwin::kLabelActive, Row(1))),
    OnSettings({K::kCheck, envwin::kCheckActive, {kFieldX, Row(1), kFieldWidth, 20}, 2, F::kActive}),
    OnSettings(Problem(F::kActive, {kProblemX, Row(1) + 2, kProblemWidth, 16})),
    OnSettings(Caption(envwin::kLabelType, Row(2))),
    OnSettings(Field(K::kChoice, F::kType, Row(2), 3)),
    OnSettings(Problem(F::kType, {kProblemX, Row(2) + 2, kProblemWidth, 16})),
    OnSettings(Caption(envwin::kLabelPopularity, Row(3))),
    OnSettings(Field(K::kEdit, F::kPopularity, Row(3), 4)),
    OnSettings(Problem(F::kPopularity, {kProblemX, Row(3) + 2, kProblemWidth, 16})),
    OnSettings(Caption(envwin::kLabelPlus, Row(4))),
    OnSettings(Field(K::kEdit, F::kPlus, Row(4), 5)),
    OnSettings(Problem(F::kPlus, {kProblemX, Row(4) + 2, kProblemWidth, 16})),
    OnSettings(Caption(envwin::kLabelMinOdd, Row(5))),
    OnSettings(Field(K::kEdit, F::kMinOdd, Row(5), 6)),
    OnSettings(Problem(F::kMinOdd, {kProblemX, Row(5) + 2, kProblemWidth, 16})),
    OnSettings(Caption(envwin::kLabelMaxstep, Row(6))),
    OnSettings(Field(K::kEdit, F::kMaxstep, Row(6), 7)),
    OnSettings(Problem(F::kMaxstep, {kProblemX, Row(6) + 2, kProblemWidth, 16})),
    OnSettings(Caption(envwin::kLabelPN, Row(7))),
    OnSettings(Field(K::kEdit, F::kPN, Row(7), 8)),
    OnSettings(Problem(F::kPN, {kProblemX, Row(7) + 2, kProblemWidth, 16})),

    OnSettings(Button(A::kAdd, envwin::kButtonAdd, {8, 396, 100, 24}, 9)),
    OnSettings(Button(A::kApply, envwin::kButtonApply, {112, 396, 100, 24}, 10)),
    OnSettings(Button(A::kToggle, envwin::kButtonToggle, {216, 396, 110, 24}, 11)),
    OnSettings(Button(A::kReset, envwin::kButtonReset, {330, 396, 120, 24}, 12)),
    OnSettings(Button(A::kBalance, envwin::kButtonBalance, {454, 396, 130, 24}, 13)),
    OnSettings(Button(A::kRemove, envwin::kButtonRemove, {588, 396, 92, 24}, 14)),
    OnSettings(Button(A::kHistory, envwin::kButtonHistory, {684, 396, 88, 24}, 15)),

    OnSettings({K::kLabel, envwin::kOptionsCaption, {8, 432, 300, 16}}),
    OnSettings(Caption(envwin::kLabelOKStep, 452)),
    // The box's caption is longer than the fields are wide: the reason
    // stands further right.
    OnSettings({K::kCheck, envwin::kCheckOKStep, {kFieldX, 452, 176, 20}, 16, F::kOKStep}),
    OnSettings(Problem(F::kOKStep, {368, 454, 404, 16})),
    OnSettings(Caption(envwin::kLabelVontaroRead, 478)),
    OnSettings(Field(K::kEdit, F::kVontaroRead, 478, 17, 300)),
    OnSettings(Button(A::kBrowse, envwin::kButtonBrowse, {490, 476, 120, 24}, 18)),
    OnSettings(Problem(F::kVontaroRead, {kFieldX, 502, 588, 16})),
    OnSettings(Button(A::kRisk, envwin::kButtonRisk, {580, 528, 192, 28}, 19)),

    // The risk page, in the same place: the season asked about, the
    // answer in plain words, the figures beside the chart, the report and
    // korvu-sim's command line under them, the model, how far the run is.
    RiskCaption(envwin::kLabelBankroll, {8, 186, 92, 16}),
    RiskField(F::kBankroll, {102, 184, 90, 20}, 20),
    RiskCaption(envwin::kBankrollHint, {198, 186, 164, 16}),
    RiskCaption(envwin::kLabelDays, {366, 186, 70, 16}),
    RiskField(F::kDays, {438, 184, 56, 20}, 21),
    RiskCaption(envwin::kLabelRacesPerDay, {502, 186, 166, 16}),
    RiskField(F::kRacesPerDay, {670, 184, 46, 20}, 22),
    RiskOutput(K::kText, EnvOutput::kSummary, {8, 210, 764, 82}),
    FigureCaption(envwin::kFigureAhead, 0),
    Figure(EnvOutput::kAhead, 0),
    FigureCaption(envwin::kFigureMedian, 1),
    Figure(EnvOutput::kMedian, 1),
    FigureCaption(envwin::kFigureLoss, 2),
    Figure(EnvOutput::kLoss, 2),
    FigureCaption(envwin::kFigureLargestStake, 3),
    Figure(EnvOutput::kLargestStake, 3),
    FigureCaption(envwin::kFigureLongestMisses, 4),
    Figure(EnvOutput::kLongestMisses, 4),
    RiskOutput(K::kChart, EnvOutput::kNone, {360, 294, 412, 138}),
    RiskButton(A::kRiskReport, envwin::kButtonReport, {8, 404, 150, 24}, 23),
    RiskOutput(K::kCopy, EnvOutput::kCommand, {164, 406, 188, 20}, 24),
    RiskOutput(K::kText, EnvOutput::kModel, {8, 436, 764, 64}),
    RiskOutput(K::kText, EnvOutput::kProgress, {8, 504, 660, 16}),
    RiskButton(A::kRiskCancel, envwin::kButtonCancel, {680, 500, 92, 24}, 25),
    RiskButton(A::kSettings, envwin::kButtonSettings, {580, 528, 192, 28}, 26),

    {K::kStatus, "", {8, 526, 560, 66}},
    Button(A::kSave, envwin::kButtonSave, {580, 564, 92, 28}, 30, true),
    Button(A::kClose, envwin::kButtonClose, {680, 564, 92, 28}, 31),
});

// A cell belongs to a column by position alone, so a change of order here must be matched in the
// rows the form builds. The widths add up to 700 of the list's 764 pixels.
constexpr auto kColumns = std::to_array<EnvColumn>({
    {envwin::kColName, 80}, {envwin::kColActive, 40}, {envwin::kColType, 52},
    {envwin::kColPopularity, 36}, {envwin::kColPlus, 56}, {envwin::kColMinOdd, 52},
    {envwin::kColMaxstep, 56}, {envwin::kColStep, 40}, {envwin::kColTotal, 72},
    {envwin::kColBet, 64}, {envwin::kColOdd, 44}, {envwin::kColR, 28}, {envwin::kColPN, 80},
});

constexpr auto kBetTypes = std::to_array<EnvBetType>({
    {"T", envwin::kTanshou}, {"F", envwin::kFukushou}, {"W", envwin::kWakuren},
    {"U", envwin::kUmaren}, {"K", envwin::kWide},
});

}  // namespace

// These four return views of static tables, which stay valid for the whole run of the program.
const EnvWindowLayout& EnvSetWindow() { return kWindow; }
std::span<const EnvControl> EnvSetControls() { return kControls; }
std::span<const EnvColumn> EnvSetColumns() { return kColumns; }
std::span<const EnvBetType> EnvBetTypes() { return kBetTypes; }

EnvWindowLayout Scaled(const EnvWindowLayout& window, int dpi) {
  EnvWindowLayout scaled = window;
  scaled.client_width = ScaledLength(window.client_width, dpi);
  scaled.client_height = ScaledLength(window.client_height, dpi);
  scaled.font = Scaled(window.font, dpi);
  return scaled;
}

std::vector<EnvControl> Scaled(std::span<const EnvControl> controls, int dpi) {
  std::vector<EnvControl> scaled(controls.begin(), controls.end());
  for (EnvControl& c : scaled) c.rect = Scaled(c.rect, dpi);
  return scaled;
}

std::vector<EnvColumn> Scaled(std::span<const EnvColumn> columns, int dpi) {
  std::vector<EnvColumn> scaled(columns.begin(), columns.end());
  int left = 0;  // the column's left edge in the table
  for (EnvColumn& c : scaled) {
    // Edges are scaled, not widths, so rounding errors do not add up. The Bet column runs from 484
    // to 548: at 112 dpi the edges become 565 and 639, a width of 74, where 64 scaled alone would
    // round to 75.
    const int right = left + c.width;
    c.width = ScaledLength(right, dpi) - ScaledLength(left, dpi);
    // The unscaled edge is carried on; carrying the scaled one would scale it again for the next
    // column.
    left = right;
  }
  return scaled;
}

std::vector<int> FitColumns(const std::vector<std::vector<std::string>>& rows,
                            const std::function<int(std::string_view)>& width_of, int padding,
                            int dpi) {
  std::vector<int> widths;
  for (const EnvColumn& column : Scaled(kColumns, dpi)) {
    // The heading is measured even when there are no rows, so width_of must hold a callable. Both
    // its result and padding are used unscaled and must already be in pixels at dpi.
    widths.push_back(std::max(column.width, width_of(column.heading) + padding));
  }
  for (const std::vector<std::string>& row : rows) {
    // Both bounds matter: a short row leaves the remaining columns as they are, and cells beyond
    // the last column are ignored.
    for (std::size_t i = 0; i < row.size() && i < widths.size(); ++i) {
      // Widths only grow. A column at 40 with padding 8 stays at 40 for a cell measuring 30, and
      // becomes 53 for one measuring 45.
      widths[i] = std::max(widths[i], width_of(row[i]) + padding);
    }
  }
  return widths;
}

// The match is exact and case-sensitive: "T" gives its name, while "t" or an empty value comes
// back unchanged.
std::string_view BetTypeName(std::string_view letter) {
  for (const EnvBetType& t : kBetTypes) {
    if (t.letter == letter) return t.name;
  }
  // This view refers to the caller's own characters, so the result must not outlive the string
  // passed in.
  return letter;
}

}  // namespace korvu
