// The SDL2 window: set-up, events to key codes, and presentation of the framebuffer.
#include "ui/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "ui/view_composer.h"
#include "pc/keyboard.h"

namespace ui {
namespace {

constexpr int kW = pc::Framebuffer::kWidth;
constexpr int kH = pc::Framebuffer::kHeight;

// PC scan codes of the arrows with Ctrl or Alt held that keyboard.h does not name.
constexpr uint8_t kCtrlUp = 0x8D, kCtrlDown = 0x91, kAltUp = 0x98, kAltDown = 0xA0;

struct Code {
  bool extended;
  uint8_t code;
};

// A key that does not type text: its console code. Printable keys come as text input.
std::optional<Code> code_for(SDL_Keycode sym, uint16_t mod) {
  const bool ctrl = mod & KMOD_CTRL, alt = mod & KMOD_ALT;
  switch (sym) {
    case SDLK_ESCAPE: return Code{false, 0x1B};
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Code{false, 0x0D};
    case SDLK_BACKSPACE: return Code{false, 0x08};
    case SDLK_TAB: return Code{false, 0x09};
    case SDLK_UP: return Code{true, ctrl ? kCtrlUp : alt ? kAltUp : pc::scan::Up};
    case SDLK_DOWN: return Code{true, ctrl ? kCtrlDown : alt ? kAltDown : pc::scan::Down};
    case SDLK_LEFT:
      return Code{true, ctrl ? pc::scan::CtrlLeft : alt ? pc::scan::AltLeft : pc::scan::Left};
    case SDLK_RIGHT:
      return Code{true, ctrl ? pc::scan::CtrlRight : alt ? pc::scan::AltRight : pc::scan::Right};
    default: break;
  }
  if (sym >= SDLK_F1 && sym <= SDLK_F10)
    return Code{true, static_cast<uint8_t>(pc::scan::F1 + (sym - SDLK_F1))};
  return std::nullopt;
}

// The display's usable area (less panels); 0 x 0 when it cannot be told.
SDL_Rect usable_area() {
  SDL_Rect r{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &r) != 0) r = SDL_Rect{0, 0, 0, 0};
  return r;
}

// With Shift held the mouse buttons place the voltage cursors (2 and 3) instead of A and B.
int volts_buttons() { return (SDL_GetModState() & KMOD_SHIFT) ? 2 : 0; }

// The host's function keys; F1 and F5 among them are no longer the program's.
std::optional<HostKey> host_key_for(SDL_Keycode sym) {
  HostKey k;
  if (sym >= SDLK_F1 && sym <= SDLK_F12 && host_key_of_function_key(int(sym - SDLK_F1) + 1, &k))
    return k;
  return std::nullopt;
}

}  // namespace

SdlWindow::SdlWindow(int scale) : scale_(scale), rgb_(size_t(kW) * kH * 3) {}

SdlWindow::~SdlWindow() { close(); }

bool SdlWindow::open(std::string* why) {
  if (window_) return true;
  // Without a session bus D-Bus would autolaunch a daemon on the X display for SDL (and
  // leak doing so); the window needs no bus.
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");   // Ctrl+C in the terminal stays a signal
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // SDL's video stays up once started, to the end of the process: shutting it down unloads
  // the X libraries it loaded, whose allocations then show up as leaks.
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (why) *why = SDL_GetError();
    return false;
  }
  // Without a display SDL falls back to drivers that show nothing; a window nobody can see
  // is no window, unless the user asked for such a driver by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!std::getenv("SDL_VIDEODRIVER") && driver &&
      (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    if (why) *why = "No available video device (no X11 or Wayland display; DISPLAY is not set)";
    return false;
  }
  const int height = view_height();
  const int strip = height - kH;
  const SDL_Rect area = usable_area();
  // The frame is not known before there is a window: a fixed factor allows for a title bar
  // (as a whole factor must fit), the default takes the whole area and shrinks to fit once
  // the frame is known.
  constexpr int kFrameAllowance = 40;
  const int fits = area.w > 0 ? fitting_factor(area.w, area.h - kFrameAllowance, strip) : 1;
  int w = kW, h = height;
  if (scale_ > 0) {
    shown_scale_ = scale_;
    if (shown_scale_ > fits) {
      std::fprintf(stderr, "tdsview: --scale %d does not fit the screen; using %d\n",
                   shown_scale_, fits);
      shown_scale_ = fits;
    }
    w = kW * shown_scale_;
    h = height * shown_scale_;
  } else if (area.w > 0) {
    opening_size(area.w, area.h, strip, Sizing::kWhole, 0, &w, &h);
  }
  window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                             h, SDL_WINDOW_RESIZABLE);
  if (window_) {
    SDL_SetWindowMinimumSize(window_, kW, height);
    int top = 0, left = 0, bottom = 0, right = 0;
    if (scale_ <= 0 && area.w > 0 &&
        SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0 &&
        top + bottom + left + right > 0) {
      opening_size(area.w - left - right, area.h - top - bottom, strip, Sizing::kWhole, 0, &w, &h);
      SDL_SetWindowSize(window_, std::max(w, kW), std::max(h, height));
      SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    SDL_GetWindowSize(window_, &default_w_, &default_h_);
    if (scale_ == 0 && own_w_ > 0 && own_h_ > 0) {
      // The user's own size from an earlier run, as far as this display takes it.
      const int ow = area.w > 0 ? std::min(own_w_, area.w) : own_w_;
      const int oh = area.w > 0 ? std::min(own_h_, area.h) : own_h_;
      SDL_SetWindowSize(window_, std::max(ow, kW), std::max(oh, height));
      SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    SDL_GetWindowSize(window_, &windowed_w_, &windowed_h_);
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (renderer_) {
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                 kW, height);
    shown_scale_ = layout().strip_factor;
  }
  if (!texture_) {
    if (why) *why = SDL_GetError();
    close();
    return false;
  }
  SDL_StartTextInput();
  dirty_ = true;
  held_.clear();
  if (scale_ == 0 && open_full_ && !full_screen_) toggle_full_screen();
  return true;
}

bool SdlWindow::own_size(int* width, int* height, bool* full_screen) const {
  *full_screen = full_screen_;
  *width = windowed_w_;
  *height = windowed_h_;
  return full_screen_ || windowed_w_ != default_w_ || windowed_h_ != default_h_;
}

void SdlWindow::close() {
  if (!window_ && !renderer_ && !texture_) return;
  SDL_StopTextInput();
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
}

int SdlWindow::view_height() const { return view_ ? view_->view_height() : kH; }

uint64_t SdlWindow::generation_of(const pc::Framebuffer& fb) const {
  return view_ ? view_->view_generation(fb) : fb.generation();
}

// Where the picture and the strip go in the window as it is now.
WindowLayout SdlWindow::layout() const {
  int w = kW, h = view_height();
  if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
  const Sizing sizing = full_screen_ || scale_ == kScaleFit ? Sizing::kFill
                        : scale_ > 0                      ? Sizing::kFixed
                                                          : Sizing::kWhole;
  return layout_window(w, h, view_height() - kH, sizing, shown_scale_);
}

void SdlWindow::toggle_full_screen() {
  if (!window_) return;
  const bool on = !full_screen_;
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
  full_screen_ = on;
  dirty_ = true;
}

void SdlWindow::set_title(const std::string& title) {
  title_ = title;
  if (window_) SDL_SetWindowTitle(window_, title_.c_str());
}

void SdlWindow::poll(pc::Machine& m, bool waiting_for_key) {
  if (!window_) return;
  // The program polls far more often than anything can change on the screen: take events
  // every millisecond and present at most 60 times a second.
  const auto now = std::chrono::steady_clock::now();
  if (now - last_events_ >= kEventInterval) {
    last_events_ = now;
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(m, e);
  }
  while (!held_.empty() && !(holding_ && holding_())) {
    deliver(m, held_.front());
    held_.pop_front();
  }
  // A deferred key at the program's next wait for one, one at a time.
  if (waiting_for_key && !deferred_.empty() && !m.keyboard().waiting()) {
    deliver(m, deferred_.front());
    deferred_.pop_front();
  }
  const pc::Framebuffer& fb = m.screen();
  if ((dirty_ || generation_of(fb) != shown_generation_) && now - last_frame_ >= kFrameInterval) {
    last_frame_ = now;
    render(fb, nullptr, nullptr, nullptr);
  }
}

uint64_t SdlWindow::poll_again_ns(pc::Machine& m, uint64_t now_ns) {
  if (!window_) return kNoDeadline;
  if (!held_.empty() && !(holding_ && holding_())) return now_ns;   // keys to hand over
  if (!deferred_.empty() && m.polling_keyboard()) return now_ns;
  if (!dirty_ && generation_of(m.screen()) == shown_generation_) return kNoDeadline;
  const auto due = last_frame_ + kFrameInterval;
  const auto now = std::chrono::steady_clock::now();
  if (due <= now) return now_ns;
  return now_ns + static_cast<uint64_t>(
                      std::chrono::duration_cast<std::chrono::nanoseconds>(due - now).count());
}

bool SdlWindow::rest_until(pc::Machine& m, uint64_t until_ns) {
  if (!window_) return false;
  const uint64_t now = m.clock().now_ns();
  const uint64_t ms = until_ns > now ? (until_ns - now) / 1'000'000 : 0;
  if (ms == 0) return false;   // less than SDL can wait for: the clock rests instead
  SDL_Event e;
  if (SDL_WaitEventTimeout(&e, static_cast<int>(std::min<uint64_t>(ms, 1000)))) handle(m, e);
  return true;
}

void SdlWindow::handle(pc::Machine& m, const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      m.end_program(0);
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && !full_screen_ && window_ &&
          !(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN)) {
        windowed_w_ = e.window.data1;
        windowed_h_ = e.window.data2;
      }
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
          e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN)
        dirty_ = true;
      break;
    case SDL_TEXTINPUT:
      for (const char* p = e.text.text; *p; ++p) {
        HostKey h;
        // What the host shows over the picture (the chooser, the folder's line) types first.
        if (*p >= 0x20 && *p <= 0x7E && take_ && take_(false, static_cast<uint8_t>(*p))) continue;
        if (host_key_of_char(*p, &h)) {
          if (host_key_) host_key_(h);
        } else if (*p >= 0x20 && *p <= 0x7E) {
          give(m, Key{false, static_cast<uint8_t>(*p)});
        }
      }
      break;
    case SDL_KEYDOWN:
      if (e.key.keysym.sym == SDLK_F12 && (e.key.keysym.mod & KMOD_SHIFT)) {
        if (host_key_) host_key_(HostKey::kSaveFolder);
      } else if (auto h = host_key_for(e.key.keysym.sym)) {
        if (host_key_) host_key_(*h);
      } else if (auto c = code_for(e.key.keysym.sym, e.key.keysym.mod)) {
        give(m, Key{c->extended, c->code});
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (mouse_ && (e.button.button == SDL_BUTTON_LEFT || e.button.button == SDL_BUTTON_RIGHT))
        mouse_at((e.button.button == SDL_BUTTON_LEFT ? 0 : 1) + volts_buttons(), e.button.x,
                 e.button.y);
      break;
    case SDL_MOUSEWHEEL:
      if (wheel_ && e.wheel.y != 0) {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        const WindowLayout l = layout();
        const int steps = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        if (l.picture.contains(x, y))
          wheel_(steps, (x - l.picture.x) * kW / l.picture.w, (y - l.picture.y) * kH / l.picture.h);
      }
      break;
    case SDL_MOUSEMOTION:
      if (mouse_ && (e.motion.state & SDL_BUTTON_LMASK))
        mouse_at(0 + volts_buttons(), e.motion.x, e.motion.y);
      if (mouse_ && (e.motion.state & SDL_BUTTON_RMASK))
        mouse_at(1 + volts_buttons(), e.motion.x, e.motion.y);
      break;
    default:
      break;
  }
}

// Window pixels to picture coordinates; outside the picture, nothing.
void SdlWindow::mouse_at(int button, int x, int y) {
  const WindowLayout l = layout();
  if (!l.picture.contains(x, y)) return;
  mouse_(button, (x - l.picture.x) * kW / l.picture.w, (y - l.picture.y) * kH / l.picture.h);
}

void SdlWindow::give(pc::Machine& m, Key k) {
  if (take_ && take_(k.extended, k.code)) return;
  if (defer_ && defer_(k.extended, k.code)) {
    deferred_.push_back(k);
    return;
  }
  if (!held_.empty() || (holding_ && holding_()))
    held_.push_back(k);   // behind the script's keys, and behind keys already held
  else
    deliver(m, k);
}

void SdlWindow::deliver(pc::Machine& m, Key k) {
  if (program_key_) program_key_();
  if (k.extended)
    m.keyboard().press_extended(k.code);
  else
    m.keyboard().press(k.code);
}

bool SdlWindow::render(const pc::Framebuffer& fb, std::vector<uint8_t>* capture, int* width,
                       int* height) {
  const uint8_t* picture = rgb_.data();
  if (view_) {
    picture = view_->compose(fb);
  } else {
    fb.to_rgb(rgb_.data());
  }
  shown_generation_ = generation_of(fb);
  dirty_ = false;
  bool ok = SDL_UpdateTexture(texture_, nullptr, picture, kW * 3) == 0;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  ok = SDL_RenderClear(renderer_) == 0 && ok;
  const WindowLayout l = layout();
  const SDL_Rect picture_src{0, 0, kW, kH}, picture_dst{l.picture.x, l.picture.y, l.picture.w,
                                                        l.picture.h};
  ok = SDL_RenderCopy(renderer_, texture_, &picture_src, &picture_dst) == 0 && ok;
  if (l.strip.h > 0) {
    const SDL_Rect strip_src{0, kH, kW, view_height() - kH},
        strip_dst{l.strip.x, l.strip.y, l.strip.w, l.strip.h};
    ok = SDL_RenderCopy(renderer_, texture_, &strip_src, &strip_dst) == 0 && ok;
  }
  if (capture) {
    int w = 0, h = 0;
    ok = SDL_GetRendererOutputSize(renderer_, &w, &h) == 0 && ok;
    capture->assign(size_t(w) * h * 3, 0);
    // Read before presenting: the back buffer is undefined afterwards.
    ok = ok && SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, capture->data(),
                                    w * 3) == 0;
    *width = w;
    *height = h;
  }
  SDL_RenderPresent(renderer_);
  ++frames_;
  return ok;
}

bool SdlWindow::read_back(const pc::Framebuffer& fb, std::vector<uint8_t>* rgb, int* width,
                          int* height) {
  if (!window_) return false;
  return render(fb, rgb, width, height);
}

}  // namespace ui
