#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "sys/codepage.h"
#include "sys/utf.h"
#include "sys/wide_text_win.h"

// Code page 936 through the system's own tables (MultiByteToWideChar and
// WideCharToMultiByte), with the same answers as on Linux: a bad spot in code
// page 936 is one U+FFFD and the ASCII after it survives; a character code
// page 936 lacks is one '?'. Windows also maps the code page's user-defined
// areas to the Private Use Area, which Linux's tables leave out: those count
// as unmapped here too, so both clients read and write the same text.

namespace orvane::text {
namespace {

constexpr UINT kGbk = 936;
constexpr std::string_view kUtf8Replacement = "\xEF\xBF\xBD";

bool isAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<std::uint8_t>(c) < 0x80; });
}

// UTF-16 of `bytes` in code page 936, or false when some of it is not valid
// there.
bool strictGbkToWide(std::string_view bytes, std::wstring& out) {
  out.clear();
  if (bytes.empty()) return true;
  const int size = static_cast<int>(bytes.size());
  const int n = MultiByteToWideChar(kGbk, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (n <= 0) return false;
  out.resize(static_cast<std::size_t>(n));
  return MultiByteToWideChar(kGbk, MB_ERR_INVALID_CHARS, bytes.data(), size, out.data(), n) == n;
}

bool isPrivateUse(wchar_t c) { return c >= 0xE000 && c <= 0xF8FF; }

bool anyPrivateUse(const std::wstring& wide) {
  return std::any_of(wide.begin(), wide.end(), isPrivateUse);
}

bool isLeadByte(std::uint8_t b) { return b >= 0x81 && b <= 0xFE; }
bool isTrailByte(std::uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE); }

// Input with bad spots: one character (or one stray byte) at a time.
std::string gbkToUtf8BySpots(std::string_view gbk) {
  std::string out;
  out.reserve(gbk.size() * 3 / 2);
  std::wstring wide;
  std::size_t i = 0;
  while (i < gbk.size()) {
    const auto b = static_cast<std::uint8_t>(gbk[i]);
    if (b < 0x80) {
      out.push_back(gbk[i++]);
      continue;
    }
    std::size_t length = 1;
    if (isLeadByte(b) && i + 1 < gbk.size() && isTrailByte(static_cast<std::uint8_t>(gbk[i + 1]))) {
      length = 2;
    }
    if (strictGbkToWide(gbk.substr(i, length), wide) && wide.size() == 1 && wide[0] != 0xFFFD &&
        !isPrivateUse(wide[0])) {
      out += fromWide(wide);
    } else {
      out.append(kUtf8Replacement);
    }
    i += length;
  }
  return out;
}

}  // namespace

std::wstring toWide(std::string_view utf8) {
  const std::u16string units = utf8ToUtf16(utf8);
  return std::wstring(units.begin(), units.end());
}

std::string fromWide(std::wstring_view wide) {
  return utf16ToUtf8(
      std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

std::string fromWideBuffer(const wchar_t* buffer, std::size_t capacity) {
  return fromWide(std::wstring_view(buffer, std::find(buffer, buffer + capacity, L'\0') - buffer));
}

std::string gbkToUtf8(std::string_view gbk) {
  if (isAscii(gbk)) return std::string(gbk);
  std::wstring wide;
  if (strictGbkToWide(gbk, wide) && !anyPrivateUse(wide)) return fromWide(wide);
  return gbkToUtf8BySpots(gbk);
}

std::string utf8ToGbk(std::string_view utf8) {
  if (isAscii(utf8)) return std::string(utf8);
  // Characters beyond the basic plane are not in code page 936: each becomes
  // one '?' here, where the system would make one of each surrogate. Private
  // use characters become '?' as on Linux.
  std::wstring wide;
  for (const char16_t unit : utf8ToUtf16(utf8)) {
    if (unit >= 0xDC00 && unit <= 0xDFFF) continue;
    const auto c = static_cast<wchar_t>(unit);
    wide.push_back((unit >= 0xD800 && unit <= 0xDBFF) || isPrivateUse(c) ? L'?' : c);
  }
  const int size = static_cast<int>(wide.size());
  const int n =
      WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0, "?", nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, wide.data(), size, out.data(), n, "?", nullptr);
  return out;
}

}  // namespace orvane::text
