/*
 * Fills a message pattern's first placeholder; a pattern without one returns unchanged.
 */
#include "base/Texts.h"

namespace korvu {

std::string Format(std::string_view pattern, std::string_view arg) {
  std::string out(pattern);
  const auto at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, arg);
  return out;
}

}  // namespace korvu
