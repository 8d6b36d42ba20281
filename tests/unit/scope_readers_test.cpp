// The settings readers against a scripted instrument: the query each sends, the echo of the
// reply on message line 2, what each stores, what a missing keyword or a key press leaves,
// and replies longer than the readers' texts.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "scope/scope.h"
#include "support/link_fixture.h"

namespace {

using testing_link::ends_with;
using testing_link::kMs;
using testing_link::LinkTest;

// An instrument that answers each query with a fixed reply; other lines get none.
class Readers : public LinkTest {
 protected:
  // The lookup runs when a query line has been sent and uses the whole line with its CR, so a key
  // without "\r" would never match. It happens afresh for each query, which lets a test change a
  // reply between two reads.
  Readers() {
    serial().set_responder([this](testing_pc::ScriptedSerial& s, const std::string& line) {
      auto it = replies_.find(line);
      if (it != replies_.end()) s.reply(it->second);
    });
  }
  // A second call with the same query replaces the earlier reply; the table tests below rely on
  // this in their loops.
  void answer(const std::string& query, const std::string& reply) { replies_[query] = reply; }

  std::map<std::string, std::string> replies_;
};

TEST_F(Readers, SelChSetsTheDisplayedChannels) {
  answer("SEL?\r", ":SELECT:CH1 1;CH2 0;CH3 1;CH4 0;MATH 0;REFA 0;REFB 0\r");
  EXPECT_EQ(read_sel_ch(), 0);
  EXPECT_EQ(serial().lines(), std::vector<std::string>{"SEL?\r"});
  EXPECT_EQ((std::vector<uint16_t>(TdsDispCH, TdsDispCH + 4)), (std::vector<uint16_t>{1, 0, 1, 0}));
  EXPECT_TRUE(ends_with(Msg2s, "CH4 0;MATH 0;REFA 0;REFB 0\r"));
}

TEST_F(Readers, SelChLooksOnlyAtTheFirst79CharactersAndLeavesMissingChannels) {
  // CH4 starts behind 26 characters of channel fields and 100 of filler, well past the 79 that are
  // searched. The 5 is neither 0 nor 1, so a flag stored by mistake would show.
  TdsDispCH[3] = 5;
  std::string reply = ":SELECT:CH1 1;CH2 1;CH3 1;" + std::string(100, 'x') + ";CH4 0\r";
  answer("SEL?\r", reply);
  EXPECT_EQ(read_sel_ch(), 0);
  EXPECT_EQ((std::vector<uint16_t>(TdsDispCH, TdsDispCH + 4)), (std::vector<uint16_t>{1, 1, 1, 5}));
  // line 2 takes 64 characters of the 79-character copy
  EXPECT_TRUE(ends_with(Msg2s, reply.substr(0, 64)));
}

TEST_F(Readers, ChConditionParsesEveryField) {
  answer("CH2?\r",
         ":CH2:PROBE 1.0E1;CURRENTPROBE 1.0E1;SCALE 2.0E-3;POSITION -3.0E0;COUPLING AC;"
         "BANDWIDTH ON;INVERT OFF\r");
  EXPECT_EQ(read_ch_condition(1), 0);
  EXPECT_EQ(serial().lines(), std::vector<std::string>{"CH2?\r"});
  EXPECT_EQ(Probe[1], 10);
  // 2.0E-3 V is 200 units of 10 uV.
  EXPECT_EQ(VScale[1], 200u);
  // Positions are kept in 25ths of a division: -3.0 * 25 = -75.
  EXPECT_EQ(GndPosi[1], -75);
  EXPECT_EQ(Coupling[1], 1);
  EXPECT_EQ(Bandwidth[1], 1);
  EXPECT_EQ(Invert[1], 0);
  EXPECT_EQ(Probe[0], 0);   // other channels untouched
}

TEST_F(Readers, ChConditionReadsTheOlderFirmwaresProbeForm) {
  answer("CH1?\r", ":CH1:PROBE 100;SCALE 5.0E0;POSITION 1.02E0;COUPLING GND;BANDWIDTH OFF;"
                   "INVERT ON\r");
  read_ch_condition(0);
  EXPECT_EQ(Probe[0], 100);
  EXPECT_EQ(VScale[0], 500000u);
  // 1.02 * 25 = 25.5, and the fraction is dropped.
  EXPECT_EQ(GndPosi[0], 25);
  EXPECT_EQ(Coupling[0], 2);
  EXPECT_EQ(Bandwidth[0], 0);
  EXPECT_EQ(Invert[0], 1);
}

// The echo comes in two pieces of 60 characters; the second is taken from the buffer as it
// stands, so behind a short reply it shows what an earlier, longer reply left there.
TEST_F(Readers, ChConditionEchoesTwoPiecesTheSecondFromBehindAShortReply) {
  // The second piece starts at offset 60, while the reply with its CR fills only 27 bytes, so that
  // piece must be all Z. The fill has to reach at least offset 119 for this.
  std::memset(RxBuf, 'Z', 200);
  std::string reply = ":CH1:PROBE 10;SCALE 2.0E-3\r";
  answer("CH1?\r", reply);
  read_ch_condition(0);
  // The last 20 characters of the reply and the 60 Zs make up 80 characters of the line.
  EXPECT_TRUE(ends_with(Msg2s, reply.substr(reply.size() - 20) + std::string(60, 'Z')))
      << "[" << Msg2s << "]";
}

TEST_F(Readers, ChConditionLeavesWhatTheReplyDoesNotName) {
  // The starting values differ from what an empty text converts to, so a reader that stored a
  // default for a missing keyword would be caught.
  Probe[0] = 100;
  Coupling[0] = 3;
  Bandwidth[0] = 2;
  Invert[0] = 2;
  GndPosi[0] = -25;
  answer("CH1?\r", ":CH1:SCALE 5.0E-1\r");
  EXPECT_EQ(read_ch_condition(0), 0);
  EXPECT_EQ(VScale[0], 50000u);
  EXPECT_EQ(Probe[0], 100);
  EXPECT_EQ(GndPosi[0], -25);
  EXPECT_EQ(Coupling[0], 3);
  EXPECT_EQ(Bandwidth[0], 2);
  EXPECT_EQ(Invert[0], 2);
}

TEST_F(Readers, HorizontalStoresTheTextsAndTheTriggerPoint) {
  answer("HOR:MAI?\r", ":HORIZONTAL:MAIN:SCALE 5.0E-4;POSITION 1.0E-3\r");
  EXPECT_EQ(read_horizontal(), 0);
  EXPECT_EQ(serial().lines(), std::vector<std::string>{"HOR:MAI?\r"});
  EXPECT_STREQ(TimeScale, "5.0E-4");
  // The scale ends at its semicolon, but the position is the last field and keeps the CR.
  EXPECT_STREQ(MainPosi, "1.0E-3\r");
  // A division has 250 points, so 5.0E-4 s per division is 2 us a point. The position of 1.0E-3 s
  // is 500 points, and 1250 - 500 = 750.
  EXPECT_EQ(TrigPoint, 750);
  EXPECT_TRUE(ends_with(Msg2s, ":HORIZONTAL:MAIN:SCALE 5.0E-4;POSITION 1.0E-3\r"));
}

TEST_F(Readers, HorizontalCutsLongTextsButKeepsTheTriggerPointsMeaning) {
  struct Case {
    const char* reply;
    const char* scale;
    const char* posi;
    uint16_t point;
  };
  // Each text keeps at most 9 characters. In the third row that cuts off both exponents, yet the
  // point stays 750, so it must come from the uncut reply. A scale of zero gives the middle, 1250.
  // The order of the rows matters: the last one has no position and uses the one left by the row
  // before.
  const Case cases[] = {
      {":HORIZONTAL:MAIN:SCALE 2.5E-6;POSITION -2.50E-6\r", "2.5E-6", "-2.50E-6\r", 1500},
      {":HORIZONTAL:MAIN:SCALE 5.000E-4;POSITION 1.0000E-3\r", "5.000E-4", "1.0000E-3", 750},
      {":HORIZONTAL:MAIN:SCALE 5.00000000E-4;POSITION 1.000000000E-3\r", "5.0000000", "1.0000000",
       750},
      {":HORIZONTAL:MAIN:SCALE 0.0E0;POSITION 1.0E-3\r", "0.0E0", "1.0E-3\r", 1250},
      {":HORIZONTAL:MAIN:SCALE 5.0E-4\r", "5.0E-4", "1.0E-3\r", 750},   // position kept
  };
  for (const Case& c : cases) {
    answer("HOR:MAI?\r", c.reply);
    EXPECT_EQ(read_horizontal(), 0) << c.reply;
    EXPECT_STREQ(TimeScale, c.scale) << c.reply;
    EXPECT_STREQ(MainPosi, c.posi) << c.reply;
    EXPECT_EQ(TrigPoint, c.point) << c.reply;
  }
}

TEST_F(Readers, TrigChMapsTheSource) {
  // CH7 and VIDEO name no known source and give 7, the same value that marks a source not read.
  const std::pair<const char*, uint16_t> cases[] = {
      {"CH2", 1}, {"EXT", 4}, {"EXT5", 5}, {"LINE", 6}, {"CH7", 7}, {"VIDEO", 7}};
  for (const auto& c : cases) {
    answer("TRIG:MAI:EDGE:SOU?\r", std::string(":TRIGGER:MAIN:EDGE:SOURCE ") + c.first + "\r");
    EXPECT_EQ(read_trig_ch(), 0);
    EXPECT_EQ(TrigCH, c.second) << c.first;
  }
}

TEST_F(Readers, TrigLevelKeepsTheTextWithItsCr) {
  answer("TRIG:MAI:LEV?\r", ":TRIGGER:MAIN:LEVEL 2.0E-1\r");
  EXPECT_EQ(read_trig_level(), 0);
  // Comparing 8 bytes checks the zero behind the CR as well.
  EXPECT_EQ(std::string(TrigLevel, 8), std::string("2.0E-1\r\0", 8));
  answer("TRIG:MAI:LEV?\r", ":TRIGGER:MAIN:LEVEL 1.23456789E-1\r");
  read_trig_level();
  // Nine characters fit in front of the zero, so the exponent and the CR are lost here.
  EXPECT_STREQ(TrigLevel, "1.2345678");
}

// A key while the reply is awaited abandons the query: nothing is stored, except that the
// trigger source has already been marked not read.
TEST_F(Readers, AKeyAbandonsTheQueryAndLeavesTheState) {
  struct Case {
    const char* name;
    // One pointer type serves all readers; the lambda without captures supplies the channel that
    // read_ch_condition needs.
    uint16_t (*read)();
  };
  const Case cases[] = {
      {"sel", read_sel_ch},
      {"ch", [] { return read_ch_condition(2); }},
      {"hor", read_horizontal},
      {"trig_ch", read_trig_ch},
      {"trig_level", read_trig_level},
  };
  for (const Case& c : cases) {
    TdsDispCH[0] = 9;
    Probe[2] = 9;
    TrigPoint = 9;
    TrigCH = 2;
    std::strcpy(TrigLevel, "9");
    clr_msg3();
    pc.keys().press('q');
    EXPECT_EQ(c.read(), 1) << c.name;
    EXPECT_EQ(std::string(Msg3s), "Stop by Key !") << c.name;
    EXPECT_FALSE(pc.keys().waiting()) << c.name;
    EXPECT_EQ(TdsDispCH[0], 9) << c.name;
    EXPECT_EQ(Probe[2], 9) << c.name;
    EXPECT_EQ(TrigPoint, 9) << c.name;
    EXPECT_STREQ(TrigLevel, "9") << c.name;
    EXPECT_EQ(TrigCH, c.read == read_trig_ch ? 7 : 2) << c.name;
  }
}

TEST_F(Readers, RepliesThatFitNoFormLeaveBuffersWhole) {
  // With four such numbers the CH1 reply is 2040 characters long, which still fits into RxBuf, so
  // the conversions see all of it.
  const std::string big(500, '9');
  answer("CH1?\r", ":CH1:PROBE " + big + ";SCALE " + big + "E" + big + ";POSITION -" + big +
                       ";COUPLING\r");
  answer("HOR:MAI?\r", ":HORIZONTAL:MAIN:SCALE 5.0E-4" + big + ";POSITION " + big + "\r");
  answer("TRIG:MAI:EDGE:SOU?\r", ":TRIGGER:MAIN:EDGE:SOURCE C");
  answer("TRIG:MAI:LEV?\r", ":TRIGGER:MAIN:LEVEL\r");
  EXPECT_EQ(read_ch_condition(0), 0);
  // Numbers too large for their type are held at its limit instead of wrapping round.
  EXPECT_EQ(Probe[0], 65535);
  EXPECT_EQ(VScale[0], 4294967295u);
  EXPECT_EQ(GndPosi[0], -32768);
  // The CR counts as the separator after COUPLING, which leaves an empty text, and that converts
  // to 2.
  EXPECT_EQ(Coupling[0], 2);
  EXPECT_EQ(read_horizontal(), 0);
  EXPECT_EQ(std::strlen(TimeScale), 9u);
  EXPECT_EQ(std::strlen(MainPosi), 9u);
  // 9999 stands for a trigger point outside the range that can be given.
  EXPECT_EQ(TrigPoint, 9999);
  // The receiver takes a line as complete at its CR. A lone C names no channel and so gives 7.
  answer("TRIG:MAI:EDGE:SOU?\r", ":TRIGGER:MAIN:EDGE:SOURCE C\r");
  EXPECT_EQ(read_trig_ch(), 0);
  EXPECT_EQ(TrigCH, 7);
  EXPECT_EQ(read_trig_level(), 0);
  EXPECT_STREQ(TrigLevel, "");   // the CR was the separator
}

}  // namespace
