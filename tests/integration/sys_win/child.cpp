#include "child.h"

#include "sys/wide_text_win.h"

namespace orvane::testing {

std::string fullPath(const std::string& path) {
  wchar_t full[MAX_PATH * 4] = {};
  const DWORD n = GetFullPathNameW(text::toWide(path).c_str(), MAX_PATH * 4, full, nullptr);
  return n > 0 && n < MAX_PATH * 4 ? text::fromWide(std::wstring_view(full, n)) : path;
}

std::string childProgram() { return fullPath(ORVANE_CHILD_PROCESS); }

Child::Child(const std::string& arguments) {
  std::wstring commandLine =
      L"\"" + text::toWide(childProgram()) + L"\" " + text::toWide(arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &info)) {
    return;
  }
  CloseHandle(info.hThread);
  process_ = info.hProcess;
  id_ = info.dwProcessId;
}

Child::~Child() {
  end();
  if (process_ != nullptr) CloseHandle(process_);
}

int Child::wait(DWORD milliseconds) {
  if (process_ == nullptr || WaitForSingleObject(process_, milliseconds) != WAIT_OBJECT_0)
    return -1;
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  return static_cast<int>(code);
}

void Child::end() {
  if (process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_, 9);
    WaitForSingleObject(process_, 30000);
  }
}

}  // namespace orvane::testing
