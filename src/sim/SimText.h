// Small text helpers of korvu-sim's output: grouped numbers, terminal widths.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvu::sim {

// 12345678 -> "12,345,678"; negatives keep their sign.
std::string Grouped(int64_t value);

// Columns a UTF-8 text takes in a terminal: East Asian wide characters take 2.
std::size_t DisplayWidth(std::string_view utf8);

// The text padded with blanks to width columns, on the left (right-aligned)
// or on the right.
std::string PadLeft(std::string_view utf8, std::size_t width);
std::string PadRight(std::string_view utf8, std::size_t width);

// The text with &, <, > and " written as XML entities.
std::string XmlEscape(std::string_view text);

}  // namespace korvu::sim
