/*
 * Finds the running executable's path, growing the buffer until the whole path fits. When it
 * cannot, it falls back to a name in the current directory.
 */
#include <windows.h>

#include <vector>

#include "config/app_config.h"
#include "sys/wide_text_win.h"

namespace orvane {

std::string runningExecutablePath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    // A full buffer may hold a cut path (long paths reach 32,767 units).
    if (n < buffer.size()) return text::fromWide(std::wstring_view(buffer.data(), n));
    // Stops once the buffer has reached the longest path the system allows.
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

AppConfig appConfigForRunningExecutable() {
  std::string path = runningExecutablePath();
  if (path.empty()) {
    wchar_t cwd[MAX_PATH] = {};
    const DWORD n = GetCurrentDirectoryW(MAX_PATH, cwd);
    // The fallback puts the run directory at the current one. A failed or too long directory
    // leaves the path empty.
    if (n > 0 && n < MAX_PATH) path = text::fromWide(std::wstring_view(cwd, n)) + "\\orvane";
  }
  return appConfigFor(path);
}

}  // namespace orvane
