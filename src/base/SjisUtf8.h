// Conversion between Korvu's Shift-JIS texts and UTF-8.
//
// Inside the program every text is Shift-JIS (code page 932) bytes; only the
// human-facing edges (standard error on Linux, the FLTK window, korvu-sim's
// output and race files) need UTF-8. The conversion is Korvu's own, from one
// table (SjisTable), so it is the same on every platform; the table is that
// of the C library's "CP932", in which 0x5C is the backslash and 0x7E the
// tilde. Neither function fails: a byte sequence that does not decode becomes
// U+FFFD (to UTF-8) or '?' (to Shift-JIS), one per undecodable character, and
// the rest of the text is converted as usual.
#pragma once

#include <string>
#include <string_view>

namespace korvu {

// Shift-JIS bytes to UTF-8. A lead byte and a trail byte that form no
// character of the table give one U+FFFD; a lone lead byte gives one U+FFFD
// and the byte after it is read afresh; so does a single byte that the code
// page leaves undefined (0x80, 0xA0, 0xFD to 0xFF).
std::string SjisToUtf8(std::string_view sjis);

// UTF-8 to Shift-JIS bytes. A character that Shift-JIS cannot hold, and each
// byte of malformed UTF-8, gives one '?'.
std::string Utf8ToSjis(std::string_view utf8);

}  // namespace korvu
