// Small text helpers of korvu-sim's output: grouped numbers, terminal widths.
#pragma once

#include "base/Convert.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace korvu::sim {

// 12345678 -> "12,345,678"; negatives keep their sign.
inline std::string Grouped(int64_t value) { return GroupedDigits(value); }

// A number with digits after the point, rounded half away from zero; the
// same text on every platform.
std::string Fixed(double value, int digits);
std::string PercentText(double share, int digits = 2);  // 0.1234 -> "12.34%"

// Columns a UTF-8 text takes in a terminal: East Asian wide characters take 2.
std::size_t DisplayWidth(std::string_view utf8);

// The text padded with blanks to width columns, on the left (right-aligned)
// or on the right.
std::string PadLeft(std::string_view utf8, std::size_t width);
std::string PadRight(std::string_view utf8, std::size_t width);

// A time in seconds, rounded to a whole second, as M:SS, or H:MM:SS from an
// hour (the minutes and seconds always of two digits).
std::string Clock(double seconds);

// The text with &, <, > and " written as XML entities.
std::string XmlEscape(std::string_view text);

}  // namespace korvu::sim
