#pragma once
// The system services of the Windows client: the shell for opening addresses
// and files, the process snapshot, FindFirstFile, the process token, the
// Windows Script Host's shortcuts, the tick count, and the scripting file
// system object for file versions.

#include "config/app_config.h"
#include "sys/system_services.h"

namespace orvane {

class WindowsSystemServices final : public SystemServices {
 public:
  WindowsSystemServices() = default;

  bool openUrl(const std::string& url, int showCode) override;
  bool openFile(const std::string& path, const std::string& parameters, int showCode) override;
  long findProcess(const ProcessQuery& query) override;
  bool pathExists(const std::string& pathOrPattern) override;
  bool enablePrivilege(const std::string& name) override;
  // "Quenmere排行榜.lnk" in the desktop or the Startup folder; COM must be
  // initialised on the calling thread (the UI thread has it).
  void ensureShortcut(ShortcutPlace place, const std::string& target) override;
  std::int64_t uptimeMs() override;
  std::string fileVersion(const std::string& path) override;

  // The shortcut file that stands for `place`; empty when the system names
  // no such folder.
  static std::string shortcutPath(ShortcutPlace place);
};

}  // namespace orvane
