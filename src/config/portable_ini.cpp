#include "config/portable_ini.h"

#include <cstdint>
#include <mutex>
#include <vector>

#include "sys/codepage.h"
#include "sys/file_system.h"
#include "sys/utf.h"

namespace orvane::portable_ini {
namespace {

using ini::kBlanks;
using ini::trimBlanks;

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

enum class LineKind { Other, Section, Key };

// How the file stores its text. UTF-16 files are worked on as UTF-8 and
// stored back as UTF-16 whole; the others line by line as they are.
enum class Encoding { Utf8, Gbk, Utf16Le, Utf16Be };

// One line of the file. `raw` holds its bytes exactly as stored (in the
// file's encoding, without the line end; UTF-8 for a UTF-16 file) so
// untouched lines are written back unchanged; `name` and `value` are the
// parsed, UTF-8 view of it.
struct IniLine {
  std::string raw;
  std::string eol;  // "\n", "\r\n", "\r", or "" for a last line without one
  LineKind kind = LineKind::Other;
  std::string name;
  std::string value;
};

struct IniText {
  Encoding encoding = Encoding::Utf8;
  std::vector<IniLine> lines;

  bool gbk() const { return encoding == Encoding::Gbk; }
  std::string decode(std::string_view raw) const {
    return gbk() ? gbkToUtf8(raw) : std::string(raw);
  }
  // A name as this file can hold it. In a code page 936 file a character the
  // code page lacks is stored as '?', so a name is looked for as it would be
  // stored (as the Windows profile functions, which convert it first, do);
  // looked for as given, it would never be found again, and every write
  // would add it anew.
  std::string asStored(std::string_view name) const {
    return gbk() ? gbkToUtf8(utf8ToGbk(name)) : std::string(name);
  }
  std::string encode(std::string_view text) const {
    return gbk() ? utf8ToGbk(text) : std::string(text);
  }
  std::string defaultEol() const {
    for (const IniLine& line : lines) {
      if (!line.eol.empty()) return line.eol;
    }
    return "\n";
  }
};

void parseLine(IniLine& line, std::string_view text) {
  const std::string_view t = trimBlanks(text);
  // A line starting with ';' is a comment to people; the profile functions
  // know no comments, and read ";k=v" as the key ";k" (no other key's name
  // starts with ';', so no key a program asks for is found there).
  if (t.empty()) return;
  if (t.front() == '[') {
    const std::size_t close = t.rfind(']');
    if (close != std::string_view::npos) {
      line.kind = LineKind::Section;
      line.name = std::string(trimBlanks(t.substr(1, close - 1)));
      return;
    }
  }
  const std::size_t eq = t.find('=');
  if (eq == std::string_view::npos) return;
  line.kind = LineKind::Key;
  line.name = std::string(trimBlanks(t.substr(0, eq)));
  line.value = std::string(trimBlanks(t.substr(eq + 1)));
}

std::string utf16ToText(std::string_view bytes, bool bigEndian) {
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    const auto first = static_cast<std::uint8_t>(bytes[2 * i]);
    const auto second = static_cast<std::uint8_t>(bytes[2 * i + 1]);
    units[i] = static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
  }
  return text::utf16ToUtf8(units);
}

std::string textToUtf16(std::string_view text, bool bigEndian) {
  const std::u16string units = text::utf8ToUtf16(text);
  std::string bytes;
  bytes.reserve(units.size() * 2);
  for (const char16_t unit : units) {
    const auto high = static_cast<char>(unit >> 8);
    const auto low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

IniText parseIni(std::string_view stored) {
  IniText ini;
  std::string converted;
  std::string_view content = stored;
  if (stored.starts_with(kUtf16LeBom) || stored.starts_with(kUtf16BeBom)) {
    ini.encoding = stored.starts_with(kUtf16LeBom) ? Encoding::Utf16Le : Encoding::Utf16Be;
    converted = utf16ToText(stored.substr(2), ini.encoding == Encoding::Utf16Be);
    content = converted;
  } else {
    std::string_view body = content;
    if (body.starts_with(kUtf8Bom)) body.remove_prefix(kUtf8Bom.size());
    if (!text::isValidUtf8(body)) ini.encoding = Encoding::Gbk;
  }

  // Lines end at LF, CR LF or a lone CR: neither byte is ever part of a two
  // byte character in code page 936.
  std::size_t start = 0;
  while (start < content.size()) {
    const std::size_t end = content.find_first_of("\r\n", start);
    IniLine line;
    std::string_view raw;
    if (end == std::string_view::npos) {
      raw = content.substr(start);
      start = content.size();
    } else {
      raw = content.substr(start, end - start);
      const bool crlf =
          content[end] == '\r' && end + 1 < content.size() && content[end + 1] == '\n';
      line.eol = crlf ? "\r\n" : std::string(1, content[end]);
      start = end + line.eol.size();
    }
    line.raw = std::string(raw);
    std::string_view forParsing = raw;
    if (ini.lines.empty() && forParsing.starts_with(kUtf8Bom)) {
      forParsing.remove_prefix(kUtf8Bom.size());
    }
    parseLine(line, ini.decode(forParsing));
    ini.lines.push_back(std::move(line));
  }
  return ini;
}

// The file's bytes for `ini` as it now stands.
std::string storedForm(const IniText& ini) {
  std::string out;
  for (const IniLine& line : ini.lines) {
    out += line.raw;
    out += line.eol;
  }
  switch (ini.encoding) {
    case Encoding::Utf16Le:
      return std::string(kUtf16LeBom) + textToUtf16(out, false);
    case Encoding::Utf16Be:
      return std::string(kUtf16BeBom) + textToUtf16(out, true);
    case Encoding::Gbk:
      // A code page 936 file whose only bytes that are not valid UTF-8 were
      // the ones replaced would now be taken as UTF-8, and what is left of
      // its code page 936 text would read as other characters. It goes over
      // to UTF-8 whole instead, each line meaning what it meant.
      if (text::isValidUtf8(out)) {
        const bool bom = out.starts_with(kUtf8Bom);
        return bom ? std::string(kUtf8Bom) +
                         gbkToUtf8(std::string_view(out).substr(kUtf8Bom.size()))
                   : gbkToUtf8(out);
      }
      return out;
    case Encoding::Utf8:
      return out;
  }
  return out;
}

// Where a section and a key sit in the file; npos for what is not there. The
// lines before the first section header are the section named "", as the
// profile functions take them; a "[]" header further down is a second
// section of that name and never read.
struct IniPosition {
  bool found = false;
  std::size_t header = std::string::npos;   // the header line; npos for ""
  std::size_t body = 0;                     // its first line after the header
  std::size_t end = 0;                      // one past its last line
  std::size_t lastKey = std::string::npos;  // its last key line
  std::size_t key = std::string::npos;
};

IniPosition locate(const IniText& ini, std::string_view section, std::string_view key) {
  IniPosition pos;
  if (section.empty()) {
    pos.found = true;
  } else {
    for (std::size_t i = 0; i < ini.lines.size(); ++i) {
      const IniLine& line = ini.lines[i];
      if (line.kind == LineKind::Section && sameName(line.name, section)) {
        pos.found = true;
        pos.header = i;
        pos.body = i + 1;
        break;
      }
    }
    if (!pos.found) return pos;
  }
  pos.end = ini.lines.size();
  for (std::size_t i = pos.body; i < ini.lines.size(); ++i) {
    const IniLine& line = ini.lines[i];
    if (line.kind == LineKind::Section) {
      pos.end = i;
      break;
    }
    if (line.kind != LineKind::Key) continue;
    pos.lastKey = i;
    if (pos.key == std::string::npos && sameName(line.name, key)) pos.key = i;
  }
  return pos;
}

using files::ReadResult;
using files::readWholeFile;

// Read-modify-write cycles of this process do not interleave.
std::mutex& writeMutex() {
  static std::mutex m;
  return m;
}

// A value wrapped in a matching pair of double or single quotes, without
// them. One quote alone, or quotes that differ, stay as they are.
std::string withoutQuotes(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

// Puts `added` in at `at`. A UTF-8 byte order mark stays at the start of
// the file.
void insertLine(IniText& ini, std::size_t at, IniLine added) {
  if (at == 0 && !ini.lines.empty() && ini.lines.front().raw.starts_with(kUtf8Bom)) {
    ini.lines.front().raw.erase(0, kUtf8Bom.size());
    added.raw.insert(0, kUtf8Bom);
  }
  ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(added));
}

}  // namespace

std::string readString(const std::string& path, std::string_view section, std::string_view key,
                       std::string_view defaultValue, std::size_t bufferSize) {
  std::string content;
  if (readWholeFile(path, content) == ReadResult::Ok) {
    const IniText ini = parseIni(content);
    const IniPosition pos =
        locate(ini, ini.asStored(trimBlanks(section)), ini.asStored(trimBlanks(key)));
    if (pos.key != std::string::npos) {
      return ini::cutToBuffer(withoutQuotes(ini.lines[pos.key].value), bufferSize);
    }
  }
  return ini::cutToBuffer(withoutQuotes(ini::trimDefault(defaultValue)), bufferSize);
}

bool writeString(const std::string& path, std::string_view section, std::string_view key,
                 std::optional<std::string_view> value) {
  if (!ini::writeKeepsLines(section, key, value)) return false;
  section = trimBlanks(section);
  key = trimBlanks(key);

  std::lock_guard<std::mutex> lock(writeMutex());
  std::string content;
  const ReadResult read = readWholeFile(path, content);
  if (read == ReadResult::Failed) return false;
  if (read == ReadResult::Missing && !value) return true;

  IniText ini = parseIni(content);
  const IniPosition pos = locate(ini, ini.asStored(section), ini.asStored(key));
  const std::string eol = ini.defaultEol();

  if (!value) {
    if (pos.key == std::string::npos) return true;
    // Every line of the key in the section goes: with only the first gone,
    // a second one of the same name would be read in its place.
    const std::string wanted = ini.asStored(key);
    for (std::size_t i = pos.end; i-- > pos.key;) {
      const IniLine& line = ini.lines[i];
      if (line.kind == LineKind::Key && sameName(line.name, wanted)) {
        ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  } else if (pos.key != std::string::npos) {
    // Keep everything up to the value (indentation, the key's spelling, blanks
    // around '=') and replace only the value itself. '=' is never part of a
    // two-byte character in code page 936, so its first byte is the separator.
    // A value that brings blanks of its own replaces those after '=' too:
    // kept, they would add up with every write of the same value.
    IniLine& line = ini.lines[pos.key];
    const std::size_t eq = line.raw.find('=');
    std::size_t valueStart = line.raw.find_first_not_of(kBlanks, eq + 1);
    if (valueStart == std::string::npos) valueStart = line.raw.size();
    if (!value->empty() && kBlanks.find(value->front()) != std::string_view::npos) {
      valueStart = eq + 1;
    }
    line.raw = line.raw.substr(0, valueStart) + ini.encode(*value);
  } else {
    IniLine added;
    added.raw = ini.encode(std::string(key) + "=" + std::string(*value));
    if (pos.found) {
      // After the section's last key, else after its header; the section
      // before the first header, when it has no key yet, starts the file.
      const std::size_t after = pos.lastKey != std::string::npos ? pos.lastKey : pos.header;
      if (after == std::string::npos) {
        added.eol = eol;
        insertLine(ini, 0, std::move(added));
      } else {
        IniLine& previous = ini.lines[after];
        if (previous.eol.empty()) previous.eol = eol;
        added.eol = previous.eol;
        insertLine(ini, after + 1, std::move(added));
      }
    } else {
      if (!ini.lines.empty() && ini.lines.back().eol.empty()) ini.lines.back().eol = eol;
      IniLine header;
      header.raw = ini.encode("[" + std::string(section) + "]");
      header.eol = eol;
      added.eol = eol;
      ini.lines.push_back(std::move(header));
      ini.lines.push_back(std::move(added));
    }
  }
  return files::replaceFile(path, storedForm(ini));
}

}  // namespace orvane::portable_ini
