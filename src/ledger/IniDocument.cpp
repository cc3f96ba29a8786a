#include "ledger/IniDocument.h"

#include <algorithm>
#include <cassert>
#include <tuple>
#include <utility>

#include "base/Sjis.h"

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

// One line of the file: its text (without the line end) and where the next
// line starts.
struct LineAt {
  std::string_view text;
  std::size_t next;
  bool has_end;  // false for a last line without a line end
};

// The line that starts at pos. CR and LF are below every trail byte, so
// bytes decide the line ends; a CR that no LF follows is part of the text.
LineAt LineStartingAt(std::string_view bytes, std::size_t pos) {
  const std::size_t lf = bytes.find('\n', pos);
  if (lf == std::string_view::npos) return {bytes.substr(pos), bytes.size(), false};
  const std::size_t text_end = (lf > pos && bytes[lf - 1] == '\r') ? lf - 1 : lf;
  return {bytes.substr(pos, text_end - pos), lf + 1, true};
}

enum class Kind { kNone, kComment, kSection, kKey };

struct ParsedLine {
  Kind kind = Kind::kNone;
  std::string_view name;   // section or key name, without surrounding blanks
  std::string_view value;  // a key's value as read
};

ParsedLine Parse(std::string_view text) {
  ParsedLine p;
  std::size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  if (first < text.size() && text[first] == ';') {
    p.kind = Kind::kComment;
    return p;
  }
  if (first < text.size() && text[first] == '[') {
    const std::size_t close = FindChar(text, first + 1, ']');
    if (close != std::string_view::npos) {
      p.kind = Kind::kSection;
      p.name = TrimBlanks(text.substr(first + 1, close - first - 1));
      return p;
    }
    // No "]": read like any other line.
  }
  const std::size_t eq = FindChar(text, 0, '=');
  if (eq != std::string_view::npos) {
    p.kind = Kind::kKey;
    p.name = TrimBlanks(text.substr(0, eq));
    p.value = ReadValue(text.substr(eq + 1));
  }
  return p;
}

}  // namespace

bool HoldsLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

IniDocument::IniDocument(std::string_view bytes) : bytes_(bytes) { IndexHeaders(); }

void IniDocument::IndexHeaders() {
  headers_.clear();
  const std::string_view all = bytes_;
  for (std::size_t pos = 0; pos < all.size();) {
    const LineAt line = LineStartingAt(all, pos);
    // Only a line holding "[" can be a header: most lines are skipped
    // without being parsed.
    if (line.text.find('[') != std::string_view::npos) {
      const ParsedLine p = Parse(line.text);
      if (p.kind == Kind::kSection) {
        headers_.push_back(Header{pos, line.next,
                                  static_cast<std::size_t>(p.name.data() - all.data()),
                                  p.name.size()});
      }
    }
    pos = line.next;
  }
}

std::optional<IniDocument::SectionSpan> IniDocument::FindSection(
    std::string_view section) const {
  const std::string_view all = bytes_;
  for (std::size_t h = 0; h < headers_.size(); ++h) {
    const Header& header = headers_[h];
    if (!sjis::SameNameIgnoringCase(all.substr(header.name_pos, header.name_len), section)) {
      continue;
    }
    const std::size_t end = h + 1 < headers_.size() ? headers_[h + 1].line : all.size();
    return SectionSpan{h, header.body, end};
  }
  return std::nullopt;
}

std::optional<std::string> IniDocument::Find(std::string_view section,
                                             std::string_view key) const {
  const std::optional<SectionSpan> span = FindSection(section);
  if (!span) return std::nullopt;
  const std::string_view all = bytes_;
  for (std::size_t pos = span->body; pos < span->end;) {
    const LineAt line = LineStartingAt(all, pos);
    const ParsedLine p = Parse(line.text);
    if (p.kind == Kind::kKey && sjis::SameNameIgnoringCase(p.name, key)) {
      return std::string(p.value);
    }
    pos = line.next;
  }
  return std::nullopt;
}

void IniDocument::Splice(std::size_t pos, std::size_t count, std::string_view text,
                         std::size_t from) {
  bytes_.replace(pos, count, text);
  for (Header& header : headers_) {
    if (header.line < from) continue;
    // Sizes are unsigned: adding the wrapped difference moves backwards too.
    const std::size_t delta = text.size() - count;
    header.line += delta;
    header.body += delta;
    header.name_pos += delta;
  }
}

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  assert(!HoldsLineBreak(section) && !HoldsLineBreak(key) && !HoldsLineBreak(value));
  const std::string key_line = std::string(key) + "=" + WrittenValue(value) + "\r\n";

  const std::optional<SectionSpan> span = FindSection(section);
  if (!span) {
    if (!bytes_.empty() && bytes_.back() != '\n') bytes_ += "\r\n";
    const std::size_t line = bytes_.size();
    bytes_ += "[";
    const std::size_t name_pos = bytes_.size();
    bytes_ += section;
    bytes_ += "]\r\n";
    headers_.push_back(Header{line, bytes_.size(), name_pos, section.size()});
    bytes_ += key_line;
    return;
  }

  const std::string_view all = bytes_;
  std::size_t insert_at = span->body;  // after the section's last key line
  bool last_has_end = true;
  for (std::size_t pos = span->body; pos < span->end;) {
    const LineAt line = LineStartingAt(all, pos);
    const ParsedLine p = Parse(line.text);
    if (p.kind == Kind::kKey) {
      if (sjis::SameNameIgnoringCase(p.name, key)) {
        // The line is rewritten whole, its line end included, with the name
        // as the file spells it.
        const std::string rewritten = std::string(p.name) + "=" + WrittenValue(value) + "\r\n";
        Splice(pos, line.next - pos, rewritten, pos + 1);
        return;
      }
      insert_at = line.next;
      last_has_end = line.has_end;
    }
    pos = line.next;
  }
  if (insert_at == span->body) {
    // No key yet: right after the header, whose line may be the last one.
    last_has_end = all.substr(headers_[span->header].line,
                              span->body - headers_[span->header].line).back() == '\n';
  }
  if (!last_has_end) {
    // Only the file's last line lacks a line end; it gets one first.
    bytes_ += "\r\n";
    insert_at = bytes_.size();
  }
  Splice(insert_at, 0, key_line, insert_at);
}

std::string IniDocument::Bytes() const { return bytes_; }

}  // namespace korvu
