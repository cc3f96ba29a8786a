#include "ui/win32/WinWindow.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ui/FormLayout.h"
#include "ui/win32/KorvuResources.h"

namespace korvu {

namespace {

constexpr const char* kClassName = "TForm1";
// Control ids are the row of the layout table plus this; they stay clear of
// IDOK and IDCANCEL, which the dialog manager sends for Enter and Escape.
constexpr int kFirstControlId = 100;
// Posted when an edit box takes the focus; lparam is the box.
constexpr UINT kShowFromStart = WM_APP + 1;

HINSTANCE Instance() { return ::GetModuleHandleA(nullptr); }

int SystemColorIndex(LayoutColor::System system) {
  using System = LayoutColor::System;
  switch (system) {
    case System::k3DLight: return COLOR_3DLIGHT;
    case System::kInfoBackground: return COLOR_INFOBK;
    case System::kHighlightText: return COLOR_HIGHLIGHTTEXT;
    case System::kWindowText: return COLOR_WINDOWTEXT;
    case System::kButtonFace: return COLOR_BTNFACE;
    case System::kNone: break;
  }
  return COLOR_WINDOW;
}

COLORREF ColorRefOf(LayoutColor color) {
  if (color.IsSystem()) return ::GetSysColor(SystemColorIndex(color.system));
  return RGB(color.r, color.g, color.b);
}

// Brushes of the layout's colours: the system's own brush for a system
// colour, one solid brush per RGB value, deleted with the cache.
class Brushes {
 public:
  Brushes() = default;
  Brushes(const Brushes&) = delete;
  Brushes& operator=(const Brushes&) = delete;
  ~Brushes() {
    for (auto& [value, brush] : solid_) ::DeleteObject(brush);
  }
  HBRUSH Of(LayoutColor color) {
    if (color.IsSystem()) return ::GetSysColorBrush(SystemColorIndex(color.system));
    HBRUSH& brush = solid_[color.Value()];
    if (brush == nullptr) brush = ::CreateSolidBrush(ColorRefOf(color));
    return brush;
  }

 private:
  std::map<std::uint32_t, HBRUSH> solid_;
};

// Fonts of the layout, one per face and character height, deleted with the
// cache. The face is passed as the Shift-JIS bytes the table holds; a
// negative height asks for that character (em) height.
class Fonts {
 public:
  Fonts() = default;
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;
  ~Fonts() {
    for (auto& [key, font] : fonts_) ::DeleteObject(font);
  }
  HFONT Of(const LayoutFont& font) {
    auto key = std::make_pair(std::string(font.face), font.height);
    HFONT& handle = fonts_[key];
    if (handle == nullptr) {
      handle = ::CreateFontA(-font.height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                             SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, key.first.c_str());
    }
    return handle;
  }

 private:
  std::map<std::pair<std::string, int>, HFONT> fonts_;
};

// The inside of an edit box's sunken border: the layout gives the box with
// its border.
RECT EditInterior(const LayoutRect& r) {
  const int x = ::GetSystemMetrics(SM_CXEDGE), y = ::GetSystemMetrics(SM_CYEDGE);
  return RECT{r.left + x, r.top + y, r.left + r.width - x, r.top + r.height - y};
}

// ---------------------------------------------------------------------------
// Form1

class WinFormView : public FormView {
 public:
  // The window with every control, hidden; null when it cannot be created.
  static std::unique_ptr<WinFormView> Create();
  ~WinFormView() override;

  void Run(FormController& form) override;

 private:
  WinFormView() = default;
  bool Build();
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  // The row of the table that a child window shows; null for any other.
  const LayoutControl* ControlOf(HWND child) const;
  void Press(ButtonAction action);
  void RememberFocus();
  void RestoreFocus();
  // The first control of the tab order that can take the focus now.
  HWND FirstFocusable() const;

  // The table scaled to the screen's dots per inch (see Scaled).
  WindowLayout layout_;
  std::vector<LayoutControl> controls_;
  HWND window_ = nullptr;
  std::vector<HWND> children_;         // by row of the table
  std::vector<std::size_t> order_;     // rows in creation (tab) order
  HWND focus_ = nullptr;               // the child to give the focus back to
  HBITMAP logo_ = nullptr;
  Brushes brushes_;
  Fonts fonts_;
  HBRUSH background_ = nullptr;
  FormController* form_ = nullptr;
  bool in_handler_ = false;
};

std::unique_ptr<WinFormView> WinFormView::Create() {
  std::unique_ptr<WinFormView> view(new WinFormView());
  if (!view->Build()) return nullptr;
  return view;
}

bool WinFormView::Build() {
  static bool class_registered = false;
  const HINSTANCE instance = Instance();
  if (!class_registered) {
    WNDCLASSEXA form = {};
    form.cbSize = sizeof form;
    form.lpfnWndProc = &WinFormView::WindowProc;
    form.hInstance = instance;
    form.hIcon = ::LoadIconA(instance, MAKEINTRESOURCEA(KORVU_ICON));
    form.hIconSm = static_cast<HICON>(
        ::LoadImageA(instance, MAKEINTRESOURCEA(KORVU_ICON), IMAGE_ICON,
                     ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0));
    form.hCursor = ::LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    form.hbrBackground = nullptr;  // WM_ERASEBKGND paints the window's colour
    form.lpszClassName = kClassName;
    if (::RegisterClassExA(&form) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
      return false;
    }
    class_registered = true;
  }

  // The program declares itself aware of the screen's dots per inch: the
  // system draws it unscaled, and the window is laid out for that scale.
  int dpi = kTableDpi;
  if (HDC screen = ::GetDC(nullptr); screen != nullptr) {
    dpi = std::max(kTableDpi, ::GetDeviceCaps(screen, LOGPIXELSY));
    ::ReleaseDC(nullptr, screen);
  }
  layout_ = Scaled(Form1Window(), dpi);
  controls_ = Scaled(Form1Controls(), dpi);
  const WindowLayout& layout = layout_;
  background_ = brushes_.Of(layout.background);

  // The table gives the outer size, frame and title bar included, which is
  // the size CreateWindowEx takes; the window is centred on the work area.
  RECT work = {};
  if (!::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) {
    work = RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  }
  const int x = work.left + std::max(0L, (work.right - work.left - layout.outer_width) / 2);
  const int y = work.top + std::max(0L, (work.bottom - work.top - layout.outer_height) / 2);
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  const std::string caption(layout.caption);
  window_ = ::CreateWindowExA(0, kClassName, caption.c_str(), style, x, y, layout.outer_width,
                              layout.outer_height, nullptr, nullptr, instance, this);
  if (window_ == nullptr) return false;
  ::SendMessageA(window_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.Of(layout.font)), FALSE);

  const std::span<const LayoutControl> controls = controls_;
  children_.assign(controls.size(), nullptr);
  order_ = CreationOrder(controls);
  RECT client = {};
  ::GetClientRect(window_, &client);
  HDC dc = ::GetDC(window_);
  for (const std::size_t row : order_) {
    const LayoutControl& c = controls[row];
    const LayoutRect& r = c.rect;
    const HMENU id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + row));
    const HFONT font = fonts_.Of(c.font);
    const std::string text(c.caption);
    // Every control is a group of its own, so arrow keys move no focus.
    const DWORD child = WS_CHILD | WS_VISIBLE | WS_GROUP;
    HWND handle = nullptr;
    switch (c.kind) {
      case ControlKind::kLabel: {
        // A label sizes itself to its caption in its own font, within the
        // room its neighbours leave it.
        int width = r.width, height = r.height;
        if (dc != nullptr) {
          const HGDIOBJ old = ::SelectObject(dc, font);
          SIZE extent = {};
          TEXTMETRICA metrics = {};
          if (::GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &extent) &&
              ::GetTextMetricsA(dc, &metrics)) {
            width = extent.cx;
            height = metrics.tmHeight;
          }
          ::SelectObject(dc, old);
        }
        const LayoutRect room = LabelRoom(controls_, c, height, client.right, client.bottom);
        handle = ::CreateWindowExA(0, "STATIC", text.c_str(), child | SS_LEFT | SS_NOPREFIX,
                                   r.left, r.top, std::min(width, room.width),
                                   std::min(height, room.height), window_, id, instance, nullptr);
        break;
      }
      case ControlKind::kEdit: {
        // The sunken border is the window's (WM_PAINT draws it around the
        // box), and the control is the area inside it: a control with a
        // client edge of its own keeps its text one more pixel away from
        // the border on each side, and the widest values would not fit.
        const RECT inner = EditInterior(r);
        handle = ::CreateWindowExA(0, "EDIT", "",
                                   child | WS_TABSTOP | ES_LEFT | ES_READONLY | ES_AUTOHSCROLL,
                                   inner.left, inner.top, inner.right - inner.left,
                                   inner.bottom - inner.top, window_, id, instance, nullptr);
        break;
      }
      case ControlKind::kButton:
        handle = ::CreateWindowExA(0, "BUTTON", text.c_str(), child | WS_TABSTOP | BS_PUSHBUTTON,
                                   r.left, r.top, r.width, r.height, window_, id, instance, nullptr);
        break;
      case ControlKind::kImage:
        // Drawn at its natural size from the control's top-left corner.
        handle = ::CreateWindowExA(0, "STATIC", nullptr, child | SS_BITMAP, r.left, r.top,
                                   r.width, r.height, window_, id, instance, nullptr);
        if (handle != nullptr) {
          logo_ = static_cast<HBITMAP>(::LoadImageA(instance, MAKEINTRESOURCEA(KORVU_LOGO_BITMAP),
                                                    IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
          // Its natural size is the table's: scaled like the rest.
          BITMAP natural = {};
          if (logo_ != nullptr && dpi != kTableDpi && ::GetObjectA(logo_, sizeof natural, &natural) != 0) {
            if (HANDLE copy = ::CopyImage(logo_, IMAGE_BITMAP, ScaledLength(natural.bmWidth, dpi),
                                          ScaledLength(natural.bmHeight, dpi), LR_COPYDELETEORG)) {
              logo_ = static_cast<HBITMAP>(copy);
            }
          }
          if (logo_ != nullptr) {
            ::SendMessageA(handle, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(logo_));
          }
        }
        break;
    }
    if (handle == nullptr) {
      if (dc != nullptr) ::ReleaseDC(window_, dc);
      return false;
    }
    ::SendMessageA(handle, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (c.kind == ControlKind::kEdit) {
      // The text starts at the inner edge of the sunken border, so that the
      // widest values the boxes are made for fit (a two-digit group at 29
      // pixels in 33, an eleven-character balance in 73). WM_SETFONT sets
      // the margins that the font would give (wide ones for a Japanese
      // font), so this comes after it.
      ::SendMessageA(handle, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(0, 0));
    }
    children_[row] = handle;
  }
  if (dc != nullptr) ::ReleaseDC(window_, dc);
  return true;
}

WinFormView::~WinFormView() {
  if (window_ != nullptr) ::DestroyWindow(window_);
  if (logo_ != nullptr) ::DeleteObject(logo_);
}

void WinFormView::Run(FormController& form) {
  if (window_ == nullptr) return;
  form_ = &form;
  const std::span<const LayoutControl> controls = controls_;
  for (std::size_t row = 0; row < controls.size(); ++row) {
    const LayoutControl& c = controls[row];
    if (c.kind == ControlKind::kEdit) {
      ::SetWindowTextA(children_[row], form.Text(c.field).c_str());
    } else if (c.kind == ControlKind::kButton && c.action == ButtonAction::kExecute) {
      ::EnableWindow(children_[row], form.ExecuteEnabled() ? TRUE : FALSE);
    }
  }
  focus_ = FirstFocusable();

  ::ShowWindow(window_, SW_SHOWNORMAL);
  ::UpdateWindow(window_);
  ::SetForegroundWindow(window_);
  RestoreFocus();

  // The dialog manager gives Tab, Shift+Tab and Space; Enter and Escape
  // come back from it as IDOK and IDCANCEL (see Handle).
  MSG message;
  while (window_ != nullptr && !form.Closed()) {
    const BOOL got = ::GetMessageA(&message, nullptr, 0, 0);
    if (got == 0) {
      ::PostQuitMessage(static_cast<int>(message.wParam));  // for whoever runs the next loop
      break;
    }
    if (got == -1) break;
    if (window_ != nullptr && ::IsDialogMessageA(window_, &message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
  if (window_ != nullptr) {
    ::DestroyWindow(window_);
  }
  form_ = nullptr;
}

const LayoutControl* WinFormView::ControlOf(HWND child) const {
  for (std::size_t row = 0; row < children_.size(); ++row) {
    if (children_[row] == child && child != nullptr) return &controls_[row];
  }
  return nullptr;
}

HWND WinFormView::FirstFocusable() const {
  for (const std::size_t row : order_) {
    const HWND child = children_[row];
    if (controls_[row].tab_order >= 0 && ::IsWindowEnabled(child)) return child;
  }
  return nullptr;
}

void WinFormView::RememberFocus() {
  const HWND focus = ::GetFocus();
  if (focus != nullptr && ::IsChild(window_, focus)) focus_ = focus;
}

void WinFormView::RestoreFocus() {
  if (focus_ == nullptr || !::IsWindowEnabled(focus_)) focus_ = FirstFocusable();
  if (focus_ != nullptr) ::SetFocus(focus_);
}

void WinFormView::Press(ButtonAction action) {
  if (form_ == nullptr || in_handler_) return;
  switch (action) {
    case ButtonAction::kExecute:
      if (!form_->ExecuteEnabled()) return;
      RememberFocus();
      // While the handler runs, and while an error box that it shows is up,
      // the window takes no input: the box is modal to it.
      in_handler_ = true;
      ::EnableWindow(window_, FALSE);
      form_->ExecuteClick();
      ::EnableWindow(window_, TRUE);
      in_handler_ = false;
      break;
    case ButtonAction::kCancel:
      form_->CancelClick();
      break;
    case ButtonAction::kNone:
      return;
  }
  if (form_->Closed()) {
    ::DestroyWindow(window_);
    return;
  }
  ::SetForegroundWindow(window_);
  ::SetActiveWindow(window_);
  RestoreFocus();
}

LRESULT CALLBACK WinFormView::WindowProc(HWND window, UINT message, WPARAM wparam,
                                         LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
    ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* view = reinterpret_cast<WinFormView*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
  if (view == nullptr) return ::DefWindowProcA(window, message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    view->window_ = nullptr;
    return ::DefWindowProcA(window, message, wparam, lparam);
  }
  return view->Handle(window, message, wparam, lparam);
}

LRESULT WinFormView::Handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_ERASEBKGND: {
      RECT client;
      ::GetClientRect(window, &client);
      ::FillRect(reinterpret_cast<HDC>(wparam), &client, background_);
      return 1;
    }
    case WM_PAINT: {
      // The edit boxes' sunken borders, in the layout's rectangles.
      PAINTSTRUCT paint;
      const HDC dc = ::BeginPaint(window, &paint);
      for (const LayoutControl& c : controls_) {
        if (c.kind != ControlKind::kEdit) continue;
        RECT edge = {c.rect.left, c.rect.top, c.rect.left + c.rect.width,
                     c.rect.top + c.rect.height};
        ::DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
      }
      ::EndPaint(window, &paint);
      return 0;
    }
    case WM_CTLCOLORSTATIC: {
      // Labels, the picture and the read-only edit boxes all ask here.
      const LayoutControl* control = ControlOf(reinterpret_cast<HWND>(lparam));
      if (control == nullptr) break;
      const LayoutColor back =
          control->kind == ControlKind::kEdit ? control->background : layout_.background;
      const HDC dc = reinterpret_cast<HDC>(wparam);
      ::SetTextColor(dc, ColorRefOf(control->font.color));
      ::SetBkColor(dc, ColorRefOf(back));
      ::SetBkMode(dc, OPAQUE);
      return reinterpret_cast<LRESULT>(brushes_.Of(back));
    }
    case DM_GETDEFID:
      return 0;  // no default button
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      if (id == IDCANCEL) return 0;  // Escape: not bound
      if (id == IDOK) {
        // Enter: presses the focused button, if a button has the focus.
        const LayoutControl* focused = ControlOf(::GetFocus());
        if (focused != nullptr && focused->kind == ControlKind::kButton &&
            ::IsWindowEnabled(::GetFocus())) {
          Press(focused->action);
        }
        return 0;
      }
      const LayoutControl* control = ControlOf(reinterpret_cast<HWND>(lparam));
      if (control != nullptr && control->kind == ControlKind::kButton &&
          HIWORD(wparam) == BN_CLICKED) {
        Press(control->action);
        return 0;
      }
      if (control != nullptr && control->kind == ControlKind::kEdit &&
          HIWORD(wparam) == EN_SETFOCUS) {
        // After the dialog manager has selected the text (for Tab).
        ::PostMessageA(window, kShowFromStart, 0, lparam);
      }
      break;
    }
    case kShowFromStart: {
      // A box reached by Tab has its whole text selected with the caret at
      // the end, and a text that nearly fills the box would scroll to show
      // the caret. The same selection with the caret at the start shows the
      // text from its first letter. A caret that a click placed stays.
      const HWND edit = reinterpret_cast<HWND>(lparam);
      if (::GetFocus() != edit || ControlOf(edit) == nullptr) return 0;
      DWORD start = 0, end = 0;
      ::SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
      const int length = ::GetWindowTextLengthA(edit);
      if (length > 0 && start == 0 && end == static_cast<DWORD>(length)) {
        ::SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(length), 0);
        ::SendMessageA(edit, EM_SCROLLCARET, 0, 0);
      }
      return 0;
    }
    case WM_CLOSE:
      // The close box, the system menu's Close, Alt+F4.
      Press(ButtonAction::kCancel);
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wparam) == WA_INACTIVE) {
        RememberFocus();
      } else if (HIWORD(wparam) == 0) {  // not minimised
        RestoreFocus();
        return 0;
      }
      break;
    case WM_SETFOCUS:
      RestoreFocus();
      return 0;
    default:
      break;
  }
  return ::DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

bool WinWindowSystem::Available() {
  if (available_ >= 0) return available_ == 1;
  available_ = 0;
  // A service's window station is not interactive: nobody would see Form1.
  USEROBJECTFLAGS flags = {};
  DWORD needed = 0;
  const HWINSTA station = ::GetProcessWindowStation();
  if (station != nullptr &&
      ::GetUserObjectInformationA(station, UOI_FLAGS, &flags, sizeof flags, &needed) &&
      (flags.dwFlags & WSF_VISIBLE) == 0) {
    return false;
  }
  // Without a display (Wine with no X server) no top-level window can be made.
  const HWND probe = ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                       Instance(), nullptr);
  if (probe == nullptr) return false;
  ::DestroyWindow(probe);
  available_ = 1;
  return true;
}

std::unique_ptr<FormView> WinWindowSystem::OpenFormView() {
  if (!Available()) return nullptr;
  return WinFormView::Create();
}

bool WinWindowSystem::ShowErrorBox(const std::string& caption, const std::string& message) {
  // Task-modal: every window of the program waits until the box is
  // dismissed, so no second press can start while it is up. Without a
  // display MessageBoxA fails at once.
  const int answer = ::MessageBoxA(nullptr, message.c_str(), caption.c_str(),
                                   MB_ICONERROR | MB_OK | MB_TASKMODAL);
  return answer != 0 && answer != -1;
}

}  // namespace korvu
