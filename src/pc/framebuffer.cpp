// Framebuffer. Not yet built: placeholders so that the program links.
#include "pc/framebuffer.h"

namespace pc {
Framebuffer::Framebuffer() {}
uint32_t Framebuffer::rgb_at(int, int) const { return 0; }
void Framebuffer::to_rgb(uint8_t*) const {}
uint32_t Framebuffer::ega_to_rgb(uint8_t) { return 0; }
void Framebuffer::reset() {}
void Framebuffer::setcolor(int) {}
void Framebuffer::setbkcolor(int) {}
void Framebuffer::setpalette(int, int) {}
void Framebuffer::setfillstyle(int, int) {}
void Framebuffer::setlinestyle(int, unsigned, int) {}
void Framebuffer::bar(int, int, int, int) {}
void Framebuffer::rectangle(int, int, int, int) {}
void Framebuffer::line(int, int, int, int) {}
void Framebuffer::moveto(int, int) {}
void Framebuffer::moverel(int, int) {}
void Framebuffer::lineto(int, int) {}
void Framebuffer::linerel(int, int) {}
int Framebuffer::getpixel(int, int) const { return 0; }
void Framebuffer::putpixel(int, int, int) {}
void Framebuffer::outtextxy(int, int, const char*) {}
void Framebuffer::outtext(const char*) {}
}  // namespace pc
