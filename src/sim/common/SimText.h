// Small text helpers of korvu-sim's output: grouped numbers, terminal widths.
#pragma once

#include "base/Convert.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace korvu::sim {

// 12345678 -> "12,345,678"; negatives keep their sign.
inline std::string Grouped(int64_t value) { return GroupedDigits(value); }

// Columns a UTF-8 text takes in a terminal: East Asian wide characters take 2.
std::size_t DisplayWidth(std::string_view utf8);

// The text padded with blanks to width columns, on the left (right-aligned)
// or on the right.
std::string PadLeft(std::string_view utf8, std::size_t width);
std::string PadRight(std::string_view utf8, std::size_t width);

// A time in seconds as M:SS, or H:MM:SS from an hour.
std::string Clock(double seconds);

// A progress line for a terminal of columns columns, cut to one column less
// (so that it never wraps) and led by a carriage return: the share done,
// the time left, then detail.
std::string ProgressLine(std::size_t columns, double share, double left, const std::string& detail);

// The text with &, <, > and " written as XML entities.
std::string XmlEscape(std::string_view text);

}  // namespace korvu::sim
