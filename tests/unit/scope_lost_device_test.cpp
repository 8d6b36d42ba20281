// A device lost in the middle of a reply or a block: the receivers end with their failure,
// nothing of the loss is taken for data, and a read after the loss changes no record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scope/scope.h"
#include "support/link_fixture.h"

namespace {

using testing_link::ends_with;
using testing_link::kMs;
using testing_link::LinkTest;
using testing_link::When;

const std::string kLost = " Lost /dev/ttyUSB0: Input/output error";

std::string pattern_block() {
  std::string b = "#42500";
  b.resize(13, ' ');
  for (int k = 0; k < kRecordPoints; ++k) b.push_back(static_cast<char>(k % 50 - 25));
  b.push_back('\r');
  return b;
}

// The instrument answers the query `cut_query` with the first `cut_at` bytes of its reply and
// is then lost (once those bytes have all come in); every other query gets a whole reply.
class LostDevice : public LinkTest {
 protected:
  void instrument(const std::string& cut_query, size_t cut_at) {
    serial().set_responder([=](testing_pc::ScriptedSerial& s, const std::string& line) {
      std::string r;
      if (line == "SEL?\r") r = ":SELECT:CH1 1;CH2 0;CH3 0;CH4 0\r";
      else if (line == "CH1?\r")
        r = ":CH1:PROBE 1.0E1;SCALE 5.0E-1;POSITION 2.5E0;COUPLING AC;BANDWIDTH ON;INVERT ON\r";
      else if (line == "HOR:MAI?\r") r = ":HORIZONTAL:MAIN:SCALE 1.0E-3;POSITION 0.0E0\r";
      else if (line == "TRIG:MAI:EDGE:SOU?\r") r = ":TRIGGER:MAIN:EDGE:SOURCE CH1\r";
      else if (line == "TRIG:MAI:LEV?\r") r = ":TRIGGER:MAIN:LEVEL 2.0E-1\r";
      else if (line == "CURV?\r") r = pattern_block();
      else return;
      if (line == cut_query) {
        r.resize(cut_at);
        cut_sent_ = true;
      }
      s.reply(r);
    });
  }
  // Settings as an earlier read left them, distinct from every reply above.
  void earlier_read() {
    TdsDispCH[0] = 1;
    DispWave[0] = 1;
    Probe[0] = 1;
    VScale[0] = 1000;
    GndPosi[0] = -25;
    Coupling[0] = 0;
    Bandwidth[0] = 0;
    Invert[0] = 0;
    TrigCH = 2;
    std::snprintf(TimeScale, sizeof TimeScale, "5.0E-4");
    std::snprintf(TrigLevel, sizeof TrigLevel, "1.0E0\r");
    for (int k = 0; k < kRecordPoints; ++k) Curve[0][k] = static_cast<int16_t>(k % 7);
    CurvePoints[0] = kRecordPoints;
  }
  std::vector<int> settings() const {
    return {TdsDispCH[0], Probe[0], static_cast<int>(VScale[0]), GndPosi[0], Coupling[0],
            Bandwidth[0], Invert[0], TrigCH, TimeScale[0], TimeScale[4], TrigLevel[0]};
  }
  std::vector<int16_t> record() const { return {Curve[0], Curve[0] + kRecordPoints}; }

  bool cut_sent_ = false;
  When loss{pc, [this] { return cut_sent_ && serial().pending() == 0; },
            [this] { serial().fail_now(kLost); }};
};

// Each reader, its reply cut by the loss: it returns its failure and keeps what it had (the
// CH1? reply cut after "SCALE 5.0E-" would have read 5 V/div as 500000). The line is still
// gone at the next query, which ends the same way, at once.
struct CutReply {
  const char* name;
  const char* query;
  size_t cut_at;
  uint16_t (*reader)();
};

class LostReply : public LostDevice, public ::testing::WithParamInterface<CutReply> {};

TEST_P(LostReply, IsAFailureAndChangesNothing) {
  const CutReply& c = GetParam();
  earlier_read();
  TdsDispCH[0] = 0;   // SEL? would set it to 1
  instrument(c.query, c.cut_at);
  const std::vector<int> before = settings();
  EXPECT_EQ(c.reader(), 1);
  EXPECT_TRUE(loss.done());
  EXPECT_EQ(settings(), before);
  EXPECT_EQ(RxLost, 1);
  EXPECT_TRUE(ends_with(Msg1s, " Rx Err!"));
  EXPECT_EQ(c.reader(), 1);
  EXPECT_EQ(settings(), before);
}

INSTANTIATE_TEST_SUITE_P(
    EachReader, LostReply,
    ::testing::Values(CutReply{"Channel", "CH1?\r", 30, [] { return read_ch_condition(0); }},
                      CutReply{"Selection", "SEL?\r", 14, [] { return read_sel_ch(); }},
                      CutReply{"TimeBase", "HOR:MAI?\r", 25, [] { return read_horizontal(); }},
                      CutReply{"TriggerSource", "TRIG:MAI:EDGE:SOU?\r", 28, [] { return read_trig_ch(); }},
                      CutReply{"TriggerLevel", "TRIG:MAI:LEV?\r", 22, [] { return read_trig_level(); }}),
    [](const ::testing::TestParamInfo<CutReply>& i) { return std::string(i.param.name); });

// The timed receiver (the detection's) fails on the loss as on a time-out.
TEST_F(LostDevice, TheTimedReceiverFailsOnTheLoss) {
  serial().fail_now(kLost);
  EXPECT_EQ(rcv_tds_dat_t(), 1);
  EXPECT_EQ(RxLost, 1);
  EXPECT_TRUE(ends_with(Msg0s, " Rx Err!"));
}

// A block cut after 986 samples: it counts the 986 that came, nothing of level 13 takes a
// position, and the transfer ends without a key. A full refresh after the loss (W) changes
// no record and no setting.
TEST_F(LostDevice, ABlockCutByTheLossCountsTheSamplesThatCameAndALaterReadChangesNothing) {
  earlier_read();
  instrument("CURV?\r", 13 + 986);
  EXPECT_EQ(read_wave(0), 0);
  EXPECT_TRUE(loss.done());
  EXPECT_EQ(CurvePoints[0], 986);
  const std::string b = pattern_block();
  for (int k = 0; k < 986; ++k) ASSERT_EQ(Curve[0][k], static_cast<int8_t>(b[13 + k])) << k;
  for (int k = 986; k < kRecordPoints; ++k) ASSERT_EQ(Curve[0][k], 0) << k;
  EXPECT_EQ(RxLost, 1);
  EXPECT_FALSE(pc.keys().waiting());

  const std::vector<int> settings_before = settings();
  const std::vector<int16_t> record_before = record();
  read_sel_ch();
  read_curve();
  EXPECT_EQ(settings(), settings_before);
  EXPECT_EQ(record(), record_before);
  EXPECT_EQ(CurvePoints[0], 986);
}

// A live line's receive error is still a character that came: the untimed receiver reports
// it and goes on, and the line is whole.
TEST_F(LostDevice, AReceiveErrorOnALiveLineIsNoLoss) {
  pc::RxChar c;
  c.value = 'A';
  c.parity_error = true;
  serial().add_char(c, now() + kMs);
  serial().add("B\r", 2 * kMs);
  EXPECT_EQ(rcv_tds_dat(), 0);
  EXPECT_STREQ(RxBuf, "AB\r");
  EXPECT_EQ(RxLost, 0);
}

// Once the device is back, a reply comes in whole and the loss is over.
TEST_F(LostDevice, TheLossEndsWithTheFirstReplyThatComesInWhole) {
  serial().fail_now(kLost);
  EXPECT_EQ(rcv_tds_dat(), 1);
  EXPECT_EQ(RxLost, 1);
  pc.clock().advance(1000 * kMs);
  instrument("", 0);
  EXPECT_EQ(read_trig_level(), 0);   // the command's write finds the device again
  EXPECT_STREQ(TrigLevel, "2.0E-1\r");
  EXPECT_EQ(RxLost, 0);
}

}  // namespace
