#include "ledger/IniDocument.h"

#include <cassert>

#include "app/Sjis.h"

namespace korvu {

namespace {

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Blanks are single bytes that no trail byte can be, so trimming may work on
// bytes from either end.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

constexpr bool IsQuote(char c) { return c == '"' || c == '\''; }

bool EnclosedInQuotes(std::string_view s) {
  return s.size() >= 2 && IsQuote(s.front()) && s.front() == s.back();
}

// The value as read from the text after "=": without surrounding blanks,
// then without a pair of quotes that encloses all of it. Quotes are single
// bytes that no trail byte can be.
std::string_view ReadValue(std::string_view raw) {
  std::string_view v = TrimBlanks(raw);
  if (EnclosedInQuotes(v)) v = v.substr(1, v.size() - 2);
  return v;
}

// The text to put after "=" so that ReadValue gives back value exactly.
std::string WrittenValue(std::string_view value) {
  const bool needs_quotes = (!value.empty() && (IsBlank(value.front()) || IsBlank(value.back()))) ||
                            EnclosedInQuotes(value);
  std::string out;
  out.reserve(value.size() + 2);
  if (needs_quotes) out += '"';
  out += value;
  if (needs_quotes) out += '"';
  return out;
}

enum class LineKind { kNone, kComment, kSection, kKey };

struct ParsedLine {
  LineKind kind = LineKind::kNone;
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // key value as read
};

// Position of the first c in text at or after from, stepping by character so
// that a trail byte is never taken for c; npos when there is none.
std::size_t FindChar(std::string_view text, std::size_t from, char c) {
  for (std::size_t i = from; i < text.size(); i += sjis::CharLength(text, i)) {
    if (text[i] == c) return i;
  }
  return std::string_view::npos;
}

ParsedLine ParseLine(std::string_view text) {
  ParsedLine p;
  std::size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  if (first < text.size() && text[first] == ';') {
    p.kind = LineKind::kComment;
    return p;
  }
  if (first < text.size() && text[first] == '[') {
    const std::size_t close = FindChar(text, first + 1, ']');
    if (close != std::string_view::npos) {
      p.kind = LineKind::kSection;
      p.name = TrimBlanks(text.substr(first + 1, close - first - 1));
      return p;
    }
    // No "]": read like any other line.
  }
  const std::size_t eq = FindChar(text, 0, '=');
  if (eq != std::string_view::npos) {
    p.kind = LineKind::kKey;
    p.name = TrimBlanks(text.substr(0, eq));
    p.value = ReadValue(text.substr(eq + 1));
  }
  return p;
}

[[maybe_unused]] bool HasLineBreak(std::string_view s) {
  return s.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

IniDocument::IniDocument(std::string_view bytes) {
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t lf = bytes.find('\n', start);
    if (lf == std::string_view::npos) {
      lines_.push_back(Line{std::string(bytes.substr(start)), std::string()});
      break;
    }
    // CR and LF are below every trail byte, so bytes decide the line ends.
    const bool crlf = lf > start && bytes[lf - 1] == '\r';
    const std::size_t text_end = crlf ? lf - 1 : lf;
    lines_.push_back(Line{std::string(bytes.substr(start, text_end - start)),
                          std::string(crlf ? "\r\n" : "\n")});
    start = lf + 1;
  }
}

std::optional<IniDocument::SectionSpan> IniDocument::FindSection(
    std::string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const ParsedLine p = ParseLine(lines_[i].text);
    if (p.kind != LineKind::kSection || !sjis::SameNameIgnoringCase(p.name, section)) continue;
    std::size_t end = i + 1;
    while (end < lines_.size() && ParseLine(lines_[end].text).kind != LineKind::kSection) ++end;
    return SectionSpan{i, end};
  }
  return std::nullopt;
}

std::optional<std::string> IniDocument::Find(std::string_view section,
                                             std::string_view key) const {
  const std::optional<SectionSpan> span = FindSection(section);
  if (!span) return std::nullopt;
  for (std::size_t i = span->header + 1; i < span->end; ++i) {
    const ParsedLine p = ParseLine(lines_[i].text);
    if (p.kind == LineKind::kKey && sjis::SameNameIgnoringCase(p.name, key)) {
      return std::string(p.value);
    }
  }
  return std::nullopt;
}

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  assert(!HasLineBreak(section) && !HasLineBreak(key) && !HasLineBreak(value));

  const std::optional<SectionSpan> span = FindSection(section);
  if (!span) {
    if (!lines_.empty() && lines_.back().end.empty()) lines_.back().end = "\r\n";
    lines_.push_back(Line{"[" + std::string(section) + "]", "\r\n"});
    lines_.push_back(Line{std::string(key) + "=" + WrittenValue(value), "\r\n"});
    return;
  }

  std::size_t after = span->header;  // the line the new key goes after
  for (std::size_t i = span->header + 1; i < span->end; ++i) {
    const ParsedLine p = ParseLine(lines_[i].text);
    if (p.kind != LineKind::kKey) continue;
    if (sjis::SameNameIgnoringCase(p.name, key)) {
      lines_[i] = Line{std::string(p.name) + "=" + WrittenValue(value), "\r\n"};
      return;
    }
    after = i;
  }
  if (lines_[after].end.empty()) lines_[after].end = "\r\n";
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after) + 1,
                Line{std::string(key) + "=" + WrittenValue(value), "\r\n"});
}

std::string IniDocument::Bytes() const {
  std::size_t size = 0;
  for (const Line& line : lines_) size += line.text.size() + line.end.size();
  std::string out;
  out.reserve(size);
  for (const Line& line : lines_) {
    out += line.text;
    out += line.end;
  }
  return out;
}

}  // namespace korvu
