// The settings window on Linux, drawn with FLTK 1.3 from the layout table
// (ui/envset/EnvSetLayout.h). Everything it shows comes from the form; every
// press, choice and keystroke goes to it. Texts arrive as Shift-JIS bytes
// and are drawn in UTF-8, in the IPA face that korvu's window uses for
// "ＭＳ Ｐゴシック".
//
// Keyboard as in any dialog: Tab and Shift+Tab move through the controls in
// the table's tab order, Enter presses the focused button or, elsewhere,
// Save; Escape and the close box are Close, which asks first when anything
// is unsaved. The questions and messages are boxes of this file, in the
// same face, wrapped to fit the screen; a question that loses something
// defaults to No. The folder chooser is FLTK's.
//
// The risk page's run reports from its worker thread through Fl::awake;
// the loop then takes the run's state (EnvSetForm::UpdateRisk) and redraws
// the page, and while a run goes on it does so a few times a second for
// the progress.
#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/fl_draw.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/x.H>

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "base/SjisUtf8.h"
#include "ui/envset/BalanceChart.h"
#include "ui/envset/EnvSetView.h"
#include "ui/envset/EnvSetWindowTexts.h"
#include "ui/envset/RiskChart.h"

namespace korvu {
namespace {

// The leading blank: the face name carries no style letter (FLTK reads a
// first I, B or P as one).
constexpr Fl_Font kFont = FL_FREE_FONT;
constexpr int kCellPadding = 8;  // pixels a list column keeps beyond its widest text
constexpr int kHeadingHeight = 18;  // the list's headings, above its rows

Fl_Color ColorOf(LayoutColor color) {
  const LayoutColor rgb = WithDefaultSystemColor(color);
  return fl_rgb_color(rgb.r, rgb.g, rgb.b);
}

// text with line breaks put in where a line would run wider than width in
// the current font: after the last blank of the line when it has one, else
// between two characters (Japanese has no blanks to break at). A character
// wider than width stands on a line of its own.
std::string Wrapped(const std::string& text, double width) {
  std::string out;
  std::size_t line = 0;  // where the current line starts in out
  std::size_t blank = std::string::npos;  // the last blank of the line in out
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\n') {
      out += '\n';
      line = out.size();
      blank = std::string::npos;
      ++i;
      continue;
    }
    int length = fl_utf8len1(text[i]);
    if (length < 1 || i + static_cast<std::size_t>(length) > text.size()) length = 1;
    const std::string ch = text.substr(i, static_cast<std::size_t>(length));
    i += static_cast<std::size_t>(length);
    if (out.size() > line &&
        fl_width(out.c_str() + line, static_cast<int>(out.size() - line)) + fl_width(ch.c_str(), length) >
            width) {
      if (blank != std::string::npos && blank > line) {
        out[blank] = '\n';
        line = blank + 1;
      } else {
        out += '\n';
        line = out.size();
      }
      blank = std::string::npos;
    }
    if (ch == " ") blank = out.size();
    out += ch;
  }
  return out;
}

// Text drawn as it stands (no "@" symbols), wrapped at the widget's width
// and clipped to it.
class PlainText : public Fl_Widget {
 public:
  PlainText(int x, int y, int w, int h, bool right = false)
      : Fl_Widget(x, y, w, h), right_(right) {}
  void text(std::string t) {
    if (t == text_) return;
    text_ = std::move(t);
    redraw();
  }
  void draw() override {
    draw_box(FL_FLAT_BOX, parent()->color());
    fl_push_clip(x(), y(), w(), h());
    fl_font(labelfont(), labelsize());
    fl_color(labelcolor());
    // A figure stands on one line, its last digit at the right edge.
    fl_draw(right_ ? text_.c_str() : Wrapped(text_, w()).c_str(), x(), y(), w(), h(),
            static_cast<Fl_Align>((right_ ? FL_ALIGN_TOP_RIGHT : FL_ALIGN_TOP_LEFT) |
                                  FL_ALIGN_INSIDE),
            nullptr, 0);
    fl_pop_clip();
  }

 private:
  std::string text_;
  bool right_;
};

// A push button that Enter presses while it has the focus.
class PushButton : public Fl_Button {
 public:
  PushButton(int x, int y, int w, int h) : Fl_Button(x, y, w, h) {}
  int handle(int event) override {
    if (event == FL_KEYBOARD && Fl::focus() == this &&
        (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
      do_callback();
      return 1;
    }
    return Fl_Button::handle(event);
  }
};

// A modal message box in the window's face: the message wrapped to fit a
// 1024x768 screen, and a row of buttons, of which Enter presses the focused
// one (at first the default), Tab and the arrow keys move between them, a
// button's letter presses it, and Escape and the close box press the last.
// Returns the index of the button pressed.
int RunDialog(const std::string& title, const std::string& message,
              const std::vector<std::pair<std::string, char>>& buttons, std::size_t default_button) {
  constexpr int kMargin = 14, kTextSize = 14, kMaxTextW = 560, kMaxTextH = 560;
  constexpr int kButtonW = 110, kButtonH = 28, kGap = 10;
  fl_font(kFont, kTextSize);
  const std::string text = Wrapped(message, kMaxTextW);
  int text_w = 0, text_h = 0;
  fl_measure(text.c_str(), text_w, text_h, 0);
  text_w = std::min(std::max(text_w, 1), kMaxTextW);
  text_h = std::min(std::max(text_h, kTextSize), kMaxTextH);
  const int row_w = static_cast<int>(buttons.size()) * (kButtonW + kGap) - kGap;
  const int w = std::max(text_w, row_w) + 2 * kMargin;
  const int h = kMargin + text_h + kMargin + kButtonH + kMargin;

  Fl_Double_Window box(w, h);
  box.label(title.c_str());
  box.xclass("KorvuEnvSet");
  auto* body = new PlainText(kMargin, kMargin, text_w, text_h);
  body->labelfont(kFont);
  body->labelsize(kTextSize);
  body->text(message);
  int pressed = static_cast<int>(buttons.size()) - 1;  // Escape, the close box
  struct Press {
    int* pressed;
    int index;
    Fl_Window* box;
  };
  std::vector<Press> presses(buttons.size());
  std::vector<Fl_Button*> widgets;
  const auto on_press = [](Fl_Widget*, void* data) {
    auto* p = static_cast<Press*>(data);
    *p->pressed = p->index;
    p->box->hide();
  };
  int x = w - kMargin - row_w;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    auto* button = new PushButton(x, h - kMargin - kButtonH, kButtonW, kButtonH);
    button->copy_label(buttons[i].first.c_str());
    button->labelfont(kFont);
    button->labelsize(kTextSize);
    if (buttons[i].second != 0) button->shortcut(buttons[i].second);
    presses[i] = {&pressed, static_cast<int>(i), &box};
    button->callback(on_press, &presses[i]);
    widgets.push_back(button);
    x += kButtonW + kGap;
  }
  box.callback([](Fl_Widget* window, void*) { window->hide(); });
  box.end();
  box.set_modal();
  int sx, sy, sw, sh;
  Fl::screen_xywh(sx, sy, sw, sh, 0);
  box.position(sx + std::max(0, (sw - w) / 2), sy + std::max(0, (sh - h) / 2));
  box.show();
  widgets[std::min(default_button, widgets.size() - 1)]->take_focus();
  while (box.shown()) Fl::wait();
  return pressed;
}


// The balance over a group's rows: a line through one point per row, the
// highest and lowest balance labelled at the left, and zero marked when the
// balance crosses it.
class BalanceChart : public Fl_Widget {
 public:
  BalanceChart(int x, int y, int w, int h, std::vector<long long> balances, std::string title)
      : Fl_Widget(x, y, w, h), balances_(std::move(balances)), title_(std::move(title)) {}
  void draw() override {
    draw_box(FL_DOWN_BOX, FL_WHITE);
    fl_push_clip(x(), y(), w(), h());
    fl_font(kFont, 12);
    fl_color(FL_BLACK);
    fl_draw(title_.c_str(), x() + 8, y() + 15);
    const BalanceChartLayout chart = LayOutBalanceChart(balances_, x(), y(), w(), h());
    if (!chart.points.empty()) {
      const LayoutRect& p = chart.plot;
      fl_color(fl_rgb_color(160, 160, 160));
      fl_line(p.left, p.top, p.left, p.top + p.height);
      fl_line(p.left, p.top + p.height, p.left + p.width, p.top + p.height);
      if (chart.zero_y) fl_line(p.left, *chart.zero_y, p.left + p.width, *chart.zero_y);
      fl_color(FL_BLACK);
      for (const BalanceChartLayout::Label& label : chart.labels) {
        fl_draw(label.text.c_str(), p.left - 6 - static_cast<int>(fl_width(label.text.c_str())),
                label.y + 4);
      }
      fl_color(fl_rgb_color(0, 90, 200));
      fl_line_style(FL_SOLID, 2);
      if (chart.points.size() == 1) {
        fl_pie(chart.points[0].x - 3, chart.points[0].y - 3, 7, 7, 0, 360);
      } else {
        fl_begin_line();
        for (const ChartPoint& point : chart.points) fl_vertex(point.x, point.y);
        fl_end_line();
      }
      fl_line_style(0);
    }
    fl_pop_clip();
  }

 private:
  std::vector<long long> balances_;
  std::string title_;
};

// The risk page's chart: the probability of ruin against the bankroll on a
// logarithmic axis, its 95% interval about it, 5% marked, and the bankroll
// asked about as an upright line with its value.
class RiskChartView : public Fl_Widget {
 public:
  RiskChartView(int x, int y, int w, int h, const EnvSetForm* form)
      : Fl_Widget(x, y, w, h), form_(form) {}
  void draw() override {
    draw_box(FL_DOWN_BOX, FL_WHITE);
    fl_push_clip(x(), y(), w(), h());
    fl_font(kFont, 12);
    fl_color(FL_BLACK);
    const std::string title = SjisToUtf8(envwin::kRiskChartTitle);
    fl_draw(title.c_str(), x() + 8, y() + 15);
    const RiskChartLayout chart =
        LayOutRiskChart(form_->RiskCurve(), form_->RiskBankroll(), x(), y(), w(), h());
    const LayoutRect& p = chart.plot;
    const int bottom = p.top + p.height;
    fl_color(fl_rgb_color(160, 160, 160));
    fl_line(p.left, p.top, p.left, bottom);
    fl_line(p.left, bottom, p.left + p.width, bottom);
    fl_line_style(FL_DOT, 1);
    fl_line(p.left, chart.five_percent_y, p.left + p.width, chart.five_percent_y);
    fl_line_style(0);
    fl_font(kFont, 10);
    fl_color(FL_BLACK);
    for (const RiskChartLayout::Tick& t : chart.percent_ticks) {
      fl_draw(t.text.c_str(), p.left - 4 - static_cast<int>(fl_width(t.text.c_str())),
              t.at + 4);
    }
    fl_draw("5%", p.left + p.width - static_cast<int>(fl_width("5%")), chart.five_percent_y - 2);
    for (const RiskChartLayout::Tick& t : chart.bankroll_ticks) {
      const int tw = static_cast<int>(fl_width(t.text.c_str()));
      fl_line(t.at, bottom, t.at, bottom + 3);
      fl_draw(t.text.c_str(), std::clamp(t.at - tw / 2, x() + 2, x() + w() - tw - 2), bottom + 14);
    }
    const auto polyline = [](const std::vector<ChartPoint>& points) {
      if (points.size() == 1) {
        fl_pie(points[0].x - 3, points[0].y - 3, 7, 7, 0, 360);
        return;
      }
      fl_begin_line();
      for (const ChartPoint& point : points) fl_vertex(point.x, point.y);
      fl_end_line();
    };
    if (!chart.ruin.empty()) {
      fl_color(fl_rgb_color(150, 185, 235));
      polyline(chart.low);
      polyline(chart.high);
      fl_color(fl_rgb_color(0, 90, 200));
      fl_line_style(FL_SOLID, 2);
      polyline(chart.ruin);
      fl_line_style(0);
    }
    if (chart.marker_x) {
      fl_color(fl_rgb_color(200, 0, 0));
      fl_line(*chart.marker_x, p.top, *chart.marker_x, bottom);
      fl_font(kFont, 10);
      const int tw = static_cast<int>(fl_width(chart.marker_text.c_str()));
      // Beside the line, inside the plot.
      const int tx = *chart.marker_x + 3 + tw <= p.left + p.width ? *chart.marker_x + 3
                                                                  : *chart.marker_x - 3 - tw;
      fl_draw(chart.marker_text.c_str(), tx, chart.marker_text_y);
    }
    fl_pop_clip();
  }

 private:
  const EnvSetForm* form_;
};

// The history window: the chart above the history's lines, which can be
// selected and copied, and Close (Escape, the close box).
void RunHistory(const std::string& caption, const std::vector<std::string>& lines,
                const std::vector<long long>& balances) {
  constexpr int kW = 760, kH = 540, kMargin = 10, kChartH = 170;
  constexpr int kButtonW = 100, kButtonH = 28;
  Fl_Double_Window window(kW, kH);
  window.label(caption.c_str());
  window.xclass("KorvuEnvSet");
  new BalanceChart(kMargin, kMargin, kW - 2 * kMargin, kChartH, balances,
                   SjisToUtf8(envwin::kHistoryBalance));
  Fl_Text_Buffer buffer;
  std::string text;
  for (const std::string& line : lines) text += SjisToUtf8(line) + "\n";
  buffer.text(text.c_str());
  auto* display = new Fl_Text_Display(kMargin, 2 * kMargin + kChartH, kW - 2 * kMargin,
                                      kH - 4 * kMargin - kChartH - kButtonH);
  display->buffer(&buffer);
  display->textfont(kFont);
  display->textsize(12);
  auto* close = new PushButton(kW - kMargin - kButtonW, kH - kMargin - kButtonH, kButtonW, kButtonH);
  close->copy_label(SjisToUtf8(envwin::kButtonClose).c_str());
  close->labelfont(kFont);
  close->labelsize(12);
  close->callback([](Fl_Widget*, void* w) { static_cast<Fl_Window*>(w)->hide(); }, &window);
  window.callback([](Fl_Widget* w, void*) { w->hide(); });
  window.end();
  window.set_modal();
  int sx, sy, sw, sh;
  Fl::screen_xywh(sx, sy, sw, sh, 0);
  window.position(sx + std::max(0, (sw - kW) / 2), sy + std::max(0, (sh - kH) / 2));
  window.show();
  close->take_focus();
  while (window.shown()) Fl::wait();
  display->buffer(nullptr);
}

class FltkPrompts : public EnvSetPrompts {
 public:
  bool Confirm(const std::string& message, Default answer) override {
    // Yes, then No, as Windows shows them; No is the last, Escape's.
    const std::vector<std::pair<std::string, char>> buttons = {
        {"\xE3\x81\xAF\xE3\x81\x84 (Yes)", 'y'},        // はい
        {"\xE3\x81\x84\xE3\x81\x84\xE3\x81\x88 (No)", 'n'}};  // いいえ
    return RunDialog("KorvuEnvSet: \xE7\xA2\xBA\xE8\xAA\x8D (confirm)",  // 確認
                     SjisToUtf8(message), buttons, answer == Default::kYes ? 0 : 1) == 0;
  }
  void Inform(const std::string& message) override {
    RunDialog("KorvuEnvSet: \xE3\x81\x8A\xE7\x9F\xA5\xE3\x82\x89\xE3\x81\x9B (message)",  // お知らせ
              SjisToUtf8(message), {{"OK", 0}}, 0);
  }
  void ShowHistory(const std::string& caption, const std::vector<std::string>& lines,
                   const std::vector<long long>& balances) override {
    RunHistory(SjisToUtf8(caption), lines, balances);
  }
  std::optional<std::string> ChooseFolder(const std::string& start) override {
    const std::string title = SjisToUtf8(envwin::kChooseFolder);
    const std::string from = SjisToUtf8(start);
    const char* chosen = fl_dir_chooser(title.c_str(), from.empty() ? nullptr : from.c_str(), 0);
    if (chosen == nullptr) return std::nullopt;
    return Utf8ToSjis(chosen);
  }
};

// The group list: Home and End select the first and the last group, as in
// a Windows list box (FLTK's browser only scrolls).
class GroupList : public Fl_Hold_Browser {
 public:
  GroupList(int x, int y, int w, int h) : Fl_Hold_Browser(x, y, w, h) {}
  int handle(int event) override {
    if (event == FL_KEYBOARD && Fl::focus() == this && size() > 0 &&
        (Fl::event_key() == FL_Home || Fl::event_key() == FL_End)) {
      const int line = Fl::event_key() == FL_Home ? 1 : size();
      select(line);
      make_visible(line);
      do_callback();
      return 1;
    }
    return Fl_Hold_Browser::handle(event);
  }
};

// The group list's column headings, above the list so that they stay in
// sight however far it scrolls; each at the start of its column.
class ColumnHeadings : public Fl_Widget {
 public:
  ColumnHeadings(int x, int y, int w, int h, const std::vector<int>* widths)
      : Fl_Widget(x, y, w, h), widths_(widths) {}
  void draw() override {
    draw_box(FL_FLAT_BOX, parent()->color());
    fl_push_clip(x(), y(), w(), h());
    fl_font(labelfont(), labelsize());
    fl_color(labelcolor());
    int at = x() + Fl::box_dx(FL_DOWN_BOX) + 2;
    const auto columns = EnvSetColumns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const std::string heading = SjisToUtf8(columns[i].heading);
      fl_draw(heading.c_str(), at, y() + h() - fl_descent() - 1);
      at += i < widths_->size() ? (*widths_)[i] : columns[i].width;
    }
    fl_pop_clip();
  }

 private:
  const std::vector<int>* widths_;
};

class FltkEnvSetView : public EnvSetView {
 public:
  void Run(EnvSetForm& form) override;

 private:
  struct Bound {
    const EnvControl* control;
    Fl_Widget* widget;
  };

  static void OnWidget(Fl_Widget* w, void* data) {
    auto* self = static_cast<FltkEnvSetView*>(data);
    for (const Bound& b : self->bound_) {
      if (b.widget == w) self->Handle(b);
    }
  }
  static void OnClose(Fl_Widget*, void* data) {
    auto* self = static_cast<FltkEnvSetView*>(data);
    self->form_->Press(EnvAction::kClose, self->prompts_);
    self->Refresh();
  }
  void Handle(const Bound& b);
  void Refresh();
  // The risk page's texts and chart, and the message, as the form has them.
  void RefreshRisk();
  // Shows the rows of the form's page and hides the others; on a change of
  // page the focus goes to the new page's first control.
  void ShowPage();

  EnvSetForm* form_ = nullptr;
  FltkPrompts prompts_;
  std::vector<Bound> bound_;
  std::vector<int> column_widths_;
  ColumnHeadings* headings_ = nullptr;
  EnvPage shown_page_ = EnvPage::kAll;
  std::atomic<bool> risk_changed_{false};  // set by the run's thread
};

void FltkEnvSetView::Handle(const Bound& b) {
  const EnvControl& c = *b.control;
  switch (c.kind) {
    case EnvControlKind::kEdit:
      form_->SetFieldText(c.field, Utf8ToSjis(static_cast<Fl_Input*>(b.widget)->value()));
      // Typing changes nothing else on the window but the risk page, whose
      // run starts anew.
      if (form_->Page() == EnvPage::kRisk) RefreshRisk();
      return;
    case EnvControlKind::kCheck:
      form_->SetFieldText(c.field, static_cast<Fl_Check_Button*>(b.widget)->value() ? "True"
                                                                                     : "False");
      return;
    case EnvControlKind::kChoice: {
      const int i = static_cast<Fl_Choice*>(b.widget)->value();
      const auto types = EnvBetTypes();
      if (i >= 0 && i < static_cast<int>(types.size())) {
        form_->SetFieldText(c.field, std::string(types[static_cast<std::size_t>(i)].letter));
      }
      return;
    }
    case EnvControlKind::kList: {
      // Lines count from 1, the first group.
      const int line = static_cast<Fl_Hold_Browser*>(b.widget)->value();
      if (line >= 1) form_->Select(line - 1);
      break;
    }
    case EnvControlKind::kButton:
      form_->Press(c.action, prompts_);
      break;
    default:
      return;
  }
  Refresh();
}

void FltkEnvSetView::Refresh() {
  const auto types = EnvBetTypes();
  for (const Bound& b : bound_) {
    const EnvControl& c = *b.control;
    switch (c.kind) {
      case EnvControlKind::kList: {
        auto* list = static_cast<Fl_Hold_Browser*>(b.widget);
        // Columns as wide as their widest value needs in the list's face.
        fl_font(list->textfont(), list->textsize());
        column_widths_ = FitColumns(form_->Rows(), [](std::string_view text) {
          const std::string utf8 = SjisToUtf8(text);
          return static_cast<int>(fl_width(utf8.c_str()) + 0.5);
        }, kCellPadding);
        column_widths_.push_back(0);
        list->column_widths(column_widths_.data());
        list->clear();
        if (headings_ != nullptr) headings_->redraw();
        for (const std::vector<std::string>& row : form_->Rows()) {
          std::string line;
          for (std::size_t i = 0; i < row.size(); ++i) {
            // An empty cell is a blank: FLTK misplaces the columns after an
            // empty one.
            line += (i == 0 ? "" : "\t") + (row[i].empty() ? " " : SjisToUtf8(row[i]));
          }
          list->add(line.c_str());
        }
        if (form_->Selected() >= 0) list->value(form_->Selected() + 1);
        break;
      }
      case EnvControlKind::kEdit:
        static_cast<Fl_Input*>(b.widget)->value(SjisToUtf8(form_->FieldText(c.field)).c_str());
        break;
      case EnvControlKind::kCheck:
        static_cast<Fl_Check_Button*>(b.widget)->value(form_->FieldChecked(c.field));
        break;
      case EnvControlKind::kChoice: {
        auto* choice = static_cast<Fl_Choice*>(b.widget);
        int index = -1;
        for (std::size_t i = 0; i < types.size(); ++i) {
          if (types[i].letter == form_->FieldText(c.field)) index = static_cast<int>(i);
        }
        choice->value(index);
        choice->redraw();
        break;
      }
      case EnvControlKind::kProblem:
        static_cast<PlainText*>(b.widget)->text(SjisToUtf8(form_->Problem(c.field)));
        break;
      default:
        break;
    }
  }
  RefreshRisk();
  ShowPage();
  if (form_->Closed() && bound_.front().widget->window()) bound_.front().widget->window()->hide();
}

void FltkEnvSetView::RefreshRisk() {
  for (const Bound& b : bound_) {
    const EnvControl& c = *b.control;
    switch (c.kind) {
      case EnvControlKind::kStatus:
        static_cast<PlainText*>(b.widget)->text(SjisToUtf8(form_->Message()));
        break;
      case EnvControlKind::kText:
      case EnvControlKind::kFigure:
        static_cast<PlainText*>(b.widget)->text(SjisToUtf8(form_->RiskText(c.output)));
        break;
      case EnvControlKind::kCopy: {
        // korvu-sim's command line comes in the encoding a program is
        // given its arguments in: UTF-8 here.
        auto* out = static_cast<Fl_Output*>(b.widget);
        const std::string text = form_->RiskText(c.output);
        if (text != out->value()) out->value(text.c_str());
        break;
      }
      case EnvControlKind::kChart:
        b.widget->redraw();
        break;
      default:
        break;
    }
  }
}

void FltkEnvSetView::ShowPage() {
  const EnvPage page = form_->Page();
  if (page == shown_page_) return;
  Fl_Widget* first = nullptr;
  for (const Bound& b : bound_) {
    const EnvPage on = b.control->page;
    if (on == EnvPage::kAll || on == page) {
      b.widget->show();
      // Controls come in tab order: the page's first that takes the focus.
      if (first == nullptr && on == page && b.control->tab_order >= 0) first = b.widget;
    } else {
      b.widget->hide();
    }
  }
  const bool changed = shown_page_ != EnvPage::kAll;
  shown_page_ = page;
  if (changed && first != nullptr) first->take_focus();
}

void FltkEnvSetView::Run(EnvSetForm& form) {
  form_ = &form;
  const EnvWindowLayout& layout = EnvSetWindow();
  Fl::set_font(kFont, " IPAGothic");
  Fl::visible_focus(1);

  Fl_Double_Window window(layout.client_width, layout.client_height);
  // The caption names the settings file the window edits.
  const std::string caption = SjisToUtf8(layout.caption) + " - " + SjisToUtf8(form.Path());
  window.label(caption.c_str());
  window.xclass("KorvuEnvSet");
  window.color(ColorOf(layout.background));
  window.callback(OnClose, this);
  const Fl_Color text_color = ColorOf(layout.font.color);
  const int size = layout.font.height;

  // Focus moves in the order of the children: the controls that take it are
  // added by their tab order, the others after them.
  std::vector<const EnvControl*> controls;
  for (const EnvControl& c : EnvSetControls()) controls.push_back(&c);
  std::stable_sort(controls.begin(), controls.end(), [](const auto* a, const auto* b) {
    const auto key = [](const EnvControl* c) { return c->tab_order < 0 ? 1000 : c->tab_order; };
    return key(a) < key(b);
  });

  for (const EnvColumn& col : EnvSetColumns()) column_widths_.push_back(col.width);
  column_widths_.push_back(0);

  Fl_Widget* first = nullptr;
  for (const EnvControl* c : controls) {
    const LayoutRect& r = c->rect;
    Fl_Widget* widget = nullptr;
    switch (c->kind) {
      case EnvControlKind::kLabel:
      case EnvControlKind::kProblem:
      case EnvControlKind::kStatus: {
        auto* text = new PlainText(r.left, r.top, r.width, r.height);
        text->labelfont(kFont);
        text->labelsize(size);
        text->labelcolor(c->kind == EnvControlKind::kProblem ? ColorOf(layout.problem_color)
                                                              : text_color);
        text->text(SjisToUtf8(c->caption));
        widget = text;
        break;
      }
      case EnvControlKind::kList: {
        headings_ = new ColumnHeadings(r.left, r.top, r.width, kHeadingHeight, &column_widths_);
        headings_->labelfont(kFont);
        headings_->labelsize(size);
        headings_->labelcolor(text_color);
        auto* list = new GroupList(r.left, r.top + kHeadingHeight, r.width,
                                   r.height - kHeadingHeight);
        list->format_char(0);  // rows are shown as they stand
        list->column_char('\t');
        list->column_widths(column_widths_.data());
        list->textfont(kFont);
        list->textsize(size);
        list->when(FL_WHEN_CHANGED);
        widget = list;
        break;
      }
      case EnvControlKind::kEdit: {
        auto* input = new Fl_Input(r.left, r.top, r.width, r.height);
        input->textfont(kFont);
        input->textsize(size);
        input->when(FL_WHEN_CHANGED);
        widget = input;
        break;
      }
      case EnvControlKind::kCheck: {
        auto* check = new Fl_Check_Button(r.left, r.top, r.width, r.height);
        check->copy_label(SjisToUtf8(c->caption).c_str());
        check->labelfont(kFont);
        check->labelsize(size);
        widget = check;
        break;
      }
      case EnvControlKind::kChoice: {
        auto* choice = new Fl_Choice(r.left, r.top, r.width, r.height);
        choice->textfont(kFont);
        choice->textsize(size);
        for (const EnvBetType& t : EnvBetTypes()) {
          const std::string item = SjisToUtf8(t.name) + " (" + std::string(t.letter) + ")";
          choice->add(item.c_str());
        }
        widget = choice;
        break;
      }
      case EnvControlKind::kText:
      case EnvControlKind::kFigure: {
        auto* text = new PlainText(r.left, r.top, r.width, r.height,
                                   c->kind == EnvControlKind::kFigure);
        text->labelfont(kFont);
        text->labelsize(size);
        text->labelcolor(text_color);
        widget = text;
        break;
      }
      case EnvControlKind::kCopy: {
        auto* out = new Fl_Output(r.left, r.top, r.width, r.height);
        out->textfont(kFont);
        out->textsize(size);
        widget = out;
        break;
      }
      case EnvControlKind::kChart:
        widget = new RiskChartView(r.left, r.top, r.width, r.height, &form);
        break;
      case EnvControlKind::kButton: {
        auto* button = new PushButton(r.left, r.top, r.width, r.height);
        button->copy_label(SjisToUtf8(c->caption).c_str());
        button->labelfont(kFont);
        button->labelsize(size);
        if (c->is_default) {
          button->shortcut(FL_Enter);  // Enter anywhere else presses it
          button->box(FL_ENGRAVED_BOX);
        }
        widget = button;
        break;
      }
    }
    if (c->tab_order >= 0) {
      widget->callback(OnWidget, this);
      if (first == nullptr) first = widget;
    }
    bound_.push_back({c, widget});
  }
  window.end();

  // Centred on the screen.
  int sx, sy, sw, sh;
  Fl::screen_xywh(sx, sy, sw, sh, 0);
  window.position(sx + std::max(0, (sw - window.w()) / 2), sy + std::max(0, (sh - window.h()) / 2));
  // The risk run's thread wakes the loop (Fl::awake needs the lock
  // taken once on this thread).
  Fl::lock();
  form.SetRiskNotifier([this] {
    risk_changed_ = true;
    Fl::awake();
  });
  Refresh();
  window.show();
  if (first != nullptr) first->take_focus();
  while (!form.Closed() && window.shown()) {
    // While a run goes on, its progress is shown a few times a second.
    Fl::wait(form.RiskRunning() ? 0.25 : 1e20);
    if (risk_changed_.exchange(false) || form.RiskRunning()) {
      form.UpdateRisk();
      RefreshRisk();
    }
  }
  window.hide();
  Fl::flush();
  form.SetRiskNotifier(nullptr);
  Fl::unlock();
  form_ = nullptr;
}

}  // namespace

std::unique_ptr<EnvSetView> OpenEnvSetView(std::string* why) {
  if (fl_display == nullptr) {
    // FLTK's own opening ends the process when there is no display.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
      // "ディスプレイを開けません (cannot open the display)"
      *why = "\x83" "f\x83" "B\x83X\x83v\x83\x8C\x83" "C\x82\xF0\x8AJ\x82\xAF\x82\xDC\x82\xB9\x82\xF1 (cannot open the display)";
      return nullptr;
    }
    fl_open_display(display);
  }
  return std::make_unique<FltkEnvSetView>();
}

}  // namespace korvu
