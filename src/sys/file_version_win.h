#pragma once
// A file's version as the scripting file system object reads it.

#include <string>

namespace orvane {

// "Scripting.FileSystemObject" GetFileVersion(path): "1.2.3.4" from the
// file's version resource; empty when it has none or the object cannot be
// made. Initialises COM for the call.
std::string fileVersionOf(const std::string& path);

}  // namespace orvane
