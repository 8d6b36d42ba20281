// Reads text back off a screen: each 8 x 8 cell's foreground (the pixels that differ from
// the cell's most common colour) is matched against the font's glyphs. Works on the
// framebuffer and on PNG screenshots written by the programs, so tests can check what a
// person would read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/framebuffer.h"

namespace testing_screen {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;   // width x height x 3
  uint32_t at(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  }
};

// Loads an 8-bit RGB or RGBA PNG; false with the reason when it cannot.
bool load_png(const std::string& path, Image* out, std::string* why = nullptr);
Image from_framebuffer(const pc::Framebuffer& fb);

// The rows of a picture above its message lines (y 432 on: lines 0 to 2 and the key line),
// where a saved read shown again must equal the saved picture; empty when the PNG cannot be
// loaded (a test failure then).
std::vector<uint8_t> above_message_lines(const std::string& png);

// The system's 640 x 480 picture at the top of a grab of the window at scale 1 (the host's
// status strip lies below it); any other image as it is.
Image picture_part(const Image& img);

// The text of `cells` cells from (x, y), in the PC's character set (a CR reads as '\r'; of
// two glyphs that are each other's inverse, an LF and a tab say, the one with fewer pixels
// set is read); '?' for a cell that is no glyph of the font.
std::string read_text(const Image& img, int x, int y, int cells);
// The colour (0xRRGGBB) of the foreground of the cell at (x, y); 0xFFFFFFFF when it is blank.
uint32_t text_colour(const Image& img, int x, int y);

// The colour a palette index shows with the palette of colour scheme 1.
uint32_t scheme1_rgb(uint8_t index);

}  // namespace testing_screen
