// The instrument's identity and its front panel's lock.
#include "sim/command_syntax.h"
#include "sim/instrument.h"

namespace sim {

bool Instrument::run_identity_query(const Command& c, Message* m) {
  if (header_is(c, "*IDN")) {
    const Identity& id = s_.identity;
    return add_reply(m, Reply{"TEKTRONIX," + id.model + "," + id.serial + "," + id.firmware, {}});
  }
  if (header_is(c, "LOCk"))
    return add_reply(m, Reply{"", {{":LOCK", panel_locked_ ? "ALL" : "NONE"}}});
  return false;
}

bool Instrument::run_panel_set(const Command& c) {
  if (header_is(c, "LOCk")) {
    if (mnemonic_is(c.argument, "ALL")) panel_locked_ = true;
    else if (mnemonic_is(c.argument, "NONe")) panel_locked_ = false;
    else return false;
    return true;
  }
  if (header_is(c, "UNLock") && mnemonic_is(c.argument, "ALL")) {
    panel_locked_ = false;
    return true;
  }
  return false;
}

}  // namespace sim
