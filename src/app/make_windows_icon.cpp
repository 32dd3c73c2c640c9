// Writes the program's icon as a Windows icon file (16, 32 and 48 pixels)
// for the executable's resources. Built for the machine that builds, and run
// at build time.
//
//   orvane_make_windows_icon <output.ico>

#include <cstdio>
#include <vector>

#include "app/program_icon.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <output.ico>\n", argv[0]);
    return 2;
  }
  const std::vector<std::uint8_t> file = orvane::programIconFile({16, 32, 48});
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  return std::fclose(out) == 0 && written ? 0 : 1;
}
