// The bit-level line model: what a UART receiver at some settings makes of frames sent at
// others.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/uart_wire.h"

namespace {

using pc::LineSettings;
using pc::Parity;

std::vector<sim::Decoded> receive_all(const sim::Wire& w, const LineSettings& rx) {
  sim::WireReceiver r;
  std::vector<sim::Decoded> got;
  sim::Decoded d;
  while (r.next(w, rx, sim::kNever - 1, &d)) got.push_back(d);
  return got;
}

std::string values(const std::vector<sim::Decoded>& got) {
  std::string s;
  for (const sim::Decoded& d : got) s.push_back(static_cast<char>(d.ch.value));
  return s;
}

TEST(SimUartWire, EqualSettingsGiveEveryByteBackAtTheEndOfItsFrame) {
  const LineSettings lines[] = {{19200, 8, 1, Parity::None}, {300, 8, 1, Parity::Odd},
                                {9600, 7, 2, Parity::Even},  {4800, 8, 1, Parity::Mark},
                                {2400, 5, 1, Parity::Space}};
  for (const LineSettings& l : lines) {
    sim::Wire w;
    std::string bytes;
    for (int v = 0; v < 256; v += 7) bytes.push_back(static_cast<char>(v & ((1 << l.data_bits) - 1)));
    for (char c : bytes) w.send(static_cast<uint8_t>(c), l, 1000);  // back to back
    std::vector<sim::Decoded> got = receive_all(w, l);
    ASSERT_EQ(values(got), bytes) << l.baud;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_FALSE(got[i].ch.parity_error || got[i].ch.framing_error) << l.baud << " byte " << i;
      // The receiver checks one stop bit, so a character is complete half a stop bit early
      // with two stop bits; with one it ends with its frame.
      uint64_t frame_start = 1000 + i * sim::frame_ns(l);
      uint64_t one_stop = frame_start + sim::slot_offset_ns(l.baud, l.frame_bits() - (l.stop_bits - 1));
      EXPECT_EQ(got[i].done_ns, one_stop) << l.baud << " byte " << i;
    }
  }
}

TEST(SimUartWire, AReceiverAtHalfTheRateSeesOtherCharacters) {
  sim::Wire w;
  const LineSettings fast{19200, 8, 1, Parity::None};
  for (char c : std::string("SEL?\r")) w.send(static_cast<uint8_t>(c), fast, 0);
  std::vector<sim::Decoded> got = receive_all(w, LineSettings{9600, 8, 1, Parity::None});
  EXPECT_FALSE(got.empty());
  EXPECT_NE(values(got), "SEL?\r");
  EXPECT_LT(got.size(), 5u);
}

TEST(SimUartWire, ABreakIsOneNulWithAFramingError) {
  sim::Wire w;
  const LineSettings l{19200, 8, 1, Parity::None};
  w.begin_space(1000);
  w.end_space(1000 + 200000000);
  w.send('A', l, 1000 + 200000000);
  std::vector<sim::Decoded> got = receive_all(w, l);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].ch.value, 0);
  EXPECT_TRUE(got[0].ch.framing_error);
  EXPECT_EQ(got[1].ch.value, 'A');
  EXPECT_FALSE(got[1].ch.framing_error);
}

TEST(SimUartWire, ASpoiledFrameCostsOnlyItself) {
  for (Parity p : {Parity::None, Parity::Odd}) {
    const LineSettings l{19200, 8, 1, p};
    sim::Wire w;
    w.send('x', l, 0);
    w.send('y', l, 0, true);
    w.send('z', l, 0);
    std::vector<sim::Decoded> got = receive_all(w, l);
    ASSERT_EQ(values(got), "xyz");
    EXPECT_EQ(got[1].ch.parity_error, p != Parity::None);
    EXPECT_EQ(got[1].ch.framing_error, p == Parity::None);
    EXPECT_FALSE(got[0].ch.parity_error || got[0].ch.framing_error);
    EXPECT_FALSE(got[2].ch.parity_error || got[2].ch.framing_error);
  }
}

TEST(SimUartWire, NothingIsDecodedBeforeItsFrameIsKnown) {
  sim::Wire w;
  const LineSettings l{19200, 8, 1, Parity::None};
  w.send('Q', l, 0);
  sim::WireReceiver r;
  sim::Decoded d;
  EXPECT_FALSE(r.next(w, l, sim::frame_ns(l) - 1, &d));
  EXPECT_TRUE(r.next(w, l, sim::frame_ns(l), &d));
  EXPECT_EQ(d.ch.value, 'Q');
  // Frames taken back before they start are never seen.
  w.send('R', l, 10 * sim::frame_ns(l));
  EXPECT_EQ(w.cancel_from(2 * sim::frame_ns(l)), 1u);
  EXPECT_FALSE(r.next(w, l, sim::kNever - 1, &d));
}

}  // namespace
