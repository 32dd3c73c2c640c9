/*
 * Loads the executable's own icon resource at the asked size, and falls back to the system's stock
 * application icon.
 */
#include "app/program_resources_win.h"

namespace orvane {

HICON programIcon(int size) {
  auto* icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr),
                                             MAKEINTRESOURCEW(kProgramIconResource), IMAGE_ICON,
                                             size, size, LR_DEFAULTCOLOR | LR_SHARED));
  if (icon != nullptr) return icon;
  return LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // the application icon
}

}  // namespace orvane
