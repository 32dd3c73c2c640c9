// Fuzzes config.ini's reader and writer together: any file, any write (or
// removal) of a key, then reads.
//
// Input: a flags byte, then five fields each ended by a NUL byte (section,
// key, value, and a second section and key to look at), then the file's
// bytes. Names and value are program text, so they are made valid UTF-8
// first. Flags bit 0: remove the key instead of writing it.
//
// Every input must hold: a write is refused only for names or a value that
// would break the file's lines; a written key reads back as the value (less
// the blanks and the pair of quotes a reader strips, and in a file kept in
// code page 936, less what that code page cannot hold); a removed key reads
// as absent; any other key reads as it did before; writing the same again
// changes no byte. No input may crash, leak or hit undefined behaviour (the
// fuzz build runs under ASan and UBSan).
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "config/ini_file.h"
#include "sys/codepage.h"
#include "sys/utf.h"

namespace {

constexpr std::string_view kAbsent =
    "\x01"
    "absent";
constexpr std::size_t kBigBuffer = 1 << 20;

void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "ini fuzz check failed: %s\n", what);
    std::abort();
  }
}

// One file for the whole run, in a folder of its own.
const std::string& filePath() {
  static const std::string path = [] {
    char folder[] = "/tmp/orvane-ini-fuzz-XXXXXX";
    const char* made = mkdtemp(folder);
    check(made != nullptr, "temporary folder");
    return std::string(made) + "/config.ini";
  }();
  return path;
}

void writeFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string_view trim(std::string_view s) { return orvane::ini::trimBlanks(s); }

bool sameName(std::string_view a, std::string_view b) {
  a = trim(a);
  b = trim(b);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool breaksLines(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// What a reader gives back for a value that was written.
std::string asRead(std::string_view value) {
  value = trim(value);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

// Taken as written on Windows, in code page 936: not valid UTF-8 and not
// UTF-16 (which starts with its byte order mark and holds every character).
bool isCodePageFile(std::string_view content) {
  if (content.starts_with("\xFF\xFE") || content.starts_with("\xFE\xFF")) return false;
  if (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
  return !orvane::text::isValidUtf8(content);
}

std::string read(std::string_view section, std::string_view key) {
  return orvane::readIniString(filePath(), section, key, kAbsent, kBigBuffer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool remove = (data[0] & 1) != 0;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string fields[5];
  for (std::string& field : fields) {
    const std::size_t end = rest.find('\0');
    if (end == std::string_view::npos) return 0;
    field = orvane::text::sanitizeUtf8(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  const std::string& section = fields[0];
  const std::string& key = fields[1];
  const std::string& value = fields[2];
  const std::string& otherSection = fields[3];
  const std::string& otherKey = fields[4];
  const std::string& path = filePath();
  writeFile(path, rest);
  const std::string otherBefore = read(otherSection, otherKey);
  const bool gbkFile = isCodePageFile(rest);

  // Names lose their blanks (a CR among them) before anything else.
  const std::string_view trimmedKey = trim(key);
  const bool refusable = trimmedKey.empty() || trimmedKey.find('=') != std::string_view::npos ||
                         trimmedKey.front() == '[' || breaksLines(trimmedKey) ||
                         breaksLines(trim(section)) || (!remove && breaksLines(value));
  const std::optional<std::string_view> written =
      remove ? std::nullopt : std::optional<std::string_view>(value);
  const bool ok = orvane::writeIniString(path, section, key, written);
  check(ok == !refusable, "refused exactly what would break the file's lines");
  if (!ok) {
    check(readFile(path) == rest, "a refused write leaves the file alone");
    return 0;
  }

  // A file from a Windows machine stays in its code page: what that code
  // page cannot hold, names and values alike, is what it holds ('?'). Names
  // are the same name when they are stored the same. A write that took the
  // file over to UTF-8 left those names as they were stored.
  const auto stored = [&](std::string_view name) {
    return gbkFile ? orvane::gbkToUtf8(orvane::utf8ToGbk(trim(name))) : std::string(trim(name));
  };
  const std::string after = readFile(path);
  const bool flipped = gbkFile && !isCodePageFile(after);
  const auto lookUp = [&](std::string_view name) {
    return flipped ? stored(name) : std::string(name);
  };
  if (remove) {
    check(read(lookUp(section), lookUp(key)) == kAbsent, "a removed key reads as absent");
  } else {
    const std::string expected = gbkFile ? asRead(stored(value)) : asRead(value);
    check(read(lookUp(section), lookUp(key)) == expected, "a written key reads back as its value");
  }
  if (!(sameName(stored(section), stored(otherSection)) &&
        sameName(stored(key), stored(otherKey)))) {
    check(read(lookUp(otherSection), lookUp(otherKey)) == otherBefore,
          "another key reads as before");
  }

  // Writing the same again changes nothing, unless the first write took a
  // code page 936 file over to UTF-8 (or left it all ASCII, which reads as
  // UTF-8): the second then writes the value as UTF-8 holds it.
  if (!flipped) {
    check(orvane::writeIniString(path, section, key, written), "the same write again");
    check(readFile(path) == after, "writing the same again changes no byte");
  }
  return 0;
}
