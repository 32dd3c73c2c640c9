/*
 * Enables one privilege in the process's own token: the name is looked up as a LUID, then the
 * token is adjusted with that single entry.
 */
#include "sys/privilege_win.h"

#include <windows.h>

#include "sys/wide_text_win.h"

namespace orvane {

bool enablePrivilege(const std::string& name) {
  const std::wstring privilege =
      name.empty() ? std::wstring(L"SeDebugPrivilege") : text::toWide(name);
  HANDLE token = nullptr;
  // Only the right to adjust privileges is asked for, which is all the adjustment needs.
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token)) return false;
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  BOOL ok = LookupPrivilegeValueW(nullptr, privilege.c_str(), &privileges.Privileges[0].Luid);
  if (ok) ok = AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
  CloseHandle(token);
  return ok != FALSE;
}

}  // namespace orvane
