/*
 * Names the calling thread through SetThreadDescription, which is found at run time in kernel32,
 * so the program still starts where the function is absent.
 */
#include <windows.h>

#include "sys/thread_name.h"
#include "sys/wide_text_win.h"

namespace orvane {
namespace {

// SetThreadDescription came with Windows 10 (1607); on older systems the
// thread keeps no name.
using SetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PCWSTR);

SetThreadDescriptionFunction setThreadDescription() {
  // The lookup runs once, on the first call; a missing function stays null, and every later naming
  // is skipped.
  static const SetThreadDescriptionFunction function = [] {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    FARPROC address = kernel != nullptr ? GetProcAddress(kernel, "SetThreadDescription") : nullptr;
    return reinterpret_cast<SetThreadDescriptionFunction>(reinterpret_cast<void*>(address));
  }();
  return function;
}

}  // namespace

void nameCurrentThread(const char* name) {
  if (const SetThreadDescriptionFunction set = setThreadDescription()) {
    set(GetCurrentThread(), text::toWide(name).c_str());
  }
}

}  // namespace orvane
