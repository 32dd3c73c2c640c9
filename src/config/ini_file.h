#pragma once
// config.ini access for the program: the page's "readini" and "writeini",
// the server's address and port, the picker's monitor. Files are read and
// written as the Windows profile functions (GetPrivateProfileString /
// WritePrivateProfileString) do, since the files on deployed PCs were written
// by them: the Windows build calls those functions themselves (their W forms,
// ini_file_win.cpp); the Linux build answers the same through the portable
// reader and writer (portable_ini.h), which also reads the files copied from
// Windows.
//
// Reading: section and key names match case-insensitively (ASCII); blanks
// around names and values are ignored; a value wrapped in matching double or
// single quotes comes back without them; the first matching section, and the
// first matching key in it, win; keys before the first section header are the
// section named ""; a missing file, section or key gives the default, less its
// trailing spaces and, as a value from the file, less a pair of quotes around
// it. There are no comments: a line ";k=v" is the key ";k", which no other
// name matches, and a "; note" after a value is part of the value.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// The buffer the page's "readini" reads into.
inline constexpr std::size_t kIniReadBufferSize = 10240;

// The value of `key` in `section`, or `defaultValue`. Like the Windows call
// reading into a buffer of `bufferSize` bytes, the result is cut to
// bufferSize - 1 bytes (never inside a UTF-8 character).
std::string readIniString(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view defaultValue,
                          std::size_t bufferSize = kIniReadBufferSize);

// Sets `key` in `section` to `value`; std::nullopt removes the key (every
// line of it in the section). Returns false when the file cannot be read or
// written, or when a name or the value would change the file's line structure
// (see iniWriteKeepsLines).
bool writeIniString(const std::string& path, std::string_view section, std::string_view key,
                    std::optional<std::string_view> value);

// Pieces both implementations share.
namespace ini {

// What the readers take for blanks around names and values: ASCII white
// space and the DOS end-of-file mark (Ctrl-Z), as the profile functions do.
inline constexpr std::string_view kBlanks = " \t\r\n\v\f\x1a";

std::string_view trimBlanks(std::string_view text);

// False for a write that would change the file's line structure: a line break
// or NUL in any name or the value, an empty key, a key holding '=' or starting
// with '[' (it would read back as another key, or as a section header). The
// profile functions write such text as it is; a page could then add any key
// it liked, [server] ip included. Names are taken trimmed.
bool writeKeepsLines(std::string_view section, std::string_view key,
                     std::optional<std::string_view> value);

// A default as the profile functions take it: trailing spaces (not tabs) go,
// though never its first character.
std::string_view trimDefault(std::string_view defaultValue);

// `text` cut to what a buffer of `bufferSize` bytes holds with its NUL: at
// most bufferSize - 1 bytes, never inside a UTF-8 character.
std::string cutToBuffer(std::string text, std::size_t bufferSize);

}  // namespace ini
}  // namespace orvane
