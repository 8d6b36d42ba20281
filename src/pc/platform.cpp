// The current platform and the system-facing operations of pc.h that forward to it.
#include "pc/platform.h"

#include <cstdio>
#include <cstdlib>

#include "pc/pc.h"

namespace pc {
namespace {
Platform* g_current = nullptr;
}

namespace detail {
Framebuffer* g_current_screen = nullptr;
Framebuffer& no_screen() { return current_platform().screen(); }   // aborts: none installed
}  // namespace detail

Platform& current_platform() {
  if (!g_current) {
    std::fprintf(stderr, "tdsview: no platform installed\n");
    std::abort();
  }
  return *g_current;
}

ScopedPlatform::ScopedPlatform(Platform& p)
    : previous_(g_current), previous_screen_(detail::g_current_screen) {
  g_current = &p;
  detail::g_current_screen = &p.screen();
}
ScopedPlatform::~ScopedPlatform() {
  g_current = previous_;
  detail::g_current_screen = previous_screen_;
}

}  // namespace pc

uint8_t inportb(uint16_t port) { return pc::current_platform().in(port); }
void outportb(uint16_t port, uint8_t value) { pc::current_platform().out(port, value); }
uint32_t bios_tick_count() { return pc::current_platform().ticks(); }
int kbhit() { return pc::current_platform().key_waiting() ? 1 : 0; }
int getch() { return pc::current_platform().take_key(); }
void pc_exit(int code) {
  pc::current_platform().end_program(code);
  std::abort();   // end_program never returns
}
