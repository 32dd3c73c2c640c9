#pragma once
// The few file-system operations the portable code needs, on paths that are
// program text (UTF-8) on every platform. Failures are results, never
// exceptions.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::files {

enum class ReadResult { Ok, Missing, Failed };

// The whole file into `out`; Missing when there is no such file.
ReadResult readWholeFile(const std::string& path, std::string& out);

// Replaces the file's contents (creating it when missing) so that a reader,
// or a crash, sees either the old contents or the new, never half of each:
// a sibling is written and renamed over the file. Where that cannot be done
// the file is rewritten in place.
bool replaceFile(const std::string& path, std::string_view contents);

// Anything at that path (file or folder).
bool exists(const std::string& path);
bool isDirectory(const std::string& path);
// Creates one folder; true also when it exists already.
bool makeDirectory(const std::string& path);
bool removeFile(const std::string& path);

// Names (without folder) of what `folder` holds, less "." and ".."; empty
// when it cannot be read.
std::vector<std::string> fileNamesIn(const std::string& folder);

// Opens a file for appending: created when missing, never truncated, always
// written at the end, readable by other programs meanwhile, not inherited by
// child processes. Null when it cannot be opened.
std::FILE* openForAppend(const std::string& path);

}  // namespace orvane::files
