// The four message lines at the bottom of the screen. Lines 0 to 2 are 80-character
// scrolling histories: a new text is appended at the right end and pushes older texts off the
// left. Line 3 is a 14-character field at the right end of line 0's strip that shows one text
// at a time. The buffers are Msg0s..Msg3s; the screen is only ever drawn from them.
#include <cstring>

#include "state/viewer_state.h"
#include "display/display.h"
#include "display/graphics.h"

namespace {

constexpr int kLineChars = 80;   // cells of a scrolling line
constexpr int kMaxAppend = 64;   // longest part of a text a scrolling line takes
constexpr int kLine3Chars = 14;  // cells of line 3
constexpr int kLine3X = 528;     // 8 x (80 - 14): line 3 covers line 0's last 14 cells

// Erase strips, 16 rows each. Each strip ends on the row above the next line's text, so
// erasing one line never bites the top row of the glyphs of the line below it.
struct Strip {
  int left, top, right, bottom;
};
constexpr Strip kStrip[4] = {
    {0, 432, 639, 447},
    {0, 448, 639, 463},
    {0, 464, 639, 479},
    {kLine3X, 432, 639, 447},
};

struct ScrollLine {
  char* buf;        // 82 bytes: 80 cells and a zero
  int y;            // text origin
  uint16_t color;   // the line's own colour
  void (*erase)();
};

const ScrollLine& scroll_line(int k) {
  static const ScrollLine lines[3] = {
      {Msg0s, 432, Msg0Color, clr_msg0d},
      {Msg1s, 448, Msg1Color, clr_msg1d},
      {Msg2s, 464, Msg2Color, clr_msg2d},
  };
  return lines[k];
}

void erase_strip(const Strip& s) {
  setfillstyle(SOLID_FILL, BackColor);
  bar(s.left, s.top, s.right, s.bottom);
}

void fill_blanks(char* buf, int n) {
  std::memset(buf, ' ', static_cast<size_t>(n));
  buf[n] = '\0';
}

// Keeps a scrolling buffer at exactly 80 cells and a zero. A buffer that was never cleared
// (all zero bytes at load) or that holds a shorter text gets blanks for its missing cells,
// so it scrolls like a cleared one.
void normalise(char* buf) {
  size_t have = strnlen(buf, kLineChars);
  std::memset(buf + have, ' ', kLineChars - have);
  buf[kLineChars] = '\0';
}

// Copies the part of `str` that a line takes (at most `limit` characters) into `out`, which
// holds limit + 1 bytes. Reads no further than that part; a null text counts as empty.
size_t take_text(const char* str, size_t limit, char* out) {
  size_t n = str ? strnlen(str, limit) : 0;
  if (n) std::memcpy(out, str, n);
  out[n] = '\0';
  return n;
}

// Drops the first n cells of the line; the older 80 - n cells move to the front.
void shift_out(char* buf, size_t n) {
  normalise(buf);
  std::memmove(buf, buf + n, kLineChars - n);
  buf[kLineChars - n] = '\0';
}

void append_and_draw(int k, const char* str) {
  const ScrollLine& line = scroll_line(k);
  char text[kMaxAppend + 1];
  size_t n = take_text(str, kMaxAppend, text);
  shift_out(line.buf, n);
  std::memcpy(line.buf + (kLineChars - n), text, n + 1);
  line.erase();
  setcolor(line.color);
  outtextxy(0, line.y, line.buf);
}

void append_and_draw_coloured(int k, const char* str, uint16_t color) {
  const ScrollLine& line = scroll_line(k);
  char text[kMaxAppend + 1];
  size_t n = take_text(str, kMaxAppend, text);
  shift_out(line.buf, n);
  line.erase();
  setcolor(line.color);
  moveto(0, line.y);
  outtext(line.buf);
  setcolor(color);
  outtext(text);
  std::memcpy(line.buf + (kLineChars - n), text, n + 1);
}

}  // namespace

void clr_msg0() { fill_blanks(Msg0s, kLineChars); }
void clr_msg1() { fill_blanks(Msg1s, kLineChars); }
void clr_msg2() { fill_blanks(Msg2s, kLineChars); }
void clr_msg3() { fill_blanks(Msg3s, kLine3Chars); }

void clr_msg0d() { erase_strip(kStrip[0]); }
void clr_msg1d() { erase_strip(kStrip[1]); }
void clr_msg2d() { erase_strip(kStrip[2]); }
void clr_msg3d() { erase_strip(kStrip[3]); }

void disp_msg0(const char* str) { append_and_draw(0, str); }
void disp_msg1(const char* str) { append_and_draw(1, str); }
void disp_msg2(const char* str) { append_and_draw(2, str); }

void disp_msg0c(const char* str, uint16_t color) { append_and_draw_coloured(0, str, color); }
void disp_msg1c(const char* str, uint16_t color) { append_and_draw_coloured(1, str, color); }
void disp_msg2c(const char* str, uint16_t color) { append_and_draw_coloured(2, str, color); }

void disp_msg3c(const char* str, uint16_t color) {
  char text[kLine3Chars + 1];
  size_t n = take_text(str, kLine3Chars, text);
  clr_msg3d();
  setcolor(color);
  std::memcpy(Msg3s, text, n + 1);
  outtextxy(kLine3X, 432, Msg3s);
}
