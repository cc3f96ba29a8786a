#include "base/SjisUtf8.h"

#include <array>
#include <cstdint>
#include <utility>

#include "base/Sjis.h"
#include "base/SjisTable.h"

namespace korvu {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Closes the gap between the two lead ranges: 0x9F gives 30 and 0xE0 gives 31. The byte must
// already have passed IsLeadByte, or the result may point outside the table.
std::size_t LeadIndex(unsigned char lead) {
  return lead <= 0x9F ? lead - 0x81u : lead - 0xE0u + (0x9Fu - 0x81u + 1);
}
// Skips 0x7F in the same way: 0x7E gives 62, 0x80 gives 63 and 0xFC gives 187, the last column.
std::size_t TrailIndex(unsigned char trail) {
  return trail <= 0x7E ? trail - 0x40u : trail - 0x80u + (0x7Eu - 0x40u + 1);
}

// There is no four-byte form, so cp must not exceed 0xFFFF, which the uint16_t table entries
// ensure. U+3042 takes the last branch and gives E3 81 82.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The code point of the well-formed UTF-8 sequence at text[i] and its length;
// length 1 and code point -1 when the bytes there are no well-formed sequence
// (each such byte stands alone).
std::pair<int32_t, std::size_t> DecodeUtf8(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const unsigned char b = byte(0);
  if (b < 0x80) return {b, 1};
  std::size_t n;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  int32_t cp;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    cp = b & 0x0F;
    // A smaller second byte would be an overlong form of a code point below U+0800.
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    cp = b & 0x07;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return {-1, 1};
  }
  // The size test comes first because byte(1) may lie past the end of the text.
  if (text.size() - i < n || byte(1) < lo || byte(1) > hi) return {-1, 1};
  for (std::size_t k = 1; k < n; ++k) {
    if (k > 1 && (byte(k) < 0x80 || byte(k) > 0xBF)) return {-1, 1};
    cp = cp << 6 | (byte(k) & 0x3F);
  }
  return {cp, n};
}

// Code point -> Shift-JIS bytes (one byte below 0x100, else lead * 256 +
// trail), indexed by code point: 0 where the code point has none (U+0000
// itself is the byte 0), made once from the table at the first conversion
// that needs it, in table order and without sorting.
constexpr uint16_t kUnset = 0;
constexpr uint16_t kNoForm = 0xFFFF;  // no lead byte is 0xFF

// The table lives in zero-initialised static storage and is filled in place
// (its constructor does not clear it again), so making it touches only the
// pages it writes.
struct BackTable {
  uint16_t sjis[0x10000];

  BackTable() {
    const auto add = [this](uint16_t cp, uint16_t bytes) {
      if (sjis[cp] == kUnset) sjis[cp] = bytes;
    };
    // The table's own choices come first and take their code points.
    for (std::size_t i = 0; i < sjis_table::kBackCount; ++i) {
      const sjis_table::BackChoice& choice = sjis_table::kBack[i];
      if (choice.code_point == 0) continue;
      sjis[choice.code_point] = choice.sjis >= 0 ? static_cast<uint16_t>(choice.sjis) : kNoForm;
    }
    for (unsigned b = 1; b < 0x100; ++b) {
      if (sjis_table::kSingle[b] != 0) add(sjis_table::kSingle[b], static_cast<uint16_t>(b));
    }
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
      if (!sjis::IsLeadByte(static_cast<unsigned char>(lead))) continue;
      const uint16_t* row = &sjis_table::kDouble[LeadIndex(static_cast<unsigned char>(lead)) *
                                                 sjis_table::kTrailCount];
      for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
        if (!sjis::IsTrailByte(static_cast<unsigned char>(trail))) continue;
        const uint16_t cp = row[TrailIndex(static_cast<unsigned char>(trail))];
        if (cp != 0) add(cp, static_cast<uint16_t>(lead << 8 | trail));
      }
    }
  }
};

const uint16_t* Back() {
  static const BackTable table;
  return table.sjis;
}

}  // namespace

std::string SjisToUtf8(std::string_view sjis) {
  std::string out;
  out.reserve(sjis.size() * 3 / 2 + 8);
  for (std::size_t i = 0; i < sjis.size();) {
    const auto b = static_cast<unsigned char>(sjis[i]);
    if (sjis::CharLength(sjis, i) == 2) {
      const auto trail = static_cast<unsigned char>(sjis[i + 1]);
      const uint16_t cp =
          sjis_table::kDouble[LeadIndex(b) * sjis_table::kTrailCount + TrailIndex(trail)];
      if (cp != 0) {
        AppendUtf8(out, cp);
      } else {
        out += kReplacement;
      }
      i += 2;
      continue;
    }
    if (b == 0 || sjis_table::kSingle[b] != 0) {
      AppendUtf8(out, sjis_table::kSingle[b]);
    } else {
      out += kReplacement;  // a lone lead byte, or a byte the code page leaves out
    }
    ++i;
  }
  return out;
}

std::string Utf8ToSjis(std::string_view utf8) {
  std::string out;
  const uint16_t* back = nullptr;  // made only for text beyond ASCII
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto [cp, n] = DecodeUtf8(utf8, i);
    i += n;
    if (cp < 0 || cp > 0xFFFF) {
      out += '?';
      continue;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);  // ASCII is itself in code page 932
      continue;
    }
    if (back == nullptr) back = Back();
    const uint16_t sjis = back[static_cast<std::size_t>(cp)];
    if (sjis == kUnset || sjis == kNoForm) {
      out += '?';
    } else if (sjis < 0x100) {
      out += static_cast<char>(sjis);
    } else {
      out += static_cast<char>(sjis >> 8);
      out += static_cast<char>(sjis & 0xFF);
    }
  }
  return out;
}

}  // namespace korvu
