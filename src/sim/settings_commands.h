// The instrument's front-panel settings as its commands set and query them: for each channel
// CH<n>:VOLts (or SCAle), POSition, COUPling, BANdwidth, INVert and PRObe; HORizontal:MAIn:SCAle
// and POSition (also as HORizontal:SCAle, HORizontal:POSition); TRIGger:MAIn:LEVel,
// EDGE:SOUrce, EDGE:SLOpe, TRIGger:STATE?; AUTOSet EXECute. What is set is kept in the
// instrument's scenario, so that the replies the program reads (CH1?, HOR:MAI?, TRIG?) and the
// waveforms it is sent follow it.
//
// Numbers come in any form and are taken at the nearest of the instrument's steps (volts per
// division in the 1-2-5 sequence from 2 mV to 5 V at the input, times the probe; time per
// division in the 1-2.5-5 sequence from 2.5 ns to 50 s). A number outside the range is refused
// with event 222 ("Data out of range"), a word or a value the command does not take with
// event 224 ("Illegal parameter value"); the setting then stays as it was.
#pragma once

#include <cstdint>
#include <optional>

#include "sim/acquisition.h"
#include "sim/command_syntax.h"
#include "sim/replies.h"
#include "sim/scenario.h"
#include "sim/signals.h"

namespace sim {

// The event codes of a refused setting.
constexpr int kDataOutOfRange = 222;
constexpr int kIllegalParameter = 224;

class SettingsCommands {
 public:
  // Over the instrument's own state: what it is set to, its acquisitions, its signals (made
  // again from the settings at every change).
  SettingsCommands(Scenario& s, AcquisitionSystem& acq, SignalGenerator& signals)
      : s_(s), acq_(acq), signals_(signals) {}

  // A set command of this group: whether it is one; `*event` its refusal's code (0: taken).
  bool set(const Command& c, uint64_t t_ns, int* event);
  // A query of this group: its reply; nothing for another command.
  std::optional<Reply> query(const Command& c, uint64_t t_ns, const NumberStyle& n);

  // The acquisition state as TRIGger:STATE? says it: ARMED, READY (waiting for a trigger),
  // TRIGGER, AUTO (acquiring untriggered), SAVE (stopped), SCAN (scan mode).
  const char* trigger_state(uint64_t t_ns);

 private:
  bool set_channel(size_t ch, const Command& c, int* event);
  void autoset(uint64_t t_ns);
  // The settings changed: the signals follow, the time base with them.
  void changed(uint64_t t_ns);

  Scenario& s_;
  AcquisitionSystem& acq_;
  SignalGenerator& signals_;
};

// The instrument's volts per division at the probe tip nearest to `volts` with `probe`
// (1, 10, 100, 1000); nothing outside its range.
std::optional<double> volts_step(double volts, unsigned probe);
// The time base nearest to `seconds`; nothing outside 2.5 ns..50 s.
std::optional<double> time_base_step(double seconds);

}  // namespace sim
