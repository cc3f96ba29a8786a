// The layout table of Form1 against the window as the system defines it:
// every control present once, with its caption, position, size, font,
// colours, tab order and the field it shows.
#include "ui/FormLayout.h"

#include "KorvuVersion.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace korvu {
namespace {

using System = LayoutColor::System;

// The colours and faces below are the expected values. They are written out here rather than read
// from the layout table, so a change in the table shows up as a failed check. kYellow serves
// twice: as the text colour of the labels and as the background of four edit boxes.
const LayoutColor kYellow = LayoutColor::Rgb(255, 255, 0);
const LayoutColor kAqua = LayoutColor::Rgb(0, 255, 255);
const LayoutColor kLime = LayoutColor::Rgb(0, 255, 0);
const LayoutColor kMoneyGreen = LayoutColor::Rgb(192, 220, 192);
// These four name a system colour instead of giving an RGB value; SystemColorsResolveToFixedValues
// checks that each can be turned into a fixed one.
const LayoutColor k3DLight = LayoutColor::Of(System::k3DLight);
const LayoutColor kInfo = LayoutColor::Of(System::kInfoBackground);
const LayoutColor kHighlightText = LayoutColor::Of(System::kHighlightText);
const LayoutColor kWindowText = LayoutColor::Of(System::kWindowText);

// "ＭＳ Ｐゴシック", "ＭＳ ゴシック", "ＭＳ 明朝"
const std::string kPGothic = "\x82\x6C\x82\x72 \x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E";
// The face names are spelled as byte escapes, so the comparison is byte for byte and does not
// depend on the encoding this source is saved in.
const std::string kGothic = "\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E";
const std::string kMincho = "\x82\x6C\x82\x72 \x96\xBE\x92\xA9";

// Indexes the table by control name. The map holds pointers into what Form1Controls() gives, so
// that storage has to outlive the map. On a repeated name emplace keeps the first control and
// returns false, which is reported as a failure while the walk goes on.
std::map<std::string, const LayoutControl*> ControlsByName() {
  std::map<std::string, const LayoutControl*> byName;
  for (const LayoutControl& control : Form1Controls()) {
    EXPECT_TRUE(byName.emplace(std::string(control.name), &control).second)
        << "two controls named " << control.name;
  }
  return byName;
}

// Looks a control up for the tests below. The index is built on the first call and kept, so a
// repeated name is reported in whichever test calls first. A missing name is a non-fatal failure
// and yields a blank control: the caller can go on reading a valid reference, and its remaining
// rows are still checked.
const LayoutControl& Find(const std::string& name) {
  static const auto byName = ControlsByName();
  const auto it = byName.find(name);
  if (it == byName.end()) {
    ADD_FAILURE() << "no control " << name;
    static const LayoutControl none{};
    return none;
  }
  return *it->second;
}

TEST(FormLayoutTest, WindowProperties) {
  const WindowLayout& window = Form1Window();
  EXPECT_EQ(window.name, "Form1");
  // The two literals are joined at compile time, so KORVU_VERSION_TEXT has to be a string literal,
  // and the expected caption follows the version without an edit here.
  EXPECT_EQ(window.caption, "Korvu version " KORVU_VERSION_TEXT);
  EXPECT_EQ(window.outer_width, 536);
  EXPECT_EQ(window.outer_height, 258);
  EXPECT_EQ(window.background, LayoutColor::Rgb(107, 142, 35));
  // 107 + 142 * 256 + 35 * 65536 = 2330219: green takes the second byte and blue the third.
  EXPECT_EQ(window.background.Value(), 2330219u);  // red in the lowest byte
  EXPECT_EQ(window.font.face, kPGothic);
  EXPECT_EQ(window.font.height, 12);
  EXPECT_EQ(window.font.color, kWindowText);
  EXPECT_TRUE(window.resizable);
}

// What differs from label to label. The values that all labels share, such as face, text colour
// and tab order, are checked in the loop and have no column here.
struct LabelRow {
  const char* name;
  std::string caption;
  LayoutRect rect;
  // The expected font height; in each row below it equals the height of the rectangle, 13 or 16.
  int char_height;
  Field field;
};

// Looks each row up by name, so the order of the rows does not matter. A label in the table but
// not in the rows would pass unseen here; the count of 24 in NothingMissingNothingExtra catches
// it.
TEST(FormLayoutTest, EveryLabel) {
  // Some captions are split into two literals, as before "Bet": a hex escape takes in every hex
  // digit that follows, and B is one. "Total" and "Odd" start with letters that are not hex digits
  // and need no split.
  const LabelRow rows[] = {
      {"Label1", "$g", {8, 8, 15, 16}, 16, Field::Edit_g},
      {"Label2", "$j", {64, 8, 12, 16}, 16, Field::Edit_j},
      {"Label3", "$J", {120, 8, 17, 16}, 16, Field::Edit_JJ},
      {"Label19", "Type", {152, 8, 27, 13}, 13, Field::Edit_Type},
      {"Label20", "\x90\x6C\x8B\x43", {200, 8, 26, 13}, 13, Field::Edit_Popu},  // "人気"
      {"Label21", "minOdd", {240, 8, 41, 13}, 13, Field::Edit_mOdd},
      {"Label6", "$h", {288, 8, 16, 16}, 16, Field::Edit_h},
      {"Label8", "\x94\xBB\x92\xE8\x91\x4FTotal", {376, 8, 68, 13}, 13,  // "判定前Total"
       Field::Edit_Total1},
      {"Label22", "maxStep", {472, 8, 48, 13}, 13, Field::Edit_maxStep},
      {"Label9", "\x94\xBB\x92\xE8", {8, 48, 26, 13}, 13, Field::Edit_han},  // "判定"
      {"Label7", "$R", {88, 48, 18, 16}, 16, Field::Edit_RR},
      {"Label11", "\x91\x4F\x89\xF1Odd", {120, 48, 47, 13}, 13, Field::Edit_preOdd},  // "前回Odd"
      {"Label12", "\x91\x4F\x89\xF1" "Bet", {200, 48, 46, 13}, 13,  // "前回Bet"
       Field::Edit_preBet},
      {"Label10", "\x94\x7A\x93\x96", {288, 48, 26, 13}, 13, Field::Edit_hai},  // "配当"
      {"Label15", "\x94\xBB\x92\xE8\x8C\xE3Total", {376, 48, 68, 13}, 13,  // "判定後Total"
       Field::Edit_Total2},
      {"Label17", "Step", {472, 48, 26, 13}, 13, Field::Edit_Step},
      {"Label5", "$T", {8, 88, 17, 16}, 16, Field::Edit_T},
      {"Label4", "$r", {88, 88, 14, 16}, 16, Field::Edit_r},
      {"Label14", "\x8D\xA1\x89\xF1Odd", {120, 88, 47, 13}, 13, Field::Edit_nextOdd},  // "今回Odd"
      {"Label13", "\x8D\xA1\x89\xF1" "Bet", {200, 88, 46, 13}, 13,  // "今回Bet"
       Field::Edit_nextBet},
      {"Label18", "Plus", {288, 88, 28, 16}, 16, Field::Edit_Plus},
      {"Label16", "\x8E\xC0\x8D\x73\x8C\xE3Total", {376, 88, 68, 13}, 13,  // "実行後Total"
       Field::Edit_Total3},
      {"Label23", "NextStep", {472, 88, 52, 13}, 13, Field::Edit_nStep},
      {"Label24", "\x8E\xFB\x8E\x78", {8, 128, 26, 13}, 13, Field::Edit_PN},  // "収支"
  };
  for (const LabelRow& row : rows) {
    SCOPED_TRACE(row.name);
    const LayoutControl& c = Find(row.name);
    EXPECT_EQ(c.kind, ControlKind::kLabel);
    EXPECT_EQ(c.caption, row.caption);
    EXPECT_EQ(c.rect, row.rect);
    EXPECT_EQ(c.font.face, kPGothic);
    EXPECT_EQ(c.font.height, row.char_height);
    EXPECT_EQ(c.font.color, kYellow);
    EXPECT_EQ(c.background, Form1Window().background);
    // -1 marks a control outside the tab order; the image has it too, while buttons and edit boxes
    // take 0 to 25.
    EXPECT_EQ(c.tab_order, -1);
    EXPECT_EQ(c.field, row.field);
  }
}

// A row has no name column, because an edit box is named after the field it shows and FieldName
// gives that name.
struct EditRow {
  Field field;
  LayoutRect rect;
  LayoutColor background;
  int tab_order;
  int char_height;
};

TEST(FormLayoutTest, EveryEditBox) {
  const EditRow rows[] = {
      {Field::Edit_g, {24, 8, 33, 37}, kAqua, 2, 29},
      {Field::Edit_j, {64, 24, 49, 20}, kLime, 3, 12},
      {Field::Edit_JJ, {120, 24, 25, 20}, kLime, 4, 12},
      {Field::Edit_Type, {152, 24, 41, 20}, kLime, 20, 12},
      {Field::Edit_Popu, {200, 24, 33, 20}, kLime, 21, 12},
      {Field::Edit_mOdd, {240, 24, 41, 20}, kMoneyGreen, 22, 12},
      {Field::Edit_h, {288, 24, 73, 20}, k3DLight, 5, 12},
      {Field::Edit_Total1, {376, 24, 89, 20}, k3DLight, 6, 12},
      {Field::Edit_maxStep, {472, 24, 41, 20}, k3DLight, 23, 12},
      {Field::Edit_han, {8, 64, 73, 20}, kInfo, 10, 12},
      {Field::Edit_RR, {88, 64, 25, 20}, kInfo, 7, 12},
      {Field::Edit_preOdd, {120, 64, 73, 20}, kInfo, 8, 12},
      {Field::Edit_preBet, {200, 64, 81, 20}, kInfo, 9, 12},
      {Field::Edit_hai, {288, 64, 65, 20}, kInfo, 11, 12},
      {Field::Edit_Total2, {376, 64, 89, 20}, kInfo, 12, 12},
      {Field::Edit_Step, {472, 64, 41, 20}, k3DLight, 13, 12},
      {Field::Edit_T, {8, 104, 73, 20}, kYellow, 14, 12},
      {Field::Edit_r, {88, 104, 25, 20}, kYellow, 15, 12},
      {Field::Edit_nextOdd, {120, 104, 73, 20}, kYellow, 16, 12},
      {Field::Edit_nextBet, {200, 104, 81, 20}, kYellow, 17, 12},
      {Field::Edit_Plus, {288, 104, 81, 20}, kMoneyGreen, 19, 12},
      {Field::Edit_Total3, {376, 104, 81, 20}, kYellow, 18, 12},
      {Field::Edit_nStep, {472, 104, 41, 20}, k3DLight, 24, 12},
      {Field::Edit_PN, {8, 144, 73, 20}, kHighlightText, 25, 12},
  };
  for (const EditRow& row : rows) {
    // The lookup ties field and name together: a box whose name differs from FieldName of its
    // field is not found, and the checks then run against the blank control.
    const std::string name(FieldName(row.field));
    SCOPED_TRACE(name);
    const LayoutControl& c = Find(name);
    EXPECT_EQ(c.kind, ControlKind::kEdit);
    EXPECT_EQ(c.field, row.field);
    EXPECT_TRUE(c.caption.empty());
    EXPECT_EQ(c.rect, row.rect);
    EXPECT_EQ(c.background, row.background);
    EXPECT_EQ(c.tab_order, row.tab_order);
    EXPECT_EQ(c.font.face, kPGothic);
    EXPECT_EQ(c.font.height, row.char_height);
    EXPECT_EQ(c.font.color, kWindowText);
  }
}

TEST(FormLayoutTest, ButtonsAndPicture) {
  const LayoutControl& execute = Find("Execute");
  EXPECT_EQ(execute.kind, ControlKind::kButton);
  EXPECT_EQ(execute.caption, "Execute");
  // The extra parentheses keep the macro from taking the commas inside the braces as separators
  // between its arguments.
  EXPECT_EQ(execute.rect, (LayoutRect{8, 184, 409, 33}));
  EXPECT_EQ(execute.font.face, kMincho);
  EXPECT_EQ(execute.font.height, 21);
  EXPECT_EQ(execute.font.color, kWindowText);
  EXPECT_EQ(execute.tab_order, 0);
  EXPECT_EQ(execute.action, ButtonAction::kExecute);

  const LayoutControl& cancel = Find("Cancel");
  EXPECT_EQ(cancel.kind, ControlKind::kButton);
  EXPECT_EQ(cancel.caption, "Cancel");
  EXPECT_EQ(cancel.rect, (LayoutRect{288, 144, 129, 33}));
  EXPECT_EQ(cancel.font.face, kGothic);
  EXPECT_EQ(cancel.font.height, 21);
  EXPECT_EQ(cancel.font.color, kWindowText);
  EXPECT_EQ(cancel.tab_order, 1);
  EXPECT_EQ(cancel.action, ButtonAction::kCancel);

  const LayoutControl& image = Find("Image1");
  EXPECT_EQ(image.kind, ControlKind::kImage);
  EXPECT_EQ(image.rect, (LayoutRect{432, 136, 81, 81}));
  EXPECT_EQ(image.tab_order, -1);
}

// No control beyond the ones above, every display field shown by one edit
// box, and a tab order without gaps or repeats that starts at the buttons.
TEST(FormLayoutTest, NothingMissingNothingExtra) {
  // operator[] starts a missing kind at 0, so a kind with no control at all fails its count below
  // instead of needing a lookup check.
  std::map<ControlKind, int> kinds;
  std::set<Field> shown;
  std::set<int> tab_orders;
  for (const LayoutControl& c : Form1Controls()) {
    ++kinds[c.kind];
    if (c.kind == ControlKind::kEdit) {
      EXPECT_TRUE(shown.insert(c.field).second) << FieldName(c.field) << " shown twice";
      EXPECT_EQ(c.name, FieldName(c.field));
    }
    if (c.kind == ControlKind::kEdit || c.kind == ControlKind::kButton) {
      EXPECT_TRUE(tab_orders.insert(c.tab_order).second) << "tab order " << c.tab_order;
    } else {
      EXPECT_EQ(c.action, ButtonAction::kNone) << c.name;
    }
  }
  EXPECT_EQ(kinds[ControlKind::kLabel], 24);
  EXPECT_EQ(kinds[ControlKind::kEdit], 24);
  EXPECT_EQ(kinds[ControlKind::kButton], 2);
  EXPECT_EQ(kinds[ControlKind::kImage], 1);
  // 24 + 24 + 2 + 1 = 51, so a control of some further kind would make this total fail even though
  // the four counts hold.
  EXPECT_EQ(Form1Controls().size(), 51u);
  EXPECT_EQ(shown.size(), kFieldCount);
  // Fatal, since the next two lines dereference the ends of the set. 26 different whole numbers
  // with 0 as the smallest and 25 as the largest can only be 0 to 25 without a gap.
  ASSERT_EQ(tab_orders.size(), 26u);
  EXPECT_EQ(*tab_orders.begin(), 0);
  EXPECT_EQ(*tab_orders.rbegin(), 25);
}

// No control covers another, and every one lies inside the client area
// that the outer size leaves inside the usual frame (a border of 4 pixels,
// a title bar of 19): the room that each backend gives a label, up to its
// neighbours, holds the label's own size.
TEST(FormLayoutTest, NoControlCoversAnother) {
  // 536 - 8 = 528 wide and 258 - 8 - 19 = 231 high. EveryLabelsRoomLeavesItsNeighboursFree passes
  // these two results as plain numbers, so a change of the window's size has to be made there as
  // well.
  const int client_w = Form1Window().outer_width - 2 * 4;
  const int client_h = Form1Window().outer_height - 2 * 4 - 19;
  const auto controls = Form1Controls();
  for (const LayoutControl& a : controls) {
    const LayoutRect& r = a.rect;
    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.left + r.width <= client_w &&
                r.top + r.height <= client_h)
        << a.name << " lies outside the " << client_w << " x " << client_h << " client area";
    for (const LayoutControl& b : controls) {
      // Comparing addresses takes each pair once and never holds a control against itself. Both
      // loops must walk the same sequence for this to work.
      if (&b <= &a) continue;
      const LayoutRect& o = b.rect;
      // The comparisons are strict, so edges that meet do not count as overlap: Label2 runs from 8
      // to 24 and the box of Edit_j starts at 24.
      EXPECT_FALSE(r.left < o.left + o.width && o.left < r.left + r.width &&
                   r.top < o.top + o.height && o.top < r.top + r.height)
          << a.name << " and " << b.name << " overlap";
    }
  }
}

// Where the platform has no system colours, each one takes a fixed RGB
// value; fixed colours stay as they are.
TEST(FormLayoutTest, SystemColorsResolveToFixedValues) {
  for (System system : {System::k3DLight, System::kInfoBackground, System::kHighlightText,
                        System::kWindowText, System::kButtonFace}) {
    EXPECT_FALSE(WithDefaultSystemColor(LayoutColor::Of(system)).IsSystem())
        << static_cast<int>(system);
  }
  EXPECT_EQ(WithDefaultSystemColor(LayoutColor::Of(System::kWindowText)),
            LayoutColor::Rgb(0, 0, 0));
  // A colour that is already fixed passes through unchanged, so callers may hand over any colour
  // without asking IsSystem first.
  EXPECT_EQ(WithDefaultSystemColor(kMoneyGreen), kMoneyGreen);
}

}  // namespace
}  // namespace korvu

namespace korvu {
namespace {

bool Intersect(const LayoutRect& a, const LayoutRect& b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
         b.top < a.top + a.height;
}

// A label drawn within its room covers no neighbour, whatever the size of
// its caption in the platform's font.
TEST(FormLayoutTest, EveryLabelsRoomLeavesItsNeighboursFree) {
  const auto controls = Form1Controls();
  int labels = 0;
  for (const LayoutControl& label : controls) {
    if (label.kind != ControlKind::kLabel) continue;
    ++labels;
    // The label's own font height goes in as the height of its text, followed by the client area's
    // width and height.
    const LayoutRect room = LabelRoom(controls, label, label.font.height, 528, 231);
    EXPECT_EQ(room.left, label.rect.left) << label.name;
    EXPECT_EQ(room.top, label.rect.top) << label.name;
    EXPECT_GT(room.width, 0) << label.name;
    EXPECT_GT(room.height, 0) << label.name;
    for (const LayoutControl& other : controls) {
      if (&other == &label) continue;
      EXPECT_FALSE(Intersect(room, other.rect)) << label.name << " " << other.name;
    }
  }
  // Without this count the test would also pass if no label had been looked at.
  EXPECT_EQ(labels, 24);
  // "minOdd" at 240, 8 runs up to "$h" at 288 and down to its box at 24.
  const LayoutControl* min_odd = nullptr;
  for (const LayoutControl& c : controls) {
    if (c.name == "Label21") min_odd = &c;
  }
  ASSERT_NE(min_odd, nullptr);
  // The room is larger than the label's own 41 x 13: 288 - 240 = 48 to the next label, and 24 - 8
  // = 16 down to the box.
  const LayoutRect room = LabelRoom(controls, *min_odd, 13, 528, 231);
  EXPECT_EQ(room.width, 48);
  EXPECT_EQ(room.height, 16);
}

// On a screen of more dots per inch every length grows by dpi / 96, rounded
// to the nearest pixel; controls that do not overlap in the table still do
// not, and those that touch still touch.
TEST(FormLayoutTest, ScaledForTheScreensDotsPerInch) {
  // Halves round away from zero: 1 at 144 dpi is 1.5 and gives 2, -3 is -4.5 and gives -5. Other
  // values go to the nearest: 3 at 120 dpi is 3.75 and gives 4, 17 is 21.25 and gives 21.
  struct Case {
    int length, dpi, scaled;
  } cases[] = {{536, 96, 536}, {536, 144, 804}, {258, 144, 387}, {3, 120, 4},
               {1, 144, 2},    {-3, 144, -5},   {0, 192, 0},     {17, 120, 21}};
  for (const Case& c : cases) EXPECT_EQ(ScaledLength(c.length, c.dpi), c.scaled) << c.length << " at " << c.dpi;

  // The edges are scaled and the width is their difference, 3 - 2 = 1. Scaling the width by itself
  // would give 2 and could push a control over its neighbour.
  EXPECT_EQ(Scaled(LayoutRect{1, 1, 1, 1}, 144), (LayoutRect{2, 2, 1, 1}));  // edges 1.5 -> 2, 3
  for (int dpi : {120, 144, 168, 192}) {
    const std::vector<LayoutControl> scaled = Scaled(Form1Controls(), dpi);
    // Fatal, because the loops below use one index for both lists; they also rely on Scaled
    // keeping the order of the table.
    ASSERT_EQ(scaled.size(), Form1Controls().size());
    for (std::size_t i = 0; i < scaled.size(); ++i) {
      EXPECT_EQ(scaled[i].font.height, ScaledLength(Form1Controls()[i].font.height, dpi));
      for (std::size_t j = i + 1; j < scaled.size(); ++j) {
        const LayoutRect &a = Form1Controls()[i].rect, &b = Form1Controls()[j].rect;
        const LayoutRect &sa = scaled[i].rect, &sb = scaled[j].rect;
        const auto overlap = [](const LayoutRect& r, const LayoutRect& o) {
          return r.left < o.left + o.width && o.left < r.left + r.width && r.top < o.top + o.height &&
                 o.top < r.top + r.height;
        };
        // Compares the answer before and after scaling, so a new overlap fails as well as a lost
        // one. Label2 and Edit_j meet at 24, which at 120 dpi becomes 30 for both.
        EXPECT_EQ(overlap(sa, sb), overlap(a, b)) << scaled[i].name << ", " << scaled[j].name << " at " << dpi;
        if (a.left + a.width == b.left) {
          EXPECT_EQ(sa.left + sa.width, sb.left);
        }
      }
    }
    EXPECT_EQ(Scaled(Form1Window(), dpi).outer_width, ScaledLength(Form1Window().outer_width, dpi));
  }
}

}  // namespace
}  // namespace korvu
