// Build-time tool: the program's icon, a square cut from one of its own screens
// (docs/screen-sim.png) and scaled down to one of the icon sizes. The traces are lines one
// pixel wide that plain averaging would fade into the black; an output pixel whose area
// holds a trace colour takes the most vivid of them, and the others the area's mean.
//
//   icongen SCREEN.png X Y SIDE SIZE OUT.png
//
// The square of SIDE pixels whose top left corner is (X, Y) becomes a SIZE x SIZE RGB PNG.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
};

bool read_rgb(const char* path, Image* out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) return false;
  image.format = PNG_FORMAT_RGB;
  out->width = static_cast<int>(image.width);
  out->height = static_cast<int>(image.height);
  out->rgb.assign(PNG_IMAGE_SIZE(image), 0);
  const bool ok = png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

constexpr int kTraceChroma = 96;   // the graticule is grey, the traces far from it

int chroma(const unsigned char* p) {
  return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
}

// The mean of the source area an output pixel covers counts partly covered source pixels by
// the part they cover.
Image scale_square(const Image& src, int x0, int y0, int side, int size) {
  Image out;
  out.width = out.height = size;
  out.rgb.assign(static_cast<size_t>(size) * size * 3, 0);
  const double step = static_cast<double>(side) / size;
  for (int oy = 0; oy < size; ++oy) {
    for (int ox = 0; ox < size; ++ox) {
      double sum[3] = {0, 0, 0};
      double weight = 0;
      const unsigned char* vivid = nullptr;
      const double top = oy * step, bottom = (oy + 1) * step;
      const double left = ox * step, right = (ox + 1) * step;
      for (int sy = static_cast<int>(top); sy < bottom; ++sy) {
        const double wy = std::min<double>(sy + 1, bottom) - std::max<double>(sy, top);
        for (int sx = static_cast<int>(left); sx < right; ++sx) {
          const double wx = std::min<double>(sx + 1, right) - std::max<double>(sx, left);
          const unsigned char* p =
              &src.rgb[(static_cast<size_t>(y0 + sy) * src.width + (x0 + sx)) * 3];
          for (int c = 0; c < 3; ++c) sum[c] += wx * wy * p[c];
          if (chroma(p) >= kTraceChroma && (!vivid || chroma(p) > chroma(vivid))) vivid = p;
          weight += wx * wy;
        }
      }
      unsigned char* q = &out.rgb[(static_cast<size_t>(oy) * size + ox) * 3];
      for (int c = 0; c < 3; ++c)
        q[c] = vivid ? vivid[c] : static_cast<unsigned char>(sum[c] / weight + 0.5);
    }
  }
  return out;
}

bool write_rgb(const char* path, const Image& img) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(img.width);
  image.height = static_cast<png_uint_32>(img.height);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path, 0, img.rgb.data(), 0, nullptr) != 0;
}

bool parse_int(const char* s, int lo, int hi, int* out) {
  char* end = nullptr;
  const long v = std::strtol(s, &end, 10);
  if (!*s || *end || v < lo || v > hi) return false;
  *out = static_cast<int>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int x = 0, y = 0, side = 0, size = 0;
  if (argc != 7 || !parse_int(argv[2], 0, 1 << 16, &x) || !parse_int(argv[3], 0, 1 << 16, &y) ||
      !parse_int(argv[4], 1, 1 << 16, &side) || !parse_int(argv[5], 1, 1024, &size)) {
    std::fprintf(stderr, "usage: icongen SCREEN.png X Y SIDE SIZE OUT.png\n");
    return 64;
  }
  Image screen;
  if (!read_rgb(argv[1], &screen)) {
    std::fprintf(stderr, "icongen: %s: cannot be read as a PNG\n", argv[1]);
    return 1;
  }
  if (x + side > screen.width || y + side > screen.height) {
    std::fprintf(stderr, "icongen: the square leaves the %d x %d screen\n", screen.width,
                 screen.height);
    return 64;
  }
  if (!write_rgb(argv[6], scale_square(screen, x, y, side, size))) {
    std::fprintf(stderr, "icongen: %s: cannot be written\n", argv[6]);
    return 1;
  }
  return 0;
}
