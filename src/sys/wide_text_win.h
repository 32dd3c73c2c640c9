#pragma once
// Program text (UTF-8) at the boundary of the Win32 wide ("W") functions,
// whose text is UTF-16 in wchar_t. Windows-only; the conversions never fail
// (ill-formed input becomes U+FFFD, as everywhere in the program).

#include <string>
#include <string_view>

namespace orvane::text {

std::wstring toWide(std::string_view utf8);
std::string fromWide(std::wstring_view wide);
// A NUL-terminated wide text of at most `capacity` units, as the Win32
// functions fill their buffers.
std::string fromWideBuffer(const wchar_t* buffer, std::size_t capacity);

}  // namespace orvane::text
