#include "ledger/IniDocument.h"

#include <algorithm>
#include <cassert>
#include <tuple>
#include <utility>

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

// Position of the first c in text at or after from, stepping by character so
// that a trail byte is never taken for c; npos when there is none.
std::size_t FindChar(std::string_view text, std::size_t from, char c) {
  for (std::size_t i = from; i < text.size(); i += sjis::CharLength(text, i)) {
    if (text[i] == c) return i;
  }
  return std::string_view::npos;
}

// The offset and length of part within whole (part is a view into whole).
std::pair<std::size_t, std::size_t> Span(std::string_view whole, std::string_view part) {
  return {static_cast<std::size_t>(part.data() - whole.data()), part.size()};
}

[[maybe_unused]] bool HasLineBreak(std::string_view s) {
  return s.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

IniDocument::Line::Line(std::string text_in, std::string end_in)
    : text(std::move(text_in)), end(std::move(end_in)) {
  const std::string_view t = text;
  std::size_t first = 0;
  while (first < t.size() && IsBlank(t[first])) ++first;
  if (first < t.size() && t[first] == ';') {
    kind = Kind::kComment;
    return;
  }
  if (first < t.size() && t[first] == '[') {
    const std::size_t close = FindChar(t, first + 1, ']');
    if (close != std::string_view::npos) {
      kind = Kind::kSection;
      std::tie(name_pos, name_len) = Span(t, TrimBlanks(t.substr(first + 1, close - first - 1)));
      return;
    }
    // No "]": read like any other line.
  }
  const std::size_t eq = FindChar(t, 0, '=');
  if (eq != std::string_view::npos) {
    kind = Kind::kKey;
    std::tie(name_pos, name_len) = Span(t, TrimBlanks(t.substr(0, eq)));
    std::tie(value_pos, value_len) = Span(t, ReadValue(t.substr(eq + 1)));
  }
}

IniDocument::IniDocument(std::string_view bytes) {
  lines_.reserve(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t lf = bytes.find('\n', start);
    if (lf == std::string_view::npos) {
      lines_.push_back(Line(std::string(bytes.substr(start)), std::string()));
      break;
    }
    // CR and LF are below every trail byte, so bytes decide the line ends.
    const bool crlf = lf > start && bytes[lf - 1] == '\r';
    const std::size_t text_end = crlf ? lf - 1 : lf;
    lines_.push_back(Line(std::string(bytes.substr(start, text_end - start)),
                          std::string(crlf ? "\r\n" : "\n")));
    start = lf + 1;
  }
}

std::optional<IniDocument::SectionSpan> IniDocument::FindSection(
    std::string_view section) const {
  if (!headers_valid_) {
    headers_.clear();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (lines_[i].kind == Kind::kSection) headers_.push_back(i);
    }
    headers_valid_ = true;
  }
  for (std::size_t h = 0; h < headers_.size(); ++h) {
    if (!sjis::SameNameIgnoringCase(lines_[headers_[h]].Name(), section)) continue;
    const std::size_t end = h + 1 < headers_.size() ? headers_[h + 1] : lines_.size();
    return SectionSpan{headers_[h], end};
  }
  return std::nullopt;
}

std::optional<std::string> IniDocument::Find(std::string_view section,
                                             std::string_view key) const {
  const std::optional<SectionSpan> span = FindSection(section);
  if (!span) return std::nullopt;
  for (std::size_t i = span->header + 1; i < span->end; ++i) {
    const Line& line = lines_[i];
    if (line.kind == Kind::kKey && sjis::SameNameIgnoringCase(line.Name(), key)) {
      return std::string(line.Value());
    }
  }
  return std::nullopt;
}

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  assert(!HasLineBreak(section) && !HasLineBreak(key) && !HasLineBreak(value));

  const std::optional<SectionSpan> span = FindSection(section);
  if (!span) {
    if (!lines_.empty() && lines_.back().end.empty()) lines_.back().end = "\r\n";
    headers_valid_ = false;
    lines_.push_back(Line("[" + std::string(section) + "]", "\r\n"));
    lines_.push_back(Line(std::string(key) + "=" + WrittenValue(value), "\r\n"));
    return;
  }

  std::size_t after = span->header;  // the line the new key goes after
  for (std::size_t i = span->header + 1; i < span->end; ++i) {
    const Line& line = lines_[i];
    if (line.kind != Kind::kKey) continue;
    if (sjis::SameNameIgnoringCase(line.Name(), key)) {
      lines_[i] = Line(std::string(line.Name()) + "=" + WrittenValue(value), "\r\n");
      return;
    }
    after = i;
  }
  if (lines_[after].end.empty()) lines_[after].end = "\r\n";
  headers_valid_ = false;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after) + 1,
                Line(std::string(key) + "=" + WrittenValue(value), "\r\n"));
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
