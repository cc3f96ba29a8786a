/*
 * Holds the main window as compile-time constants and does the pixel arithmetic for drawing it.
 * The rows from Form1Controls can go through Scaled for the screen's dpi and then to LabelRoom,
 * whose line height and client size must be in the same pixels as the rows. Scaling returns
 * copies, so the table itself stays at 96 dpi. System colours stay symbolic in the rows until a
 * backend or WithDefaultSystemColor resolves them.
 */
#include "ui/FormLayout.h"

#include <array>
#include <cstdint>

#include "KorvuVersion.h"

namespace korvu {

namespace {

using System = LayoutColor::System;

constexpr LayoutColor kWindowColor = LayoutColor::Rgb(107, 142, 35);
constexpr LayoutColor kYellow = LayoutColor::Rgb(255, 255, 0);
constexpr LayoutColor kAqua = LayoutColor::Rgb(0, 255, 255);
constexpr LayoutColor kLime = LayoutColor::Rgb(0, 255, 0);
constexpr LayoutColor kMoneyGreen = LayoutColor::Rgb(192, 220, 192);
// From here on the colours are symbolic, with r, g and b at 0: Value() would give black for each
// of them until it is resolved.
constexpr LayoutColor k3DLight = LayoutColor::Of(System::k3DLight);
constexpr LayoutColor kInfoBk = LayoutColor::Of(System::kInfoBackground);
constexpr LayoutColor kHighlightText = LayoutColor::Of(System::kHighlightText);
constexpr LayoutColor kWindowText = LayoutColor::Of(System::kWindowText);
constexpr LayoutColor kButtonFace = LayoutColor::Of(System::kButtonFace);

constexpr LayoutFont kDefaultFont{kFaceMsPGothic, 12, kWindowText};

// The tab order of -1 makes CreationOrder put labels behind the controls that take the focus.
constexpr LayoutControl Label(std::string_view name, std::string_view caption, int left, int top,
                              int width, int height, int char_height, Field field) {
  return LayoutControl{ControlKind::kLabel,
                       name,
                       caption,
                       {left, top, width, height},
                       {kFaceMsPGothic, char_height, kYellow},
                       kWindowColor,
                       -1,
                       field,
                       ButtonAction::kNone};
}

// The caption stays empty because the text comes from the display field. The edit boxes hold the
// tab orders 2 to 25, each once and not in table order, so a new box needs a number not yet taken.
constexpr LayoutControl Edit(Field field, std::string_view name, int left, int top, int width,
                             int height, LayoutColor background, int tab_order,
                             LayoutFont font = kDefaultFont) {
  return LayoutControl{ControlKind::kEdit, name,      {},    {left, top, width, height},
                       font,               background, tab_order, field, ButtonAction::kNone};
}

// The buttons hold tab orders 0 and 1, so Execute comes first. Field::Edit_g is a mere filler
// here: check a row's kind before reading its field.
constexpr LayoutControl Button(std::string_view name, std::string_view caption, int left, int top,
                               int width, int height, LayoutFont font, int tab_order,
                               ButtonAction action) {
  return LayoutControl{ControlKind::kButton, name,       caption,   {left, top, width, height},
                       font,                 kButtonFace, tab_order, Field::Edit_g, action};
}

// The size includes the frame and title bar. The controls reach 524 pixels across (Label23: 472 +
// 52) and 217 down (Execute: 184 + 33), which leaves 12 and 41 pixels; a control placed further
// out needs a larger window.
constexpr WindowLayout kForm1{
    "Form1", "Korvu version " KORVU_VERSION_TEXT, 536, 258, kWindowColor, kDefaultFont, true,
};

// Captions in Shift-JIS; the UTF-8 reading stands beside each Japanese one.
constexpr std::array kControls{
    Label("Label1", "$g", 8, 8, 15, 16, 16, Field::Edit_g),
    Label("Label2", "$j", 64, 8, 12, 16, 16, Field::Edit_j),
    Label("Label3", "$J", 120, 8, 17, 16, 16, Field::Edit_JJ),
    Label("Label19", "Type", 152, 8, 27, 13, 13, Field::Edit_Type),
    // "人気"
    Label("Label20", "\x90\x6C\x8B\x43", 200, 8, 26, 13, 13, Field::Edit_Popu),
    Label("Label21", "minOdd", 240, 8, 41, 13, 13, Field::Edit_mOdd),
    Label("Label6", "$h", 288, 8, 16, 16, 16, Field::Edit_h),
    // "判定前Total"
    Label("Label8", "\x94\xBB\x92\xE8\x91\x4F" "Total", 376, 8, 68, 13, 13, Field::Edit_Total1),
    Label("Label22", "maxStep", 472, 8, 48, 13, 13, Field::Edit_maxStep),
    // "判定"
    Label("Label9", "\x94\xBB\x92\xE8", 8, 48, 26, 13, 13, Field::Edit_han),
    Label("Label7", "$R", 88, 48, 18, 16, 16, Field::Edit_RR),
    // "前回Odd"
    Label("Label11", "\x91\x4F\x89\xF1" "Odd", 120, 48, 47, 13, 13, Field::Edit_preOdd),
    // "前回Bet"
    Label("Label12", "\x91\x4F\x89\xF1" "Bet", 200, 48, 46, 13, 13, Field::Edit_preBet),
    // "配当"
    Label("Label10", "\x94\x7A\x93\x96", 288, 48, 26, 13, 13, Field::Edit_hai),
    // "判定後Total"
    Label("Label15", "\x94\xBB\x92\xE8\x8C\xE3" "Total", 376, 48, 68, 13, 13, Field::Edit_Total2),
    Label("Label17", "Step", 472, 48, 26, 13, 13, Field::Edit_Step),
    Label("Label5", "$T", 8, 88, 17, 16, 16, Field::Edit_T),
    Label("Label4", "$r", 88, 88, 14, 16, 16, Field::Edit_r),
    // "今回Odd"
    Label("Label14", "\x8D\xA1\x89\xF1" "Odd", 120, 88, 47, 13, 13, Field::Edit_nextOdd),
    // "今回Bet"
    Label("Label13", "\x8D\xA1\x89\xF1" "Bet", 200, 88, 46, 13, 13, Field::Edit_nextBet),
    Label("Label18", "Plus", 288, 88, 28, 16, 16, Field::Edit_Plus),
    // "実行後Total"
    Label("Label16", "\x8E\xC0\x8D\x73\x8C\xE3" "Total", 376, 88, 68, 13, 13, Field::Edit_Total3),
    Label("Label23", "NextStep", 472, 88, 52, 13, 13, Field::Edit_nStep),
    // "収支"
    Label("Label24", "\x8E\xFB\x8E\x78", 8, 128, 26, 13, 13, Field::Edit_PN),

    Edit(Field::Edit_g, "Edit_g", 24, 8, 33, 37, kAqua, 2, {kFaceMsPGothic, 29, kWindowText}),
    Edit(Field::Edit_j, "Edit_j", 64, 24, 49, 20, kLime, 3),
    Edit(Field::Edit_JJ, "Edit_JJ", 120, 24, 25, 20, kLime, 4),
    Edit(Field::Edit_Type, "Edit_Type", 152, 24, 41, 20, kLime, 20),
    Edit(Field::Edit_Popu, "Edit_Popu", 200, 24, 33, 20, kLime, 21, {kFaceMsPGothic, 12, kWindowText}),
    Edit(Field::Edit_mOdd, "Edit_mOdd", 240, 24, 41, 20, kMoneyGreen, 22),
    Edit(Field::Edit_h, "Edit_h", 288, 24, 73, 20, k3DLight, 5),
    Edit(Field::Edit_Total1, "Edit_Total1", 376, 24, 89, 20, k3DLight, 6),
    Edit(Field::Edit_maxStep, "Edit_maxStep", 472, 24, 41, 20, k3DLight, 23),
    Edit(Field::Edit_han, "Edit_han", 8, 64, 73, 20, kInfoBk, 10),
    Edit(Field::Edit_RR, "Edit_RR", 88, 64, 25, 20, kInfoBk, 7),
    Edit(Field::Edit_preOdd, "Edit_preOdd", 120, 64, 73, 20, kInfoBk, 8),
    Edit(Field::Edit_preBet, "Edit_preBet", 200, 64, 81, 20, kInfoBk, 9),
    Edit(Field::Edit_hai, "Edit_hai", 288, 64, 65, 20, kInfoBk, 11),
    Edit(Field::Edit_Total2, "Edit_Total2", 376, 64, 89, 20, kInfoBk, 12),
    Edit(Field::Edit_Step, "Edit_Step", 472, 64, 41, 20, k3DLight, 13),
    Edit(Field::Edit_T, "Edit_T", 8, 104, 73, 20, kYellow, 14),
    Edit(Field::Edit_r, "Edit_r", 88, 104, 25, 20, kYellow, 15),
    Edit(Field::Edit_nextOdd, "Edit_nextOdd", 120, 104, 73, 20, kYellow, 16),
    Edit(Field::Edit_nextBet, "Edit_nextBet", 200, 104, 81, 20, kYellow, 17),
    Edit(Field::Edit_Plus, "Edit_Plus", 288, 104, 81, 20, kMoneyGreen, 19),
    Edit(Field::Edit_Total3, "Edit_Total3", 376, 104, 81, 20, kYellow, 18),
    Edit(Field::Edit_nStep, "Edit_nStep", 472, 104, 41, 20, k3DLight, 24),
    Edit(Field::Edit_PN, "Edit_PN", 8, 144, 73, 20, kHighlightText, 25),

    Button("Execute", "Execute", 8, 184, 409, 33, {kFaceMsMincho, 21, kWindowText}, 0,
           ButtonAction::kExecute),
    Button("Cancel", "Cancel", 288, 144, 129, 33, {kFaceMsGothic, 21, kWindowText}, 1,
           ButtonAction::kCancel),

    LayoutControl{ControlKind::kImage, "Image1", {}, {432, 136, 81, 81}, kDefaultFont,
                  kWindowColor, -1, Field::Edit_g, ButtonAction::kNone},
};

}  // namespace

// The result has System::kNone in every case, so Value() may be used on it. The switch has no
// default label, which lets a compiler warn when a new system colour has no case here.
LayoutColor WithDefaultSystemColor(LayoutColor color) {
  switch (color.system) {
    case System::kNone: return color;
    case System::k3DLight: return LayoutColor::Rgb(227, 227, 227);
    case System::kInfoBackground: return LayoutColor::Rgb(255, 255, 225);
    case System::kHighlightText: return LayoutColor::Rgb(255, 255, 255);
    case System::kWindowText: return LayoutColor::Rgb(0, 0, 0);
    case System::kButtonFace: return LayoutColor::Rgb(240, 240, 240);
  }
  return LayoutColor::Rgb(0, 0, 0);
}

const WindowLayout& Form1Window() { return kForm1; }

namespace {

// Both spans are half-open, so controls that merely touch do not overlap: rows 8 to 24 and a box
// whose top is 24 give 24 < 24, false.
bool Overlap(int a, int a_length, int b, int b_length) {
  return a < b + b_length && b < a + a_length;
}

}  // namespace

int ScaledLength(int length, int dpi) {
  // The product is taken in 64 bits so that a large length times dpi cannot overflow an int.
  const int64_t scaled = int64_t{length} * dpi;
  const int64_t half = kTableDpi / 2;
  // Integer division drops the fraction towards zero, so a negative length is negated, rounded and
  // negated back. At 120 dpi a length of 2 gives (240 + 48) / 96 = 3, and -2 gives -3.
  return static_cast<int>(scaled >= 0 ? (scaled + half) / kTableDpi : -((-scaled + half) / kTableDpi));
}

LayoutRect Scaled(const LayoutRect& rect, int dpi) {
  // The edges are scaled, not the sizes, so that controls that touch in the
  // table still touch.
  const int left = ScaledLength(rect.left, dpi), top = ScaledLength(rect.top, dpi);
  // A width is the difference of two rounded edges. At 120 dpi, left 2 and width 2 give edges 3
  // and 5, so width 2; scaling the width alone would give 3 and run into a neighbour that starts
  // at 5. Equal widths may therefore differ by a pixel.
  return LayoutRect{left, top, ScaledLength(rect.left + rect.width, dpi) - left,
                    ScaledLength(rect.top + rect.height, dpi) - top};
}

LayoutFont Scaled(const LayoutFont& font, int dpi) {
  LayoutFont scaled = font;
  scaled.height = ScaledLength(font.height, dpi);
  return scaled;
}

WindowLayout Scaled(const WindowLayout& window, int dpi) {
  WindowLayout scaled = window;
  scaled.outer_width = ScaledLength(window.outer_width, dpi);
  scaled.outer_height = ScaledLength(window.outer_height, dpi);
  scaled.font = Scaled(window.font, dpi);
  return scaled;
}

// Row order and tab orders are kept, so an index into the table also fits the result. Names,
// captions and faces are views of the same bytes as before. Start from the 96 dpi rows each time:
// scaling a scaled copy multiplies the factors.
std::vector<LayoutControl> Scaled(std::span<const LayoutControl> controls, int dpi) {
  std::vector<LayoutControl> scaled(controls.begin(), controls.end());
  for (LayoutControl& c : scaled) {
    c.rect = Scaled(c.rect, dpi);
    c.font = Scaled(c.font, dpi);
  }
  return scaled;
}

// The right limit is found first, because the search downwards looks only at the columns that
// remain. For Label1 at (8, 8) with line_h 16, Edit_g limits the right side to 24; below columns 8
// to 24 the nearest control is Label9 at 48, so the room is 16 wide and 40 high.
LayoutRect LabelRoom(std::span<const LayoutControl> controls, const LayoutControl& label,
                     int line_h, int client_w, int client_h) {
  const LayoutRect& r = label.rect;
  int right = client_w, bottom = client_h;
  for (const LayoutControl& other : controls) {
    const LayoutRect& o = other.rect;
    if (&other == &label) continue;
    // Only a control that starts right of the label's own left edge can narrow the room. Comparing
    // with the current right keeps the nearest one, whatever the order of the rows.
    if (o.left > r.left && o.left < right && Overlap(r.top, line_h, o.top, o.height)) {
      right = o.left;
    }
  }
  for (const LayoutControl& other : controls) {
    const LayoutRect& o = other.rect;
    if (&other == &label) continue;
    if (o.top > r.top && o.top < bottom && Overlap(r.left, right - r.left, o.left, o.width)) {
      bottom = o.top;
    }
  }
  return LayoutRect{r.left, r.top, right - r.left, bottom - r.top};
}

std::span<const LayoutControl> Form1Controls() { return kControls; }

}  // namespace korvu
