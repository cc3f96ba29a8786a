// The error box's texts: how a failure's message and the program's title are
// shown, the same in every place that shows a failure (the form's handlers and
// the process entry of each platform).
#pragma once

#include <string>
#include <string_view>

namespace korvu {

// The error box's caption: the executable's file name cut before its first
// full stop, every character after the first in lower case.
std::string ProgramTitle(const std::string& executable_path, std::string_view delimiters);

// The message as the error box shows it: "." appended when the message is not
// empty and its last byte sorts after ".".
std::string BoxMessage(const std::string& message);

}  // namespace korvu
