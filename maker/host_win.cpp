/*
 * Windows host functions, where library texts are code page 936: each text is widened to UTF-16
 * through that code page and narrowed into the code page needed, so the name and paths use the
 * wide API and text becomes UTF-8.
 */
#include <windows.h>

#include "host.h"

namespace maker {
namespace {

constexpr UINT kLibraryCodePage = 936;

std::wstring toWide(const std::string& text, UINT codePage) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // The first call, with no buffer, returns the needed length; zero means failure and gives an
  // empty result.
  const int n = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), n);
  return wide;
}

std::string fromWide(const std::wstring& wide, UINT codePage) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(codePage, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(codePage, 0, wide.data(), size, text.data(), n, nullptr, nullptr);
  return text;
}

}  // namespace

bool hostName(std::string& name) {
  wchar_t buffer[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(buffer, &size)) return false;
  // On success size holds the length without the terminator, so the wstring takes just the name.
  name = fromWide(std::wstring(buffer, size), kLibraryCodePage);
  return true;
}

bool appendToFile(const std::string& path, const std::string& line) {
  HANDLE file = CreateFileW(toWide(path, kLibraryCodePage).c_str(), FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // One WriteFile on a file opened for appending keeps a line whole.
  const BOOL ok = WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == line.size();
}

std::string textAsUtf8(const char* text) {
  return fromWide(toWide(text, kLibraryCodePage), CP_UTF8);
}

}  // namespace maker
