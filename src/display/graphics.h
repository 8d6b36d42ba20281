// BGI-style graphics calls that the display draws with. A 640 x 480 screen of 16 palette
// colours, the viewport the whole screen with clipping on, the default 8 x 8 font, left and
// top justified. Rectangles include both corners. Implemented by the PC layer's framebuffer.
#pragma once

enum graphics_drivers { DETECT = 0 };
enum graphics_errors { grOk = 0, grNoInitGraph = -1, grNotDetected = -2 };
enum fill_patterns { EMPTY_FILL = 0, SOLID_FILL = 1 };
enum line_styles { SOLID_LINE = 0, USERBIT_LINE = 4 };

#define MAXCOLORS 15

struct palettetype {
  unsigned char size;                  // number of palette entries
  signed char colors[MAXCOLORS + 1];   // EGA 6-bit colour value of each entry
};

void initgraph(int* graphdriver, int* graphmode, const char* pathtodriver);
int graphresult(void);
const char* grapherrormsg(int errorcode);
void closegraph(void);

void setcolor(int color);
int getcolor(void);
void setbkcolor(int color);
void setpalette(int colornum, int color);
void getpalette(struct palettetype* palette);
void setallpalette(const struct palettetype* palette);
void setfillstyle(int pattern, int color);
void setlinestyle(int linestyle, unsigned upattern, int thickness);

void bar(int left, int top, int right, int bottom);
void rectangle(int left, int top, int right, int bottom);
void line(int x1, int y1, int x2, int y2);
void moveto(int x, int y);
void moverel(int dx, int dy);
void lineto(int x, int y);
void linerel(int dx, int dy);
// Not a BGI call: `count` times moverel(dx, dy) and then a point at the new current
// position as linerel(0, 0) plots it; for rows of dots, which a redraw has thousands of.
void dotsrel(int dx, int dy, int count);
// Not a BGI call: line(x0 + i, top[i], x0 + i, bottom[i]) for i = 0 to n - 1; for traces,
// which draw one vertical run in each of hundreds of pixel columns. The position stays.
void vlines(int x0, const int* top, const int* bottom, int n);
int getx(void);
int gety(void);
int getpixel(int x, int y);
void putpixel(int x, int y, int color);

void outtextxy(int x, int y, const char* textstring);
void outtext(const char* textstring);
