// A settings file in memory: parse, look up, edit, write back.
//
// The format is the Windows initialization-file format as the Windows
// private-profile functions read and write it, Shift-JIS throughout:
//   - a line whose first non-blank character is "[" and that holds a "]"
//     opens a section; its name is what stands between "[" and the first "]"
//     (a trail byte is never taken for "]"), without surrounding blanks; text
//     after the "]" is ignored; a line that starts with "[" but holds no
//     "]" is read like any other line;
//   - a line whose first non-blank character is ";" is a comment;
//   - any other line with an "=" is a key: the name before the first "=", the
//     value after it, both without surrounding blanks and tabs; a pair of
//     double or single quotes that encloses the whole value is dropped;
//   - a line without "=" matches no key, and keys before the first section
//     belong to no section;
//   - section and key names match without regard to ASCII letter case (the
//     bytes of a double-byte character compare exactly);
//   - the first of two sections, or of two keys in a section, of the same
//     name wins: lookups and edits never reach the later one.
// "Blank" means space or tab. A line ends at CR LF, at an LF, or at a CR that
// no LF follows, as the Windows reader ends it; a file may mix all three. A
// document that has not been edited gives back its input byte for byte,
// whatever the input was. Every line that an edit does not touch is kept byte
// for byte, its own line end included; lines written here end in CR LF.
//
// Nothing is parsed when a document is made. A lookup or an edit finds its
// section by the "["s of the file, parsing only the lines that start with
// one, and then parses the lines of that section alone; the document
// remembers the last section looked up, so the keys of one batch cost one
// search. So a document, even a const one, is not for use by two threads at
// once.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvu {

// Whether text holds a CR or an LF, which no name or value of the file may.
bool HoldsLineBreak(std::string_view text);

// One line of a settings file as the reader sees it, with its number: what
// the settings program needs to place a group, a key or a fault on a line of
// the file. Lines end and are classified by the rules above: a comment, a
// section header, a key (its name before the first "="), or anything else.
struct IniLine {
  enum class Kind { kOther, kComment, kSection, kKey };

  int number = 0;          // 1 for the first line
  std::string_view text;   // without its line end
  bool lone_cr = false;    // the line ends in a CR that no LF follows
  Kind kind = Kind::kOther;
  std::string_view name;   // a section's or key's name, without blanks around it
  std::string_view value;  // a key's value as read (not cut to any length)
};

// Every line of bytes; the views point into bytes.
std::vector<IniLine> ScanIniLines(std::string_view bytes);

class IniDocument {
 public:
  IniDocument() = default;
  explicit IniDocument(std::string_view bytes);
  // Takes the bytes over without copying them (an edit that lengthens the
  // file may then have to copy them once).
  explicit IniDocument(std::string&& bytes);
  // The bytes up to the terminating NUL.
  explicit IniDocument(const char* bytes);

  // The value of key in section, or nullopt when the section or the key is
  // missing. The value is returned whole (no length cut).
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;

  // Sets key in section to value: the first key of that name in the first
  // section of that name has its line rewritten in place as "name=value"
  // (the name as the file spells it, without blanks around it); a missing key
  // gets a new line "key=value" after the section's last key line (right
  // after the header when it has none); a missing section is added at the end
  // of the file with its key. Lines written here end in CR LF, and a last line
  // without a line end gets one before anything is put after it.
  //
  // A value that would not read back as itself (one with a blank or tab at
  // either end, or one enclosed in a pair of quotes) is written enclosed in
  // double quotes, so Find returns exactly the bytes that were set. Every
  // other value is written as it is.
  //
  // The caller guarantees that no argument holds CR or LF, and that the
  // section and key names read back as themselves (no blanks at either end,
  // no "=" in a key, no "]" in a section name).
  void Set(std::string_view section, std::string_view key, std::string_view value);

  // Removes every section whose name matches section (without regard to
  // letter case, as lookups match): its header line and every line after it
  // up to the next section header or the end of the file. Removing only the
  // first would bring a later section of that name, never read so far, to
  // life. Every other line stays byte for byte, its line end included. The
  // comment lines directly above a header (no other line between them and
  // it) belong to that header: a removed section's own go with it, those
  // above the header after it stay.
  // Returns how many sections were removed (0 when none matched); removed,
  // when given, gets the removed lines appended, as the file held them.
  int RemoveSection(std::string_view section, std::string* removed = nullptr);

  // The whole file as bytes.
  const std::string& Bytes() const;

 private:
  // A section found by name: where its body starts (the line after the
  // header) and where it ends (the next header's line, or the end of the
  // file).
  struct SectionSpan {
    std::size_t body, end;
  };

  // Spare room kept in the buffer for the lines that edits add or lengthen.
  static constexpr std::size_t kEditRoom = 4096;

  // The first section whose name matches, or nullopt.
  std::optional<SectionSpan> FindSection(std::string_view section) const;
  // Replaces bytes_[pos, pos + count) with text, within the body of the
  // section looked up last (whose end then moves) or, when there is none, at
  // the end of the file.
  void Splice(std::size_t pos, std::size_t count, std::string_view text);

  // The whole file; lookups parse its lines where they stand, so memory
  // stays the size of the file.
  std::string bytes_;
  // The last lookup: the name as it was asked for and what it found. Edits
  // keep the span up to date: they change only that section's body, or add
  // the section when none matched, and never add or remove another header.
  // Removing sections forgets the lookup.
  mutable bool looked_up_ = false;
  mutable std::string looked_up_name_;
  mutable std::optional<SectionSpan> looked_up_span_;
};

}  // namespace korvu
