// The judge of what the viewer waits for from the instrument: the program from its last
// send (or from leaving its key wait), counting only what came since; nobody at the key
// wait; the host while its own transaction is under way there.
#include <gtest/gtest.h>

#include "line/host_channel.h"
#include "pc/machine.h"
#include "support/virtual_pc.h"
#include "ui/instrument_wait.h"

namespace {

using Who = ui::InstrumentWait::Who;
constexpr uint64_t kNone = pc::PollHook::kNoDeadline;

TEST(InstrumentWait, CountsOnlyWhatCameForTheWaitInProgress) {
  testing_pc::VirtualPc pc;
  serial::HostChannel host(pc.serial());
  ui::InstrumentWait wait(&host);
  host.add_observer(wait.host_side());
  pc.machine().add_poll_hook(&wait);
  serial::LineObserver& program = *wait.system_side();
  const pc::RxChar c{};

  pc.machine().key_waiting();   // the run begins waiting for the instrument
  EXPECT_EQ(wait.who(), Who::Program);
  EXPECT_EQ(wait.sending_since_ns(), kNone);

  // A probe answered with characters at the wrong speed, then the next probe: what came
  // for the first is not the second's.
  const uint64_t t = pc.clock().peek();
  program.line_sent('A', t + 1000);
  program.line_received(c, t + 2000);
  EXPECT_EQ(wait.sending_since_ns(), t + 2000);
  program.line_sent('\r', t + 3000);
  EXPECT_EQ(wait.sending_since_ns(), kNone);
  EXPECT_EQ(wait.silent_since_ns(), t + 3000);
  program.line_received(c, t + 4000);
  program.line_received(c, t + 5000);
  EXPECT_EQ(wait.sending_since_ns(), t + 4000);
  EXPECT_EQ(wait.silent_since_ns(), t + 5000);

  // At the key wait nobody waits for the instrument, however long it lasts...
  pc.machine().key_waiting();
  pc.machine().key_waiting();
  EXPECT_EQ(wait.who(), Who::Nobody);
  pc.clock().advance(60'000'000'000ull);
  pc.machine().key_waiting();
  EXPECT_EQ(wait.who(), Who::Nobody);
  // ...and a key's action begins a wait of the program's when it leaves it.
  pc.keys().press('Z');
  pc.machine().take_key();
  pc.machine().in(0x3FD);
  const uint64_t left = pc.clock().peek();
  pc.machine().key_waiting();
  EXPECT_EQ(wait.who(), Who::Program);
  EXPECT_GE(wait.silent_since_ns(), left);
  EXPECT_EQ(wait.sending_since_ns(), kNone);

  // The host's transaction at the key wait is the host's wait, from its beginning.
  pc.machine().key_waiting();
  pc.machine().key_waiting();
  const uint64_t begun = pc.clock().peek();
  host.begin(begun);
  host.send("ACQ:NUMAC?");
  pc.machine().key_waiting();
  EXPECT_EQ(wait.who(), Who::Host);
  EXPECT_GE(wait.since_ns(), begun);
  for (int i = 0; i < 20 && !host.sent(); ++i) {
    pc.clock().advance(1'000'000);
    host.pump(pc.clock().peek());
  }
  EXPECT_EQ(wait.host_command(), "ACQ:NUMAC?");
  EXPECT_EQ(wait.sending_since_ns(), kNone);
}

}  // namespace
