/*
 * Builds the nine update arguments from the config and a mode, and runUpdate hands them to a
 * MakerLibrary, so callers need only the config and the mode. It also words the two log messages
 * for a library that cannot be used.
 */
#include "app/maker_library.h"

namespace orvane {

namespace {
constexpr const char* kUpdateDescriptionFile = "QZUpdate.dat";
constexpr const char* kProductName = "排行榜";
// The caption of the main window, by which the update finds the program.
constexpr const char* kMainWindowCaption = "Quenmere-排行榜";
}  // namespace

UpdateArguments updateArguments(const AppConfig& config, int mode) {
  return UpdateArguments{
      config.runDirectory + kUpdateDescriptionFile,
      kProductName,
      kMainWindowCaption,
      mode == kVisibleUpdate ? "" : "hide",
      std::nullopt,
      "temp",
      std::nullopt,
      "a",
      "QZ" + config.appName + ".exe",
  };
}

void runUpdate(MakerLibrary& library, const AppConfig& config, int mode) {
  library.update(updateArguments(config, mode));
}

std::string makerLibraryLoadFailure(std::string_view path, std::string_view reason) {
  const std::string repeated = std::string(path) + ": ";
  // For example, the path "/run/libcommon.so" and the reason "/run/libcommon.so: cannot open" give
  // "载入失败 /run/libcommon.so: cannot open", with the path only once. An empty path skips the check;
  // otherwise its prefix ": " would be cut from the reason.
  if (!path.empty() && reason.substr(0, repeated.size()) == repeated) {
    reason.remove_prefix(repeated.size());
  }
  return "载入失败 " + std::string(path) + ": " + std::string(reason);
}

std::string makerLibraryMissingFunctions(std::string_view path,
                                         const std::vector<std::string>& names) {
  std::string message = "缺少函数 ";
  // Names are joined by commas without spaces, so {"x", "y"} gives "缺少函数 x,y (path)".
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) message += ',';
    message += names[i];
  }
  return message + " (" + std::string(path) + ")";
}

}  // namespace orvane
