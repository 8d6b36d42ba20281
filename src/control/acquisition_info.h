// What a read was as far as the instrument's acquisition goes, and the instrument's answers
// to the acquisition queries it is learned from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "records/channel_record.h"

namespace control {

enum class AcquireMode { Unknown, Sample, PeakDetect, Average };

// How the channels of a read relate to the instrument's acquisitions.
enum class HoldKind {
  Unknown,         // nothing known (no read yet)
  Held,            // the viewer stopped the running instrument for the read: one acquisition
  HeldNotNew,      // the same, but no new acquisition came since the last read within the
                   // wait's limit: what the instrument held
  AlreadyStopped,  // the instrument was stopped already: one acquisition
  Single,          // the viewer took one fresh acquisition (single sequence) for the read
  FreeRunning,     // --free-run: the instrument ran on; channels may come from different triggers
  NotAnswered,     // the instrument does not answer the acquisition queries: the same
};

struct AcquisitionInfo {
  HoldKind hold = HoldKind::Unknown;
  AcquireMode mode = AcquireMode::Unknown;
  unsigned numavg = 0;                // acquisitions an average takes (average mode)
  std::optional<uint64_t> count;      // acquisitions since the run began (ACQuire:NUMACq?)
  bool pairs = false;                 // the record is 1250 (minimum, maximum) pairs
  // A scan (100 ms a division and slower, AUTO trigger): about one division of every
  // channel's record is invalid, the instrument's blanked moving point, which the files and
  // the strip say (the viewer does not mark which points they are).
  bool scan = false;
  // Whether every channel of the read comes from one acquisition.
  bool one_acquisition() const {
    return hold == HoldKind::Held || hold == HoldKind::HeldNotNew ||
           hold == HoldKind::AlreadyStopped || hold == HoldKind::Single;
  }
};

// Fields of an answer to ACQuire?, its parts, *OPC? and WFMPre:PT_Fmt?, in any order and
// with or without headers: ":ACQUIRE:STOPAFTER RUNSTOP;STATE 1;MODE SAMPLE;NUMAVG 16",
// ":ACQUIRE:NUMACQ 57;1", ":WFMPRE:PT_FMT ENV"; and of the time base and trigger mode,
// ":HORIZONTAL:MAIN:SCALE 1.0E-1;POSITION 0.0E0;:TRIGGER:MAIN:MODE AUTO". Fields not in the
// answer stay empty.
struct AcquireAnswer {
  std::optional<bool> running;
  std::optional<bool> stop_after_sequence;
  AcquireMode mode = AcquireMode::Unknown;
  std::optional<unsigned> numavg;
  std::optional<uint64_t> numacq;
  std::optional<bool> pairs;          // PT_FMT ENV (true) or Y
  std::optional<double> seconds_per_div;   // HORizontal:MAIn:SCAle
  std::optional<bool> auto_trigger;        // TRIGger:MAIn:MODe AUTO (true) or NORMal
  bool done = false;                  // a bare "1": *OPC?
};
// False when the text holds none of these fields: not an answer to the host's queries.
bool parse_acquire_answer(std::string_view text, AcquireAnswer* out);

// The first channel (0 to 3) that an answer to SELect? says is displayed, with or without
// headers (":SELECT:CH1 0;CH2 1;...", "0;1;..."); nothing when none is or it is no answer.
std::optional<int> first_displayed(std::string_view selected);

// "held by the viewer", "already stopped", "single sequence", "free running",
// "not answered", "".
const char* hold_text(HoldKind h);

// The acquisition as the saved records write it.
records::AcquisitionFields record_fields(const AcquisitionInfo& a);

// What the strip says of a read's acquisition: "held by the viewer, sample, acquisition 57";
// a part that is unknown is left out, and nothing known says "".
std::string acquisition_text(const records::AcquisitionFields& f);

}  // namespace control
