/*
 * Path text helpers that remove or add one trailing separator, take a path's folder part, and take
 * the extension of its last component; directoryOf strips a trailing separator first, so a path
 * ending in one gives its parent folder.
 */
#include "config/paths.h"

namespace orvane {

std::string stripTrailingSeparator(const std::string& path) {
  // A drive's root folder ("C:\\") keeps its separator: "C:" alone names the
  // drive's current folder instead.
  if constexpr (kPathSeparator == '\\') {
    if (path.size() == 3 && path[1] == ':' && isPathSeparator(path[2])) return path;
  }
  // Only one separator goes, and size() > 1 keeps a lone "/" as the root: "/opt/" gives "/opt".
  if (path.size() > 1 && isPathSeparator(path.back())) return path.substr(0, path.size() - 1);
  return path;
}

std::string withTrailingSeparator(const std::string& path) {
  if (path.empty() || isPathSeparator(path.back())) return path;
  return path + kPathSeparator;
}

std::string directoryOf(const std::string& path) {
  if (path.empty()) return {};
  const std::string trimmed = stripTrailingSeparator(path);
  const std::size_t slash = trimmed.find_last_of(kPathSeparators);
  if (slash == std::string::npos) return std::string(".") + kPathSeparator;
  if (slash == 0) return std::string(1, kPathSeparator);
  return trimmed.substr(0, slash + 1);
}

std::string extensionOf(const std::string& path) {
  std::size_t dot = std::string::npos;
  for (std::size_t i = 0; i < path.size(); ++i) {
    // A later separator or blank cancels an earlier dot: "a.b/c" and "a. b" give no extension,
    // while "x.tar.gz" gives ".gz".
    if (isPathSeparator(path[i]) || path[i] == ' ') {
      dot = std::string::npos;
    } else if (path[i] == '.') {
      dot = i;
    }
  }
  return dot == std::string::npos ? std::string() : path.substr(dot);
}

}  // namespace orvane
