// The simulated instrument's whole setup: SET? as the commands that restore it, taken back
// as they are, and the setup memories of *SAV and *RCL with the manual's numbers and errors.
#include <gtest/gtest.h>

#include <string>

#include "sim/instrument.h"
#include "support/sim_pc_end.h"

namespace {

using sim::Scenario;
using testing_sim::PcEnd;
using testing_sim::kMs;

// The reply without its terminator; a long setup takes its line time.
std::string ask(PcEnd& pc, const std::string& query) {
  std::string r = pc.reply_to(query + "\r", 1500 * kMs);
  if (!r.empty() && r.back() == '\r') r.pop_back();
  return r;
}

Scenario stopped() {
  Scenario s;
  s.acquire.running = false;
  return s;
}

// Settings that SET? covers, changed from where a scenario starts.
const char* const kChanges =
    "ACQ:MODE AVE;NUMAVG 64;STOPA SEQ;:TRIG:MAI:MOD NORM;EDGE:SLO FALL;:DAT:WID 2;"
    ":CH2:PRO 1;SCA 2;POS 1;COUP AC;:HOR:MAI:SCA 1E-3;POS 1E-3";

TEST(SimSetup, SetAnswersTheCommandsThatRestoreItWithHeadersWhateverHeaderSays) {
  Scenario s = stopped();
  s.reply_header = false;
  PcEnd pc(s);
  const std::string setup = ask(pc, "SET?");
  EXPECT_EQ(setup.rfind(":ACQUIRE:STOPAFTER RUNSTOP;STATE 0;MODE SAMPLE;NUMAVG 16;:HEADER 0;", 0),
            0u)
      << setup;
  EXPECT_EQ(ask(pc, "*LRN?"), setup);
  pc.send(std::string(kChanges) + "\r");
  const std::string changed = ask(pc, "SET?");
  EXPECT_NE(changed, setup);
  for (const char* part : {"MODE AVERAGE;NUMAVG 64", ":CH2:PROBE 1.0E0;SCALE 2.0E0;POSITION 1.0E0;COUPLING AC",
                           ":HORIZONTAL:MAIN:SCALE 1.0E-3;POSITION 1.0E-3", "MODE NORMAL;EDGE:SOURCE CH1;SLOPE FALL"})
    EXPECT_NE(changed.find(part), std::string::npos) << part << " in " << changed;
  // Sent back as it came, it puts every setting back.
  pc.send(setup + "\r");
  EXPECT_EQ(ask(pc, "SET?"), setup);
  EXPECT_EQ(ask(pc, "*ESR?"), "0") << "nothing in it was refused";
  // Short keywords with VERBose off, taken back the same.
  pc.send(std::string(kChanges) + ";:VERB OFF\r");
  const std::string brief = ask(pc, "SET?");
  EXPECT_NE(brief.find(":ACQ:STOPA SEQUENCE;STATE 0;MOD AVERAGE;NUMAV 64"), std::string::npos)
      << brief;
  pc.send(setup + "\r");
  EXPECT_EQ(ask(pc, "SET?"), setup);
}

TEST(SimSetup, SaveAndRecallKeepTenSetupsAndRefuseOtherNumbers) {
  PcEnd pc(stopped());
  const std::string first = ask(pc, "SET?");
  pc.send("*SAV 1\r");
  pc.send(std::string(kChanges) + "\r");
  const std::string second = ask(pc, "SET?");
  pc.send("*SAV 10\r");
  pc.send("*RCL 1\r");
  EXPECT_EQ(ask(pc, "SET?"), first);
  pc.send("*RCL 10\r");
  EXPECT_EQ(ask(pc, "SET?"), second);
  EXPECT_EQ(ask(pc, "*ESR?"), "0");

  // Out of range, or not a number: an execution error (222), and nothing changes.
  for (const char* bad : {"*SAV 0", "*RCL 11", "*RCL", "*SAV -1", "*RCL 1.5"}) {
    pc.send(std::string(bad) + "\r");
    EXPECT_EQ(ask(pc, "*ESR?"), "16") << bad;
    EXPECT_EQ(ask(pc, "EVMSG?"), ":EVMSG 222,\"Data out of range\"") << bad;
    EXPECT_EQ(ask(pc, "SET?"), second) << bad;
  }
  // A memory never saved recalls nothing.
  pc.send("*RCL 4\r");
  EXPECT_EQ(ask(pc, "*ESR?"), "16");
  EXPECT_EQ(ask(pc, "SET?"), second);
  // A memory saved again holds the newer setup.
  pc.send("*RCL 1;*SAV 10;" + std::string(kChanges) + ";*RCL 10\r");
  EXPECT_EQ(ask(pc, "SET?"), first);
}

}  // namespace
