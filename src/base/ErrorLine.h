// The error box as one line of text, for where no box can be shown.
#pragma once

#include <string>
#include <string_view>

namespace korvu {

// Shows every control byte (below 0x20, and 0x7F) as \xNN, so that a text
// stays on one line. Shift-JIS trail bytes are never control bytes, so no
// character is split, and UTF-8 passes through unchanged.
std::string EscapeControls(std::string_view text);

// caption + ": " + message + "\n", both with their control bytes escaped.
std::string ErrorLine(std::string_view caption, std::string_view message);

}  // namespace korvu
