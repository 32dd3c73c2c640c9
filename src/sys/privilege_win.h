#pragma once
// Token privileges of the program's own process.

#include <string>

namespace orvane {

// Switches the named privilege on ("SeDebugPrivilege" when `name` is empty).
// The answer is AdjustTokenPrivileges' own, so a privilege the account does
// not hold still answers true.
bool enablePrivilege(const std::string& name);

}  // namespace orvane
