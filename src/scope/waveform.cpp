// Waveform transfer: the counted 2514-byte block (13 header bytes, 2500 signed samples, the
// terminator) into RxBuf and from there into Curve, and the full refresh that reads the
// settings and the record of every channel shown.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "state/viewer_state.h"
#include "display/display.h"
#include "link/link.h"
#include "scope/scope.h"

namespace {

constexpr int kHeaderBytes = 13;
// After a transfer cut short, what the instrument still sends of the block is read away
// until the line has been quiet for more than this many ticks...
constexpr uint32_t kQuietTicks = 2;
// ...but never more bytes than this, so that a sender that does not stop cannot hold it.
constexpr int kMaxDrainBytes = 2 * kBlockBytes;
// A whole block ends with the line's terminator.
constexpr char kTerminator = '\r';

// Bytes of the block that the last rcv_wave_dat took before a key or a lost device ended
// it, and whether the loss did.
int BlockBytesIn = 0;
bool BlockLost = false;

void drain_rest_of_block() {
  uint32_t last = *Count55mS;
  int taken = 0;
  while (taken < kMaxDrainBytes) {
    if (inportb(ComBaseAdr + kUartLsr) & kLsrDataReady) {
      inportb(ComBaseAdr + kUartData);
      ++taken;
      last = *Count55mS;
    } else if (ticks_since(last) > kQuietTicks) {
      break;
    }
  }
}

}  // namespace

// A key pressed while a byte is awaited ends the transfer: the positions for which no byte
// came are set to 0 and the rest of the block is drained, so that it does not stand in front
// of the next reply. A byte flagged with a receive error still takes its position, so the
// block stays aligned. A block whose last byte is not the terminator did not frame (the
// instrument started it again, or sent another count): what it still sends is drained too.
// A whole, framed block is followed by no drain, so its traffic is the block alone. A lost
// device ends the transfer at the first byte that did not come, which no position takes.
void rcv_wave_dat() {
  int i = 0;
  bool lost = false;
  for (; i < kBlockBytes; ++i) {
    bool cut = false;
    uint8_t lsr;
    while (!((lsr = inportb(ComBaseAdr + kUartLsr)) & kLsrDataReady)) {
      if (kbhit()) {
        char mark[16];
        std::snprintf(mark, sizeof mark, "<%04d>", i);
        disp_msg2(mark);
        cut = true;
        break;
      }
    }
    if (cut) break;
    if (line_errors(lsr) != 0) {
      disp_msg1c(" Rx Err!", ErrColor);
      if (com_lost(ComBaseAdr)) {   // the device is gone: this byte never came
        lost = true;
        break;
      }
    }
    RxBuf[i] = static_cast<char>(inportb(ComBaseAdr + kUartData));
  }
  BlockBytesIn = i;
  BlockLost = lost;
  if (BlockLost) {
    RxLost = 1;
    ++RxLostCount;
    std::memset(RxBuf + i, 0, kBlockBytes - i);   // nothing to drain from a line that is gone
  } else if (i < kBlockBytes) {
    std::memset(RxBuf + i, 0, kBlockBytes - i);
    drain_rest_of_block();
  } else {
    RxLost = 0;
    if (RxBuf[kBlockBytes - 1] != kTerminator) drain_rest_of_block();
  }
  while (kbhit()) getch();
}

// A block that the loss of the device ended before its first sample brought nothing: the
// channel keeps the record it had. Otherwise the record is rewritten, counting only the
// samples that came.
uint16_t read_wave(uint16_t ch) {
  if (ch > 3) return 0;
  req_sel_ch(ch);
  req_wave();
  rcv_wave_dat();
  const bool keep = BlockLost && BlockBytesIn <= kHeaderBytes;
  if (!keep) {
    clr_wave_buf(ch);
    CurvePoints[ch] = static_cast<uint16_t>(
        BlockBytesIn <= kHeaderBytes ? 0 : std::min(BlockBytesIn - kHeaderBytes, kRecordPoints));
  }
  disp_msg2(" ");
  for (int i = 0; i < kBlockBytes; ++i) {
    signed char b = static_cast<signed char>(RxBuf[i]);
    if (i < kHeaderBytes) {
      char one[2];
      std::snprintf(one, sizeof one, "%c", b);
      disp_msg2(one);
    } else if (!keep) {
      Curve[ch][i - kHeaderBytes] = b;
    }
  }
  char end[20];
  std::snprintf(end, sizeof end, "<CH%d read end.>", ch + 1);
  disp_msg2(end);
  return 0;
}

void read_curve() {
  check_ch_disp();
  read_horizontal();
  read_trig_ch();
  read_trig_level();
  for (uint16_t ch = 0; ch < 4; ++ch) {
    if (DispWave[ch] == 1) {
      read_ch_condition(ch);
      read_wave(ch);
    }
  }
}
