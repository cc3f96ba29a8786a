// The layout of the main window Form1 as one declarative table.
//
// Every control of the window is one row: its kind, name, caption, position
// and size in pixels at 96 dpi from the top-left corner of the client area,
// font, colours, tab order, and what it shows or does. A toolkit backend only
// draws this table and forwards the two button presses; it adds no control of
// its own. Captions and font faces are Shift-JIS bytes, exactly as the system
// names them; colours are either fixed RGB values or symbolic system colours
// that each backend resolves for its platform.
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>
#include <string_view>

#include "base/DisplayFields.h"

namespace korvu {

// A colour: a fixed RGB value, or one of the platform's system colours.
struct LayoutColor {
  enum class System : std::uint8_t {
    kNone,           // the fixed RGB value below
    k3DLight,        // light edge of three-dimensional elements
    kInfoBackground, // tooltip background
    kHighlightText,  // text of selected items
    kWindowText,     // text in windows
    kButtonFace,     // face of push buttons
  };
  System system = System::kNone;
  std::uint8_t r = 0, g = 0, b = 0;

  static constexpr LayoutColor Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return LayoutColor{System::kNone, r, g, b};
  }
  static constexpr LayoutColor Of(System system) { return LayoutColor{system, 0, 0, 0}; }
  constexpr bool IsSystem() const { return system != System::kNone; }
  // The colour as one number with red in its lowest byte; only for RGB values.
  constexpr std::uint32_t Value() const {
    return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 |
           static_cast<std::uint32_t>(b) << 16;
  }
  constexpr bool operator==(const LayoutColor&) const = default;
};

// A font: its face as the system names it (Shift-JIS), the character height
// in pixels (the em height, internal leading excluded), and the text colour.
// Every font of the window is regular and of the Shift-JIS character set.
struct LayoutFont {
  std::string_view face;
  int height = 0;
  LayoutColor color;
};

struct LayoutRect {
  int left = 0, top = 0, width = 0, height = 0;
  constexpr bool operator==(const LayoutRect&) const = default;
};

enum class ControlKind : std::uint8_t {
  kLabel,   // static caption; takes no focus
  kEdit,    // read-only edit box showing one display field
  kButton,  // push button
  kImage,   // picture drawn at its natural size from the top-left corner
};

// What a button does when pressed.
enum class ButtonAction : std::uint8_t { kNone, kExecute, kCancel };

struct LayoutControl {
  ControlKind kind;
  std::string_view name;      // "Label1", "Edit_g", "Execute", "Image1"
  std::string_view caption;   // labels and buttons; Shift-JIS bytes
  LayoutRect rect;
  LayoutFont font;
  LayoutColor background;     // edit boxes and buttons; labels and the
                              // picture show the window's background
  int tab_order = -1;         // edit boxes and buttons; -1 for the others
  Field field = Field::Edit_g;  // edit boxes: the field shown; labels: the
                                // field of the edit box they stand for
  ButtonAction action = ButtonAction::kNone;
};

struct WindowLayout {
  std::string_view name;      // "Form1"
  std::string_view caption;   // "Korvu version 1.43" (the project's version)
  int outer_width = 0;        // frame and title bar included
  int outer_height = 0;
  LayoutColor background;
  LayoutFont font;            // default font of the window and its controls
  bool resizable = false;     // the frame may be resized; controls never move
};

// Font faces, as the system names them (Shift-JIS).
// "ＭＳ Ｐゴシック"
inline constexpr std::string_view kFaceMsPGothic =
    "\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E";
// "ＭＳ ゴシック"
inline constexpr std::string_view kFaceMsGothic = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";
// "ＭＳ 明朝"
inline constexpr std::string_view kFaceMsMincho = "\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9";

// The colour as an RGB value: a system colour takes the value that Windows
// gives it by default (for platforms that have no such colours); an RGB
// value stays as it is.
LayoutColor WithDefaultSystemColor(LayoutColor color);

// The main window.
const WindowLayout& Form1Window();

// Every control of the main window: the labels, the edit boxes, the buttons
// and the picture. Focus moves by tab_order, not by the order of the rows.
std::span<const LayoutControl> Form1Controls();

// The rows of a window's control table in the order the window creates them,
// which is the order in which Tab moves: the controls that take the focus by
// their tab order, then the others as the table lists them.
template <class Control>
std::vector<std::size_t> CreationOrder(std::span<const Control> controls) {
  std::vector<std::size_t> order(controls.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const auto key = [&](std::size_t i) {
      return controls[i].tab_order < 0 ? 1000 : controls[i].tab_order;
    };
    return key(a) < key(b);
  });
  return order;
}

// The tables' pixels are those of a screen of 96 dots per inch. A window
// drawn on a screen of dpi dots per inch (125%: 120, 150%: 144) is laid out
// with every length multiplied by dpi / 96, rounded to the nearest pixel
// (halves away from zero), so that it keeps its proportions and its text
// the room the table gives it.
inline constexpr int kTableDpi = 96;
int ScaledLength(int length, int dpi);
LayoutRect Scaled(const LayoutRect& rect, int dpi);
LayoutFont Scaled(const LayoutFont& font, int dpi);
WindowLayout Scaled(const WindowLayout& window, int dpi);
// Every control with its rectangle and font scaled; nothing else changes.
std::vector<LayoutControl> Scaled(std::span<const LayoutControl> controls, int dpi);

// The room a label has among the controls of its window: from its corner to
// the nearest control on its right (of those beside its first line_h rows),
// and from there down to the nearest control below it, within the client
// area of client_w x client_h. A label takes the size of its caption, but
// never more than this room, so it draws over no neighbour.
LayoutRect LabelRoom(std::span<const LayoutControl> controls, const LayoutControl& label,
                     int line_h, int client_w, int client_h);

}  // namespace korvu
