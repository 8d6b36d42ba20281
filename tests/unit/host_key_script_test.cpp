// The --keys script: its tokens, and how its keys, waits and shots are fed from the
// program's own keyboard polls on the virtual PC.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "display/graphics.h"
#include "host/key_script.h"
#include "pc/pc.h"
#include "support/png_reader.h"
#include "support/scratch_dir.h"
#include "support/virtual_pc.h"

namespace {

using Kind = host::KeyToken::Kind;

TEST(PcKeyScriptParse, TokensBecomeKeysWaitsAndShots) {
  struct Case {
    const char* text;
    Kind kind;
    int code;
  };
  const std::vector<Case> cases = {
      {"5", Kind::kKey, '5'},        {"m", Kind::kKey, 'm'},
      {"+", Kind::kKey, '+'},        {"F", Kind::kKey, 'F'},
      {"ESC", Kind::kKey, 0x1B},     {"ENTER", Kind::kKey, 0x0D},
      {"SPACE", Kind::kKey, 0x20},   {"TAB", Kind::kKey, 0x09},
      {"F2", Kind::kExtended, 0x3C}, {"F10", Kind::kExtended, 0x44},
      {"UP", Kind::kExtended, 0x48}, {"DOWN", Kind::kExtended, 0x50},
      {"LEFT", Kind::kExtended, 0x4B},  {"RIGHT", Kind::kExtended, 0x4D},
      {"CTRL+LEFT", Kind::kExtended, 0x73}, {"CTRL+RIGHT", Kind::kExtended, 0x74},
      {"ALT+LEFT", Kind::kExtended, 0x9B},  {"ALT+RIGHT", Kind::kExtended, 0x9D},
      {"esc", Kind::kKey, 0x1B},     {"idle", Kind::kIdle, 0},
  };
  for (const Case& c : cases) {
    std::string error;
    auto tokens = host::parse_key_script(c.text, &error);
    ASSERT_TRUE(tokens) << c.text << ": " << error;
    ASSERT_EQ(tokens->size(), 1u) << c.text;
    EXPECT_EQ((*tokens)[0].kind, c.kind) << c.text;
    if (c.kind == Kind::kKey || c.kind == Kind::kExtended) {
      EXPECT_EQ((*tokens)[0].code, c.code) << c.text;
    }
  }

  std::string error;
  auto tokens = host::parse_key_script("  wait:250\tshot:out/Screen1.PNG\n 0 ", &error);
  ASSERT_TRUE(tokens) << error;
  ASSERT_EQ(tokens->size(), 3u);   // blanks of any kind separate tokens
  EXPECT_EQ((*tokens)[0].kind, Kind::kWait);
  EXPECT_EQ((*tokens)[0].ms, 250u);
  EXPECT_EQ((*tokens)[1].kind, Kind::kShot);
  EXPECT_EQ((*tokens)[1].file, "out/Screen1.PNG");
  EXPECT_EQ((*tokens)[2].code, '0');
  EXPECT_TRUE(host::parse_key_script("", &error)->empty());
}

TEST(PcKeyScriptParse, MeasurementKeysAndCursorsAreTheHosts) {
  struct Case {
    const char* text;
    Kind kind;
    ui::HostKey host;
    int code, value;
  };
  const Case cases[] = {
      {"F6", Kind::kHost, ui::HostKey::kMeasurePage, 0, 0},
      {"F7", Kind::kHost, ui::HostKey::kGate, 0, 0},
      {"F8", Kind::kHost, ui::HostKey::kCursorSelect, 0, 0},
      {"F9", Kind::kHost, ui::HostKey::kCursorChannel, 0, 0},
      {",", Kind::kHost, ui::HostKey::kCursorBack, 0, 0},
      {".", Kind::kHost, ui::HostKey::kCursorForward, 0, 0},
      {"<", Kind::kHost, ui::HostKey::kCursorBackFast, 0, 0},
      {">", Kind::kHost, ui::HostKey::kCursorForwardFast, 0, 0},
      {"cursorA:0", Kind::kCursor, ui::HostKey::kHelp, 0, 0},
      {"cursorB:2499", Kind::kCursor, ui::HostKey::kHelp, 1, 2499},
      {"cursorV1:-128", Kind::kCursor, ui::HostKey::kHelp, 2, -128},
      {"CURSORV2:127", Kind::kCursor, ui::HostKey::kHelp, 3, 127},
      {"cursorv2:0", Kind::kCursor, ui::HostKey::kHelp, 3, 0},
  };
  for (const Case& c : cases) {
    std::string error;
    auto tokens = host::parse_key_script(c.text, &error);
    ASSERT_TRUE(tokens && tokens->size() == 1) << c.text << ": " << error;
    const host::KeyToken& t = (*tokens)[0];
    EXPECT_EQ(t.kind, c.kind) << c.text;
    if (c.kind == Kind::kHost) {
      EXPECT_EQ(t.host, c.host) << c.text;
    }
    if (c.kind == Kind::kCursor) {
      EXPECT_EQ(t.code, c.code) << c.text;
      EXPECT_EQ(c.code < 2 ? int(t.ms) : t.level, c.value) << c.text;
    }
  }
  for (const char* bad : {"cursorV1:128", "cursorV1:-129", "cursorV2:", "cursorV2:-", "cursorV3:5",
                          "cursorV1:1.5", "cursorV1:+5", "cursorA:-1", "cursorA:2500"}) {
    std::string error;
    EXPECT_FALSE(host::parse_key_script(bad, &error)) << bad;
  }
}

// A host key is timed like any other (at:MS:F12 saves during a read).
TEST(PcKeyScriptParse, HostKeysCanBeTimed) {
  std::string error;
  EXPECT_TRUE(host::parse_key_script("5 at:500:F12 at:5:F11 ESC", &error)) << error;
}

TEST(PcKeyScriptParse, UnknownTokensAreRejectedByName) {
  for (const char* bad : {"F13", "F0", "F01x", "wait:", "wait:x", "wait:-5", "wait:999999999",
                          "shot:", "CTRL+UP", "ab", "\xC3\xA9", "ESCAPE", "idle:3", "at:",
                          "at:5", "at:5:", "at::x", "at:x:5", "at:5:idle", "at:5:wait:3",
                          "at:5:shot:f.png", "at:999999999:x"}) {
    std::string error;
    EXPECT_FALSE(host::parse_key_script(std::string("5 ") + bad + " ESC", &error)) << bad;
    EXPECT_NE(error.find(std::string("'") + bad + "'"), std::string::npos) << error;
  }
}

// A program on the virtual PC: a command loop waiting for keys, and actions between keys
// that look at the keyboard while they poll the UART.
class PcKeyScript : public testing::Test {
 protected:
  void run(const std::string& text) {
    std::string error;
    auto tokens = host::parse_key_script(text, &error);
    ASSERT_TRUE(tokens) << error;
    script_ = std::make_unique<host::KeyScript>(std::move(*tokens));
    pc.machine().add_poll_hook(script_.get());
  }
  // The command loop's wait: kbhit until a key is there (bounded, in case none comes).
  bool wait_for_key(int max_polls = 5'000'000) {
    for (int i = 0; i < max_polls; ++i)
      if (kbhit()) return true;
    return false;
  }
  // A receiver: polls the UART's line status and checks the keyboard between polls.
  bool receiver_saw_key(int polls) {
    for (int i = 0; i < polls; ++i) {
      inportb(0x3FD);
      if (kbhit()) return true;
    }
    return false;
  }
  uint64_t ms() { return pc.clock().peek() / 1'000'000; }

  testing_pc::VirtualPc pc;
  std::unique_ptr<host::KeyScript> script_;
};

TEST_F(PcKeyScript, KeysComeOnePerKeyWaitAndNeverDuringAnAction) {
  run("5 F2 m ESC");
  EXPECT_FALSE(receiver_saw_key(1000));   // a receiver's polls take no script key

  std::vector<int> got;
  while (!script_->finished() || kbhit()) {
    ASSERT_TRUE(wait_for_key());
    got.push_back(getch());
    if (got.back() == 0) got.push_back(getch());   // the scan code of an extended key
    EXPECT_FALSE(receiver_saw_key(1000)) << "after key " << got.size();
  }
  EXPECT_EQ(got, (std::vector<int>{'5', 0, 0x3C, 'm', 0x1B}));
  EXPECT_FALSE(wait_for_key(10000));
}

TEST(PcKeyScriptParse, AtTokensAreTimedKeys) {
  std::string error;
  auto t = host::parse_key_script("at:1500:f AT:0:ESC at:20:LEFT", &error);
  ASSERT_TRUE(t) << error;
  ASSERT_EQ(t->size(), 3u);
  EXPECT_TRUE((*t)[0].timed);
  EXPECT_EQ((*t)[0].kind, Kind::kKey);
  EXPECT_EQ((*t)[0].code, 'f');
  EXPECT_EQ((*t)[0].ms, 1500u);
  EXPECT_EQ((*t)[1].code, 0x1B);
  EXPECT_EQ((*t)[2].kind, Kind::kExtended);
  EXPECT_EQ((*t)[2].code, 0x4B);
  EXPECT_EQ((*t)[2].ms, 20u);
}

// A timed key comes at its time whatever the program does: a receiver that polls the UART
// takes it as its stop request; the keys in order go on from the next wait for a key.
TEST_F(PcKeyScript, AtKeysComeAtTheirTimeAlsoDuringAnAction) {
  run("a at:700:f c");
  ASSERT_TRUE(wait_for_key());
  EXPECT_EQ(getch(), 'a');
  const uint64_t start = pc.clock().peek();
  while (!receiver_saw_key(1000)) ASSERT_LT(pc.clock().peek() - start, 2'000'000'000u);
  EXPECT_GE(ms(), 700u);
  EXPECT_EQ(getch(), 'f');
  ASSERT_TRUE(wait_for_key());
  EXPECT_EQ(getch(), 'c');
  EXPECT_TRUE(script_->finished());
}

// A loop that empties the keyboard (as a transfer stopped by a key does) is no wait for a
// key: the next key of the script is kept for the program's next real wait.
TEST_F(PcKeyScript, AKeyboardFlushTakesNoScriptKey) {
  run("at:100:f c");
  while (!receiver_saw_key(1000)) ASSERT_LT(ms(), 2000u);
  while (kbhit()) getch();
  ASSERT_TRUE(wait_for_key(100000));
  EXPECT_EQ(getch(), 'c');
}

TEST_F(PcKeyScript, TheNextKeyWaitsUntilBothBytesOfAnExtendedKeyAreTaken) {
  run("LEFT f");
  ASSERT_TRUE(wait_for_key());
  EXPECT_EQ(getch(), 0);
  EXPECT_EQ(pc.keys().size(), 1u);   // only the scan code waits, nothing pushed behind it
  for (int i = 0; i < 100; ++i) kbhit();
  EXPECT_EQ(pc.keys().size(), 1u);
  EXPECT_EQ(getch(), 0x4B);
  ASSERT_TRUE(wait_for_key());
  EXPECT_EQ(getch(), 'f');
  EXPECT_TRUE(script_->finished());
}

TEST_F(PcKeyScript, WaitHoldsForItsTimeOnTheMachineClock) {
  run("a wait:500 c");
  ASSERT_TRUE(wait_for_key());
  EXPECT_EQ(getch(), 'a');
  const uint64_t taken = pc.clock().peek();
  ASSERT_TRUE(wait_for_key());
  const uint64_t elapsed = pc.clock().peek() - taken;
  EXPECT_GE(elapsed, 500'000'000u);
  EXPECT_LT(elapsed, 502'000'000u);
  EXPECT_EQ(getch(), 'c');
}

TEST_F(PcKeyScript, IdleHoldsUntilTheLineHasBeenQuietFor300ms) {
  run("idle a idle c");
  // Serial traffic until 100 ms: the first key comes 300 ms after the last byte.
  uint64_t last_byte = 0;
  while (!kbhit()) {
    if (ms() < 100) {
      pc.machine().note_serial_activity();
      last_byte = pc.machine().last_serial_activity_ns();
    }
  }
  uint64_t at = pc.clock().peek();
  EXPECT_GE(at, last_byte + 300'000'000u);
  EXPECT_LT(at, last_byte + 302'000'000u);
  EXPECT_EQ(getch(), 'a');

  // A quiet line from the start: the wait counts from when the token is reached.
  const uint64_t reached = pc.clock().peek();
  ASSERT_TRUE(wait_for_key());
  at = pc.clock().peek();
  EXPECT_GE(at, reached + 300'000'000u);
  EXPECT_LT(at, reached + 302'000'000u);
  EXPECT_EQ(getch(), 'c');
}

class PcKeyScriptShot : public PcKeyScript {
 protected:
  testing_pc::ScratchDir dir_;
};

TEST_F(PcKeyScriptShot, ShotWritesTheScreenAndTheScriptGoesOnInTheSamePoll) {
  setfillstyle(SOLID_FILL, 12);
  bar(0, 0, 99, 99);
  run("shot:" + dir_.file("screen.png") + " a shot:" + dir_.file("no/such/dir.png") + " c");
  testing::internal::CaptureStderr();
  kbhit();
  EXPECT_TRUE(kbhit());   // the key behind the shot is given at once
  testing_pc::RgbImage img;
  ASSERT_TRUE(testing_pc::read_png_rgb(dir_.file("screen.png"), &img));
  EXPECT_EQ(img.width, 640);
  EXPECT_EQ(img.height, 480);
  const uint32_t red = pc.fb().rgb_at(50, 50);
  EXPECT_EQ(img.rgb[(50 * 640 + 50) * 3], red >> 16);
  EXPECT_EQ(img.rgb[(50 * 640 + 150) * 3], 0);

  EXPECT_EQ(getch(), 'a');
  ASSERT_TRUE(wait_for_key());   // a shot that fails is reported and skipped
  EXPECT_EQ(getch(), 'c');
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("no/such/dir.png"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

}  // namespace
