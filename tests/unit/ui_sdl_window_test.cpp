// The SDL window on a real X server: it opens, shows the framebuffer through the palette,
// and turns SDL's key events into console key codes. Without DISPLAY an Xvfb of our own
// is started; without Xvfb the tests are skipped.
#include <SDL.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/graphics.h"
#include "pc/pc.h"
#include "ui/sdl_window.h"
#include "support/virtual_pc.h"
#include "support/x_server.h"

namespace {

testing_pc::XServer g_x;
std::string g_x_problem;

class PcSdlWindow : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!g_x.start(&g_x_problem)) g_x_problem = "no X server: " + g_x_problem;
  }
  static void TearDownTestSuite() { g_x.stop(); }

  void SetUp() override {
    if (!g_x_problem.empty()) GTEST_SKIP() << g_x_problem;
    pc.machine().set_screen_host(&window);
    pc.machine().add_poll_hook(&window);
    int driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
    const int result = graphresult();
    ASSERT_EQ(result, grOk) << grapherrormsg(result);
  }
  void TearDown() override { window.close(); }

  // Polls the keyboard as a waiting program does until `done` or a second of real time.
  template <typename Done>
  bool poll_until(Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < end) {
      kbhit();
      if (done()) return true;
    }
    return false;
  }
  void poll_for(std::chrono::milliseconds d) {
    const auto end = std::chrono::steady_clock::now() + d;
    while (std::chrono::steady_clock::now() < end) kbhit();
  }
  std::vector<int> bytes() {
    std::vector<int> b;
    while (pc.keys().waiting()) b.push_back(pc.keys().take());
    return b;
  }

  testing_pc::VirtualPc pc;
  ui::SdlWindow window{1};
};

SDL_Event key_down(SDL_Keycode sym, uint16_t mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}

SDL_Event text(const char* t) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, t, sizeof e.text.text);
  return e;
}

TEST_F(PcSdlWindow, ShowsTheFramebufferThroughThePalette) {
  EXPECT_EQ(window.scale(), 1);
  setfillstyle(SOLID_FILL, 4);
  bar(100, 100, 199, 149);
  ASSERT_TRUE(poll_until([&] { return window.frames_presented() > 0; }));

  std::vector<uint8_t> rgb;
  int w = 0, h = 0;
  ASSERT_TRUE(window.read_back(pc.fb(), &rgb, &w, &h)) << SDL_GetError();
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);
  auto at = [&](int x, int y) {
    const uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  };
  EXPECT_EQ(at(150, 120), 0xAA0000u);
  EXPECT_EQ(at(99, 120), 0x000000u);
  EXPECT_EQ(at(199, 149), 0xAA0000u);

  setpalette(4, 62);   // the picture changes colour without a redraw
  ASSERT_TRUE(window.read_back(pc.fb(), &rgb, &w, &h));
  EXPECT_EQ(at(150, 120), 0xFFFF55u);
}

TEST_F(PcSdlWindow, PresentsOnlyChangesAndAtMost60ASecond) {
  ASSERT_TRUE(poll_until([&] { return window.frames_presented() > 0; }));
  poll_for(std::chrono::milliseconds(100));   // let the first exposure settle
  const uint64_t settled = window.frames_presented();
  poll_for(std::chrono::milliseconds(100));
  EXPECT_EQ(window.frames_presented(), settled);

  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
  int x = 0;
  while (std::chrono::steady_clock::now() < end) {
    putpixel(x++ % 640, 10, 15);
    kbhit();
  }
  const uint64_t frames = window.frames_presented() - settled;
  EXPECT_GE(frames, 1u);
  EXPECT_LE(frames, 17u);
}

TEST_F(PcSdlWindow, KeysArriveAsConsoleCodes) {
  struct Case {
    SDL_Event event;
    std::vector<int> bytes;
  };
  const std::vector<Case> cases = {
      {text("+"), {'+'}},
      {text("m"), {'m'}},
      {text(" "), {' '}},
      {key_down(SDLK_ESCAPE), {0x1B}},
      {key_down(SDLK_RETURN), {0x0D}},
      {key_down(SDLK_KP_ENTER), {0x0D}},
      {key_down(SDLK_BACKSPACE), {0x08}},
      {key_down(SDLK_TAB), {0x09}},
      {key_down(SDLK_F2), {0, 0x3C}},
      {key_down(SDLK_F10), {0, 0x44}},
      {key_down(SDLK_UP), {0, 0x48}},
      {key_down(SDLK_DOWN), {0, 0x50}},
      {key_down(SDLK_LEFT), {0, 0x4B}},
      {key_down(SDLK_RIGHT), {0, 0x4D}},
      {key_down(SDLK_LEFT, KMOD_LCTRL), {0, 0x73}},
      {key_down(SDLK_RIGHT, KMOD_RCTRL), {0, 0x74}},
      {key_down(SDLK_LEFT, KMOD_LALT), {0, 0x9B}},
      {key_down(SDLK_RIGHT, KMOD_LALT), {0, 0x9D}},
  };
  for (const Case& c : cases) {
    SDL_Event e = c.event;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    ASSERT_TRUE(poll_until([&] { return pc.keys().size() >= c.bytes.size(); }));
    poll_for(std::chrono::milliseconds(3));   // nothing more follows
    EXPECT_EQ(bytes(), c.bytes) << c.bytes.back();
  }
  SDL_Event shift = key_down(SDLK_LSHIFT);   // keys that type nothing give nothing
  SDL_PushEvent(&shift);
  poll_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(bytes().empty());
}

TEST_F(PcSdlWindow, TypedKeysWaitBehindARunningScript) {
  bool script_running = true;
  window.hold_keys_while([&] { return script_running; });
  SDL_Event a = text("a"), f2 = key_down(SDLK_F2);
  SDL_PushEvent(&a);
  SDL_PushEvent(&f2);
  poll_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(bytes().empty());
  script_running = false;
  ASSERT_TRUE(poll_until([&] { return pc.keys().size() >= 3; }));
  EXPECT_EQ(bytes(), (std::vector<int>{'a', 0, 0x3C}));
}

TEST_F(PcSdlWindow, HostKeysGoToTheHostAndNeverToTheProgram) {
  std::vector<ui::HostKey> host;
  int program_keys = 0;
  window.set_host_keys([&](ui::HostKey k) { host.push_back(k); });
  window.on_program_key([&] { ++program_keys; });
  for (SDL_Keycode k : {SDLK_F1, SDLK_F5, SDLK_F11, SDLK_F12, SDLK_F3}) {
    SDL_Event e = key_down(k);
    SDL_PushEvent(&e);
  }
  ASSERT_TRUE(poll_until([&] { return pc.keys().size() >= 2; }));
  poll_for(std::chrono::milliseconds(5));
  EXPECT_EQ(bytes(), (std::vector<int>{0, 0x3D}));   // F3 alone reaches the program
  EXPECT_EQ(program_keys, 1);
  EXPECT_EQ(host, (std::vector<ui::HostKey>{ui::HostKey::kHelp, ui::HostKey::kContinuous,
                                            ui::HostKey::kFullScreen, ui::HostKey::kSaveNow}));
}

TEST_F(PcSdlWindow, ClosingTheWindowEndsTheProgramWithCodeZero) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  try {
    poll_for(std::chrono::milliseconds(500));
    FAIL() << "the program went on";
  } catch (const testing_pc::ProgramExit& e) {
    EXPECT_EQ(e.code, 0);
  }
}

}  // namespace
