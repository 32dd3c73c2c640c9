#include "sys/shell_open_win.h"

// windows.h comes before the headers that extend it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include "sys/wide_text_win.h"

namespace orvane {

bool shellOpen(const std::string& target, const std::string& parameters, int showCode) {
  // Empty texts go as empty strings, not null pointers.
  const HINSTANCE result = ShellExecuteW(nullptr, L"open", text::toWide(target).c_str(),
                                         text::toWide(parameters).c_str(), L"", showCode);
  return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace orvane
