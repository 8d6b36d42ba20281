// The instrument's acquisition system in time. While it runs it completes one acquisition
// every period (the record's ten divisions of the time base and a dead time, so a slow time
// base acquires slowly); acquisitions are numbered from 0 since power-on, acquisition 0 being
// what the display shows at power-on. Stopped, it keeps showing the last one. With "stop after
// sequence" a run ends by itself after one acquisition (after NUMAVG in average mode).
//
// In scan mode (100 ms a division and slower, AUTO trigger) the record is written from left
// to right, one division every time-base period, and about one division ahead of the point
// being written is invalid (the blanked moving cursor); a run starts on a cleared record, so
// until its first sweep is whole everything from the point being written on is invalid. The
// count stays 0 in scan mode.
//
// Every call carries the time it happens at, in non-decreasing order; the clock of the
// acquisitions starts at the first call.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/scenario.h"

namespace sim {

class AcquisitionSystem {
 public:
  explicit AcquisitionSystem(const Scenario& s);

  // Time of one acquisition at a time base, its trigger coming at once.
  static uint64_t period_ns(double seconds_per_div);
  // Time of one acquisition with its trigger's wait (trigger_wait_ms < 0: no trigger comes);
  // kNoAcquisition when none completes (a NORMAL trigger that never comes). In AUTO mode an
  // acquisition whose trigger does not come within kAutoTimeoutNs goes on untriggered.
  static constexpr uint64_t kNoAcquisition = UINT64_MAX;
  static constexpr uint64_t kAutoTimeoutNs = 100000000;
  static uint64_t period_ns(double seconds_per_div, bool normal_trigger, double trigger_wait_ms);

  // ACQuire:STATE RUN starts a new run (its count from 0) even while one is under way;
  // STOP freezes the last acquisition complete.
  void set_running(bool run, uint64_t t_ns);
  void set_stop_after_sequence(bool sequence, uint64_t t_ns);
  void set_mode(AcquireMode mode, uint64_t t_ns);
  void set_numavg(unsigned n, uint64_t t_ns);
  // HORizontal:MAIn:SCAle: acquisitions take the new time base's time from the one under way
  // on (scan mode from 100 ms a division).
  void set_time_base(double seconds_per_div, uint64_t t_ns);
  // TRIGger:MAIn:MODe: NORMal acquires only on a trigger, AUTO also without one.
  void set_normal_trigger(bool normal, uint64_t t_ns);
  bool normal_trigger() const { return normal_trigger_; }
  // TRIGger FORCe: the acquisition under way completes now, triggered or not.
  void force(uint64_t t_ns);

  bool running(uint64_t t_ns);
  bool stop_after_sequence() const { return stop_after_sequence_; }
  AcquireMode mode() const { return mode_; }
  unsigned numavg() const { return numavg_; }
  // ACQuire:NUMACq?: acquisitions since the run began (always 0 in scan mode, from 100 ms
  // a division on).
  uint64_t numacq(uint64_t t_ns);
  // Scan mode: the time base is 100 ms a division or slower and the trigger AUTO.
  bool scan() const;
  // The invalid points of the record shown in scan mode, as [first, first + points) ranges
  // in order; none outside scan mode.
  struct Points {
    size_t first = 0;
    size_t points = 0;
  };
  std::vector<Points> scan_invalid(uint64_t t_ns);
  // The acquisitions behind what the display shows: the newest, and the first of the
  // average (the same as the newest outside average mode).
  struct Shown {
    uint64_t first = 0;
    uint64_t last = 0;
  };
  Shown shown(uint64_t t_ns);
  // When the single sequence under way will be complete; 0 when none is under way,
  // kNoAcquisition when it never will (its trigger never comes).
  uint64_t sequence_done_ns(uint64_t t_ns);

 private:
  void settle(uint64_t t_ns);
  void start_run(uint64_t t_ns);
  uint64_t sequence_length() const;

  void set_period(uint64_t t_ns);

  double time_per_div_;
  double trigger_wait_ms_;
  bool normal_trigger_;
  uint64_t period_ns_;
  bool scan_mode_;
  bool running_;
  bool stop_after_sequence_;
  AcquireMode mode_;
  unsigned numavg_;

  bool clock_started_ = false;
  uint64_t run_start_ns_ = 0;
  uint64_t run_first_ = 1;      // number of the run's first acquisition
  uint64_t run_count_ = 0;      // acquisitions complete in the run (the last run, stopped)
  uint64_t count_base_ = 0;     // of them, those complete before run_start_ns_ (a period
                                // changed during the run counts on from there)
  uint64_t sweep_start_ns_ = 0; // scan mode: when the run's first sweep began
  uint64_t stopped_ns_ = 0;     // when the run stopped (the scan's cursor stands there)
  bool swept_before_ = true;    // at power-on the record shown is a whole sweep
  Shown shown_{};
};

}  // namespace sim
