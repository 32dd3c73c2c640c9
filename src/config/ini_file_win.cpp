#include <windows.h>

#include <algorithm>
#include <vector>

#include "config/ini_file.h"
#include "sys/file_system.h"
#include "sys/wide_text_win.h"

// config.ini through the system's profile functions, in their W forms: the
// system reads and writes the file in its own encoding (the ANSI code page,
// 936 on the deployed PCs, or UTF-16 for a file that starts with its byte
// order mark) and this side converts between UTF-16 and program text.
//
// Three things are done here beyond the plain calls, so the Windows client
// and the portable code answer alike: writes that would change the file's
// line structure are refused (the functions would write them as they are); a
// removal is repeated until no line of the key is left in its section (the
// functions remove the first, and a second would be read in its place); and
// in a file kept in the ANSI code page, names are looked for as the file
// holds them ('?' for what the code page lacks). The functions compare names
// as given, so such a key, once written, was never found again, and every
// write added another line of it.

namespace orvane {
namespace {

// A path as the profile functions take it: without a folder they would look
// in the Windows folder, not the current one.
std::wstring fullPath(const std::string& path) {
  const std::wstring wide = text::toWide(path);
  const DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return wide;
  std::wstring full(n, L'\0');
  const DWORD written = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  if (written == 0 || written >= n) return wide;
  full.resize(written);
  return full;
}

// The whole value: the buffer grows until the answer is shorter than it.
std::wstring readWhole(const std::wstring& file, const std::wstring& section,
                       const std::wstring& key, const std::wstring& defaultValue) {
  std::vector<wchar_t> buffer(1024);
  for (;;) {
    const DWORD n =
        GetPrivateProfileStringW(section.c_str(), key.c_str(), defaultValue.c_str(), buffer.data(),
                                 static_cast<DWORD>(buffer.size()), file.c_str());
    if (n + 1 < buffer.size() || buffer.size() >= (1u << 26)) return std::wstring(buffer.data(), n);
    buffer.resize(buffer.size() * 4);
  }
}

// A default no value in a file can equal: lines end at line breaks.
constexpr const wchar_t* kAbsent = L"\n.";

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Whether the functions keep the file in the ANSI code page: one without a
// UTF-16 or UTF-8 byte order mark, or none yet (they make new files so).
bool keptInAnsiCodePage(const std::string& path) {
  std::string content;
  if (files::readWholeFile(path, content) != files::ReadResult::Ok) return true;
  const std::string_view head(content);
  return !head.starts_with("\xFF\xFE") && !head.starts_with("\xFE\xFF") &&
         !head.starts_with("\xEF\xBB\xBF");
}

// A name as a file in the ANSI code page holds it: through the code page and
// back, as the functions convert it on writing.
std::wstring asAnsiFileHoldsIt(const std::wstring& name) {
  if (name.empty()) return name;
  const int size = static_cast<int>(name.size());
  const int n = WideCharToMultiByte(CP_ACP, 0, name.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return name;
  std::string bytes(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, name.data(), size, bytes.data(), n, nullptr, nullptr);
  const int m = MultiByteToWideChar(CP_ACP, 0, bytes.data(), n, nullptr, 0);
  if (m <= 0) return name;
  std::wstring back(static_cast<std::size_t>(m), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), n, back.data(), m);
  return back;
}

// Section and key as the functions are to be given them.
struct Names {
  std::wstring section;
  std::wstring key;
};

Names namesFor(const std::string& path, std::string_view section, std::string_view key) {
  section = ini::trimBlanks(section);
  key = ini::trimBlanks(key);
  Names names{text::toWide(section), text::toWide(key)};
  if ((!isAscii(section) || !isAscii(key)) && keptInAnsiCodePage(path)) {
    names.section = asAnsiFileHoldsIt(names.section);
    names.key = asAnsiFileHoldsIt(names.key);
  }
  return names;
}

}  // namespace

std::string readIniString(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view defaultValue, std::size_t bufferSize) {
  const Names names = namesFor(path, section, key);
  const std::wstring value =
      readWhole(fullPath(path), names.section, names.key, text::toWide(defaultValue));
  return ini::cutToBuffer(text::fromWide(value), bufferSize);
}

bool writeIniString(const std::string& path, std::string_view section, std::string_view key,
                    std::optional<std::string_view> value) {
  if (!ini::writeKeepsLines(section, key, value)) return false;
  const std::wstring file = fullPath(path);
  const Names names = namesFor(path, section, key);
  const std::wstring& wideSection = names.section;
  const std::wstring& wideKey = names.key;
  if (value) {
    return WritePrivateProfileStringW(wideSection.c_str(), wideKey.c_str(),
                                      text::toWide(*value).c_str(), file.c_str()) != FALSE;
  }
  // Each call removes one line of the key; a file cannot hold more lines
  // than this would take, and one that keeps answering has failed.
  for (int round = 0; round < 1000; ++round) {
    if (readWhole(file, wideSection, wideKey, kAbsent) == kAbsent) return true;
    if (!WritePrivateProfileStringW(wideSection.c_str(), wideKey.c_str(), nullptr, file.c_str())) {
      return false;
    }
  }
  return false;
}

}  // namespace orvane
