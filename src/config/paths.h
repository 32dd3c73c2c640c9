#pragma once
// Path text operations. Pure text: nothing here touches the file system.
// An empty input always gives an empty result. The examples are Linux paths;
// on Windows the separator is '\\' ("C:\\orvane\\").

#include <string>
#include <string_view>

namespace orvane {

// The platform's folder separator: what the program writes into paths it
// builds. Windows also takes '/', and the operations here accept both there.
#if defined(_WIN32)
inline constexpr char kPathSeparator = '\\';
inline constexpr std::string_view kPathSeparators = "\\/";
#else
inline constexpr char kPathSeparator = '/';
inline constexpr std::string_view kPathSeparators = "/";
#endif

inline constexpr bool isPathSeparator(char c) {
  return kPathSeparators.find(c) != std::string_view::npos;
}

// The folder part of a path, ending in one separator: a trailing separator is
// removed first, then the last component. "/opt/orvane/orvane" and
// "/opt/orvane/log/" both give "/opt/orvane/"; "/x" gives "/"; a bare name
// with no folder gives "./" (the current folder).
std::string directoryOf(const std::string& path);

// The path without one trailing separator; the root "/" stays as it is.
std::string stripTrailingSeparator(const std::string& path);

// The path with a separator appended when it does not already end in one.
std::string withTrailingSeparator(const std::string& path);

// The extension of the last component including its dot (".txt"), or empty
// when it has none. A dot followed by a blank does not start an extension.
std::string extensionOf(const std::string& path);

}  // namespace orvane
