#pragma once
// The program's icon, a podium of three bars (gold in the middle, silver and
// bronze beside it) on a dark rounded square, drawn at any size. Both
// clients take their picture from here: the Linux run folder's PNG and the
// Windows executable's icon resource are drawn at build time.

#include <cstdint>
#include <vector>

namespace orvane {

// The pixels of a size × size icon, rows top-down, each pixel R, G, B, A
// with straight (not premultiplied) alpha. Sizes from 16 to 512.
std::vector<std::uint8_t> drawProgramIcon(int size);

// An icon file (.ico) holding one 32-bit image per size, as Windows resource
// compilers take it.
std::vector<std::uint8_t> programIconFile(const std::vector<int>& sizes);

}  // namespace orvane
