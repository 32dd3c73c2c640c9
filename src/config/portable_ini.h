#pragma once
// config.ini's reader and writer in portable code, answering as the Windows
// profile functions do (see ini_file.h for the rules both follow). The Linux
// client's config.ini access; built on Windows too, where tests hold it
// against the profile functions themselves.
//
// Writing changes only what it must: a key's value is replaced in place, a
// new key goes after the last key of its section, a new section goes at the
// end of the file, a missing file is created, and every other byte of the file
// stays as it was. New files are UTF-8. A file that is not valid UTF-8 is
// taken as code page 936 (written on Windows) and stays in that encoding when
// written, unless the write would leave it valid UTF-8: then it goes over to
// UTF-8 whole, so its other lines keep their meaning. A file that starts with
// a UTF-16 byte order mark (Notepad's "Unicode") is read and written as
// UTF-16. Lines end in LF, CR LF or a lone CR.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "config/ini_file.h"

namespace orvane::portable_ini {

std::string readString(const std::string& path, std::string_view section, std::string_view key,
                       std::string_view defaultValue, std::size_t bufferSize = kIniReadBufferSize);

bool writeString(const std::string& path, std::string_view section, std::string_view key,
                 std::optional<std::string_view> value);

}  // namespace orvane::portable_ini
