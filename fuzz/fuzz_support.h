// Helpers shared by the fuzz targets: a failed check, and the lines of a
// settings file as bytes.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/Sjis.h"

namespace korvu::fuzz {

// Stops the run with a message: libFuzzer keeps the input that did it.
inline void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
  }
}

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

inline std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

struct RawLine {
  std::string text, end;  // end: "\n", "\r\n", "\r" or none
  bool operator==(const RawLine&) const = default;
};

// The lines of a file as the settings reader ends them: at CR LF, at an LF,
// or at a CR that no LF follows.
inline std::vector<RawLine> LinesOf(std::string_view bytes) {
  std::vector<RawLine> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back({std::string(bytes.substr(start)), ""});
      break;
    }
    const bool crlf = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
    lines.push_back({std::string(bytes.substr(start, end - start)),
                     crlf ? "\r\n" : std::string(1, bytes[end])});
    start = end + (crlf ? 2 : 1);
  }
  return lines;
}

// An old line that an edit kept: the same text, and the same end unless it
// was a last line without one, which may have gained CR LF.
inline bool Kept(const RawLine& before, const RawLine& after, bool was_last) {
  if (before.text != after.text) return false;
  return before.end == after.end || (was_last && before.end.empty() && after.end == "\r\n");
}

// The name before the first "=" of a line, without blanks; false when the
// line has no "=". ("=" is never a Shift-JIS trail byte.)
inline bool KeyNameOf(std::string_view text, std::string_view* name) {
  const std::size_t eq = text.find('=');
  if (eq == std::string_view::npos) return false;
  *name = TrimBlanks(text.substr(0, eq));
  return true;
}

inline bool LooksLikeKeyLine(std::string_view text, std::string_view key) {
  std::string_view name;
  return KeyNameOf(text, &name) && sjis::SameNameIgnoringCase(name, key);
}

}  // namespace korvu::fuzz
