#pragma once
// Opening an address or a file the way the shell does (ShellExecute, verb
// "open", no owner window, no working folder).

#include <string>

namespace orvane {

// True when the shell accepted the request (its answer is above 32).
// `showCode` is how the opened program's window first appears (SW_*), passed
// on unchanged.
bool shellOpen(const std::string& target, const std::string& parameters, int showCode);

}  // namespace orvane
