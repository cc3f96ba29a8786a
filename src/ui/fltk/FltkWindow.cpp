// The window program on Linux: Form1 and the error box drawn with FLTK 1.3.
//
// korvu starts the window program only when a window or an error box has to
// be shown. Everything it shows comes from the layout table and from the
// FormController; it holds no state of the pass.
//
// Texts arrive as Shift-JIS bytes and are converted to UTF-8 for drawing.
// The display is opened here, with Xlib, so that a display that cannot be
// reached is reported as such instead of ending the process.
//
// What the window shows stays readable and in its place: a label is as
// large as its caption but never reaches into the control beside or below
// it, an edit box's text starts at the inner edge of its frame (so the
// widest values the boxes are made for fit), the picture stands exactly at
// its corner, and the arrow keys move no focus.
#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Image.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Pixmap.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/SjisUtf8.h"
#include "ui/FormLayout.h"
#include "ui/FormView.h"
#include "ui/fltk/FltkWindow.h"

#include "ui/korvu_icon.xpm"
#include "ui/korvu_logo.xpm"

namespace korvu {
namespace {

// The frame that a window manager usually puts around a window: the size of
// the layout table is the outer size, the client area is what is left.
constexpr int kFrameBorder = 4;
constexpr int kTitleBarHeight = 19;

// FLTK font slots for the window's faces. The leading blank tells FLTK that
// the name carries no style letter (a first letter I, B or P would be read as
// italic, bold or plain).
//
// The faces of the layout table are Windows fonts; each is drawn with the
// IPA face whose letters and digits come closest to it in width. That is
// IPAGothic for the proportional "ＭＳ Ｐゴシック" as well: its digits and
// Latin letters, like those of that face, are half an em wide, so the
// captions come out at the table's sizes and "88" fits the 33 pixel group
// box at 29 pixels. IPAPGothic's are wider (its "88" alone is 34 pixels of
// ink, "NextStep" would run past the window's edge).
constexpr Fl_Font kFontPGothic = FL_FREE_FONT;
constexpr Fl_Font kFontGothic = FL_FREE_FONT + 1;
constexpr Fl_Font kFontMincho = FL_FREE_FONT + 2;

void RegisterFonts() {
  static bool done = false;
  if (done) return;
  Fl::set_font(kFontPGothic, " IPAGothic");
  Fl::set_font(kFontGothic, " IPAGothic");
  Fl::set_font(kFontMincho, " IPAMincho");
  done = true;
}

// The edit boxes' frame: FLTK's sunken box, two pixels wide, with the text
// area (the toolkit's inset) one pixel into it, so that FLTK's own one pixel
// offset puts the first letter at the frame's inner edge. The text is
// clipped to the inside of the frame (ReadOnlyEdit::draw).
constexpr Fl_Boxtype kEditBox = FL_FREE_BOXTYPE;
constexpr int kEditFrame = 2;

void RegisterEditBox() {
  static bool done = false;
  if (done) return;
  Fl::set_boxtype(kEditBox, Fl::get_boxtype(FL_DOWN_BOX), kEditFrame - 1, kEditFrame,
                  2 * (kEditFrame - 1), 2 * kEditFrame);
  done = true;
}

Fl_Font FontOf(std::string_view face) {
  if (face == kFaceMsGothic) return kFontGothic;
  if (face == kFaceMsMincho) return kFontMincho;
  return kFontPGothic;
}

Fl_Color ColorOf(LayoutColor color) {
  const LayoutColor rgb = WithDefaultSystemColor(color);
  return fl_rgb_color(rgb.r, rgb.g, rgb.b);
}

// Selected text, as on Windows by default.
const Fl_Color kSelection = fl_rgb_color(0, 120, 215);

// Opens the display once. FLTK's own opening ends the process when there is
// no display, so the connection is made here and handed over.
bool OpenDisplay() {
  if (fl_display != nullptr) return true;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  fl_open_display(display);
  RegisterFonts();
  RegisterEditBox();
  return true;
}

void CentreOnScreen(Fl_Window& window, int outer_width, int outer_height) {
  int sx, sy, sw, sh;
  Fl::screen_xywh(sx, sy, sw, sh, 0);
  window.position(sx + std::max(0, (sw - outer_width) / 2),
                  sy + std::max(0, (sh - outer_height) / 2));
}

bool IsArrowKey(int key) {
  return key == FL_Left || key == FL_Right || key == FL_Up || key == FL_Down;
}

// A push button that Enter presses as well as Space, but only while it has
// the focus; it has no shortcut of its own. The arrow keys do nothing on it:
// FLTK would otherwise move the focus with them, to the other button or into
// the boxes, where Windows moves nothing.
class PushButton : public Fl_Button {
 public:
  PushButton(int x, int y, int w, int h) : Fl_Button(x, y, w, h) {}
  int handle(int event) override {
    if (event == FL_KEYBOARD && Fl::focus() == this) {
      if ((Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter) &&
          !(Fl::event_state() & (FL_SHIFT | FL_CTRL | FL_ALT | FL_META))) {
        do_callback();
        return 1;
      }
      if (IsArrowKey(Fl::event_key())) return 1;
    }
    return Fl_Button::handle(event);
  }
};

// A read-only edit box: its text can be selected and copied, not changed.
// Enter and the arrow keys stay in the box; FLTK would otherwise move the
// focus with them. Reached by Tab, the box selects its whole text with the
// cursor at the start, so the text is shown from its first letter (FLTK
// would put the cursor at the end and scroll a text that nearly fills the
// box).
class ReadOnlyEdit : public Fl_Output {
 public:
  ReadOnlyEdit(int x, int y, int w, int h) : Fl_Output(x, y, w, h) { box(kEditBox); }
  int handle(int event) override {
    const int handled = Fl_Output::handle(event);
    if (event == FL_FOCUS && Fl::event_key() == FL_Tab) position(0, size());
    if (event == FL_KEYBOARD && Fl::focus() == this) {
      if (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter ||
          IsArrowKey(Fl::event_key())) {
        return 1;
      }
    }
    return handled;
  }

 protected:
  // As Fl_Input draws, with the text kept inside the frame.
  void draw() override {
    if (damage() & FL_DAMAGE_ALL) draw_box(box(), color());
    fl_push_clip(x() + kEditFrame, y() + kEditFrame, w() - 2 * kEditFrame,
                 h() - 2 * kEditFrame);
    drawtext(x() + Fl::box_dx(box()), y() + Fl::box_dy(box()), w() - Fl::box_dw(box()),
             h() - Fl::box_dh(box()));
    fl_pop_clip();
  }
};

// A caption drawn as it stands (no "@" symbols, no "&" underlines), from
// its widget's top-left corner and clipped to the widget.
class PlainText : public Fl_Widget {
 public:
  PlainText(int x, int y, int w, int h, std::string text)
      : Fl_Widget(x, y, w, h), text_(std::move(text)) {}
  void draw() override {
    fl_push_clip(x(), y(), w(), h());
    fl_font(labelfont(), labelsize());
    fl_color(labelcolor());
    fl_draw(text_.c_str(), x(), y(), w(), h(), align(), nullptr, 0);
    fl_pop_clip();
  }

 private:
  std::string text_;
};

// A picture drawn at its natural size from the widget's top-left corner
// (a box's image would stand three pixels in from the left).
class Picture : public Fl_Widget {
 public:
  Picture(int x, int y, int w, int h, Fl_Image* image) : Fl_Widget(x, y, w, h), image_(image) {}
  void draw() override {
    fl_push_clip(x(), y(), w(), h());
    image_->draw(x(), y());
    fl_pop_clip();
  }

 private:
  Fl_Image* image_;
};

// The error icon: a red disc with a white cross.
class ErrorIcon : public Fl_Widget {
 public:
  ErrorIcon(int x, int y, int size) : Fl_Widget(x, y, size, size) {}
  void draw() override {
    fl_color(fl_rgb_color(200, 0, 0));
    fl_pie(x(), y(), w(), h(), 0, 360);
    fl_color(FL_WHITE);
    fl_line_style(FL_SOLID | FL_CAP_ROUND, std::max(2, w() / 8));
    const int m = w() * 3 / 10;
    fl_line(x() + m, y() + m, x() + w() - m, y() + h() - m);
    fl_line(x() + w() - m, y() + m, x() + m, y() + h() - m);
    fl_line_style(0);
  }
};

const Fl_RGB_Image& WindowIcon() {
  static const Fl_Pixmap pixmap(korvu_icon_xpm);
  static const Fl_RGB_Image icon(&pixmap);
  return icon;
}

// ---------------------------------------------------------------------------
// Form1

class FltkFormView : public FormView {
 public:
  void Run(FormController& form) override;

 private:
  static void OnExecute(Fl_Widget*, void* self) { static_cast<FltkFormView*>(self)->Execute(); }
  static void OnCancel(Fl_Widget*, void* self) { static_cast<FltkFormView*>(self)->Cancel(); }
  // The window's own callback: the close box, and Escape, which FLTK would
  // take for closing but which is not bound here.
  static void OnClose(Fl_Widget*, void* self) {
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
    static_cast<FltkFormView*>(self)->Cancel();
  }

  void Execute() {
    form_->ExecuteClick();
    if (form_->Closed()) window_->hide();
  }
  void Cancel() {
    form_->CancelClick();
    if (form_->Closed()) window_->hide();
  }

  FormController* form_ = nullptr;
  Fl_Window* window_ = nullptr;
};

void FltkFormView::Run(FormController& form) {
  if (!OpenDisplay()) return;
  form_ = &form;
  const WindowLayout& layout = Form1Window();
  const int client_w = layout.outer_width - 2 * kFrameBorder;
  const int client_h = layout.outer_height - 2 * kFrameBorder - kTitleBarHeight;

  Fl_Pixmap logo(korvu_logo_xpm);  // outlives the window that shows it
  Fl_Double_Window window(client_w, client_h);
  window_ = &window;
  const std::string caption = SjisToUtf8(layout.caption);
  window.label(caption.c_str());
  window.color(ColorOf(layout.background));
  window.callback(OnClose, this);
  window.xclass("Korvu");
  window.icon(&WindowIcon());

  // Focus moves in the order of the children, so the controls that take it
  // are added by their tab order; the others follow.
  std::vector<const LayoutControl*> controls;
  for (const LayoutControl& control : Form1Controls()) controls.push_back(&control);
  std::stable_sort(controls.begin(), controls.end(), [](const auto* a, const auto* b) {
    const auto key = [](const LayoutControl* c) {
      return c->tab_order < 0 ? 1000 : c->tab_order;
    };
    return key(a) < key(b);
  });

  Fl_Button* first = nullptr;
  for (const LayoutControl* c : controls) {
    const LayoutRect& r = c->rect;
    switch (c->kind) {
      case ControlKind::kLabel: {
        // The caption is drawn from the corner and clipped to the room; a
        // label paints nothing beyond its text, so that is the caption's
        // own size within the room (and no font need be measured before
        // the window is shown).
        const LayoutRect room = LabelRoom(Form1Controls(), *c, c->font.height, client_w, client_h);
        auto* label = new PlainText(room.left, room.top, room.width, room.height,
                                    SjisToUtf8(c->caption));
        label->labelfont(FontOf(c->font.face));
        label->labelsize(c->font.height);
        label->labelcolor(ColorOf(c->font.color));
        label->align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE);
        break;
      }
      case ControlKind::kEdit: {
        auto* edit = new ReadOnlyEdit(r.left, r.top, r.width, r.height);
        edit->color(ColorOf(c->background));
        edit->selection_color(kSelection);
        edit->textfont(FontOf(c->font.face));
        edit->textsize(c->font.height);
        edit->textcolor(ColorOf(c->font.color));
        edit->value(SjisToUtf8(form.Text(c->field)).c_str());
        break;
      }
      case ControlKind::kButton: {
        auto* button = new PushButton(r.left, r.top, r.width, r.height);
        button->copy_label(SjisToUtf8(c->caption).c_str());
        button->labelfont(FontOf(c->font.face));
        button->labelsize(c->font.height);
        button->labelcolor(ColorOf(c->font.color));
        button->color(ColorOf(c->background));
        if (c->action == ButtonAction::kExecute) {
          button->callback(OnExecute, this);
          if (!form.ExecuteEnabled()) button->deactivate();
        } else {
          button->callback(OnCancel, this);
        }
        if (first == nullptr && button->active()) first = button;
        break;
      }
      case ControlKind::kImage:
        new Picture(r.left, r.top, r.width, r.height, &logo);
        break;
    }
  }
  // The frame may be resized, but no control moves or grows: the part that
  // takes up a change of size is an empty corner beyond every control.
  auto* corner = new Fl_Box(client_w, client_h, 0, 0);
  window.resizable(corner);
  window.size_range(100, 40);
  window.end();

  CentreOnScreen(window, layout.outer_width, layout.outer_height);
  window.show();
  if (first != nullptr) first->take_focus();
  while (!form.Closed() && window.shown()) Fl::wait();
  window.hide();
  Fl::flush();
  window_ = nullptr;
  form_ = nullptr;
}

// ---------------------------------------------------------------------------
// The error box

void RunErrorBox(const std::string& caption, const std::string& message) {
  constexpr int kMargin = 12;
  constexpr int kIcon = 32;
  constexpr int kButtonW = 88, kButtonH = 26;
  constexpr int kTextSize = 14;
  constexpr int kMaxTextW = 480;

  const std::string title = SjisToUtf8(caption);
  const std::string text = SjisToUtf8(message);
  // Lines wider than kMaxTextW are wrapped; the box fits the widest line.
  fl_font(kFontPGothic, kTextSize);
  int text_w = kMaxTextW, text_h = 0;
  fl_measure(text.c_str(), text_w, text_h, 0);
  text_w = std::min(std::max(text_w, 1), kMaxTextW);
  text_h = std::max(text_h, kIcon);
  const int w = std::max(kMargin + kIcon + kMargin + text_w + kMargin, 2 * kMargin + kButtonW);
  const int h = kMargin + text_h + kMargin + kButtonH + kMargin;

  Fl_Double_Window box(w, h);
  box.label(title.c_str());
  box.color(fl_rgb_color(240, 240, 240));
  box.icon(&WindowIcon());
  box.xclass("Korvu");
  new ErrorIcon(kMargin, kMargin, kIcon);
  auto* body = new PlainText(2 * kMargin + kIcon, kMargin, text_w, text_h, text);
  body->labelfont(kFontPGothic);
  body->labelsize(kTextSize);
  body->labelcolor(FL_BLACK);
  body->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
  auto* ok = new PushButton((w - kButtonW) / 2, h - kMargin - kButtonH, kButtonW, kButtonH);
  ok->label("OK");
  ok->labelfont(kFontPGothic);
  ok->labelsize(kTextSize);
  ok->color(fl_rgb_color(240, 240, 240));
  // OK, the close box and Escape all dismiss the box.
  const auto dismiss = [](Fl_Widget*, void* window) { static_cast<Fl_Window*>(window)->hide(); };
  ok->callback(dismiss, &box);
  box.callback(dismiss, &box);
  box.end();
  box.set_modal();

  CentreOnScreen(box, w + 2 * kFrameBorder, h + 2 * kFrameBorder + kTitleBarHeight);
  box.show();
  ok->take_focus();
  while (box.shown()) Fl::wait();
  Fl::flush();
}

// ---------------------------------------------------------------------------

class FltkWindows : public WindowSystem {
 public:
  bool Available() override { return OpenDisplay(); }
  std::unique_ptr<FormView> OpenFormView() override {
    if (!OpenDisplay()) return nullptr;
    return std::make_unique<FltkFormView>();
  }
  bool ShowErrorBox(const std::string& caption, const std::string& message) override {
    if (!OpenDisplay()) return false;
    RunErrorBox(caption, message);
    return true;
  }
};

}  // namespace

WindowSystem& FltkWindowSystem() {
  static FltkWindows system;
  return system;
}

}  // namespace korvu

