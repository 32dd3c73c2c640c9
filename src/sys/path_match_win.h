#pragma once
// Whether anything matches a path or a pattern, as FindFirstFile sees it.

#include <string>

namespace orvane {

// A file, a folder, or a pattern with '*' and '?' in its last component that
// matches at least one entry. A path ending in '\' matches nothing.
bool pathOrPatternExists(const std::string& pathOrPattern);

}  // namespace orvane
