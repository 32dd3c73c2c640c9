/*
 * Fulfils the system services interface by forwarding each call to the Windows helper for the same
 * job; the only logic here picks the shortcut folder and builds the shortcut's spec.
 */
#include "sys/system_services_win.h"

#include "sys/file_version_win.h"
#include "sys/path_match_win.h"
#include "sys/privilege_win.h"
#include "sys/process_finder_win.h"
#include "sys/shell_open_win.h"
#include "sys/shortcut_win.h"
#include "sys/special_folders_win.h"
#include "sys/uptime.h"

namespace orvane {

bool WindowsSystemServices::openUrl(const std::string& url, int showCode) {
  return shellOpen(url, "", showCode);
}

bool WindowsSystemServices::openFile(const std::string& path, const std::string& parameters,
                                     int showCode) {
  return shellOpen(path, parameters, showCode);
}

long WindowsSystemServices::findProcess(const ProcessQuery& query) {
  return orvane::findProcess(query);
}

bool WindowsSystemServices::pathExists(const std::string& pathOrPattern) {
  return pathOrPatternExists(pathOrPattern);
}

bool WindowsSystemServices::enablePrivilege(const std::string& name) {
  return orvane::enablePrivilege(name);
}

std::string WindowsSystemServices::shortcutPath(ShortcutPlace place) {
  const std::string folder = place == ShortcutPlace::Desktop ? desktopFolder() : startupFolder();
  // With no folder there is no shortcut path, and ensureShortcut then does nothing.
  if (folder.empty()) return {};
  // The folder already ends in '\', so the file name is appended directly.
  return folder + std::string(kShortcutFileName);
}

void WindowsSystemServices::ensureShortcut(ShortcutPlace place, const std::string& target) {
  const std::string path = shortcutPath(place);
  if (path.empty()) return;
  ShortcutSpec spec;
  // Only the target is set; the spec's other defaults give the target's folder as working folder,
  // the target's icon, and a normal window.
  spec.targetPath = target;
  orvane::ensureShortcut(path, spec);
}

std::int64_t WindowsSystemServices::uptimeMs() { return queryUptimeMs(); }

std::string WindowsSystemServices::fileVersion(const std::string& path) {
  return fileVersionOf(path);
}

}  // namespace orvane
