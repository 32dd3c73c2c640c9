/*
 * Reads and writes shortcut files through the script host's shell object over COM. When that
 * object gives no target for an existing file, the shell's own link object is loaded from the file
 * instead. ensureShortcut reads first and writes only when the target differs.
 */
#include "sys/shortcut_win.h"

// windows.h comes before the headers that extend it.
// clang-format off
#include <windows.h>
#include <shlobj.h>
#include <objidl.h>
// clang-format on

#include <memory>

#include "config/paths.h"
#include "sys/com_dispatch_win.h"
#include "sys/file_system.h"
#include "sys/wide_text_win.h"

namespace orvane {
namespace {

using text::fromWide;
using text::toWide;

// The Windows Script Host's shell object (wshom.ocx, class WshShell).
constexpr const wchar_t* kShellObject = L"WScript.Shell";

template <typename Interface>
struct Released {
  // Deleter for COM interface pointers: it releases the reference instead of deleting the object.
  void operator()(Interface* pointer) const { pointer->Release(); }
};

// The target as the shell's own link object reads the file (what the script
// host's shortcut object wraps): some script hosts, Wine's among them, answer
// no TargetPath for a shortcut they did not make themselves.
std::string shellLinkTarget(const std::string& shortcutPath) {
  IShellLinkW* rawLink = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&rawLink)))) {
    return {};
  }
  const std::unique_ptr<IShellLinkW, Released<IShellLinkW>> link(rawLink);
  IPersistFile* rawFile = nullptr;
  if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&rawFile)))) return {};
  const std::unique_ptr<IPersistFile, Released<IPersistFile>> file(rawFile);
  if (FAILED(file->Load(toWide(shortcutPath).c_str(), STGM_READ))) return {};
  wchar_t target[MAX_PATH * 4] = {};
  // SLGP_RAWPATH asks for the stored path without expanding environment variables; S_FALSE, given
  // when the link holds no path, counts as a failure too.
  if (link->GetPath(target, MAX_PATH * 4, nullptr, SLGP_RAWPATH) != S_OK) return {};
  return text::fromWideBuffer(target, MAX_PATH * 4);
}

}  // namespace

std::string readShortcutTarget(const std::string& shortcutPath) {
  // COM is initialised for the length of this call.
  const com::Apartment apartment;
  const com::Dispatch shell = com::Dispatch::create(kShellObject);
  const com::Dispatch shortcut = shell.callForObject(L"CreateShortcut", toWide(shortcutPath));
  std::wstring target;
  if (shortcut.getText(L"TargetPath", target) && !target.empty()) return fromWide(target);
  // The fallback runs only when the shell object exists and the file is really there, so a missing
  // shortcut answers empty.
  if (!shell || !files::exists(shortcutPath)) return {};
  return shellLinkTarget(shortcutPath);
}

bool createShortcut(const std::string& shortcutPath, const ShortcutSpec& spec) {
  const com::Dispatch shell = com::Dispatch::create(kShellObject);
  if (!shell) return false;
  const com::Dispatch shortcut = shell.callForObject(L"CreateShortcut", toWide(shortcutPath));
  if (!shortcut) return false;
  if (!shortcut.setText(L"TargetPath", toWide(spec.targetPath))) return false;
  // A target "C:\App\run.exe" gives the working folder "C:\App".
  const std::string workingDirectory = !spec.workingDirectory.empty()
                                           ? spec.workingDirectory
                                           : stripTrailingSeparator(directoryOf(spec.targetPath));
  shortcut.setText(L"WorkingDirectory", toWide(workingDirectory));
  std::string icon = spec.iconLocation;
  if (icon.empty()) {
    // For example, "C:\App\run.exe" takes its own first icon as "C:\App\run.exe,0", while a target
    // without an extension takes icon 4 of SHELL32.dll.
    icon = extensionOf(spec.targetPath).empty() ? "SHELL32.dll,4" : spec.targetPath + ",0";
  }
  shortcut.setText(L"IconLocation", toWide(icon));
  // The setters after TargetPath and the Save are not checked: once the target is set, the answer
  // is true.
  shortcut.setInteger(L"WindowStyle", spec.windowStyle.value_or(1));
  shortcut.setText(L"Description", toWide(spec.description));
  shortcut.setText(L"Arguments", toWide(spec.arguments));
  shortcut.setText(L"Hotkey", toWide(spec.hotkey));
  shortcut.call(L"Save");
  return true;
}

void ensureShortcut(const std::string& shortcutPath, const ShortcutSpec& spec) {
  // The comparison is exact, so a target that differs only in letter case is rewritten.
  if (files::exists(shortcutPath) && readShortcutTarget(shortcutPath) == spec.targetPath) return;
  createShortcut(shortcutPath, spec);
}

}  // namespace orvane
