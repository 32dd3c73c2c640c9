/*
 * Holds the checks and trims that both config.ini implementations share: blank trimming, refusing
 * writes that would break line structure, the profile functions' trimming of defaults, and a cut
 * that never splits a UTF-8 character.
 */
#include "config/ini_file.h"

#include <cstdint>

namespace orvane::ini {

std::string_view trimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

namespace {

bool breaksLines(std::string_view s) {
  // The explicit length keeps the NUL in the set; a plain literal would end before it.
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace

bool writeKeepsLines(std::string_view section, std::string_view key,
                     std::optional<std::string_view> value) {
  section = trimBlanks(section);
  key = trimBlanks(key);
  return !key.empty() && key.find('=') == std::string_view::npos && key.front() != '[' &&
         !breaksLines(key) && !breaksLines(section) && !(value && breaksLines(*value));
}

std::string_view trimDefault(std::string_view defaultValue) {
  std::size_t size = defaultValue.size();
  while (size > 1 && defaultValue[size - 1] == ' ') --size;
  return defaultValue.substr(0, size);
}

std::string cutToBuffer(std::string text, std::size_t bufferSize) {
  if (bufferSize == 0) return {};
  const std::size_t limit = bufferSize - 1;
  if (text.size() <= limit) return text;
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<std::uint8_t>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  return text;
}

}  // namespace orvane::ini
