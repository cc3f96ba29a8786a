// The settings window on Windows, drawn with the Win32 controls from the
// layout table (ui/envset/EnvSetLayout.h). Everything it shows comes from
// the form; every press, choice and keystroke goes to it. Texts are
// Shift-JIS throughout (the ANSI functions, code page 932), the font is
// "ＭＳ Ｐゴシック" as in korvu's window.
//
// Keyboard as in any dialog, through the dialog manager: Tab and Shift+Tab
// move through the controls in the table's tab order, Enter presses the
// focused button or, elsewhere, Save; Escape and the close box are Close,
// which asks first when anything is unsaved. The questions are message
// boxes, the folder chooser the shell's, opened on the folder the field
// names.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/Path.h"
#include "ui/envset/BalanceChart.h"
#include "ui/envset/EnvSetView.h"
#include "ui/FormLayout.h"
#include "ui/envset/EnvSetWindowTexts.h"
#include "ui/win32/KorvuResources.h"

namespace korvu {
namespace {

constexpr char kClassName[] = "KorvuEnvSetWindow";
constexpr int kFirstId = 100;  // a control's id: kFirstId + its row in the table
constexpr int kCellPadding = 8;  // pixels a list column keeps beyond its widest text
constexpr int kHeadingHeight = 18;  // the list's headings, above its rows
// "KorvuEnvSet: 確認 (confirm)", "KorvuEnvSet: お知らせ (message)"
constexpr char kConfirmCaption[] = "KorvuEnvSet: \x8Am\x94" "F (confirm)";
constexpr char kInformCaption[] = "KorvuEnvSet: \x82\xA8\x92m\x82\xE7\x82\xB9 (message)";

COLORREF RgbOf(LayoutColor color) {
  const LayoutColor c = WithDefaultSystemColor(color);
  return RGB(c.r, c.g, c.b);
}

// The folder a chooser opens on for the field's text: the text itself,
// without the final separator it should end in (the shell names a folder
// without one), except for a drive's root (C:\). A trail byte 0x5C is never
// taken for the separator.
std::string StartFolder(const std::string& text) {
  std::string folder = text;
  if (!folder.empty() && FolderOf(folder, "\\/") == folder && folder.size() > 1 &&
      folder[folder.size() - 2] != ':') {
    folder.pop_back();
  }
  return folder;
}

int CALLBACK SelectAtStart(HWND dialog, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED && data != 0) {
    ::SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, data);
  }
  return 0;
}


// The history window: a chart of the balance over the rows (one point per
// row, the highest and lowest balance labelled, zero marked when crossed)
// above the history's lines in a read-only box of a fixed-width face
// ("ＭＳ ゴシック"), and Close (Escape, the close box).
constexpr char kHistoryClass[] = "KorvuEnvSetHistory";
constexpr int kHistoryW = 760, kHistoryH = 540, kHistoryMargin = 10, kChartH = 170;
constexpr int kHistoryTextId = 10, kHistoryCloseId = IDCANCEL;

struct HistoryState {
  const std::vector<long long>* balances;
  HFONT font;
  bool done = false;
};

void DrawChart(HDC dc, const RECT& area, const std::vector<long long>& balances, HFONT font) {
  ::FillRect(dc, &area, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  ::DrawEdge(dc, const_cast<RECT*>(&area), EDGE_SUNKEN, BF_RECT);
  HGDIOBJ old_font = ::SelectObject(dc, font);
  ::SetBkMode(dc, TRANSPARENT);
  const std::string title(envwin::kHistoryBalance);
  ::TextOutA(dc, area.left + 8, area.top + 4, title.c_str(), static_cast<int>(title.size()));
  const BalanceChartLayout chart = LayOutBalanceChart(
      balances, area.left, area.top, area.right - area.left, area.bottom - area.top);
  if (!chart.points.empty()) {
    const LayoutRect& p = chart.plot;
    HPEN axis = ::CreatePen(PS_SOLID, 1, RGB(160, 160, 160));
    HGDIOBJ old_pen = ::SelectObject(dc, axis);
    ::MoveToEx(dc, p.left, p.top, nullptr);
    ::LineTo(dc, p.left, p.top + p.height);
    ::LineTo(dc, p.left + p.width, p.top + p.height);
    if (chart.zero_y) {
      ::MoveToEx(dc, p.left, *chart.zero_y, nullptr);
      ::LineTo(dc, p.left + p.width, *chart.zero_y);
    }
    for (const BalanceChartLayout::Label& label : chart.labels) {
      SIZE size = {};
      ::GetTextExtentPoint32A(dc, label.text.c_str(), static_cast<int>(label.text.size()), &size);
      ::TextOutA(dc, p.left - 6 - size.cx, label.y - size.cy / 2, label.text.c_str(),
                 static_cast<int>(label.text.size()));
    }
    HPEN line = ::CreatePen(PS_SOLID, 2, RGB(0, 90, 200));
    ::SelectObject(dc, line);
    if (chart.points.size() == 1) {
      const ChartPoint& only = chart.points[0];
      ::Ellipse(dc, only.x - 3, only.y - 3, only.x + 4, only.y + 4);
    } else {
      ::MoveToEx(dc, chart.points[0].x, chart.points[0].y, nullptr);
      for (std::size_t i = 1; i < chart.points.size(); ++i) {
        ::LineTo(dc, chart.points[i].x, chart.points[i].y);
      }
    }
    ::SelectObject(dc, old_pen);
    ::DeleteObject(line);
    ::DeleteObject(axis);
  }
  ::SelectObject(dc, old_font);
}

LRESULT CALLBACK HistoryProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
    ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* state = reinterpret_cast<HistoryState*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = ::BeginPaint(hwnd, &paint);
      RECT client;
      ::GetClientRect(hwnd, &client);
      const RECT area = {kHistoryMargin, kHistoryMargin, client.right - kHistoryMargin,
                         kHistoryMargin + kChartH};
      if (state != nullptr) DrawChart(dc, area, *state->balances, state->font);
      ::EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == kHistoryCloseId) ::DestroyWindow(hwnd);
      return 0;
    case WM_CLOSE:
      ::DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      if (state != nullptr) state->done = true;
      return 0;
    default:
      return ::DefWindowProcA(hwnd, message, wparam, lparam);
  }
}

void RunHistory(HWND owner, const std::string& caption, const std::vector<std::string>& lines,
                const std::vector<long long>& balances) {
  HINSTANCE instance = ::GetModuleHandleA(nullptr);
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = HistoryProc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kHistoryClass;
    registered = ::RegisterClassA(&wc) != 0;
  }
  // A fixed-width face: every column of the lines lines up.
  const std::string face(kFaceMsGothic);
  HFONT font = ::CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             FIXED_PITCH | FF_MODERN, face.c_str());
  HistoryState state{&balances, font};
  RECT outer = {0, 0, kHistoryW, kHistoryH};
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  ::AdjustWindowRect(&outer, style, FALSE);
  const int w = outer.right - outer.left, h = outer.bottom - outer.top;
  const int x = std::max(0, (::GetSystemMetrics(SM_CXSCREEN) - w) / 2);
  const int y = std::max(0, (::GetSystemMetrics(SM_CYSCREEN) - h) / 2);
  HWND window = ::CreateWindowExA(WS_EX_DLGMODALFRAME, kHistoryClass, caption.c_str(), style, x, y,
                                  w, h, owner, nullptr, instance, &state);
  if (window == nullptr) {
    ::DeleteObject(font);
    return;
  }
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  constexpr int kButtonW = 100, kButtonH = 28;
  HWND box = ::CreateWindowExA(
      WS_EX_CLIENTEDGE, "EDIT", text.c_str(),
      WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY |
          ES_AUTOHSCROLL | ES_AUTOVSCROLL,
      kHistoryMargin, 2 * kHistoryMargin + kChartH, kHistoryW - 2 * kHistoryMargin,
      kHistoryH - 4 * kHistoryMargin - kChartH - kButtonH, window,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kHistoryTextId)), instance, nullptr);
  ::SendMessageA(box, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  const std::string close_label(envwin::kButtonClose);
  HWND close = ::CreateWindowExA(
      0, "BUTTON", close_label.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
      kHistoryW - kHistoryMargin - kButtonW, kHistoryH - kHistoryMargin - kButtonH, kButtonW,
      kButtonH, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kHistoryCloseId)), instance,
      nullptr);
  ::SendMessageA(close, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // Modal: the settings window takes no input until this one is closed.
  if (owner != nullptr) ::EnableWindow(owner, FALSE);
  ::ShowWindow(window, SW_SHOW);
  ::SetFocus(close);
  MSG msg;
  while (!state.done && ::GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (::IsDialogMessageA(window, &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  if (owner != nullptr) {
    ::EnableWindow(owner, TRUE);
    ::SetForegroundWindow(owner);
  }
  ::DeleteObject(font);
}

class WinPrompts : public EnvSetPrompts {
 public:
  HWND owner = nullptr;
  bool Confirm(const std::string& message, Default answer) override {
    const UINT default_button = answer == Default::kNo ? MB_DEFBUTTON2 : MB_DEFBUTTON1;
    return ::MessageBoxA(owner, message.c_str(), kConfirmCaption,
                         MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL | default_button) == IDYES;
  }
  void Inform(const std::string& message) override {
    ::MessageBoxA(owner, message.c_str(), kInformCaption, MB_OK | MB_ICONWARNING | MB_TASKMODAL);
  }
  void ShowHistory(const std::string& caption, const std::vector<std::string>& lines,
                   const std::vector<long long>& balances) override {
    RunHistory(owner, caption, lines, balances);
  }
  std::optional<std::string> ChooseFolder(const std::string& start) override {
    const std::string title(envwin::kChooseFolder);
    const std::string from = StartFolder(start);
    BROWSEINFOA info = {};
    info.hwndOwner = owner;
    info.lpszTitle = title.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    // The chooser opens on the folder the field names, when there is one.
    info.lpfn = SelectAtStart;
    info.lParam = from.empty() ? 0 : reinterpret_cast<LPARAM>(from.c_str());
    LPITEMIDLIST item = ::SHBrowseForFolderA(&info);
    if (item == nullptr) return std::nullopt;
    char path[MAX_PATH] = {};
    const BOOL ok = ::SHGetPathFromIDListA(item, path);
    ::CoTaskMemFree(item);
    if (!ok) return std::nullopt;
    return std::string(path);
  }
};

class WinEnvSetView : public EnvSetView {
 public:
  ~WinEnvSetView() override {
    if (font_ != nullptr) ::DeleteObject(font_);
    if (problem_brush_ != nullptr) ::DeleteObject(problem_brush_);
  }
  void Run(EnvSetForm& form) override;

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  void Command(int id, int code, HWND from);
  void Press(EnvAction action);
  void Refresh();
  void DrawListItem(const DRAWITEMSTRUCT& item) const;
  static RECT HeadingsRect(const EnvControl& list);
  void DrawHeadings(HDC dc, const EnvControl& list) const;
  const EnvControl* ControlOf(int id) const;

  EnvSetForm* form_ = nullptr;
  WinPrompts prompts_;
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  HBRUSH problem_brush_ = nullptr;
  std::vector<HWND> children_;  // by the table's rows
  std::vector<int> columns_;    // the list's column widths in pixels (FitColumns)
  bool refreshing_ = false;     // texts set by Refresh are no typing
};

const EnvControl* WinEnvSetView::ControlOf(int id) const {
  const auto controls = EnvSetControls();
  const int row = id - kFirstId;
  if (row < 0 || row >= static_cast<int>(controls.size())) return nullptr;
  return &controls[static_cast<std::size_t>(row)];
}

void WinEnvSetView::Run(EnvSetForm& form) {
  form_ = &form;
  const EnvWindowLayout& layout = EnvSetWindow();
  const HINSTANCE instance = ::GetModuleHandleA(nullptr);
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Proc;
  wc.hInstance = instance;
  wc.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  // Korvu's icon, which the program's resources carry.
  wc.hIcon = ::LoadIconA(instance, MAKEINTRESOURCEA(KORVU_ICON));
  wc.hIconSm = static_cast<HICON>(::LoadImageA(instance, MAKEINTRESOURCEA(KORVU_ICON), IMAGE_ICON,
                                               ::GetSystemMetrics(SM_CXSMICON),
                                               ::GetSystemMetrics(SM_CYSMICON), 0));
  wc.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = kClassName;
  if (::RegisterClassExA(&wc) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return;

  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  RECT outer = {0, 0, layout.client_width, layout.client_height};
  ::AdjustWindowRectEx(&outer, style, FALSE, 0);
  const int w = outer.right - outer.left, h = outer.bottom - outer.top;
  RECT work;
  ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  const int x = work.left + std::max(0L, (work.right - work.left - w) / 2);
  const int y = work.top + std::max(0L, (work.bottom - work.top - h) / 2);
  // The caption names the settings file the window edits.
  const std::string caption = std::string(layout.caption) + " - " + form.Path();
  window_ = ::CreateWindowExA(WS_EX_CONTROLPARENT, kClassName, caption.c_str(), style, x, y, w, h,
                              nullptr, nullptr, instance, this);
  if (window_ == nullptr) return;
  prompts_.owner = window_;
  const std::string face(layout.font.face);
  font_ = ::CreateFontA(-layout.font.height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                        SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        DEFAULT_PITCH | FF_DONTCARE, face.c_str());

  // Created in tab order: the order in which Tab moves.
  const auto controls = EnvSetControls();
  const std::vector<std::size_t> order = CreationOrder(controls);
  children_.assign(controls.size(), nullptr);
  HWND first = nullptr;
  for (std::size_t row : order) {
    const EnvControl& c = controls[row];
    const LayoutRect& r = c.rect;
    const DWORD child = WS_CHILD | WS_VISIBLE | (c.tab_order >= 0 ? WS_TABSTOP : 0);
    const char* cls = "STATIC";
    DWORD kind_style = SS_LEFT | SS_NOPREFIX;
    DWORD ex = 0;
    int height = r.height;
    std::string text(c.caption);
    switch (c.kind) {
      case EnvControlKind::kLabel:
      case EnvControlKind::kProblem:
      case EnvControlKind::kStatus:
        break;
      case EnvControlKind::kList:
        cls = "LISTBOX";
        // Drawn here, cell by cell at pixel columns that fit the widest
        // value (list box tab stops are counted in an average character
        // width that a proportional face does not keep to).
        kind_style = LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT |
                     WS_VSCROLL;
        ex = WS_EX_CLIENTEDGE;
        break;
      case EnvControlKind::kEdit:
        cls = "EDIT";
        kind_style = ES_AUTOHSCROLL;
        ex = WS_EX_CLIENTEDGE;
        break;
      case EnvControlKind::kCheck:
        cls = "BUTTON";
        kind_style = BS_AUTOCHECKBOX;
        break;
      case EnvControlKind::kChoice:
        cls = "COMBOBOX";
        kind_style = CBS_DROPDOWNLIST | WS_VSCROLL;
        height = r.height + 120;  // the list that drops down
        break;
      case EnvControlKind::kButton:
        cls = "BUTTON";
        kind_style = c.is_default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        break;
    }
    // The list's headings stand above it, drawn by the window (WM_PAINT),
    // so that they stay in sight however far the list scrolls.
    const int top = c.kind == EnvControlKind::kList ? r.top + kHeadingHeight : r.top;
    if (c.kind == EnvControlKind::kList) height -= kHeadingHeight;
    HWND handle = ::CreateWindowExA(
        ex, cls, text.c_str(), child | kind_style, r.left, top, r.width, height, window_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstId + static_cast<int>(row))), instance,
        nullptr);
    ::SendMessageA(handle, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    children_[row] = handle;
    if (c.kind == EnvControlKind::kChoice) {
      for (const EnvBetType& t : EnvBetTypes()) {
        const std::string item = std::string(t.name) + " (" + std::string(t.letter) + ")";
        ::SendMessageA(handle, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
      }
    }
    if (first == nullptr && c.tab_order >= 0) first = handle;
  }
  Refresh();
  ::ShowWindow(window_, SW_SHOWNORMAL);
  ::UpdateWindow(window_);
  ::SetForegroundWindow(window_);
  if (first != nullptr) ::SetFocus(first);

  MSG message;
  while (window_ != nullptr && !form.Closed()) {
    const BOOL got = ::GetMessageA(&message, nullptr, 0, 0);
    if (got == 0 || got == -1) break;
    if (::IsDialogMessageA(window_, &message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
  if (window_ != nullptr) ::DestroyWindow(window_);
  form_ = nullptr;
}

void WinEnvSetView::Press(EnvAction action) {
  form_->Press(action, prompts_);
  Refresh();
}

void WinEnvSetView::Command(int id, int code, HWND from) {
  if (id == IDOK) {
    // Enter: the focused button, or Save.
    const EnvControl* focused = ControlOf(::GetDlgCtrlID(::GetFocus()));
    if (focused != nullptr && focused->kind == EnvControlKind::kButton) {
      Press(focused->action);
    } else {
      Press(EnvAction::kSave);
    }
    return;
  }
  if (id == IDCANCEL) {
    Press(EnvAction::kClose);
    return;
  }
  const EnvControl* c = ControlOf(id);
  if (c == nullptr || refreshing_) return;
  switch (c->kind) {
    case EnvControlKind::kEdit:
      if (code == EN_CHANGE) {
        const int length = ::GetWindowTextLengthA(from);
        std::string text(static_cast<std::size_t>(length) + 1, '\0');
        ::GetWindowTextA(from, text.data(), length + 1);
        text.resize(static_cast<std::size_t>(length));
        form_->SetFieldText(c->field, text);
      }
      break;
    case EnvControlKind::kCheck:
      if (code == BN_CLICKED) {
        const bool on = ::SendMessageA(from, BM_GETCHECK, 0, 0) == BST_CHECKED;
        form_->SetFieldText(c->field, on ? "True" : "False");
      }
      break;
    case EnvControlKind::kChoice:
      if (code == CBN_SELCHANGE) {
        const auto i = ::SendMessageA(from, CB_GETCURSEL, 0, 0);
        const auto types = EnvBetTypes();
        if (i >= 0 && i < static_cast<LRESULT>(types.size())) {
          form_->SetFieldText(c->field, std::string(types[static_cast<std::size_t>(i)].letter));
        }
      }
      break;
    case EnvControlKind::kList:
      if (code == LBN_SELCHANGE) {
        const auto line = ::SendMessageA(from, LB_GETCURSEL, 0, 0);
        if (line >= 0) form_->Select(static_cast<int>(line));
        Refresh();
      }
      break;
    case EnvControlKind::kButton:
      if (code == BN_CLICKED) Press(c->action);
      break;
    default:
      break;
  }
}

void WinEnvSetView::Refresh() {
  refreshing_ = true;
  const auto controls = EnvSetControls();
  const auto types = EnvBetTypes();
  for (std::size_t row = 0; row < controls.size(); ++row) {
    const EnvControl& c = controls[row];
    HWND h = children_[row];
    switch (c.kind) {
      case EnvControlKind::kList: {
        {
          HDC dc = ::GetDC(h);
          HGDIOBJ old = ::SelectObject(dc, font_);
          columns_ = FitColumns(form_->Rows(), [dc](std::string_view text) {
            SIZE size = {};
            ::GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
            return static_cast<int>(size.cx);
          }, kCellPadding);
          ::SelectObject(dc, old);
          ::ReleaseDC(h, dc);
        }
        ::SendMessageA(h, LB_RESETCONTENT, 0, 0);
        // The headings above the list, at the columns' new places.
        RECT headings = HeadingsRect(c);
        ::InvalidateRect(window_, &headings, TRUE);
        for (const std::vector<std::string>& cells : form_->Rows()) {
          std::string line;
          for (std::size_t i = 0; i < cells.size(); ++i) line += (i == 0 ? "" : "\t") + cells[i];
          ::SendMessageA(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        }
        if (form_->Selected() >= 0) ::SendMessageA(h, LB_SETCURSEL, form_->Selected(), 0);
        break;
      }
      case EnvControlKind::kEdit: {
        const std::string& text = form_->FieldText(c.field);
        char now[1024] = {};
        ::GetWindowTextA(h, now, sizeof now);
        if (text != now) ::SetWindowTextA(h, text.c_str());
        break;
      }
      case EnvControlKind::kCheck:
        ::SendMessageA(h, BM_SETCHECK,
                       form_->FieldChecked(c.field) ? BST_CHECKED : BST_UNCHECKED, 0);
        break;
      case EnvControlKind::kChoice: {
        LRESULT index = -1;
        for (std::size_t i = 0; i < types.size(); ++i) {
          if (types[i].letter == form_->FieldText(c.field)) index = static_cast<LRESULT>(i);
        }
        ::SendMessageA(h, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        break;
      }
      case EnvControlKind::kProblem:
        ::SetWindowTextA(h, form_->Problem(c.field).c_str());
        break;
      case EnvControlKind::kStatus:
        {
          // The message's lines end in CR LF on the window.
          std::string text;
          for (char ch : form_->Message()) {
            if (ch == '\n') text += '\r';
            text += ch;
          }
          ::SetWindowTextA(h, text.c_str());
        }
        break;
      default:
        break;
    }
  }
  refreshing_ = false;
  if (form_->Closed() && window_ != nullptr) {
    ::DestroyWindow(window_);
  }
}

RECT WinEnvSetView::HeadingsRect(const EnvControl& list) {
  const LayoutRect& r = list.rect;
  return RECT{r.left, r.top, r.left + r.width, r.top + kHeadingHeight};
}

void WinEnvSetView::DrawHeadings(HDC dc, const EnvControl& list) const {
  const RECT area = HeadingsRect(list);
  ::FillRect(dc, &area, ::GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ old = ::SelectObject(dc, font_);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
  // Where the list draws its cells: inside its edge, 2 pixels in.
  int x = area.left + ::GetSystemMetrics(SM_CXEDGE) + 2;
  const auto columns = EnvSetColumns();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const int width = i < columns_.size() ? columns_[i] : columns[i].width;
    RECT cell = {x, area.top, x + std::max(0, width - kCellPadding / 2), area.bottom};
    ::DrawTextA(dc, columns[i].heading.data(), static_cast<int>(columns[i].heading.size()), &cell,
                DT_SINGLELINE | DT_NOPREFIX | DT_BOTTOM | DT_LEFT);
    x += width;
  }
  ::SelectObject(dc, old);
}

void WinEnvSetView::DrawListItem(const DRAWITEMSTRUCT& item) const {
  HDC dc = item.hDC;
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  ::FillRect(dc, &item.rcItem, ::GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  if (item.itemID != static_cast<UINT>(-1)) {
    const LRESULT length = ::SendMessageA(item.hwndItem, LB_GETTEXTLEN, item.itemID, 0);
    std::string line(length > 0 ? static_cast<std::size_t>(length) + 1 : 1, '\0');
    if (length > 0) {
      ::SendMessageA(item.hwndItem, LB_GETTEXT, item.itemID, reinterpret_cast<LPARAM>(line.data()));
      line.resize(static_cast<std::size_t>(length));
    } else {
      line.clear();
    }
    HGDIOBJ old = ::SelectObject(dc, font_);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    int x = item.rcItem.left + 2;
    std::size_t from = 0;
    for (std::size_t column = 0; from <= line.size(); ++column) {
      std::size_t tab = line.find('\t', from);
      if (tab == std::string::npos) tab = line.size();
      const int width = column < columns_.size() ? columns_[column] : 0;
      RECT cell = {x, item.rcItem.top, x + std::max(0, width - kCellPadding / 2),
                   item.rcItem.bottom};
      ::DrawTextA(dc, line.data() + from, static_cast<int>(tab - from), &cell,
                  DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER | DT_LEFT);
      x += width;
      from = tab + 1;
    }
    ::SelectObject(dc, old);
  }
  if (item.itemState & ODS_FOCUS) ::DrawFocusRect(dc, &item.rcItem);
}

LRESULT CALLBACK WinEnvSetView::Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
    ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<WinEnvSetView*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (self == nullptr || self->window_ != hwnd) {
    if (message == WM_NCDESTROY && self != nullptr) self->window_ = nullptr;
    return ::DefWindowProcA(hwnd, message, wparam, lparam);
  }
  return self->Handle(message, wparam, lparam);
}

LRESULT WinEnvSetView::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      Command(LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam));
      return 0;
    case WM_CLOSE:
      Press(EnvAction::kClose);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = ::BeginPaint(window_, &paint);
      for (const EnvControl& c : EnvSetControls()) {
        if (c.kind == EnvControlKind::kList) DrawHeadings(dc, c);
      }
      ::EndPaint(window_, &paint);
      return 0;
    }
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
      if (item->CtlType != ODT_LISTBOX) break;
      HDC dc = ::GetDC(window_);
      HGDIOBJ old = ::SelectObject(dc, font_);
      TEXTMETRICA tm = {};
      ::GetTextMetricsA(dc, &tm);
      ::SelectObject(dc, old);
      ::ReleaseDC(window_, dc);
      item->itemHeight = static_cast<UINT>(tm.tmHeight + 2);
      return TRUE;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      if (item->CtlType != ODT_LISTBOX) break;
      DrawListItem(*item);
      return TRUE;
    }
    case WM_CTLCOLORSTATIC: {
      const EnvControl* c = ControlOf(::GetDlgCtrlID(reinterpret_cast<HWND>(lparam)));
      HDC dc = reinterpret_cast<HDC>(wparam);
      ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
      ::SetTextColor(dc, c != nullptr && c->kind == EnvControlKind::kProblem
                             ? RgbOf(EnvSetWindow().problem_color)
                             : ::GetSysColor(COLOR_WINDOWTEXT));
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_NCDESTROY: {
      const LRESULT result = ::DefWindowProcA(window_, message, wparam, lparam);
      window_ = nullptr;
      return result;
    }
    default:
      break;
  }
  return ::DefWindowProcA(window_, message, wparam, lparam);
}

}  // namespace

std::unique_ptr<EnvSetView> OpenEnvSetView(std::string* why) {
  // Under Wine without an X display no top-level window can be made.
  HWND probe = ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                 ::GetModuleHandleA(nullptr), nullptr);
  if (probe == nullptr) {
    // "ウィンドウを開けません (cannot open a window)"
    *why = "\x83" "E\x83" "B\x83\x93\x83" "h\x83" "E\x82\xF0\x8AJ\x82\xAF\x82\xDC\x82\xB9\x82\xF1 (cannot open a window)";
    return nullptr;
  }
  ::DestroyWindow(probe);
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // for the folder chooser
  return std::make_unique<WinEnvSetView>();
}

}  // namespace korvu
