// Writes the program's icon (app/program_icon.h) as a PNG. Run at build
// time; the run folder gets the file as orvane.png.
//
//   orvane_make_icon <output.png> [size]

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/program_icon.h"

// A size that atoi cannot read becomes 0, and the range check then rejects it with exit code 2;
// without a second argument the icon is 48 pixels.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <output.png> [size]\n", argv[0]);
    return 2;
  }
  const int size = argc > 2 ? std::atoi(argv[2]) : 48;
  if (size < 16 || size > 512) return 2;

  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, size, size);
  if (pixbuf == nullptr) return 1;
  // The pixbuf's rows may be padded past size*4 bytes, so each row is copied on its own from the
  // tightly packed drawing, taken to hold size*4 bytes per row. For size 48, row 2 starts at byte
  // 2*48*4 = 384 of drawn and at 2*stride of pixels.
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  const std::vector<std::uint8_t> drawn = orvane::drawProgramIcon(size);
  for (int y = 0; y < size; ++y) {
    std::memcpy(pixels + y * stride, drawn.data() + static_cast<std::size_t>(y) * size * 4,
                static_cast<std::size_t>(size) * 4);
  }

  GError* error = nullptr;
  const gboolean saved = gdk_pixbuf_save(pixbuf, argv[1], "png", &error, nullptr);
  if (!saved) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error != nullptr ? error->message : "not saved");
    // g_clear_error frees the GError and sets the pointer back to null.
    g_clear_error(&error);
  }
  g_object_unref(pixbuf);
  return saved ? 0 : 1;
}
