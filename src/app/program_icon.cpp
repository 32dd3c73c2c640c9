#include "app/program_icon.h"

#include <cmath>

namespace orvane {

namespace {

struct Color {
  std::uint8_t r, g, b;
};

constexpr Color kBackground{0x1d, 0x2b, 0x53};
constexpr Color kGold{0xf5, 0xc5, 0x42};
constexpr Color kSilver{0xc0, 0xc7, 0xd1};
constexpr Color kBronze{0xcd, 0x7f, 0x32};

// Coverage of pixel (x, y) by a rounded square of side `size` with corner
// radius `radius`, sampled 4 x 4 for smooth edges.
double squareCoverage(int x, int y, int size, double radius) {
  int inside = 0;
  for (int sy = 0; sy < 4; ++sy) {
    for (int sx = 0; sx < 4; ++sx) {
      const double px = x + (sx + 0.5) / 4.0;
      const double py = y + (sy + 0.5) / 4.0;
      const double cx = std::fmin(std::fmax(px, radius), size - radius);
      const double cy = std::fmin(std::fmax(py, radius), size - radius);
      if (std::hypot(px - cx, py - cy) <= radius) ++inside;
    }
  }
  return inside / 16.0;
}

void putLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<std::uint8_t> drawProgramIcon(int size) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 4);
  // Bars in eighths of the side: left, width, top (the bottom is shared).
  const struct {
    double left, width, top;
    Color color;
  } bars[] = {{1.0, 2.0, 4.0, kSilver}, {3.0, 2.0, 1.6, kGold}, {5.0, 2.0, 5.0, kBronze}};
  const double bottom = size * 7.0 / 8.0;
  const double unit = size / 8.0;

  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * size + x) * 4;
      Color color = kBackground;
      for (const auto& bar : bars) {
        const double left = bar.left * unit + 0.5;
        const double right = (bar.left + bar.width) * unit - 0.5;
        if (x + 0.5 >= left && x + 0.5 <= right && y + 0.5 >= bar.top * unit && y + 0.5 <= bottom) {
          color = bar.color;
        }
      }
      p[0] = color.r;
      p[1] = color.g;
      p[2] = color.b;
      p[3] = static_cast<std::uint8_t>(std::lround(255 * squareCoverage(x, y, size, size / 6.0)));
    }
  }
  return pixels;
}

std::vector<std::uint8_t> programIconFile(const std::vector<int>& sizes) {
  // Each image: a BITMAPINFOHEADER whose height counts the colour rows and
  // the mask rows, the colour rows bottom-up in BGRA, then the 1-bit mask
  // (all clear: the alpha decides), each mask row padded to 4 bytes.
  constexpr std::uint32_t kDirectorySize = 6;
  constexpr std::uint32_t kEntrySize = 16;
  constexpr std::uint32_t kHeaderSize = 40;
  std::vector<std::uint8_t> out;
  putLittleEndian(out, 0, 2);  // reserved
  putLittleEndian(out, 1, 2);  // an icon
  putLittleEndian(out, static_cast<std::uint32_t>(sizes.size()), 2);
  std::uint32_t offset = kDirectorySize + kEntrySize * static_cast<std::uint32_t>(sizes.size());
  std::vector<std::uint32_t> imageSizes;
  for (const int size : sizes) {
    const auto side = static_cast<std::uint32_t>(size);
    const std::uint32_t maskRow = ((side + 31) / 32) * 4;
    const std::uint32_t bytes = kHeaderSize + side * side * 4 + maskRow * side;
    imageSizes.push_back(bytes);
    out.push_back(static_cast<std::uint8_t>(side >= 256 ? 0 : side));  // 0 stands for 256
    out.push_back(static_cast<std::uint8_t>(side >= 256 ? 0 : side));
    out.push_back(0);  // colours in a palette: none
    out.push_back(0);
    putLittleEndian(out, 1, 2);   // planes
    putLittleEndian(out, 32, 2);  // bits per pixel
    putLittleEndian(out, bytes, 4);
    putLittleEndian(out, offset, 4);
    offset += bytes;
  }
  for (const int size : sizes) {
    const auto side = static_cast<std::uint32_t>(size);
    const std::uint32_t maskRow = ((side + 31) / 32) * 4;
    putLittleEndian(out, kHeaderSize, 4);
    putLittleEndian(out, side, 4);
    putLittleEndian(out, side * 2, 4);
    putLittleEndian(out, 1, 2);
    putLittleEndian(out, 32, 2);
    putLittleEndian(out, 0, 4);  // BI_RGB
    putLittleEndian(out, side * side * 4 + maskRow * side, 4);
    putLittleEndian(out, 0, 4);
    putLittleEndian(out, 0, 4);
    putLittleEndian(out, 0, 4);
    putLittleEndian(out, 0, 4);
    const std::vector<std::uint8_t> pixels = drawProgramIcon(size);
    for (int y = size - 1; y >= 0; --y) {
      for (int x = 0; x < size; ++x) {
        const std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * size + x) * 4;
        out.insert(out.end(), {p[2], p[1], p[0], p[3]});
      }
    }
    out.insert(out.end(), static_cast<std::size_t>(maskRow) * side, std::uint8_t{0});
  }
  return out;
}

}  // namespace orvane
