#include "platform/posix/Utf8.h"

#include <errno.h>
#include <iconv.h>

#include <cstddef>

#include "app/Sjis.h"

namespace korvu {

namespace {

// Length of the well-formed UTF-8 sequence at the start of text, or 1 when
// the bytes there are no well-formed sequence (each such byte stands alone).
std::size_t Utf8CharLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b = byte(0);
  std::size_t n;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return 1;
  }
  if (text.size() < n || byte(1) < lo || byte(1) > hi) return 1;
  for (std::size_t i = 2; i < n; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 1;
  }
  return n;
}

std::size_t SjisCharLength(std::string_view text) { return sjis::CharLength(text, 0); }

// Converts text with iconv from `from` to `to`. Where iconv stops at a
// sequence it cannot convert, char_length(rest) bytes are skipped and
// replacement is written in their place. Without a usable converter, ASCII
// passes through and every other character becomes the replacement.
std::string Convert(const char* to, const char* from, std::string_view text,
                    std::size_t (*char_length)(std::string_view),
                    std::string_view replacement) {
  std::string out;
  out.reserve(text.size() * 3 / 2 + 8);
  std::size_t pos = 0;

  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    while (pos < text.size()) {
      const std::size_t n = char_length(text.substr(pos));
      if (static_cast<unsigned char>(text[pos]) < 0x80) {
        out += text[pos];
      } else {
        out += replacement;
      }
      pos += n;
    }
    return out;
  }

  char buffer[1024];
  while (pos < text.size()) {
    char* in = const_cast<char*>(text.data()) + pos;
    std::size_t in_left = text.size() - pos;
    char* put = buffer;
    std::size_t put_left = sizeof buffer;
    const std::size_t result = iconv(cd, &in, &in_left, &put, &put_left);
    const int error = errno;
    out.append(buffer, static_cast<std::size_t>(put - buffer));
    pos = text.size() - in_left;
    if (result != static_cast<std::size_t>(-1) || error == E2BIG) continue;
    // EILSEQ (no character of the table) or EINVAL (cut short at the end).
    out += replacement;
    pos += char_length(text.substr(pos));
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string SjisToUtf8(std::string_view sjis) {
  return Convert("UTF-8", "CP932", sjis, SjisCharLength, "\xEF\xBF\xBD");
}

std::string Utf8ToSjis(std::string_view utf8) {
  return Convert("CP932", "UTF-8", utf8, Utf8CharLength, "?");
}

}  // namespace korvu
