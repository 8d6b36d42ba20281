// The simulated instrument's math trace and reference memories: their sources, preambles
// and curves, an empty memory, and a waveform sent to a memory with its preamble and block.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sim/instrument.h"
#include "sim/references.h"
#include "support/sim_pc_end.h"

namespace {

using sim::Scenario;
using testing_sim::PcEnd;
using testing_sim::kMs;

// The block's bytes of a ":CURVE #42500..." answer (empty when it is none).
std::string block_of(const std::string& answer) {
  const size_t hash = answer.find('#');
  if (hash == std::string::npos || hash + 2 > answer.size()) return "";
  const size_t digits = size_t(answer[hash + 1] - '0');
  const size_t length = std::stoul(answer.substr(hash + 2, digits));
  return answer.substr(hash + 2 + digits, length);
}

Scenario with(std::initializer_list<const char*> keys) {
  Scenario s;
  for (const char* k : keys) sim::apply_override(s, k);
  return s;
}

TEST(SimReferences, AMemoryFilledAtPowerOnHasItsChannelsScalingAndRecord) {
  Scenario s = with({"refa.from=ch2", "ch2.scale=0.5", "ch2.position=0.2"});
  PcEnd pc(s);
  const std::string pre = pc.reply_to("DAT:SOU REFA;:WFMPRE?\r");
  EXPECT_NE(pre.find(":WFMPRE:BYT_NR 1;BIT_NR 8;ENCDG BIN;BN_FMT RI;BYT_OR MSB;NR_PT 2500;"), std::string::npos) << pre;
  EXPECT_NE(pre.find("YMULT 2.0E-2;YZERO 0.0E0;YOFF 5.0E0;YUNIT \"Volts\""), std::string::npos) << pre;
  EXPECT_EQ(pc.reply_to("DAT:SOU?\r"), ":DATA:SOURCE REFA\r");
  const std::string block = block_of(pc.reply_to("CURV?\r", 2000 * kMs));
  const sim::Record r = sim::SignalGenerator(s).record(1, 1);
  ASSERT_EQ(block.size(), 2500u);
  EXPECT_EQ(block, std::string(reinterpret_cast<const char*>(r.data()), r.size()));
  // Part of it, as DATa:STARt and DATa:STOP name.
  EXPECT_EQ(block_of(pc.reply_to("DAT:STAR 11;STOP 20;:CURV?\r")), block.substr(10, 10));
}

TEST(SimReferences, AnEmptyMemoryAnswersNothingAndSaysWhy) {
  PcEnd pc(Scenario{});
  for (const char* q : {"DAT:SOU REFB;:WFMPRE?\r", "WFMPRE:YMULT?\r", "CURV?\r", "WFMPRE:REFC:NR_PT?\r"})
    EXPECT_EQ(pc.reply_to(q), "") << q;
  EXPECT_EQ(pc.reply_to("EVMSG?\r"), ":EVMSG 2244,\"Source waveform is not active\"\r");
  // It cannot be shown either.
  pc.reply_to("SEL:REFB ON\r");
  EXPECT_NE(pc.reply_to("SEL?\r").find("REFB 0"), std::string::npos);
}

TEST(SimReferences, MathIsReadOnlyWhileShownWithItsDefinitionAndScale) {
  Scenario s = with({"math.define=CH1-CH2", "ch1.scale=1", "ch2.scale=1"});
  PcEnd pc(s);
  EXPECT_EQ(pc.reply_to("DAT:SOU MATH;:WFMPRE?\r"), "");
  pc.reply_to("SEL:MATH ON\r");
  EXPECT_NE(pc.reply_to("SEL?\r").find("MATH 1"), std::string::npos);
  EXPECT_EQ(pc.reply_to("MATH:DEFINE?\r"), ":MATH:DEFINE \"CH1-CH2\"\r");
  const std::string pre = pc.reply_to("WFMPRE?\r");
  EXPECT_NE(pre.find("WFID \"Math, CH1-CH2,"), std::string::npos) << pre;
  EXPECT_NE(pre.find("YMULT 4.0E-2;YZERO 0.0E0;YOFF 0.0E0"), std::string::npos) << pre;
  EXPECT_EQ(block_of(pc.reply_to("CURV?\r", 2000 * kMs)).size(), 2500u);
  pc.reply_to("MATH:DEFINE \"FFT (CH1, FLATTOP)\"\r");
  EXPECT_EQ(pc.reply_to("MATH:DEFINE?\r"), ":MATH:DEFINE \"FFT (CH1, FLATTOP)\"\r");
  const std::string fft = pc.reply_to("WFMPRE?\r");
  EXPECT_NE(fft.find("NR_PT 1024"), std::string::npos) << fft;
  EXPECT_NE(fft.find("XUNIT \"Hz\""), std::string::npos) << fft;
  EXPECT_NE(fft.find("YUNIT \"dB\""), std::string::npos) << fft;
  EXPECT_EQ(block_of(pc.reply_to("CURV?\r", 2000 * kMs)).size(), 1024u);
}

TEST(SimReferences, TheSpectrumPeaksAtTheSignalsFrequencyAndLevel) {
  // 1 kHz, 0.8 V peak: -4.95 dBV rms; bins of 1 / (2048 * 2 us) = 244 Hz.
  Scenario s = with({"math.define=FFT(CH1,RECTANGULAR)", "math.on=on", "ch1.noise=0",
                     "horizontal.scale=5e-4"});
  PcEnd pc(s);
  const std::string block = block_of(pc.reply_to("DAT:SOU MATH;:CURV?\r", 2000 * kMs));
  ASSERT_EQ(block.size(), 1024u);
  size_t peak = 1;
  for (size_t k = 1; k < block.size(); ++k)
    if (int8_t(block[k]) > int8_t(block[peak])) peak = k;
  EXPECT_NEAR(double(peak) * 1.0 / (2048 * 2e-6), 1000.0, 250.0);
  EXPECT_NEAR(int8_t(block[peak]) * sim::kFftDbPerLevel, -4.95, 4.0);
}

TEST(SimReferences, AWaveformSentToAMemoryIsStoredWithItsPreambleAndReadBackEqual) {
  PcEnd pc(Scenario{});
  std::string points;
  for (int i = 0; i < 2500; ++i) points.push_back(char(int8_t((i * 7) % 256 - 128)));
  // The bytes hold line ends and ";" as any record may.
  points[100] = '\r';
  points[101] = '\n';
  points[102] = ';';
  pc.send("DAT:DEST REFB;:WFMPRE:NR_PT 2500;PT_FMT Y;XINCR 4.0E-6;PT_OFF 0;XZERO -5.0E-3;"
          "XUNIT \"s\";YMULT 8.0E-3;YZERO 0.0E0;YOFF -2.5E1;YUNIT \"Volts\";:CURVE #42500" +
          points + "\r");
  EXPECT_EQ(pc.reply_to("DAT:DEST?\r"), ":DATA:DESTINATION REFB\r");
  const std::string pre = pc.reply_to("DAT:SOU REFB;:WFMPRE?\r");
  EXPECT_NE(pre.find("XINCR 4.0E-6;PT_OFF 0;XZERO -5.0E-3;XUNIT \"s\";YMULT 8.0E-3;YZERO 0.0E0;"
                     "YOFF -2.5E1;YUNIT \"Volts\""), std::string::npos) << pre;
  EXPECT_EQ(block_of(pc.reply_to("CURV?\r", 2000 * kMs)), points);
  EXPECT_EQ(pc.reply_to("*ESR?\r"), "0\r");
}

TEST(SimReferences, ABlockThatDoesNotFitItsPreambleIsRefusedWhole) {
  Scenario s = with({"refc.from=ch1"});
  PcEnd pc(s);
  const std::string before = block_of(pc.reply_to("DAT:SOU REFC;:CURV?\r", 2000 * kMs));
  pc.send("DAT:DEST REFC;:WFMPRE:NR_PT 2500;:CURVE #3100" + std::string(100, '\x05') + "\r");
  EXPECT_EQ(block_of(pc.reply_to("CURV?\r", 2000 * kMs)), before);
  EXPECT_NE(pc.reply_to("*ESR?\r"), "0\r");
}

TEST(SimReferences, MathDefinitionsInTheInstrumentsWords) {
  struct Case {
    const char* written;
    const char* kept;   // nullptr: refused
  } cases[] = {{"ch1+ch2", "CH1+CH2"}, {"CH3 - CH4", "CH3-CH4"}, {"CH2*CH1", "CH2*CH1"},
               {"-CH3", "-CH3"},       {"FFT(CH2)", "FFT (CH2, HANNING)"},
               {"fft (ch4, rect)", "FFT (CH4, RECTANGULAR)"}, {"CH1+CH1", nullptr},
               {"CH5+CH1", nullptr},   {"FFT(CH1, BLACKMAN)", nullptr}, {"", nullptr}};
  for (const Case& c : cases) {
    sim::MathDefinition d;
    const bool ok = sim::parse_math_definition(c.written, &d);
    EXPECT_EQ(ok, c.kept != nullptr) << c.written;
    if (ok && c.kept) {
      EXPECT_EQ(sim::math_definition_text(d), c.kept);
    }
  }
}

}  // namespace
