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
//
// The risk page's run reports from its worker thread by a message posted
// to the window; the window then takes the run's state
// (EnvSetForm::UpdateRisk) and redraws the page, and while a run goes on a
// timer does so a few times a second for the progress.
//
// The program is aware of the screen's dots per inch (its manifest says
// so): the system draws its windows unscaled, and each is laid out for the
// screen's scale as korvu's window is, from the table scaled (Scaled in
// EnvSetLayout.h): every control, the list's columns, headings and rows,
// every font, the charts and what is drawn in them, the history window.
// The message boxes and the folder chooser are the system's, which scales
// them itself.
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
#include "ui/envset/RiskChart.h"
#include "ui/win32/KorvuResources.h"

namespace korvu {
namespace {

constexpr char kClassName[] = "KorvuEnvSetWindow";
constexpr int kFirstId = 100;  // a control's id: kFirstId + its row in the table
// Lengths in pixels at 96 dpi, scaled like the table.
constexpr int kCellPadding = 8;  // pixels a list column keeps beyond its widest text
constexpr int kHeadingHeight = 18;  // the list's headings, above its rows
constexpr int kCellInset = 2;    // a cell's text from the left of its row
constexpr int kRowSpace = 2;     // a row's height beyond the font's
constexpr int kChoiceDrop = 120;  // the list that a choice drops down
constexpr UINT kRiskChanged = WM_APP + 1;  // posted by the risk run's thread
constexpr UINT_PTR kRiskTimer = 1;         // the risk run's progress, while it goes on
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
  // With "C:\Data\" the byte before the separator is 'a', so the separator goes and "C:\Data"
  // remains. With "C:\" that byte is ':' and the text stays whole, as does a lone "\" because of
  // the size test. Empty text comes back empty.
  std::string folder = text;
  if (!folder.empty() && FolderOf(folder, "\\/") == folder && folder.size() > 1 &&
      folder[folder.size() - 2] != ':') {
    folder.pop_back();
  }
  return folder;
}

// The screen's dots per inch, at least the table's 96.
int ScreenDpi() {
  int dpi = kTableDpi;
  if (HDC screen = ::GetDC(nullptr); screen != nullptr) {
    dpi = std::max(kTableDpi, ::GetDeviceCaps(screen, LOGPIXELSY));
    ::ReleaseDC(nullptr, screen);
  }
  return dpi;
}

RECT WorkArea() {
  RECT work = {};
  if (!::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) {
    work = RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  }
  return work;
}

// The outer size of a window whose client area is client_w x client_h at
// 96 dpi, laid out for dpi, with the frame that style gives it.
SIZE OuterSize(int client_w, int client_h, DWORD style, int dpi) {
  RECT outer = {0, 0, ScaledLength(client_w, dpi), ScaledLength(client_h, dpi)};
  ::AdjustWindowRectEx(&outer, style, FALSE, 0);
  return SIZE{outer.right - outer.left, outer.bottom - outer.top};
}

// The dots per inch a window is laid out for on a screen of dpi: the
// screen's own, unless the window would then be larger than the work area,
// as on a small screen set by hand to a large scale (a screen of 1024 by
// 768 at 150%). The window then takes the largest scale at which it fits
// whole, down to 96 dpi, rather than put its buttons beyond the screen's
// edge.
int FittingDpi(int dpi, int client_w, int client_h, DWORD style, const RECT& work) {
  const int work_w = work.right - work.left, work_h = work.bottom - work.top;
  for (int d = dpi; d > kTableDpi; --d) {
    const SIZE outer = OuterSize(client_w, client_h, style, d);
    if (outer.cx <= work_w && outer.cy <= work_h) return d;
  }
  return kTableDpi;
}

// The shell calls this while the chooser is up; data is the lParam that ChooseFolder put in
// BROWSEINFOA, a pointer to the start folder or 0. The selection has to wait for BFFM_INITIALIZED,
// when the dialog exists. TRUE in the message says that data is a path string and not an item
// list.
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
// Lengths at 96 dpi, scaled like the settings window's table.
constexpr int kHistoryW = 760, kHistoryH = 540, kHistoryMargin = 10, kChartH = 170;
constexpr int kHistoryFontHeight = 12;
constexpr int kDotRadius = 3;  // a chart of a single point shows it as a dot
constexpr int kHistoryTextId = 10, kHistoryCloseId = IDCANCEL;

struct HistoryState {
  const std::vector<long long>* balances;
  HFONT font;
  int dpi;
  RECT chart;  // where the chart stands in the client area
  bool done = false;
};

// A polyline through the points, or a dot for a single one.
void DrawPoints(HDC dc, const std::vector<ChartPoint>& points, int dpi) {
  if (points.empty()) return;
  if (points.size() == 1) {
    const int r = ScaledLength(kDotRadius, dpi);
    ::Ellipse(dc, points[0].x - r, points[0].y - r, points[0].x + r + 1, points[0].y + r + 1);
    return;
  }
  ::MoveToEx(dc, points[0].x, points[0].y, nullptr);
  for (std::size_t i = 1; i < points.size(); ++i) ::LineTo(dc, points[i].x, points[i].y);
}

void DrawChart(HDC dc, const RECT& area, const std::vector<long long>& balances, HFONT font,
               int dpi) {
  const auto px = [dpi](int length) { return ScaledLength(length, dpi); };
  ::FillRect(dc, &area, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  ::DrawEdge(dc, const_cast<RECT*>(&area), EDGE_SUNKEN, BF_RECT);
  HGDIOBJ old_font = ::SelectObject(dc, font);
  ::SetBkMode(dc, TRANSPARENT);
  const std::string title(envwin::kHistoryBalance);
  ::TextOutA(dc, area.left + px(8), area.top + px(4), title.c_str(), static_cast<int>(title.size()));
  const BalanceChartLayout chart = LayOutBalanceChart(
      balances, area.left, area.top, area.right - area.left, area.bottom - area.top, dpi);
  if (!chart.points.empty()) {
    const LayoutRect& p = chart.plot;
    HPEN axis = ::CreatePen(PS_SOLID, px(1), RGB(160, 160, 160));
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
      ::TextOutA(dc, p.left - px(6) - size.cx, label.y - size.cy / 2, label.text.c_str(),
                 static_cast<int>(label.text.size()));
    }
    HPEN line = ::CreatePen(PS_SOLID, px(2), RGB(0, 90, 200));
    ::SelectObject(dc, line);
    DrawPoints(dc, chart.points, dpi);
    ::SelectObject(dc, old_pen);
    ::DeleteObject(line);
    ::DeleteObject(axis);
  }
  ::SelectObject(dc, old_font);
}

// The risk page's chart: the probability of ruin against the bankroll on a
// logarithmic axis, its 95% interval about it, 5% marked, and the bankroll
// asked about as an upright line with its value.
void DrawRiskChart(HDC dc, const RECT& area, const EnvSetForm& form, HFONT font, int dpi) {
  const auto px = [dpi](int length) { return ScaledLength(length, dpi); };
  ::FillRect(dc, &area, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  ::DrawEdge(dc, const_cast<RECT*>(&area), EDGE_SUNKEN, BF_RECT);
  HGDIOBJ old_font = ::SelectObject(dc, font);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, RGB(0, 0, 0));
  const std::string title(envwin::kRiskChartTitle);
  ::TextOutA(dc, area.left + px(8), area.top + px(4), title.c_str(), static_cast<int>(title.size()));
  const RiskChartLayout chart = LayOutRiskChart(form.RiskCurve(), form.RiskBankroll(), area.left,
                                                area.top, area.right - area.left,
                                                area.bottom - area.top, dpi);
  const LayoutRect& p = chart.plot;
  const int bottom = p.top + p.height;
  const auto text_size = [dc](const std::string& text) {
    SIZE size = {};
    ::GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
  };
  HPEN axis = ::CreatePen(PS_SOLID, px(1), RGB(160, 160, 160));
  HPEN dotted = ::CreatePen(PS_DOT, 1, RGB(160, 160, 160));  // a dotted pen is 1 pixel wide
  HPEN band = ::CreatePen(PS_SOLID, px(1), RGB(150, 185, 235));
  HPEN line = ::CreatePen(PS_SOLID, px(2), RGB(0, 90, 200));
  HPEN marker = ::CreatePen(PS_SOLID, px(1), RGB(200, 0, 0));
  HGDIOBJ old_pen = ::SelectObject(dc, axis);
  ::MoveToEx(dc, p.left, p.top, nullptr);
  ::LineTo(dc, p.left, bottom);
  ::LineTo(dc, p.left + p.width, bottom);
  for (const RiskChartLayout::Tick& t : chart.bankroll_ticks) {
    ::MoveToEx(dc, t.at, bottom, nullptr);
    ::LineTo(dc, t.at, bottom + px(3));
    const SIZE size = text_size(t.text);
    const int x =
        std::clamp<int>(t.at - size.cx / 2, area.left + px(2), area.right - size.cx - px(2));
    ::TextOutA(dc, x, bottom + px(3), t.text.c_str(), static_cast<int>(t.text.size()));
  }
  for (const RiskChartLayout::Tick& t : chart.percent_ticks) {
    const SIZE size = text_size(t.text);
    ::TextOutA(dc, p.left - px(4) - size.cx, t.at - size.cy / 2, t.text.c_str(),
               static_cast<int>(t.text.size()));
  }
  ::SelectObject(dc, dotted);
  ::MoveToEx(dc, p.left, chart.five_percent_y, nullptr);
  ::LineTo(dc, p.left + p.width, chart.five_percent_y);
  const std::string five = "5%";
  const SIZE five_size = text_size(five);
  ::TextOutA(dc, p.left + p.width - five_size.cx, chart.five_percent_y - five_size.cy, five.c_str(),
             static_cast<int>(five.size()));
  const auto polyline = [dc, dpi](const std::vector<ChartPoint>& points) {
    DrawPoints(dc, points, dpi);
  };
  if (!chart.ruin.empty()) {
    ::SelectObject(dc, band);
    polyline(chart.low);
    polyline(chart.high);
    ::SelectObject(dc, line);
    polyline(chart.ruin);
  }
  if (chart.marker_x) {
    ::SelectObject(dc, marker);
    ::MoveToEx(dc, *chart.marker_x, p.top, nullptr);
    ::LineTo(dc, *chart.marker_x, bottom);
    const SIZE size = text_size(chart.marker_text);
    // Beside the line, inside the plot.
    const int gap = px(3);
    const int x = *chart.marker_x + gap + size.cx <= p.left + p.width
                      ? *chart.marker_x + gap
                      : *chart.marker_x - gap - size.cx;
    ::SetTextColor(dc, RGB(200, 0, 0));
    ::TextOutA(dc, x, chart.marker_text_y - size.cy + px(2), chart.marker_text.c_str(),
               static_cast<int>(chart.marker_text.size()));
  }
  ::SelectObject(dc, old_pen);
  for (HPEN pen : {axis, dotted, band, line, marker}) ::DeleteObject(pen);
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
      if (state != nullptr) DrawChart(dc, state->chart, *state->balances, state->font, state->dpi);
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

// A rectangle of the history window, given at 96 dpi, laid out for dpi.
RECT HistoryRect(int left, int top, int width, int height, int dpi) {
  const LayoutRect r = Scaled(LayoutRect{left, top, width, height}, dpi);
  return RECT{r.left, r.top, r.left + r.width, r.top + r.height};
}

void RunHistory(HWND owner, const std::string& caption, const std::vector<std::string>& lines,
                const std::vector<long long>& balances, int screen_dpi) {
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
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  const RECT work = WorkArea();
  const int dpi = FittingDpi(screen_dpi, kHistoryW, kHistoryH, style, work);
  // A fixed-width face: every column of the lines lines up.
  const std::string face(kFaceMsGothic);
  HFONT font = ::CreateFontA(-ScaledLength(kHistoryFontHeight, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                             SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, face.c_str());
  HistoryState state{&balances, font, dpi,
                     HistoryRect(kHistoryMargin, kHistoryMargin, kHistoryW - 2 * kHistoryMargin,
                                 kChartH, dpi)};
  const SIZE outer = OuterSize(kHistoryW, kHistoryH, style, dpi);
  const int w = outer.cx, h = outer.cy;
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
  const RECT lines_at = HistoryRect(kHistoryMargin, 2 * kHistoryMargin + kChartH,
                                    kHistoryW - 2 * kHistoryMargin,
                                    kHistoryH - 4 * kHistoryMargin - kChartH - kButtonH, dpi);
  HWND box = ::CreateWindowExA(
      WS_EX_CLIENTEDGE, "EDIT", text.c_str(),
      WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY |
          ES_AUTOHSCROLL | ES_AUTOVSCROLL,
      lines_at.left, lines_at.top, lines_at.right - lines_at.left, lines_at.bottom - lines_at.top,
      window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kHistoryTextId)), instance, nullptr);
  ::SendMessageA(box, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  const std::string close_label(envwin::kButtonClose);
  const RECT close_at = HistoryRect(kHistoryW - kHistoryMargin - kButtonW,
                                    kHistoryH - kHistoryMargin - kButtonH, kButtonW, kButtonH, dpi);
  HWND close = ::CreateWindowExA(
      0, "BUTTON", close_label.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
      close_at.left, close_at.top, close_at.right - close_at.left, close_at.bottom - close_at.top,
      window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kHistoryCloseId)), instance, nullptr);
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
  int dpi = kTableDpi;  // the screen's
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
    RunHistory(owner, caption, lines, balances, dpi);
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
    // The controls hold the font's handle without owning it, so it is deleted here, after Run has
    // destroyed the window, and not while they can still draw with it.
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
  // The risk page's texts and chart, and the message, as the form has them;
  // the progress timer runs while the form's run does.
  void RefreshRisk();
  // Shows the rows of the form's page and hides the others; on a change of
  // page the focus goes to the new page's first control.
  void ShowPage();
  void DrawListItem(const DRAWITEMSTRUCT& item) const;
  RECT HeadingsRect(const EnvControl& list) const;
  void DrawHeadings(HDC dc, const EnvControl& list) const;
  const EnvControl* ControlOf(int id) const;
  // A length of the table (96 dpi) on the window as it is laid out.
  int Px(int length) const { return ScaledLength(length, dpi_); }

  EnvSetForm* form_ = nullptr;
  WinPrompts prompts_;
  int dpi_ = kTableDpi;               // the dots per inch the window is laid out for
  EnvWindowLayout layout_;            // the table laid out for dpi_ (Scaled)
  std::vector<EnvControl> controls_;
  std::vector<EnvColumn> table_columns_;
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  HBRUSH problem_brush_ = nullptr;
  std::vector<HWND> children_;  // by the table's rows
  std::vector<int> columns_;    // the list's column widths in pixels (FitColumns)
  bool refreshing_ = false;     // texts set by Refresh are no typing
  EnvPage shown_page_ = EnvPage::kAll;
  bool timer_ = false;          // the progress timer is set
  bool pressing_ = false;       // a button is being handled
  bool risk_pending_ = false;   // the risk run reported meanwhile
};

const EnvControl* WinEnvSetView::ControlOf(int id) const {
  const int row = id - kFirstId;
  if (row < 0 || row >= static_cast<int>(controls_.size())) return nullptr;
  return &controls_[static_cast<std::size_t>(row)];
}

void WinEnvSetView::Run(EnvSetForm& form) {
  form_ = &form;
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
  const RECT work = WorkArea();
  const int screen_dpi = ScreenDpi();
  dpi_ = FittingDpi(screen_dpi, EnvSetWindow().client_width, EnvSetWindow().client_height, style,
                    work);
  layout_ = Scaled(EnvSetWindow(), dpi_);
  controls_ = Scaled(EnvSetControls(), dpi_);
  table_columns_ = Scaled(EnvSetColumns(), dpi_);
  const EnvWindowLayout& layout = layout_;
  const SIZE outer = OuterSize(EnvSetWindow().client_width, EnvSetWindow().client_height, style,
                               dpi_);
  const int w = outer.cx, h = outer.cy;
  const int x = work.left + std::max(0L, (work.right - work.left - w) / 2);
  const int y = work.top + std::max(0L, (work.bottom - work.top - h) / 2);
  // The caption names the settings file the window edits.
  const std::string caption = std::string(layout.caption) + " - " + form.Path();
  window_ = ::CreateWindowExA(WS_EX_CONTROLPARENT, kClassName, caption.c_str(), style, x, y, w, h,
                              nullptr, nullptr, instance, this);
  if (window_ == nullptr) return;
  prompts_.owner = window_;
  prompts_.dpi = screen_dpi;
  const std::string face(layout.font.face);
  font_ = ::CreateFontA(-layout.font.height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                        SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        DEFAULT_PITCH | FF_DONTCARE, face.c_str());

  // Created in tab order: the order in which Tab moves.
  const std::span<const EnvControl> controls = controls_;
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
        height = r.height + Px(kChoiceDrop);
        break;
      case EnvControlKind::kButton:
        cls = "BUTTON";
        kind_style = c.is_default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        break;
      case EnvControlKind::kText:
        break;
      case EnvControlKind::kFigure:
        kind_style = SS_RIGHT | SS_NOPREFIX;  // the last digit at the right edge
        break;
      case EnvControlKind::kCopy:
        cls = "EDIT";
        kind_style = ES_AUTOHSCROLL | ES_READONLY;
        ex = WS_EX_CLIENTEDGE;
        break;
      case EnvControlKind::kChart:
        kind_style = SS_OWNERDRAW;  // WM_DRAWITEM
        break;
    }
    // The list's headings stand above it, drawn by the window (WM_PAINT),
    // so that they stay in sight however far the list scrolls.
    const int top = c.kind == EnvControlKind::kList ? r.top + Px(kHeadingHeight) : r.top;
    if (c.kind == EnvControlKind::kList) height -= Px(kHeadingHeight);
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
  // The risk run's thread posts to the window; a message to a window that
  // is gone is dropped.
  HWND target = window_;
  form.SetRiskNotifier([target] { ::PostMessageA(target, kRiskChanged, 0, 0); });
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
  form.SetRiskNotifier(nullptr);
  form_ = nullptr;
}

void WinEnvSetView::Press(EnvAction action) {
  pressing_ = true;
  form_->Press(action, prompts_);
  pressing_ = false;
  if (risk_pending_) {
    risk_pending_ = false;
    form_->UpdateRisk();
  }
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
        // Typing changes nothing else on the window but the risk page,
        // whose run starts anew.
        if (form_->Page() == EnvPage::kRisk) RefreshRisk();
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
  const std::span<const EnvControl> controls = controls_;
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
          }, Px(kCellPadding), dpi_);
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
      default:
        break;
    }
  }
  refreshing_ = false;
  RefreshRisk();
  ShowPage();
  if (form_->Closed() && window_ != nullptr) {
    ::DestroyWindow(window_);
  }
}

namespace {
// A text's lines ending in CR LF, as a window shows them.
std::string WindowLines(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (ch == '\n') out += '\r';
    out += ch;
  }
  return out;
}
// Sets a control's text only when it differs (no flicker, a selection kept).
void SetText(HWND h, const std::string& text) {
  const int length = ::GetWindowTextLengthA(h);
  std::string now(static_cast<std::size_t>(length) + 1, '\0');
  ::GetWindowTextA(h, now.data(), length + 1);
  now.resize(static_cast<std::size_t>(length));
  if (now != text) ::SetWindowTextA(h, text.c_str());
}
}  // namespace

void WinEnvSetView::RefreshRisk() {
  const bool was_refreshing = refreshing_;
  refreshing_ = true;
  const std::span<const EnvControl> controls = controls_;
  for (std::size_t row = 0; row < controls.size(); ++row) {
    const EnvControl& c = controls[row];
    HWND h = children_[row];
    switch (c.kind) {
      case EnvControlKind::kStatus:
        SetText(h, WindowLines(form_->Message()));
        break;
      case EnvControlKind::kText:
      case EnvControlKind::kFigure:
        SetText(h, WindowLines(form_->RiskText(c.output)));
        break;
      case EnvControlKind::kCopy:
        // korvu-sim's command line comes in the encoding a program is given
        // its arguments in: the ANSI code page here.
        SetText(h, form_->RiskText(c.output));
        break;
      case EnvControlKind::kChart:
        ::InvalidateRect(h, nullptr, FALSE);
        break;
      default:
        break;
    }
  }
  refreshing_ = was_refreshing;
  const bool running = form_->RiskRunning();
  if (running != timer_ && window_ != nullptr) {
    if (running) {
      ::SetTimer(window_, kRiskTimer, 250, nullptr);
    } else {
      ::KillTimer(window_, kRiskTimer);
    }
    timer_ = running;
  }
}

void WinEnvSetView::ShowPage() {
  const EnvPage page = form_->Page();
  if (page == shown_page_) return;
  const std::span<const EnvControl> controls = controls_;
  HWND first = nullptr;
  int first_tab = 0;
  for (std::size_t row = 0; row < controls.size(); ++row) {
    const EnvControl& c = controls[row];
    const bool shown = c.page == EnvPage::kAll || c.page == page;
    ::ShowWindow(children_[row], shown ? SW_SHOWNA : SW_HIDE);
    if (shown && c.page == page && c.tab_order >= 0 && (first == nullptr || c.tab_order < first_tab)) {
      first = children_[row];
      first_tab = c.tab_order;
    }
  }
  const bool changed = shown_page_ != EnvPage::kAll;
  shown_page_ = page;
  if (changed && first != nullptr) {
    // Through the dialog manager, so that an edit box's text is selected.
    ::SendMessageA(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), TRUE);
  }
}

RECT WinEnvSetView::HeadingsRect(const EnvControl& list) const {
  const LayoutRect& r = list.rect;
  return RECT{r.left, r.top, r.left + r.width, r.top + Px(kHeadingHeight)};
}

void WinEnvSetView::DrawHeadings(HDC dc, const EnvControl& list) const {
  const RECT area = HeadingsRect(list);
  ::FillRect(dc, &area, ::GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ old = ::SelectObject(dc, font_);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
  // Where the list draws its cells: inside its edge, kCellInset in.
  int x = area.left + ::GetSystemMetrics(SM_CXEDGE) + Px(kCellInset);
  const std::span<const EnvColumn> columns = table_columns_;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const int width = i < columns_.size() ? columns_[i] : columns[i].width;
    RECT cell = {x, area.top, x + std::max(0, width - Px(kCellPadding / 2)), area.bottom};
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
    int x = item.rcItem.left + Px(kCellInset);
    std::size_t from = 0;
    for (std::size_t column = 0; from <= line.size(); ++column) {
      std::size_t tab = line.find('\t', from);
      if (tab == std::string::npos) tab = line.size();
      const int width = column < columns_.size() ? columns_[column] : 0;
      RECT cell = {x, item.rcItem.top, x + std::max(0, width - Px(kCellPadding / 2)),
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
  // The first message that carries the creation parameter. Messages that Windows sends before it
  // find no view and take the default path below.
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
    ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<WinEnvSetView*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  // Also true while CreateWindowExA is still running, since window_ is not yet assigned.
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
      for (const EnvControl& c : controls_) {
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
      item->itemHeight = static_cast<UINT>(tm.tmHeight + Px(kRowSpace));
      return TRUE;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      if (item->CtlType == ODT_STATIC) {
        DrawRiskChart(item->hDC, item->rcItem, *form_, font_, dpi_);
        return TRUE;
      }
      if (item->CtlType != ODT_LISTBOX) break;
      DrawListItem(*item);
      return TRUE;
    }
    case kRiskChanged:
    case WM_TIMER:
      if (message == WM_TIMER && wparam != kRiskTimer) break;
      // A question's own message loop passes these on while a button is
      // handled: the form is then left alone until the handler is done.
      if (pressing_ || form_ == nullptr) {
        risk_pending_ = true;
        return 0;
      }
      form_->UpdateRisk();
      RefreshRisk();
      return 0;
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

// Tests with a hidden one-pixel window whether windows can be made at all. On failure it returns
// null and writes the reason to *why, which must therefore not be null. The view it returns has no
// window until Run.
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
