/*
 * Formats numbers, times and UTF-8 text for output, without keeping state. Numbers and times are
 * rounded once to an integer and then split into digits, so carries come out right. Padding counts
 * terminal columns rather than bytes, through DisplayWidth.
 */
#include "sim/common/SimText.h"

#include <algorithm>
#include <cmath>

namespace korvu::sim {

std::string Fixed(double value, int digits) {
  if (!std::isfinite(value)) return value > 0 ? "inf" : value < 0 ? "-inf" : "nan";
  double scale = 1;
  for (int i = 0; i < digits; ++i) scale *= 10;
  // Halves round away from zero, and the scaled value must fit a long long. 1.999 with 2 digits
  // becomes 200 units, hence "2.00".
  const long long units = std::llround(value * scale);
  // The sign is read after rounding, so -0.001 with 2 digits gives "0.00" and not "-0.00".
  const bool negative = units < 0;
  // Negating as unsigned avoids overflow for the smallest long long.
  const unsigned long long m = negative ? 0ull - static_cast<unsigned long long>(units)
                                        : static_cast<unsigned long long>(units);
  std::string whole = std::to_string(m / static_cast<unsigned long long>(scale));
  std::string frac = std::to_string(m % static_cast<unsigned long long>(scale));
  // Restores leading zeros: 1.05 leaves 105 % 100 = 5, written "05".
  if (digits > 0) frac = std::string(std::size_t(digits) - frac.size(), '0') + frac;
  return std::string(negative ? "-" : "") + whole + (digits > 0 ? "." + frac : "");
}

std::string PercentText(double share, int digits) { return Fixed(100 * share, digits) + "%"; }

std::size_t DisplayWidth(std::string_view utf8) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    // The lead byte gives the length and the top bits: E3 81 82 decodes to U+3042, two columns
    // wide.
    const auto b = static_cast<unsigned char>(utf8[i]);
    uint32_t cp = b;
    std::size_t n = 1;
    if (b >= 0xF0) {
      n = 4;
      cp = b & 0x07;
    } else if (b >= 0xE0) {
      n = 3;
      cp = b & 0x0F;
    } else if (b >= 0xC0) {
      n = 2;
      cp = b & 0x1F;
    }
    // The bound lets text cut off inside a character end without reading past it.
    for (std::size_t k = 1; k < n && i + k < utf8.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    i += n;
    // Ranges of East Asian wide characters; half-width katakana, from U+FF61, stay at one column.
    const bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
                      (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                      (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                      (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
    width += wide ? 2 : 1;
  }
  return width;
}

// Text already wider than width comes back uncut.
std::string PadLeft(std::string_view utf8, std::size_t width) {
  const std::size_t w = DisplayWidth(utf8);
  return std::string(w < width ? width - w : 0, ' ') + std::string(utf8);
}

std::string PadRight(std::string_view utf8, std::size_t width) {
  const std::size_t w = DisplayWidth(utf8);
  return std::string(utf8) + std::string(w < width ? width - w : 0, ' ');
}

// Single quotes pass unchanged, so attribute values need double quotes around them.
std::string XmlEscape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Clock(double seconds) {
  // Past 99,999 hours (and for NaN) the time stays at 99,999 hours.
  const double capped = seconds < 359996400.0 ? std::max(0.0, seconds) : 359996400.0;
  // Rounding before the split carries over: 59.6 gives "1:00", never "0:60".
  const int64_t s = std::llround(capped);
  const auto two = [](int64_t v) {
    std::string text(v < 10 ? 1 : 0, '0');
    return text += std::to_string(v);
  };
  if (s >= 3600) return std::to_string(s / 3600) + ":" + two(s / 60 % 60) + ":" + two(s % 60);
  return std::to_string(s / 60) + ":" + two(s % 60);
}

}  // namespace korvu::sim
