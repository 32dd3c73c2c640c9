/*
 * Reads the program's own config keys with their defaults, and seeds a missing config.ini with the
 * default server address.
 */
#include "config/config_keys.h"

#include "config/ini_file.h"
#include "sys/file_system.h"
#include "sys/number_text.h"

namespace orvane {

std::string readConfigString(const std::string& configPath, const ConfigKey& key) {
  return readIniString(configPath, key.section, key.key, key.defaultValue);
}

int readConfigInt(const std::string& configPath, const ConfigKey& key) {
  // An absent key parses its default text; for example, hangsec gives 30.
  return parseLeadingInt(readConfigString(configPath, key));
}

bool createConfigIfMissing(const std::string& configPath) {
  if (files::exists(configPath)) return true;
  return writeIniString(configPath, kServerIp.section, kServerIp.key, kServerIp.defaultValue);
}

}  // namespace orvane
