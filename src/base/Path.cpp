/*
 * Finds a path's folder by scanning forward one character at a time.
 */
#include "base/Path.h"

#include "base/Sjis.h"

namespace korvu {

std::string FolderOf(std::string_view path, std::string_view delimiters) {
  std::size_t end = 0;
  for (std::size_t i = 0; i < path.size();) {
    const std::size_t n = sjis::CharLength(path, i);
    // "/a/b" with "/" sets end to 1, then 3.
    if (n == 1 && delimiters.find(path[i]) != std::string_view::npos) end = i + 1;
    i += n;
  }
  return std::string(path.substr(0, end));
}

}  // namespace korvu
