#include "sys/special_folders_win.h"

// windows.h comes before the headers that extend it.
// clang-format off
#include <windows.h>
#include <shlobj.h>
// clang-format on

#include "config/paths.h"
#include "sys/wide_text_win.h"

namespace orvane {
namespace {

std::string specialFolder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE)) return {};
  const std::string folder = text::fromWideBuffer(path, MAX_PATH);
  return folder.empty() ? folder : withTrailingSeparator(folder);
}

}  // namespace

std::string desktopFolder() { return specialFolder(CSIDL_DESKTOPDIRECTORY); }

std::string startupFolder() { return specialFolder(CSIDL_STARTUP); }

}  // namespace orvane
