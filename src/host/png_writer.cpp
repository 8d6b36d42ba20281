// PNG output through libpng. The picture is encoded into a temporary file beside the
// target, which is renamed over it only when complete (host/record_files).
#include "host/png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/record_files.h"

namespace host {
namespace {

constexpr int kW = pc::Framebuffer::kWidth;
constexpr int kH = pc::Framebuffer::kHeight;

struct ErrorText {
  char text[160];
};

void on_png_error(png_structp png, png_const_charp msg) {
  auto* err = static_cast<ErrorText*>(png_get_error_ptr(png));
  std::snprintf(err->text, sizeof err->text, "%s", msg);
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp, so this function holds nothing that needs a destructor.
bool encode(FILE* f, const uint8_t* rgb, int width, int height, ErrorText* err) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, err, on_png_error,
                                            on_png_warning);
  if (!png) {
    std::snprintf(err->text, sizeof err->text, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    if (!info) std::snprintf(err->text, sizeof err->text, "out of memory");
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, rgb + size_t(y) * width * 3);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

namespace {

// Encodes `width` x `height` RGB bytes straight into `path`.
bool write_rgb_into(const uint8_t* rgb, int width, int height, const std::string& path,
                    std::string* why) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    if (why) *why = path + ": " + std::strerror(errno);
    return false;
  }
  ErrorText err{};
  bool ok = encode(f, rgb, width, height, &err);
  ok = (std::fflush(f) == 0) && ok;
  int e = errno;
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (!ok && why) *why = path + ": " + (err.text[0] ? err.text : std::strerror(e));
  return ok;
}

}  // namespace

bool write_png_into(const pc::Framebuffer& fb, const std::string& path, std::string* why) {
  std::vector<uint8_t> rgb(size_t(kW) * kH * 3);
  fb.to_rgb(rgb.data());
  return write_rgb_into(rgb.data(), kW, kH, path, why);
}

bool write_png(const pc::Framebuffer& fb, const std::string& path, std::string* why) {
  StagedFiles file;
  const auto into = [&fb](const std::string& temp, std::string* reason) {
    return write_png_into(fb, temp, reason);
  };
  return file.add_written(path, into, why) && file.commit(why);
}

namespace {

bool write_staged_rgb(const uint8_t* rgb, int width, int height, const std::string& path,
                      std::string* why, StagedFiles::Names names) {
  StagedFiles file(names);
  const auto into = [=](const std::string& temp, std::string* reason) {
    return write_rgb_into(rgb, width, height, temp, reason);
  };
  return file.add_written(path, into, why) && file.commit(why);
}

}  // namespace

bool write_png_rgb(const uint8_t* rgb, int width, int height, const std::string& path,
                   std::string* why) {
  return write_staged_rgb(rgb, width, height, path, why, StagedFiles::Names::kNamed);
}

bool write_new_png_rgb(const uint8_t* rgb, int width, int height, const std::string& path,
                       std::string* why) {
  return write_staged_rgb(rgb, width, height, path, why, StagedFiles::Names::kNew);
}

}  // namespace host
