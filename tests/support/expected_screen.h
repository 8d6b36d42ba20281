// An expected picture for screen tests: a reference framebuffer painted with what a region
// should show (shapes drawn from text art, texts in their colours, erased rectangles), then
// compared pixel by pixel with the screen under test. Also sets the layout globals that the
// markers and readouts read, without going through the layout code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/framebuffer.h"
#include "support/display_fixtures.h"

namespace testing_display {

// A pixel shape as rows of text: '#' a pixel in the shape's colour, 'o' a pixel in the halo
// colour, any other character a pixel left as it was. (left, top) is where the art's first
// character lies relative to the anchor point.
struct Art {
  int left, top;
  std::vector<const char*> rows;
};

class ExpectedScreen {
 public:
  // Starts as a screen of one colour everywhere.
  explicit ExpectedScreen(uint8_t background);

  void art(int x, int y, const Art& a, uint8_t colour, uint8_t halo = 0);
  void text(int x, int y, const char* s, uint8_t colour);
  void fill(Rect r, uint8_t colour);
  void pixel(int x, int y, uint8_t colour);
  const pc::Framebuffer& fb() const { return ref_; }

  // "" when every pixel of r is the same on both; otherwise both pictures of r as text.
  std::string diff(const pc::Framebuffer& actual, Rect r) const;

 private:
  pc::Framebuffer ref_;
};

// Fills the whole screen under test with one colour, so that erasing and drawing show.
void fill_screen(uint8_t colour);

// DispType, VerMag, TimMag and the readout panel's anchors for layout d (0 to 2).
void use_layout(uint16_t d);

}  // namespace testing_display
