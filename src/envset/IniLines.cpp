/*
 * Splits the bytes of a settings file into numbered lines and sorts each into comment, section,
 * key or other. ScanIniLines finds the line ends and hands one line at a time to Classify, which
 * fills in kind and name. Nothing is copied: text and name stay views into the caller's bytes,
 * which must outlive the lines.
 */
#include "envset/IniLines.h"

#include "base/Sjis.h"

namespace korvu {
namespace {

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The first c at or after from, stepping by character.
std::size_t FindChar(std::string_view text, std::size_t from, char c) {
  for (std::size_t i = from; i < text.size(); i += sjis::CharLength(text, i)) {
    if (text[i] == c) return i;
  }
  return std::string_view::npos;
}

void Classify(IniLine& line) {
  const std::string_view text = line.text;
  std::size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  if (first < text.size() && text[first] == ';') {
    line.kind = IniLine::Kind::kComment;
    return;
  }
  if (first < text.size() && text[first] == '[') {
    const std::size_t close = FindChar(text, first + 1, ']');
    if (close != std::string_view::npos) {
      line.kind = IniLine::Kind::kSection;
      line.name = TrimBlanks(text.substr(first + 1, close - first - 1));
      return;
    }
  }
  // A line that opens with "[" but has no "]" comes down to here too, so "[a=b" is a key named
  // "[a".
  const std::size_t eq = FindChar(text, 0, '=');
  if (eq != std::string_view::npos) {
    line.kind = IniLine::Kind::kKey;
    line.name = TrimBlanks(text.substr(0, eq));
  }
}

}  // namespace

std::vector<IniLine> ScanIniLines(std::string_view bytes) {
  std::vector<IniLine> lines;
  int number = 0;
  // Empty input gives no lines, and a line end at the very last byte opens no further empty line:
  // "a" and an LF is one line.
  for (std::size_t pos = 0; pos < bytes.size();) {
    // CR and LF are below every trail byte, so bytes decide the line ends.
    std::size_t end = bytes.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = bytes.size();
    IniLine line;
    line.number = ++number;
    line.text = bytes.substr(pos, end - pos);
    std::size_t next = end;
    if (end < bytes.size()) {
      const bool cr_lf = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
      line.lone_cr = bytes[end] == '\r' && !cr_lf;
      next = end + (cr_lf ? 2 : 1);
    }
    Classify(line);
    lines.push_back(line);
    pos = next;
  }
  return lines;
}

}  // namespace korvu
