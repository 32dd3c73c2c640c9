/*
 * Derives the program's name, run directory and config path from the executable's path.
 */
#include "config/app_config.h"

#include "config/paths.h"

namespace orvane {

AppConfig appConfigFor(const std::string& executablePath) {
  AppConfig config;
  const std::size_t slash = executablePath.find_last_of(kPathSeparators);
  // The name is everything after the last separator; for example, "C:\a\orvane.exe" gives
  // "orvane.exe".
  config.executableName =
      slash == std::string::npos ? executablePath : executablePath.substr(slash + 1);
  config.runDirectory = withTrailingSeparator(directoryOf(executablePath));
  config.configPath = config.runDirectory + std::string(kConfigFileName);
  return config;
}

}  // namespace orvane
