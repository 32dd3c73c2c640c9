/*
 * Asks FindFirstFileW, after conversion to UTF-16, whether anything matches the path or pattern;
 * only the first match counts.
 */
#include "sys/path_match_win.h"

#include <windows.h>

#include "sys/wide_text_win.h"

namespace orvane {

bool pathOrPatternExists(const std::string& pathOrPattern) {
  if (pathOrPattern.empty()) return false;
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW(text::toWide(pathOrPattern).c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return true;
}

}  // namespace orvane
