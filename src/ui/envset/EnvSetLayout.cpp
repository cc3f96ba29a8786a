#include "ui/envset/EnvSetLayout.h"

#include <algorithm>
#include <array>

#include "ui/envset/EnvSetWindowTexts.h"

namespace korvu {
namespace {

using K = EnvControlKind;
using F = EnvField;
using A = EnvAction;

constexpr EnvWindowLayout kWindow = {
    envwin::kWindowCaption, 780, 600, LayoutColor::Of(LayoutColor::System::kButtonFace),
    LayoutFont{kFaceMsPGothic, 12, LayoutColor::Of(LayoutColor::System::kWindowText)},
    LayoutColor::Rgb(192, 0, 0)};

// The group's fields: a caption at x 8, the field at x 184, the reason of a
// refused value beside it at x 312, one row every 26 pixels from y 184.
constexpr int kFieldX = 184, kFieldWidth = 120, kProblemX = 312, kProblemWidth = 460;
constexpr int Row(int n) { return 184 + 26 * n; }

constexpr EnvControl Caption(std::string_view text, int y) {
  return {K::kLabel, text, {8, y + 2, 172, 16}};
}
constexpr EnvControl Field(K kind, F field, int y, int tab, int width = kFieldWidth) {
  return {kind, "", {kFieldX, y, width, 20}, tab, field};
}
constexpr EnvControl Problem(F field, LayoutRect rect) { return {K::kProblem, "", rect, -1, field}; }
constexpr EnvControl Button(A action, std::string_view text, LayoutRect rect, int tab,
                            bool is_default = false) {
  return {K::kButton, text, rect, tab, F::kCount, action, is_default};
}

constexpr auto kControls = std::to_array<EnvControl>({
    {K::kLabel, envwin::kGroupsCaption, {8, 6, 300, 16}},
    {K::kList, "", {8, 24, 764, 150}, 0},

    Caption(envwin::kLabelName, Row(0)),
    Field(K::kEdit, F::kName, Row(0), 1),
    Problem(F::kName, {kProblemX, Row(0) + 2, kProblemWidth, 16}),
    Caption(envwin::kLabelActive, Row(1)),
    {K::kCheck, envwin::kCheckActive, {kFieldX, Row(1), kFieldWidth, 20}, 2, F::kActive},
    Problem(F::kActive, {kProblemX, Row(1) + 2, kProblemWidth, 16}),
    Caption(envwin::kLabelType, Row(2)),
    Field(K::kChoice, F::kType, Row(2), 3),
    Problem(F::kType, {kProblemX, Row(2) + 2, kProblemWidth, 16}),
    Caption(envwin::kLabelPopularity, Row(3)),
    Field(K::kEdit, F::kPopularity, Row(3), 4),
    Problem(F::kPopularity, {kProblemX, Row(3) + 2, kProblemWidth, 16}),
    Caption(envwin::kLabelPlus, Row(4)),
    Field(K::kEdit, F::kPlus, Row(4), 5),
    Problem(F::kPlus, {kProblemX, Row(4) + 2, kProblemWidth, 16}),
    Caption(envwin::kLabelMinOdd, Row(5)),
    Field(K::kEdit, F::kMinOdd, Row(5), 6),
    Problem(F::kMinOdd, {kProblemX, Row(5) + 2, kProblemWidth, 16}),
    Caption(envwin::kLabelMaxstep, Row(6)),
    Field(K::kEdit, F::kMaxstep, Row(6), 7),
    Problem(F::kMaxstep, {kProblemX, Row(6) + 2, kProblemWidth, 16}),
    Caption(envwin::kLabelPN, Row(7)),
    Field(K::kEdit, F::kPN, Row(7), 8),
    Problem(F::kPN, {kProblemX, Row(7) + 2, kProblemWidth, 16}),

    Button(A::kAdd, envwin::kButtonAdd, {8, 396, 100, 24}, 9),
    Button(A::kApply, envwin::kButtonApply, {112, 396, 100, 24}, 10),
    Button(A::kToggle, envwin::kButtonToggle, {216, 396, 110, 24}, 11),
    Button(A::kReset, envwin::kButtonReset, {330, 396, 120, 24}, 12),
    Button(A::kBalance, envwin::kButtonBalance, {454, 396, 130, 24}, 13),
    Button(A::kRemove, envwin::kButtonRemove, {588, 396, 92, 24}, 14),
    Button(A::kHistory, envwin::kButtonHistory, {684, 396, 88, 24}, 15),

    {K::kLabel, envwin::kOptionsCaption, {8, 432, 300, 16}},
    Caption(envwin::kLabelOKStep, 452),
    {K::kCheck, envwin::kCheckOKStep, {kFieldX, 452, kFieldWidth, 20}, 16, F::kOKStep},
    Problem(F::kOKStep, {kProblemX, 454, kProblemWidth, 16}),
    Caption(envwin::kLabelVontaroRead, 478),
    Field(K::kEdit, F::kVontaroRead, 478, 17, 300),
    Button(A::kBrowse, envwin::kButtonBrowse, {490, 476, 120, 24}, 18),
    Problem(F::kVontaroRead, {kFieldX, 502, 588, 16}),

    {K::kStatus, "", {8, 526, 560, 66}},
    Button(A::kSave, envwin::kButtonSave, {580, 564, 92, 28}, 19, true),
    Button(A::kClose, envwin::kButtonClose, {680, 564, 92, 28}, 20),
});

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

const EnvWindowLayout& EnvSetWindow() { return kWindow; }
std::span<const EnvControl> EnvSetControls() { return kControls; }
std::span<const EnvColumn> EnvSetColumns() { return kColumns; }
std::span<const EnvBetType> EnvBetTypes() { return kBetTypes; }

std::vector<int> FitColumns(const std::vector<std::vector<std::string>>& rows,
                            const std::function<int(std::string_view)>& width_of, int padding) {
  std::vector<int> widths;
  for (const EnvColumn& column : kColumns) {
    widths.push_back(std::max(column.width, width_of(column.heading) + padding));
  }
  for (const std::vector<std::string>& row : rows) {
    for (std::size_t i = 0; i < row.size() && i < widths.size(); ++i) {
      widths[i] = std::max(widths[i], width_of(row[i]) + padding);
    }
  }
  return widths;
}

std::string_view BetTypeName(std::string_view letter) {
  for (const EnvBetType& t : kBetTypes) {
    if (t.letter == letter) return t.name;
  }
  return letter;
}

}  // namespace korvu
