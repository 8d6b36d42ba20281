// The current platform: what pc.h and graphics.h forward to. A run installs the Linux
// stand-in PC; a test installs a virtual one.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

class Framebuffer;

class Platform {
 public:
  virtual ~Platform() = default;
  virtual uint8_t in(uint16_t port) = 0;
  virtual void out(uint16_t port, uint8_t value) = 0;
  virtual uint32_t ticks() = 0;
  virtual bool key_waiting() = 0;
  virtual int take_key() = 0;
  virtual Framebuffer& screen() = 0;
  // initgraph: false, with the reason, when no screen can be opened.
  virtual bool open_screen(std::string* why) = 0;
  virtual void close_screen() = 0;
  [[noreturn]] virtual void end_program(int code) = 0;
};

Platform& current_platform();

namespace detail {
extern Framebuffer* g_current_screen;
Framebuffer& no_screen();
}  // namespace detail

// The current platform's screen. The drawing calls reach it thousands of times a redraw,
// so it is kept beside the current platform instead of being asked for every time.
inline Framebuffer& current_screen() {
  Framebuffer* s = detail::g_current_screen;
  return s ? *s : detail::no_screen();
}

// Installs a platform for the lifetime of this object and restores the previous one after.
class ScopedPlatform {
 public:
  explicit ScopedPlatform(Platform& p);
  ~ScopedPlatform();
  ScopedPlatform(const ScopedPlatform&) = delete;
  ScopedPlatform& operator=(const ScopedPlatform&) = delete;

 private:
  Platform* previous_;
  Framebuffer* previous_screen_;
};

}  // namespace pc
