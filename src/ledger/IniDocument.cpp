#include "ledger/IniDocument.h"

#include <algorithm>
#include <cassert>
#include <cstring>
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

// CR and LF are below every trail byte, so bytes decide the line ends.
constexpr bool EndsLine(char c) { return c == '\r' || c == '\n'; }

// The first CR or LF at or after p, or end: memchr for each, in windows that
// double in size. A short line costs one small window, a long one a few
// readings of it, and a run of CR-only lines is never searched again for each
// of its lines up to an LF far away.
const char* LineEndFrom(const char* p, const char* const end) {
  std::size_t window = 64;
  while (p != end) {
    const std::size_t n = std::min(window, static_cast<std::size_t>(end - p));
    const void* lf = std::memchr(p, '\n', n);
    const std::size_t before_lf =
        lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - p) : n;
    if (const void* cr = std::memchr(p, '\r', before_lf)) return static_cast<const char*>(cr);
    if (lf != nullptr) return static_cast<const char*>(lf);
    p += n;
    window *= 2;
  }
  return end;
}

// One line of the file: its text (without the line end) and where the next
// line starts.
struct LineAt {
  std::string_view text;
  std::size_t next;
  bool has_end;  // false for a last line without a line end
};

// The line that starts at pos: it ends at CR LF, at a CR that no LF follows,
// or at an LF.
LineAt LineStartingAt(std::string_view bytes, std::size_t pos) {
  const char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  const char* const p = LineEndFrom(begin + pos, end);
  const std::size_t text_end = static_cast<std::size_t>(p - begin);
  if (p == end) return {bytes.substr(pos), bytes.size(), false};
  const bool cr_lf = *p == '\r' && p + 1 != end && p[1] == '\n';
  return {bytes.substr(pos, text_end - pos), text_end + (cr_lf ? 2 : 1), true};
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

// A section header: where its line starts, and its name.
struct HeaderAt {
  std::size_t line;
  std::string_view name;
};

// The "[" at or after from that is the first non-blank byte of its line;
// npos when there is none. Only the "["s of the file are looked at: before
// such a "[" stand only blanks back to a line end or the start of the file,
// and as neither a blank nor a line end can be a lead byte, that "[" is a
// character of its own, never a trail byte.
std::size_t NextOpeningBracket(std::string_view all, std::size_t from) {
  const char* const data = all.data();
  while (from < all.size()) {
    const void* found = std::memchr(data + from, '[', all.size() - from);
    if (found == nullptr) break;
    const std::size_t open = static_cast<std::size_t>(static_cast<const char*>(found) - data);
    std::size_t start = open;
    while (start > 0 && IsBlank(data[start - 1])) --start;
    if (start == 0 || EndsLine(data[start - 1])) return open;
    from = open + 1;
  }
  return std::string_view::npos;
}

// The header whose line's first non-blank byte is the "[" at open, or
// nullopt when that line holds no "]" (it is then no header). Only the bytes
// up to the "]" are read, stepping by character as Parse does.
std::optional<HeaderAt> HeaderAtBracket(std::string_view all, std::size_t open) {
  std::size_t i = open + 1;
  while (i < all.size() && all[i] != ']' && !EndsLine(all[i])) i += sjis::CharLength(all, i);
  if (i == all.size() || all[i] != ']') return std::nullopt;
  std::size_t line = open;
  while (line > 0 && IsBlank(all[line - 1])) --line;
  return HeaderAt{line, TrimBlanks(all.substr(open + 1, i - open - 1))};
}

// The first header whose "[" stands at or after from.
std::optional<HeaderAt> NextHeader(std::string_view all, std::size_t from) {
  for (std::size_t open = NextOpeningBracket(all, from); open != std::string_view::npos;
       open = NextOpeningBracket(all, open + 1)) {
    if (auto header = HeaderAtBracket(all, open)) return header;
  }
  return std::nullopt;
}

// Whether the bytes after the "[" at open and its blanks could begin a header
// named section: they equal section's bytes without regard to ASCII letter
// case. Two names that match have bytes that match so (a double-byte
// character matches exactly), so a header for which this is false is not the
// section, and most headers are told apart by their first bytes.
bool MayName(std::string_view all, std::size_t open, std::string_view section) {
  std::size_t i = open + 1;
  while (i < all.size() && IsBlank(all[i])) ++i;
  if (all.size() - i < section.size()) return false;
  for (std::size_t k = 0; k < section.size(); ++k) {
    if (sjis::AsciiLower(all[i + k]) != sjis::AsciiLower(section[k])) return false;
  }
  return true;
}

}  // namespace

bool HoldsLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

std::vector<IniLine> ScanIniLines(std::string_view bytes) {
  std::vector<IniLine> lines;
  int number = 0;
  for (std::size_t pos = 0; pos < bytes.size();) {
    const LineAt at = LineStartingAt(bytes, pos);
    const std::size_t text_end = pos + at.text.size();
    const ParsedLine parsed = Parse(at.text);
    IniLine line;
    line.number = ++number;
    line.text = at.text;
    line.lone_cr = at.has_end && bytes[text_end] == '\r' && at.next == text_end + 1;
    switch (parsed.kind) {
      case Kind::kNone: line.kind = IniLine::Kind::kOther; break;
      case Kind::kComment: line.kind = IniLine::Kind::kComment; break;
      case Kind::kSection: line.kind = IniLine::Kind::kSection; break;
      case Kind::kKey: line.kind = IniLine::Kind::kKey; break;
    }
    line.name = parsed.name;
    line.value = parsed.value;
    lines.push_back(line);
    pos = at.next;
  }
  return lines;
}

IniDocument::IniDocument(std::string_view bytes) {
  // Room for the few lines a batch writes, so that its edits move bytes
  // within the buffer instead of copying the file to a larger one.
  bytes_.reserve(bytes.size() + kEditRoom);
  bytes_.assign(bytes);
}

IniDocument::IniDocument(std::string&& bytes) : bytes_(std::move(bytes)) {}

IniDocument::IniDocument(const char* bytes) : IniDocument(std::string_view(bytes)) {}

std::optional<IniDocument::SectionSpan> IniDocument::FindSection(std::string_view section) const {
  // A batch asks for one section key after key.
  if (looked_up_ && looked_up_name_ == section) return looked_up_span_;
  const std::string_view all = bytes_;
  std::optional<SectionSpan> span;
  for (std::size_t open = NextOpeningBracket(all, 0); open != std::string_view::npos;
       open = NextOpeningBracket(all, open + 1)) {
    if (!MayName(all, open, section)) continue;
    const std::optional<HeaderAt> header = HeaderAtBracket(all, open);
    if (!header || !sjis::SameNameIgnoringCase(header->name, section)) continue;
    const std::size_t body = LineStartingAt(all, header->line).next;
    const std::optional<HeaderAt> next = NextHeader(all, body);
    span = SectionSpan{body, next ? next->line : all.size()};
    break;
  }
  looked_up_ = true;
  looked_up_name_.assign(section);
  looked_up_span_ = span;
  return span;
}

std::optional<std::string> IniDocument::Find(std::string_view section, std::string_view key) const {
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

void IniDocument::Splice(std::size_t pos, std::size_t count, std::string_view text) {
  bytes_.replace(pos, count, text);
  if (!looked_up_span_) return;  // a new section at the end of the file
  // Every other edit lies within the body of the section looked up last, so
  // only that section's end moves. Sizes are unsigned: adding the wrapped
  // difference moves backwards too.
  SectionSpan& span = *looked_up_span_;
  assert(span.body <= pos && pos + count <= span.end);
  span.end += text.size() - count;
}

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  assert(!HoldsLineBreak(section) && !HoldsLineBreak(key) && !HoldsLineBreak(value));
  const std::string key_line = std::string(key) + "=" + WrittenValue(value) + "\r\n";

  const std::optional<SectionSpan> span = FindSection(section);
  if (!span) {
    // A new section at the end, after a line end for a last line without one.
    std::string text;
    if (!bytes_.empty() && !EndsLine(bytes_.back())) text += "\r\n";
    text += "[";
    text += section;
    text += "]\r\n";
    const std::size_t body = bytes_.size() + text.size();
    text += key_line;
    Splice(bytes_.size(), 0, text);
    looked_up_span_ = SectionSpan{body, bytes_.size()};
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
        Splice(pos, line.next - pos, rewritten);
        return;
      }
      insert_at = line.next;
      last_has_end = line.has_end;
    }
    pos = line.next;
  }
  if (insert_at == span->body) {
    // No key yet: right after the header, whose line may be the last one.
    last_has_end = EndsLine(all[span->body - 1]);
  }
  if (!last_has_end) {
    // Only the file's last line lacks a line end; it gets one first.
    Splice(bytes_.size(), 0, "\r\n");
    insert_at = bytes_.size();
  }
  Splice(insert_at, 0, key_line);
}

namespace {

// Where the run of comment lines that stands directly above the line
// starting at line begins (line itself when the line above is no comment).
// The line above ends in a CR, an LF or both; neither is ever a trail byte,
// so the first CR or LF before that end is the end of the line before it.
std::size_t CommentsAbove(std::string_view all, std::size_t line) {
  std::size_t start = line;
  while (start > 0) {
    std::size_t text_end = start - 1;  // the last byte of the line end above
    if (all[text_end] == '\n' && text_end > 0 && all[text_end - 1] == '\r') --text_end;
    std::size_t begin = text_end;
    while (begin > 0 && !EndsLine(all[begin - 1])) --begin;
    if (Parse(all.substr(begin, text_end - begin)).kind != Kind::kComment) break;
    start = begin;
  }
  return start;
}

}  // namespace

int IniDocument::RemoveSection(std::string_view section, std::string* removed) {
  // The spans of the matching sections, in file order; each runs from its
  // header's line to the next header's line, so the spans never overlap and
  // what lies between them is kept as it stands.
  const std::string_view all = bytes_;
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  std::size_t from = 0;
  while (from < all.size()) {
    const std::size_t open = NextOpeningBracket(all, from);
    if (open == std::string_view::npos) break;
    from = open + 1;
    if (!MayName(all, open, section)) continue;
    const std::optional<HeaderAt> header = HeaderAtBracket(all, open);
    if (!header || !sjis::SameNameIgnoringCase(header->name, section)) continue;
    // A comment directly above a header belongs to that header: the
    // section's own goes with it, the next one's stays.
    const std::size_t begin =
        std::max(CommentsAbove(all, header->line), spans.empty() ? 0 : spans.back().second);
    const std::size_t body = LineStartingAt(all, header->line).next;
    const std::optional<HeaderAt> next = NextHeader(all, body);
    const std::size_t end = next ? std::max(body, CommentsAbove(all, next->line)) : all.size();
    spans.emplace_back(begin, end);
    from = next ? next->line : all.size();  // the next header may be another of the name
  }
  if (spans.empty()) return 0;
  // A removed span starts after a line end (or at the start of the file) and
  // is followed by a header or the end of the file, so the bytes that meet
  // where it was never join into a new line end: every kept line keeps its
  // own.
  std::string kept;
  kept.reserve(bytes_.size() + kEditRoom);
  std::size_t kept_from = 0;
  for (const auto& [begin, end] : spans) {
    kept.append(all.substr(kept_from, begin - kept_from));
    if (removed != nullptr) removed->append(all.substr(begin, end - begin));
    kept_from = end;
  }
  kept.append(all.substr(kept_from));
  bytes_ = std::move(kept);
  looked_up_ = false;
  looked_up_span_.reset();
  return static_cast<int>(spans.size());
}

const std::string& IniDocument::Bytes() const { return bytes_; }

}  // namespace korvu
