#pragma once
// The user's folders the shortcuts go into.

#include <string>

namespace orvane {

// The folders with a trailing '\'; empty when the system names none.
std::string desktopFolder();  // CSIDL_DESKTOPDIRECTORY
std::string startupFolder();  // CSIDL_STARTUP

}  // namespace orvane
