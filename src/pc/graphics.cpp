// The graphics.h calls: each forwards to the current platform's framebuffer. initgraph and
// closegraph open and close the visible screen; the outcome of initgraph is kept for
// graphresult and grapherrormsg.
#include <string>

#include "display/graphics.h"
#include "pc/framebuffer.h"
#include "pc/platform.h"

namespace {

// The result of the last initgraph. graphresult reads it and clears the code, as the
// library does; the reason text stays for grapherrormsg.
class GraphStatus {
 public:
  void set(int code, std::string reason) {
    code_ = code;
    reason_ = std::move(reason);
  }
  int take() {
    int c = code_;
    code_ = grOk;
    return c;
  }
  const char* message(int code) const {
    switch (code) {
      case grOk:
        return "No error";
      case grNoInitGraph:
        return "Graphics not initialized";
      case grNotDetected:
        return reason_.empty() ? "Graphics hardware not detected" : reason_.c_str();
      default:
        return "Graphics error";
    }
  }

 private:
  int code_ = grOk;
  std::string reason_;
};

GraphStatus& status() {
  static GraphStatus s;
  return s;
}

pc::Framebuffer& fb() { return pc::current_screen(); }

constexpr int kVgaDriver = 9;   // what detection reports for this screen: VGA, 640 x 480
constexpr int kVgaHiMode = 2;

}  // namespace

void initgraph(int* graphdriver, int* graphmode, const char* /*pathtodriver*/) {
  std::string why;
  if (!pc::current_platform().open_screen(&why)) {
    status().set(grNotDetected, why);
    if (graphdriver) *graphdriver = grNotDetected;
    return;
  }
  fb().reset();
  status().set(grOk, "");
  if (graphdriver) *graphdriver = kVgaDriver;
  if (graphmode) *graphmode = kVgaHiMode;
}

int graphresult(void) { return status().take(); }
const char* grapherrormsg(int errorcode) { return status().message(errorcode); }
void closegraph(void) { pc::current_platform().close_screen(); }

void setcolor(int color) { fb().setcolor(color); }
int getcolor(void) { return fb().getcolor(); }
void setbkcolor(int color) { fb().setbkcolor(color); }
void setpalette(int colornum, int color) { fb().setpalette(colornum, color); }

void getpalette(struct palettetype* palette) {
  if (!palette) return;
  pc::Framebuffer& f = fb();
  palette->size = MAXCOLORS + 1;
  for (int i = 0; i <= MAXCOLORS; ++i)
    palette->colors[i] = static_cast<signed char>(f.palette_entry(i));
}

void setallpalette(const struct palettetype* palette) {
  if (!palette) return;
  pc::Framebuffer& f = fb();
  const int n = palette->size < MAXCOLORS + 1 ? palette->size : MAXCOLORS + 1;
  for (int i = 0; i < n; ++i)
    if (palette->colors[i] != -1) f.setpalette(i, palette->colors[i]);
}

void setfillstyle(int pattern, int color) { fb().setfillstyle(pattern, color); }
void setlinestyle(int linestyle, unsigned upattern, int thickness) {
  fb().setlinestyle(linestyle, upattern, thickness);
}

void bar(int left, int top, int right, int bottom) { fb().bar(left, top, right, bottom); }
void rectangle(int left, int top, int right, int bottom) {
  fb().rectangle(left, top, right, bottom);
}
void line(int x1, int y1, int x2, int y2) { fb().line(x1, y1, x2, y2); }
void moveto(int x, int y) { fb().moveto(x, y); }
void moverel(int dx, int dy) { fb().moverel(dx, dy); }
void lineto(int x, int y) { fb().lineto(x, y); }
void linerel(int dx, int dy) { fb().linerel(dx, dy); }
void dotsrel(int dx, int dy, int count) { fb().dotsrel(dx, dy, count); }
void vlines(int x0, const int* top, const int* bottom, int n) {
  fb().vlines(x0, top, bottom, n);
}
int getx(void) { return fb().getx(); }
int gety(void) { return fb().gety(); }
int getpixel(int x, int y) { return fb().getpixel(x, y); }
void putpixel(int x, int y, int color) { fb().putpixel(x, y, color); }
void outtextxy(int x, int y, const char* textstring) { fb().outtextxy(x, y, textstring); }
void outtext(const char* textstring) { fb().outtext(textstring); }
