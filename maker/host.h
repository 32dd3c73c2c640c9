#pragma once
// What the library needs of the system it runs on. Texts are the library's
// own: UTF-8 on Linux, code page 936 on Windows.

#include <string>
#include <string_view>

namespace maker {

#if defined(_WIN32)
inline constexpr std::string_view kPathSeparators = "\\/";
#else
inline constexpr std::string_view kPathSeparators = "/";
#endif

// The computer's name; false when the system has none to give.
bool hostName(std::string& name);

// Appends `line` to the file at `path` (created when missing) in one write,
// so lines of calls made at the same time never mix.
bool appendToFile(const std::string& path, const std::string& line);

// A library text as UTF-8 (unchanged on Linux).
std::string textAsUtf8(const char* text);

}  // namespace maker
