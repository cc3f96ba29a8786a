/*
 * Builds the page in one pass, appending to a single string from the head and its inline style
 * down to the closing script. The title, settings lines, figures and text report are plain text
 * and pass through HtmlEscape; TableHtml and Charts go in as the markup they already are, so the
 * caller must hand them over well formed. The sweep table and the chart heading are left out when
 * their inputs are empty.
 */
#include "sim/output/Report.h"

#include "sim/common/SimText.h"

namespace korvu::sim {

std::string HtmlEscape(const std::string& text) { return XmlEscape(text); }

std::string HtmlReport(const ReportInput& input) {
  std::string h;
  h += "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n";
  h += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  h += "<title>" + HtmlEscape(input.Title) + "</title>\n";
  h += "<style>\n"
       "body { font-family: IPAPGothic, IPAGothic, 'Noto Sans CJK JP', 'Hiragino Sans', 'Yu Gothic', Meiryo, "
       "sans-serif; margin: 24px; color: #222; max-width: 1040px; }\n"
       "h1 { font-size: 22px; } h2 { font-size: 17px; margin-top: 28px; }\n"
       "table { border-collapse: collapse; } th, td { padding: 4px 10px; border-bottom: 1px solid #ddd; "
       "text-align: left; }\n"
       "td.figure { font-weight: bold; text-align: right; font-variant-numeric: tabular-nums; }\n"
       "p.line { margin: 2px 0; } pre { font-size: 12px; overflow-x: auto; }\n"
       "svg { max-width: 100%; height: auto; display: block; margin: 12px 0; }\n"
       "</style>\n</head>\n<body>\n";
  h += "<h1>" + HtmlEscape(input.Title) + "</h1>\n";
  // The Japanese headings are spelled as UTF-8 bytes, matching the charset declared in the head.
  // Keep the space after the last escape: a hex escape takes in all hex digits that follow, so the
  // C of Charts would join it.
  h += "<h2>\xE8\xA8\xAD\xE5\xAE\x9A\xE3\x81\xA8\xE3\x83\xA2\xE3\x83\x87\xE3\x83\xAB Settings and model</h2>\n";
  for (const std::string& line : input.Lines) h += "<p class=\"line\">" + HtmlEscape(line) + "</p>\n";
  h += "<h2>\xE7\xB5\x90\xE8\xAB\x96 Headline answers</h2>\n<table>\n";
  for (const ReportFigure& f : input.Figures) {
    h += "<tr><th>" + HtmlEscape(f.Label) + "</th><td class=\"figure\" data-key=\"" + HtmlEscape(f.Key) + "\">" +
         HtmlEscape(f.Value) + "</td></tr>\n";
  }
  h += "</table>\n";
  if (!input.TableHtml.empty()) h += input.TableHtml;
  if (!input.Charts.empty()) h += "<h2>\xE3\x82\xB0\xE3\x83\xA9\xE3\x83\x95 Charts</h2>\n";
  for (const std::string& chart : input.Charts) {
    std::string svg = chart;
    // An XML declaration may not stand inside an HTML body, so a first line that starts with one
    // is dropped. Without a newline, npos + 1 wraps to 0 and nothing is erased.
    if (svg.rfind("<?xml", 0) == 0) svg.erase(0, svg.find('\n') + 1);
    // The script below counts only an svg that is a direct child of this div.
    h += "<div class=\"chart\">\n" + svg + "</div>\n";
  }
  h += "<h2>\xE5\x85\xA8\xE6\x96\x87 The whole text report</h2>\n<details><summary>korvu-sim</summary>\n<pre>" +
       HtmlEscape(input.TextReport) + "</pre>\n</details>\n";
  // Marks the body with the charts drawn (an SVG with a box of some size)
  // and the errors met; the page reads the same without it.
  h += "<script>\n"
       "(function () {\n"
       "  var errors = 0;\n"
       "  window.addEventListener('error', function () { errors++; document.body.dataset.errors = errors; });\n"
       "  window.addEventListener('load', function () {\n"
       "    var drawn = 0;\n"
       "    document.querySelectorAll('div.chart > svg').forEach(function (svg) {\n"
       "      var box = svg.getBBox();\n"
       "      if (box.width > 0 && box.height > 0 && svg.querySelectorAll('*').length > 10) drawn++;\n"
       "    });\n"
       "    document.body.dataset.drawn = drawn;\n"
       "    document.body.dataset.errors = errors;\n"
       "  });\n"
       "})();\n"
       "</script>\n";
  h += "</body>\n</html>\n";
  return h;
}

}  // namespace korvu::sim
