#include "config/ini_file.h"
#include "config/portable_ini.h"

// Away from Windows the portable reader and writer are the program's
// config.ini access.

namespace orvane {

std::string readIniString(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view defaultValue, std::size_t bufferSize) {
  return portable_ini::readString(path, section, key, defaultValue, bufferSize);
}

bool writeIniString(const std::string& path, std::string_view section, std::string_view key,
                    std::optional<std::string_view> value) {
  return portable_ini::writeString(path, section, key, value);
}

}  // namespace orvane
