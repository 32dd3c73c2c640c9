#pragma once
// The program's shortcuts on Windows: ".lnk" files on the desktop and in the
// Startup folder, read and written through the Windows Script Host's shell
// object ("WScript.Shell") over COM. Every failure is silent: the next start
// tries again.

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// File name of both shortcuts.
inline constexpr std::string_view kShortcutFileName = "Quenmere排行榜.lnk";

struct ShortcutSpec {
  std::string targetPath;
  std::string workingDirectory;    // empty: the target's folder, no trailing '\'
  std::string arguments;           // empty: none
  std::string iconLocation;        // empty: target + ",0", or "SHELL32.dll,4" without extension
  std::optional<int> windowStyle;  // none: 1 (a normal window)
  std::string description;
  std::string hotkey;
};

// The target of the shortcut file; empty on any failure (no file, not a
// shortcut, no shell object). Initialises COM for the call. When the script
// host answers no target for an existing file, the shell's link object
// reads it.
std::string readShortcutTarget(const std::string& shortcutPath);

// Writes the shortcut: TargetPath, WorkingDirectory, IconLocation,
// WindowStyle, Description, Arguments, Hotkey in that order, then Save.
// False when the shell object cannot be made, the shortcut object is not
// given or the target cannot be set (nothing is saved then). COM must be
// initialised on the calling thread.
bool createShortcut(const std::string& shortcutPath, const ShortcutSpec& spec);

// A shortcut whose target is spec.targetPath byte for byte stays untouched
// (whatever else the user changed in it); otherwise it is written anew.
void ensureShortcut(const std::string& shortcutPath, const ShortcutSpec& spec);

}  // namespace orvane
