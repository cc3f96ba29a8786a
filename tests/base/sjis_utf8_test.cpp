// Korvu's own Shift-JIS <-> UTF-8 converter against the C library's iconv
// ("CP932"), the table it was made from: every byte, every byte pair and
// every code point of the Basic Multilingual Plane.
#include <gtest/gtest.h>
#include <iconv.h>

#include <optional>
#include <string>

#include "base/Sjis.h"
#include "base/SjisUtf8.h"

namespace korvu {
namespace {

constexpr const char* kFffd = "\xEF\xBF\xBD";

// text converted whole by iconv, or nullopt when iconv refuses any of it.
std::optional<std::string> Iconv(const char* to, const char* from, const std::string& text) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  char buffer[64];
  char* in = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  char* put = buffer;
  std::size_t put_left = sizeof buffer;
  const bool ok = iconv(cd, &in, &in_left, &put, &put_left) != static_cast<std::size_t>(-1) &&
                  in_left == 0;
  iconv_close(cd);
  if (!ok) return std::nullopt;
  return std::string(buffer, static_cast<std::size_t>(put - buffer));
}

std::string Utf8(uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | cp >> 6);
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | cp >> 12);
    s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

TEST(SjisUtf8Test, EveryByteAndBytePairReadsAsIconvReadsIt) {
  int differences = 0;
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    if (sjis::IsLeadByte(static_cast<unsigned char>(b))) {
      // Alone (cut short at the end): one replacement.
      EXPECT_EQ(SjisToUtf8(one), kFffd) << b;
      for (int t = 0; t < 256; ++t) {
        const std::string pair{static_cast<char>(b), static_cast<char>(t)};
        std::string expected;
        if (sjis::IsTrailByte(static_cast<unsigned char>(t))) {
          expected = Iconv("UTF-8", "CP932", pair).value_or(kFffd);
        } else {
          // A lead byte before a byte that is no trail byte stands alone,
          // and the byte after it is read afresh.
          expected = kFffd + Iconv("UTF-8", "CP932", std::string(1, static_cast<char>(t)))
                                 .value_or(kFffd);
        }
        if (SjisToUtf8(pair) != expected && ++differences < 10) {
          ADD_FAILURE() << std::hex << b << " " << t;
        }
      }
    } else {
      EXPECT_EQ(SjisToUtf8(one), Iconv("UTF-8", "CP932", one).value_or(kFffd)) << b;
    }
  }
  EXPECT_EQ(differences, 0);
}

TEST(SjisUtf8Test, EveryCodePointWritesAsIconvWritesIt) {
  int differences = 0;
  for (uint32_t cp = 1; cp <= 0xFFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::string utf8 = Utf8(cp);
    const std::string expected = Iconv("CP932", "UTF-8", utf8).value_or("?");
    if (Utf8ToSjis(utf8) != expected && ++differences < 10) {
      ADD_FAILURE() << std::hex << "U+" << cp;
    }
  }
  EXPECT_EQ(differences, 0);
}

TEST(SjisUtf8Test, TextsAroundUndecodableBytes) {
  const struct {
    std::string sjis, utf8;
  } to_utf8[] = {
      {"", ""},
      {"C:\\Vote\\35.INS", "C:\\Vote\\35.INS"},           // 0x5C is the backslash
      {"\x93\x8C\x8B\x9E 5R", "\xE6\x9D\xB1\xE4\xBA\xAC 5R"},  // 東京 5R
      {"\x95\x5C", "\xE8\xA1\xA8"},                        // 表: trail byte 0x5C
      {"a\x81", std::string("a") + kFffd},                 // lead byte at the end
      {"\x81 b", std::string(kFffd) + " b"},               // lead byte before a blank
      {"\x85\x40x", std::string(kFffd) + "x"},             // a pair that is no character
      {"\x80\xA0\xFD", std::string(kFffd) + kFffd + kFffd},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : to_utf8) EXPECT_EQ(SjisToUtf8(c.sjis), c.utf8) << c.sjis;

  const struct {
    std::string utf8, sjis;
  } to_sjis[] = {
      {"\xE6\x9D\xB1\xE4\xBA\xAC", "\x93\x8C\x8B\x9E"},
      {"\xC2\xA5", "\x5C"},      // the yen sign becomes 0x5C, as in iconv
      {"\xF0\x9F\x90\x8E", "?"},  // a horse, beyond the code page
      {"\xE6\x9D", "?" "?"},      // cut short: each byte stands alone
      {"\xC0\xAF", "??"},         // an overlong form
      {"\xED\xA0\x80", "???"},    // a surrogate
      {"a\xFF" "b", "a?b"},
  };
  for (const auto& c : to_sjis) EXPECT_EQ(Utf8ToSjis(c.utf8), c.sjis) << c.utf8;
}

}  // namespace
}  // namespace korvu
