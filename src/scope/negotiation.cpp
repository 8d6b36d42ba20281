// Negotiation of the serial settings: finds the baud rate, parity and line end at which the
// instrument answers by probing every combination, then switches it and the UART to 19200
// baud, no parity, CR terminator, no flow control and signed byte waveform encoding.
#include <cstdio>
#include <cstring>

#include "state/viewer_state.h"
#include "display/display.h"
#include "link/link.h"
#include "scope/scope.h"

namespace {

// The probe with each line end, CR, LF, CR LF, LF CR, and the terminator command sent with
// the same line end.
void (*const kProbe[4])() = {req_rs232_baud_cr, req_rs232_baud_lf, req_rs232_baud_crlf,
                             req_rs232_baud_lfcr};
void (*const kTerm[4])() = {req_rs232_term_cr, req_rs232_term_lf, req_rs232_term_crlf,
                            req_rs232_term_lfcr};

constexpr uint16_t kParityNone = 0;
constexpr uint16_t kSpeed19200 = 7;
// A character takes 37 ms at 300 baud with parity: the last one of a command has left the
// line well within this many 1 ms units.
constexpr uint16_t kDrainUnits = 200;
// After RS232:BAUD the module switches its speed and drops what comes meanwhile: the next
// command waits this many 1 ms units, and is sent again after as long when its check fails
// (a line quiet for longer could pass for a break where no break is carried).
constexpr uint16_t kSwitchUnits = 100;
constexpr int kFlowTries = 5;

// A probe and its answer. What the receiver holds once the probe's last character has been
// handed to the transmitter was sent before the instrument had the probe's line end: the
// rest of an earlier answer (one that came late, or was garbled at the settings tried
// before), which must not pass for this probe's answer. It is read away then, before the
// last character has left: with a line end of two characters the instrument may take the
// first and answer while the second is still on the line. The wait for the answer starts
// once the last character has left (at 1200 baud it takes 8 ms, which a late answer must
// not lose). A probe is answered by a line
// ending in CR or LF, whatever the instrument's terminator; once it has been told to end
// its lines with CR, the final test wants CR.
bool probe_answered(void (*probe)(), bool lf_ends) {
  probe();
  read_away_stale_reply();
  drain_w_com(ComBaseAdr, kDrainUnits);
  return rcv_probe_dat_t(lf_ends) == 0;
}

// Speed index, parity code and line end of the first combination answered; false when none.
bool find_answered(uint16_t* variant) {
  for (Speed = 7; Speed >= 1; --Speed) {
    set_com_speed(ComBaseAdr, Speed);
    wait1ms(40);
    char label[12];
    std::snprintf(label, sizeof label, "%s, ", SpeedStr[Speed]);
    disp_msg0(label);
    for (uint16_t p = 0; p < 4; ++p) {
      set_com_parity(ComBaseAdr, p);
      for (uint16_t v = 0; v < 4; ++v) {
        if (probe_answered(kProbe[v], true)) {
          *variant = v;
          return true;
        }
      }
    }
  }
  return false;
}

// Flow control off once the module has switched its speed, checked by asking it back:
// a command that came while it switched was dropped, and hard flagging left on holds every
// answer of an instrument whose cable does not carry the handshake lines.
bool flow_control_off() {
  for (int tries = 0; tries < kFlowTries; ++tries) {
    wait1ms(kSwitchUnits);
    req_rs232_flow_off();
    req_rs232_flow_ask();
    if (rcv_tds_dat_t() == 0 && std::strstr(RxBuf, "OFF") != nullptr) return true;
  }
  return false;
}

uint16_t fail_after_key(const char* text) {
  disp_msg0c(text, ErrColor);
  take_key();
  return 1;
}

}  // namespace

uint16_t init_TDS2024() {
  disp_msg0("seting... Speed:");
  uint16_t variant = 0;
  if (!find_answered(&variant)) return fail_after_key(" # Can't found TDS2024 ! (Hit any key) #");

  kTerm[variant]();
  req_rs232_parity_non();
  // The UART follows each change only once the command announcing it has left the line.
  drain_w_com(ComBaseAdr, kDrainUnits);
  set_com_parity(ComBaseAdr, kParityNone);
  req_rs232_speed_19200();
  drain_w_com(ComBaseAdr, kDrainUnits);
  set_com_speed(ComBaseAdr, kSpeed19200);
  Speed = kSpeed19200;
  if (!flow_control_off()) return fail_after_key(" # Communication Error TDS2024 ! (Hit any key) #");
  req_rs232_data_ribin();

  if (probe_answered(req_rs232_baud_cr, false)) return 0;
  return fail_after_key(" # Communication Error TDS2024 ! (Hit any key) #");
}
