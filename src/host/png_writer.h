// Writes the screen as it looks now (through the current palette) to a 640 x 480 8-bit
// RGB PNG file. The file appears whole or not at all.
#pragma once

#include <cstdint>
#include <string>

#include "pc/framebuffer.h"

namespace host {

// False, with the reason in *why (when given), when the file cannot be written. A target
// that is a symbolic link is followed; one that is not a regular file is refused and left
// as it is (see write_target).
bool write_png(const pc::Framebuffer& fb, const std::string& path, std::string* why = nullptr);
// Any picture of `width` x `height` RGB bytes, the same way.
bool write_png_rgb(const uint8_t* rgb, int width, int height, const std::string& path,
                   std::string* why = nullptr);
// The same as a save's own new file: a name already taken is refused (see StagedFiles).
bool write_new_png_rgb(const uint8_t* rgb, int width, int height, const std::string& path,
                       std::string* why);
// Encodes straight into `path`, for a writer that stages its files itself.
bool write_png_into(const pc::Framebuffer& fb, const std::string& path, std::string* why);

}  // namespace host
