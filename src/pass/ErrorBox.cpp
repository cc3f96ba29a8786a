/*
 * Shapes the texts of an error box, stepping through names by Shift-JIS character so that a trail
 * byte is not taken for a full stop or a capital.
 */
#include "pass/ErrorBox.h"

#include "base/Path.h"
#include "base/Sjis.h"

namespace korvu {

std::string ProgramTitle(const std::string& executable_path, std::string_view delimiters) {
  const std::string folder = FolderOf(executable_path, delimiters);
  const std::string_view name = std::string_view(executable_path).substr(folder.size());
  std::string title;
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t n = sjis::CharLength(name, i);
    if (n == 1 && name[i] == '.') break;
    if (n == 1 && i > 0) {
      title += sjis::AsciiLower(name[i]);
    } else {
      title.append(name.substr(i, n));
    }
    i += n;
  }
  return title;
}

std::string BoxMessage(const std::string& message) {
  // The cast keeps bytes above 0x7F positive where char is signed; "failed" gains a full stop,
  // "Stop!" does not.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
    return message + ".";
  }
  return message;
}

}  // namespace korvu
