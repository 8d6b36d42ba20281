// Helpers for tests that look at the screen: reading pixels and rectangles of the
// framebuffer, finding where a colour lies in a column or a row, filling the waveform records
// with synthetic signals, and writing screenshots for a person to look at.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pc/framebuffer.h"

namespace testing_display {

// A rectangle with both corners included, as bar() and rectangle() take it.
struct Rect {
  int left, top, right, bottom;
};

// Palette index of one pixel; 255 for a point off the screen, so that a test of a point
// beyond the edge fails readably instead of reading out of bounds.
uint8_t pixel(const pc::Framebuffer& fb, int x, int y);

// Number of pixels of the given index inside the rectangle (clipped to the screen).
int count_colour(const pc::Framebuffer& fb, Rect r, uint8_t colour);
// True when every pixel of the rectangle (clipped to the screen) has the given index.
bool all_colour(const pc::Framebuffer& fb, Rect r, uint8_t colour);
// How many pixels of each index the rectangle holds.
std::map<uint8_t, int> colour_counts(const pc::Framebuffer& fb, Rect r);

// Rows (top to bottom) of column x, or columns (left to right) of row y, that hold the colour.
std::vector<int> rows_of(const pc::Framebuffer& fb, int x, uint8_t colour);
std::vector<int> columns_of(const pc::Framebuffer& fb, int y, uint8_t colour);
// Rows from `from` to `to` inclusive, a convenience for expected lists.
std::vector<int> span(int from, int to, int step = 1);

// The screen as text for failure messages: one character a pixel ('0'-'9', 'a'-'f' for the
// index, '.' off screen) for the rectangle, one line per row.
std::string dump(const pc::Framebuffer& fb, Rect r);

// Synthetic records in Curve, samples 0 to 2499, levels -128 to 127.
enum class Signal { kSine, kSquare, kRamp, kNoise };
void fill_record(int ch, int16_t value);
void load_signal(int ch, Signal s);
// CH1 sine, CH2 square, CH3 ramp, CH4 noise, all four shown (DispWave 1).
void load_four_channels();

// When the environment variable TDS_SHOTS_DIR names a directory, writes the screen there as
// <name>.png through the current palette and returns the path; otherwise returns "".
std::string write_shot(const pc::Framebuffer& fb, const std::string& name);

}  // namespace testing_display
