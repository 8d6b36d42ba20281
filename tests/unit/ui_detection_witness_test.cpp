// What the detection saw, and what is said about it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/detection_witness.h"

namespace {

using ui::DetectionSeen;
using ui::PortKind;

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(DetectionWitness, CountsWhatCameFromTheLastBreakOn) {
  ui::DetectionWitness w;
  pc::RxChar plain, framing, parity, brk;
  plain.value = 'D';
  framing.framing_error = true;
  parity.parity_error = true;
  brk.line_break = true;
  w.line_received(plain, 0);
  w.line_break(true, 1);
  w.line_received(framing, 2);
  w.line_received(parity, 3);
  w.line_received(plain, 4);
  w.line_received(brk, 5);
  w.line_break(false, 6);   // the end of a break keeps what came during it
  EXPECT_EQ(w.seen().characters, 3u);
  EXPECT_EQ(w.seen().with_errors, 2u);
  EXPECT_EQ(w.seen().framing, 1u);
  EXPECT_EQ(w.seen().parity, 1u);
}

TEST(DetectionWitness, TheExplanationSaysWhatWasSeenWhereAndWhatToTry) {
  struct Case {
    std::string port;
    PortKind kind;
    DetectionSeen seen;
    std::vector<std::string> in_full, in_brief, not_in_full;
  };
  const std::vector<Case> cases = {
      {"/dev/ttyUSB0", PortKind::kDevice, {}, {"no answer on /dev/ttyUSB0: nothing came back",
       "cable"}, {"nothing came back"}, {"--setup-link", "simulated"}},
      {"", PortKind::kSimulated, {40, 40, 40, 0},
       {"the simulated instrument answered with 40 characters, 40 with framing errors", "try --setup-link"}, {"40 chars, framing errors: try --setup-link"}, {"/dev/"}},
      {"/dev/ttyS0", PortKind::kDevice, {5, 2, 1, 1}, {"framing and parity errors"},
       {"--setup-link"}, {}},
      {"/dev/ttyS0", PortKind::kDevice, {1, 0, 0, 0}, {"1 character came back", "\"DCL\"",
       "--setup-link"}, {"1 char, no DCL"}, {"characters"}},
      {"tcp://lab:4000", PortKind::kRawTcp, {}, {"on tcp://lab:4000", "carries no break",
       "use rfc2217://lab:4000"}, {"use rfc2217://"}, {"cable"}},
  };
  for (const Case& c : cases) {
    const ui::Explanation e = ui::explain_not_found(c.port, c.kind, c.seen);
    for (const auto& s : c.in_full) EXPECT_TRUE(has(e.full, s)) << e.full << " lacks " << s;
    for (const auto& s : c.in_brief) EXPECT_TRUE(has(e.brief, s)) << e.brief << " lacks " << s;
    for (const auto& s : c.not_in_full) EXPECT_FALSE(has(e.full, s)) << e.full << " has " << s;
  }
  EXPECT_EQ(ui::port_kind("tcp://a:1", false), PortKind::kRawTcp);
  EXPECT_EQ(ui::port_kind("rfc2217://a:1", false), PortKind::kRfc2217);
  EXPECT_EQ(ui::port_kind("/dev/ttyS0", true), PortKind::kSimulated);
  EXPECT_EQ(ui::port_kind("/dev/ttyS0", false), PortKind::kDevice);
}

}  // namespace
