#pragma once
// What the executable carries besides its code (program_win.rc.in): the
// program's icon and its version resource.

#include <windows.h>

namespace orvane {

// The icon resource's id, as the resource script names it.
inline constexpr int kProgramIconResource = 1;

// The program's icon at `size` × `size` pixels (32 bits per pixel); the
// system's application icon when the executable carries none. Shared: never
// destroyed by the caller.
HICON programIcon(int size);

}  // namespace orvane
