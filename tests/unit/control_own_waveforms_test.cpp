// The instrument's own waveforms on the host's side: the preamble taken apart in the words
// the instrument may use, a block that does not fit its preamble, a saved record's scaling
// as the preamble sent with it, and the check of what a memory gave back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/commands.h"
#include "control/own_waveforms.h"
#include "control/waveform_preamble.h"
#include "sim/instrument.h"
#include "support/sim_pc_end.h"

namespace {

using control::WaveformScaling;

TEST(ControlOwnWaveforms, PreamblesInLongAndShortWordsAndOnesThatCannotBeUsed) {
  WaveformScaling s;
  std::string why;
  ASSERT_TRUE(control::parse_waveform_preamble(
      ":WFMPRE:BYT_NR 1;BIT_NR 8;ENCDG BIN;BN_FMT RI;BYT_OR MSB;NR_PT 2500;WFID \"Ch2; odd, "
      "text\";PT_FMT Y;XINCR 2.0E-6;PT_OFF 0;XZERO -2.5E-3;XUNIT \"s\";YMULT 2.0E-2;YZERO 0.0E0;"
      "YOFF 5.0E0;YUNIT \"Volts\"",
      &s, &why)) << why;
  EXPECT_EQ(s.points, 2500u);
  EXPECT_EQ(s.wfid, "Ch2; odd, text");
  EXPECT_DOUBLE_EQ(s.ymult, 0.02);
  EXPECT_DOUBLE_EQ(s.yoff, 5.0);
  EXPECT_DOUBLE_EQ(control::value_of_level(s, 30), 0.5);
  ASSERT_TRUE(control::parse_waveform_preamble(
      ":WFMP:NR_P 1024;PT_F Y;XIN 2.44E2;XZE 0.0E0;XUN \"Hz\";YMU 4.0E-1;YZE 0.0E0;YOF 0.0E0;"
      "YUN \"dB\";BN_F RP;BYT_N 2", &s, &why)) << why;
  EXPECT_EQ(s.points, 1024u);
  EXPECT_EQ(s.yunit, "dB");
  EXPECT_TRUE(s.positive);
  EXPECT_EQ(s.width, 2u);
  for (const char* bad : {":WFMPRE:NR_PT 2500;XINCR 2.0E-6;XZERO 0;YOFF 0;YZERO 0",
                          ":WFMPRE:NR_PT 2500;XINCR 2.0E-6;XZERO 0;YMULT x;YOFF 0;YZERO 0",
                          ":WFMPRE:NR_PT 0;XINCR 2.0E-6;XZERO 0;YMULT 1;YOFF 0;YZERO 0", ""})
    EXPECT_FALSE(control::parse_waveform_preamble(bad, &s, &why)) << bad;
}

TEST(ControlOwnWaveforms, ABlockThatDoesNotFitItsPreambleGivesNoLevels) {
  WaveformScaling s;
  s.points = 4;
  std::vector<int16_t> levels;
  std::string why;
  EXPECT_FALSE(control::block_levels(std::string("\x01\x02\x03", 3), s, &levels, &why));
  EXPECT_NE(why.find("3 points"), std::string::npos) << why;
  s.positive = true;
  ASSERT_TRUE(control::block_levels(std::string("\x00\x80\xff\x81", 4), s, &levels, &why));
  EXPECT_EQ(levels, (std::vector<int16_t>{-128, 0, 127, 1}));
}

TEST(ControlOwnWaveforms, ASavedRecordStoredInTheSimulatedInstrumentComesBackAsSent) {
  records::ChannelRecord r;
  r.channel = 1;
  r.vscale = 50000;   // 0.5 V a division
  r.position = "2.0E-1";
  r.gnd_posi = 5;
  r.time_scale = "5.0E-4";
  r.main_posi = "0.0E0";
  for (int i = 0; i < 2500; ++i) r.levels.push_back(int16_t((i * 13) % 256 - 128));
  WaveformScaling s;
  std::string why;
  ASSERT_TRUE(control::scaling_of_record(r, &s, &why)) << why;
  EXPECT_DOUBLE_EQ(s.ymult, 0.02);
  EXPECT_DOUBLE_EQ(s.yoff, 5.0);
  EXPECT_DOUBLE_EQ(s.xzero, -2.5e-3);

  testing_sim::PcEnd pc(sim::Scenario{});
  pc.send(control::store_waveform(control::OwnSource::RefB, s, r.levels) + "\r");
  const std::string pre = pc.reply_to(control::own_preamble_query(control::OwnSource::RefB) + "\r");
  control::OwnWaveform back;
  ASSERT_TRUE(control::parse_waveform_preamble(pre, &back.scaling, &why)) << why << pre;
  const std::string curve = pc.reply_to("CURV?\r", 2000 * testing_sim::kMs);
  const size_t hash = curve.find('#');
  ASSERT_NE(hash, std::string::npos);
  ASSERT_TRUE(control::block_levels(curve.substr(hash + 6, 2500), back.scaling, &back.levels, &why)) << why;
  EXPECT_TRUE(control::same_waveform(s, r.levels, back, &why)) << why;
  // One point off by a level is not what was sent.
  back.levels[7] += 1;
  EXPECT_FALSE(control::same_waveform(s, r.levels, back, &why));
  EXPECT_NE(why.find("point 8"), std::string::npos) << why;
  // A record that is not whole is not sent.
  r.points = 1200;
  EXPECT_FALSE(control::scaling_of_record(r, &s, &why));
}

}  // namespace
