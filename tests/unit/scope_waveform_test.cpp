// Waveform transfer against a scripted instrument: the block into Curve, the header on
// message line 2, a key that cuts the transfer short, receive errors inside the block, and
// the order of the queries of a full refresh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scope/scope.h"
#include "support/link_fixture.h"

namespace {

using testing_link::AtTime;
using testing_link::ends_with;
using testing_link::kMs;
using testing_link::LinkTest;
using testing_link::ticks_ns;
using testing_link::When;

const std::string kHeader = "ABCDEFGHIJKLM";
const uint64_t kByteNs = testing_pc::ScriptedSerial::char_ns(19200);

// Header, 2500 samples (sample k from `sample(k)`), CR.
template <typename F>
std::string block(F sample) {
  std::string b = kHeader;
  for (int k = 0; k < kRecordPoints; ++k) b.push_back(static_cast<char>(sample(k)));
  b.push_back('\r');
  return b;
}

std::string pattern_block() {
  return block([](int k) { return static_cast<uint8_t>(k * 7 + 3); });
}

int16_t pattern_sample(int k) { return static_cast<int8_t>(static_cast<uint8_t>(k * 7 + 3)); }

class Waveform : public LinkTest {
 protected:
  // Answers "CURV?" with `curve` and the queries of the settings readers with short replies.
  void instrument(std::string curve) {
    curve_ = std::move(curve);
    serial().set_responder([this](testing_pc::ScriptedSerial& s, const std::string& line) {
      if (line == "CURV?\r") s.reply(curve_);
      else if (line == "SEL?\r") s.reply(":SELECT:CH1 1;CH2 1;CH3 1;CH4 1\r");
      else if (line.back() == '\r' && line.find('?') != std::string::npos) s.reply("X 1\r");
    });
  }
  std::string curve_;
};

TEST_F(Waveform, StoresTheSamplesSignExtendedAndShowsTheHeader) {
  instrument(block([](int k) {
    const uint8_t first[4] = {0x00, 0x7F, 0x80, 0xFF};
    return k < 4 ? first[k] : 0;
  }));
  Curve[0][2501] = 777;
  EXPECT_EQ(read_wave(0), 0);
  EXPECT_EQ(serial().lines(), (std::vector<std::string>{"DAT:SOU CH1\r", "CURV?\r"}));
  EXPECT_EQ((std::vector<int16_t>(Curve[0], Curve[0] + 5)), (std::vector<int16_t>{0, 127, -128, -1, 0}));
  EXPECT_EQ(Curve[0][2500], 13);
  EXPECT_EQ(Curve[0][2501], 777);
  EXPECT_TRUE(ends_with(Msg2s, " ABCDEFGHIJKLM<CH1 read end.>")) << "[" << Msg2s << "]";
}

TEST_F(Waveform, CountsTheBlockSoThatACrAmongTheSamplesDoesNotEndIt) {
  instrument(block([](int k) { return k == 1000 ? 13 : (k == 2499 ? 0x55 : 1); }));
  read_wave(2);
  EXPECT_EQ(serial().lines().front(), "DAT:SOU CH3\r");
  EXPECT_EQ(Curve[2][999], 1);
  EXPECT_EQ(Curve[2][1000], 13);
  EXPECT_EQ(Curve[2][1001], 1);
  EXPECT_EQ(Curve[2][2499], 0x55);
  EXPECT_TRUE(ends_with(Msg2s, "<CH3 read end.>"));
}

TEST_F(Waveform, AZeroByteInTheHeaderShowsAsNothing) {
  std::string b = pattern_block();
  b[2] = '\0';
  instrument(b);
  read_wave(1);
  EXPECT_TRUE(ends_with(Msg2s, " ABDEFGHIJKLM<CH2 read end.>"));
}

TEST_F(Waveform, ClrWaveBufClearsTheRecordOnly) {
  for (int i = 0; i < 2502; ++i) Curve[3][i] = 5;
  clr_wave_buf(3);
  EXPECT_EQ(Curve[3][0], 0);
  EXPECT_EQ(Curve[3][2499], 0);
  EXPECT_EQ(Curve[3][2500], 5);
  EXPECT_EQ(Curve[3][2501], 5);
}

// A flagged byte still takes its position: the block stays aligned and nothing of it is
// left for the next reply.
TEST_F(Waveform, AReceiveErrorInsideTheBlockKeepsItAligned) {
  std::string b = pattern_block();
  // Byte 500 of the block comes with a parity error.
  serial().set_responder([&](testing_pc::ScriptedSerial& s, const std::string& line) {
    if (line != "CURV?\r") return;
    uint64_t t0 = s.last_sent_end_ns() + kMs + kByteNs;
    for (size_t i = 0; i < b.size(); ++i) {
      pc::RxChar c;
      c.value = static_cast<uint8_t>(b[i]);
      c.parity_error = i == 500;
      s.add_char(c, t0 + i * kByteNs);
    }
  });
  read_wave(0);
  for (int k = 0; k < kRecordPoints; ++k) ASSERT_EQ(Curve[0][k], pattern_sample(k)) << k;
  EXPECT_EQ(Curve[0][2500], 13);
  EXPECT_TRUE(ends_with(Msg1s, " Rx Err!"));
  EXPECT_EQ(serial().pending(), 0u);
  EXPECT_EQ(inportb(0x3FD) & 0x01, 0);
}

// The instrument sends 100 bytes, pauses, and sends the rest; a key pressed in the pause
// ends the transfer. Positions without a byte stay 0, the rest of the block is read away,
// the key is gone, and the next reply is read whole.
TEST_F(Waveform, AKeyCutsTheTransferShortAndTheRestOfTheBlockIsDiscarded) {
  std::string b = pattern_block();
  uint64_t first_end = 0;
  serial().set_responder([&](testing_pc::ScriptedSerial& s, const std::string& line) {
    if (line == "CURV?\r") {
      uint64_t t0 = s.last_sent_end_ns() + kMs + kByteNs;
      first_end = s.add_at(b.substr(0, 100), t0, kByteNs);
      s.add_at(b.substr(100), first_end + 20 * kMs, kByteNs);
    } else if (line == "SEL?\r") {
      s.reply(":SELECT:CH1 0;CH2 1;CH3 0;CH4 1\r");
    }
  });
  When in_pause(pc, [&] { return first_end != 0 && now() >= first_end + 5 * kMs; },
                [&] {
                  pc.keys().press('w');
                  pc.keys().press('x');
                });

  Curve[0][2500] = 99;
  uint64_t t0 = now();
  read_wave(0);
  EXPECT_TRUE(in_pause.done());
  EXPECT_NE(std::string(Msg2s).find("<0100>"), std::string::npos) << "[" << Msg2s << "]";
  EXPECT_TRUE(ends_with(Msg2s, "<CH1 read end.>"));
  for (int k = 0; k < 87; ++k) ASSERT_EQ(Curve[0][k], pattern_sample(k)) << k;
  for (int k = 87; k < kRecordPoints; ++k) ASSERT_EQ(Curve[0][k], 0) << k;
  EXPECT_EQ(Curve[0][2500], 0);
  EXPECT_FALSE(pc.keys().waiting());
  EXPECT_EQ(serial().pending(), 0u);
  // It waited out the rest of the block (1.3 s at 19200 baud) and two quiet ticks, no more.
  EXPECT_LT(now() - t0, 1500 * kMs + ticks_ns(4));

  EXPECT_EQ(read_sel_ch(), 0);
  EXPECT_EQ((std::vector<uint16_t>(TdsDispCH, TdsDispCH + 4)), (std::vector<uint16_t>{0, 1, 0, 1}));
}

TEST_F(Waveform, WithNothingSentTheTransferWaitsForAKey) {
  serial().set_silent(true);
  AtTime key(pc, now() + 2000 * kMs, [&] { pc.keys().press('k'); });
  read_wave(1);
  EXPECT_TRUE(key.done());
  EXPECT_TRUE(ends_with(Msg2s, "<0000> <CH2 read end.>")) << "[" << Msg2s << "]";
  EXPECT_FALSE(pc.keys().waiting());
}

TEST_F(Waveform, ReadCurveQueriesTimeBaseTriggerAndTheShownChannelsInOrder) {
  instrument(pattern_block());
  for (uint16_t ch = 0; ch < 4; ++ch) {
    TdsDispCH[ch] = 1;
    DispWave[ch] = ch % 2 == 0 ? 1 : 0;
  }
  read_curve();
  EXPECT_EQ(serial().lines(),
            (std::vector<std::string>{"HOR:MAI?\r", "TRIG:MAI:EDGE:SOU?\r", "TRIG:MAI:LEV?\r",
                                      "CH1?\r", "DAT:SOU CH1\r", "CURV?\r", "CH3?\r",
                                      "DAT:SOU CH3\r", "CURV?\r"}));
  EXPECT_EQ(Curve[2][10], pattern_sample(10));
  EXPECT_EQ(Curve[1][10], 0);
}

TEST_F(Waveform, ReadCurveSkipsAChannelTheInstrumentDoesNotShow) {
  instrument(pattern_block());
  TdsDispCH[0] = 1;
  DispWave[0] = 1;
  DispWave[1] = 1;   // shown here, but not on the instrument
  read_curve();
  EXPECT_EQ(DispWave[1], 0);
  for (const auto& l : serial().lines()) EXPECT_NE(l, "CH2?\r");
  EXPECT_EQ(serial().lines().back(), "CURV?\r");
}

}  // namespace
