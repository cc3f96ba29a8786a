// Conversion between Korvu's Shift-JIS texts and UTF-8.
//
// Inside the program every text is Shift-JIS (code page 932) bytes; only the
// human-facing edges on Linux (standard error, the window) need UTF-8. These
// functions use the C library's iconv with its "CP932" table, in which 0x5C
// is the backslash and 0x7E the tilde. They never fail: a byte sequence that
// does not decode becomes U+FFFD (to UTF-8) or '?' (to Shift-JIS), one per
// undecodable character, and the rest of the text is converted as usual.
#pragma once

#include <string>
#include <string_view>

namespace korvu {

// Shift-JIS bytes to UTF-8. A lead byte and a trail byte that form no
// character of the table give one U+FFFD; a lone lead byte gives one U+FFFD
// and the byte after it is read afresh.
std::string SjisToUtf8(std::string_view sjis);

// UTF-8 to Shift-JIS bytes. A character that Shift-JIS cannot hold, and each
// byte of malformed UTF-8, gives one '?'.
std::string Utf8ToSjis(std::string_view utf8);

}  // namespace korvu
