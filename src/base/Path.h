// Paths as the pass builds them: a folder is a text that ends in one of the
// platform's delimiters ("/" on Linux, "\" and ":" on Windows), and a file's
// path is its folder followed by its name.
#pragma once

#include <string>
#include <string_view>

namespace korvu {

// The folder of a path: everything up to and including its last delimiter
// (a trail byte is never taken for one); empty when there is none.
std::string FolderOf(std::string_view path, std::string_view delimiters);

}  // namespace korvu
