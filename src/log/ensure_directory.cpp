/*
 * Makes sure the folder a path names, or the folder holding the file it names, exists, creating
 * missing parents first by recursing until the parent stops changing.
 */
#include "log/ensure_directory.h"

#include "config/paths.h"
#include "sys/file_system.h"

namespace orvane {

bool ensureDirectory(const std::string& path) {
  if (path.empty()) return false;
  std::string folder = path;
  if (!isPathSeparator(folder.back()) || !extensionOf(folder).empty()) {
    folder = directoryOf(folder);
  }
  const std::string d = stripTrailingSeparator(folder);
  if (files::isDirectory(d)) return true;
  const std::string parent = directoryOf(folder);
  if (parent == folder || !ensureDirectory(parent)) return false;
  return files::makeDirectory(d);  // true as well when another thread made it meanwhile
}

}  // namespace orvane
