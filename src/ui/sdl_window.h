// The viewer's window: SDL2 shows the framebuffer through its palette, scaled by a whole
// factor, and turns the keys typed into the console's key codes. It is the machine's
// ScreenHost (initgraph opens it, closegraph closes it) and a poll hook: events are taken
// and the picture presented whenever the program polls the keyboard, a tick or the timer.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "ui/host_keys.h"
#include "ui/window_layout.h"
#include "pc/framebuffer.h"
#include "pc/machine.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace ui {

class ViewSource;

class SdlWindow final : public pc::ScreenHost, public pc::PollHook {
 public:
  // `scale` 0: the largest size that fits the display (ui/window_layout: a whole factor where
  // one of 2 or more fits, else the picture scaled to fit), and any window size laid out the
  // same way; N: picture and strip at N; kScaleFit: the picture fills any window size with
  // its aspect kept.
  static constexpr int kScaleFit = -1;
  explicit SdlWindow(int scale = 0);
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // ScreenHost. open() fails with SDL's reason when there is no display.
  bool open(std::string* why) override;
  void close() override;
  // PollHook.
  void poll(pc::Machine& m, bool waiting_for_key) override;
  // A changed picture is due at the next frame time; events wake a rest of the machine as
  // they come (the rest waits on the display's connection).
  uint64_t poll_again_ns(pc::Machine& m, uint64_t now_ns) override;
  bool rest_until(pc::Machine& m, uint64_t until_ns) override;

  void set_title(const std::string& title);
  // While `holding` says true (a key script still runs), keys typed are kept back and given
  // to the program, in order, once it says false.
  void hold_keys_while(std::function<bool()> holding) { holding_ = std::move(holding); }

  // Shows `view` (picture, overlays, status strip) in place of the bare framebuffer.
  void set_view(ViewSource* view) { view_ = view; }
  // F1, F5, F11 and F12 go to `host` and never to the program.
  void set_host_keys(std::function<void(HostKey)> host) { host_key_ = std::move(host); }
  // Every key given to the program, before it is given.
  void on_program_key(std::function<void()> f) { program_key_ = std::move(f); }
  // A mouse button pressed or dragged over the picture: 0 left, 1 right, at picture
  // coordinates.
  // button 0 left, 1 right; 2 and 3 the same with Shift held.
  void on_mouse(std::function<void(int button, int x, int y)> f) { mouse_ = std::move(f); }
  // The mouse wheel turned `steps` notches (up: above 0) with the pointer at picture point
  // x, y.
  void on_wheel(std::function<void(int steps, int x, int y)> f) { wheel_ = std::move(f); }
  // A key typed that `take` says is its own (the port chooser's, while shown) goes there and
  // never to the program.
  void take_keys(std::function<bool(bool extended, uint8_t code)> take) { take_ = std::move(take); }
  // A key typed that `defer` says must wait (a view key during a continuous read) is given
  // to the program at its next wait for a key, before anything else presses one.
  void defer_keys(std::function<bool(bool extended, uint8_t code)> defer) {
    defer_ = std::move(defer);
  }
  bool keys_deferred() const { return !deferred_.empty(); }
  void toggle_full_screen();
  // The size the user left the window at in an earlier run (or full screen): it opens so,
  // within the display, when no scale was given.
  void open_at(int width, int height, bool full_screen) {
    own_w_ = width;
    own_h_ = height;
    open_full_ = full_screen;
  }
  // The window's own size as the user leaves it: full screen, or a size other than the one
  // it opened at by itself; false when there is nothing of the user's to keep.
  bool own_size(int* width, int* height, bool* full_screen) const;

  bool is_open() const { return window_ != nullptr; }
  int scale() const { return shown_scale_; }
  uint64_t frames_presented() const { return frames_; }
  // Draws `fb` at once and reads the window's pixels back (RGB, window size), for checks.
  bool read_back(const pc::Framebuffer& fb, std::vector<uint8_t>* rgb, int* width, int* height);

 private:
  static constexpr std::chrono::microseconds kEventInterval{1000};
  static constexpr std::chrono::microseconds kFrameInterval{16667};   // 60 a second

  struct Key {
    bool extended;
    uint8_t code;
  };
  void handle(pc::Machine& m, const SDL_Event& e);
  void give(pc::Machine& m, Key k);
  void mouse_at(int button, int x, int y);
  void deliver(pc::Machine& m, Key k);
  bool render(const pc::Framebuffer& fb, std::vector<uint8_t>* capture, int* width, int* height);
  uint64_t generation_of(const pc::Framebuffer& fb) const;
  int view_height() const;
  WindowLayout layout() const;

  int scale_;
  int shown_scale_ = 0;
  std::string title_ = "tdsview";
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::vector<uint8_t> rgb_;
  bool dirty_ = false;                 // exposed or resized: present even if unchanged
  uint64_t shown_generation_ = 0;
  uint64_t frames_ = 0;
  std::chrono::steady_clock::time_point last_events_{};
  std::chrono::steady_clock::time_point last_frame_{};
  std::function<bool()> holding_;
  std::deque<Key> held_;
  ViewSource* view_ = nullptr;
  std::function<void(HostKey)> host_key_;
  std::function<void()> program_key_;
  std::function<void(int, int, int)> mouse_, wheel_;
  std::function<bool(bool, uint8_t)> take_, defer_;
  std::deque<Key> deferred_;
  bool full_screen_ = false;
  int own_w_ = 0, own_h_ = 0;            // the size to open at (open_at)
  bool open_full_ = false;
  int default_w_ = 0, default_h_ = 0;    // the size it opens at by itself
  int windowed_w_ = 0, windowed_h_ = 0;  // its size when last not full screen
};

}  // namespace ui
