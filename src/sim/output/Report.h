// korvu-sim --report: one self-contained HTML page a bettor can open.
//
// The page needs nothing beside itself: no external files, no network, the
// charts inline as SVG, Japanese and English labels, readable offline in
// any browser. Its headline figures are the very texts of the text report,
// each marked with a data-key so that a test can read them back; a small
// inline script marks the body with the number of charts drawn and any
// error the page met (data-drawn, data-errors), and the page reads the same
// without it.
#pragma once

#include <string>
#include <vector>

namespace korvu::sim {

struct ReportFigure {
  std::string Key;    // data-key, e.g. "ruin-50000"
  std::string Label;  // Japanese and English (UTF-8)
  std::string Value;  // as the text report writes it
};

struct ReportInput {
  std::string Title;                 // UTF-8
  std::vector<std::string> Lines;    // the settings, the model, the seed
  std::vector<ReportFigure> Figures; // the headline answers
  std::vector<std::string> Charts;   // SVG documents (an XML declaration is dropped)
  std::string TableHtml;             // optional: a sweep's table, already HTML
  std::string TextReport;            // the whole text report, shown folded
};

std::string HtmlReport(const ReportInput& input);

// The text with &, <, > and " written as HTML entities.
std::string HtmlEscape(const std::string& text);

}  // namespace korvu::sim
