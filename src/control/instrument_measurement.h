// The instrument's own measurement as a second opinion (Q): at the key wait, for the
// measurement the strip's statistics page shows and each channel of the last read, the host
// asks the instrument's immediate measurement of that type and source, one channel after the
// other, and tells each answer beside the viewer's own value of the same record, flagged
// where the two differ by more than the instrument's resolution explains:
//   volts (Pk-Pk, Mean, CycRMS, Min, Max): two of its levels (2/25 of a division) and 1 %;
//   times (Period, Rise, Fall, +Width, -Width): two sample intervals and 1 %;
//   frequency: the same for the period it is measured from (f * (2 * interval * f + 1 %)).
// A level or a sample interval each way is what either measurement may round by; the 1 %
// covers the instrument's three digits and that its measurement is of the acquisition it
// shows now, which may be a later one than the read's. The instrument answers 9.9E37 where it
// cannot measure: said as such, never flagged.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/engine.h"
#include "control/exchange.h"
#include "records/channel_record.h"
#include "pc/machine.h"

namespace control {

// A value of the answer to the value query (":MEASUREMENT:IMMED:VALUE 1.0E3", "1.0E3"); false
// for no answer of that form. *none for 9.9E37: the instrument has no value.
bool parse_measurement_value(std::string_view answer, double* value, bool* none);

// The margin within which the two measurements of `field` (the records' table's name) agree,
// for a channel at `volts_per_div` sampled every `interval_s`; nothing where it is unknown.
std::optional<double> agreement_margin(const char* field, double instrument_value,
                                       std::optional<double> volts_per_div,
                                       std::optional<double> interval_s);

// One channel's second opinion.
struct SecondOpinion {
  unsigned channel = 0;
  const char* field = "";                 // the records' table's name
  std::optional<double> viewer;           // the viewer's own value of the read's record
  std::optional<double> instrument;       // the instrument's (none: 9.9E37 or no answer)
  bool answered = false;                  // an answer of the value query came
  bool differs = false;                   // by more than the margin
  std::optional<double> margin;
};

// The strip's few columns: "own 1.00kHz TDS 1.00kHz"; "TDS none" where the instrument has no
// value, "TDS --" where it did not answer, "TDS n/a" for a type it does not measure.
std::string strip_opinion(const SecondOpinion& o);
// What the run says of it: "CH1 Freq: the viewer 1.00kHz, the instrument 1.00kHz (within
// 22.0Hz)", "... they differ by more than the instrument's resolution explains (22.0Hz)".
std::string opinion_note(const SecondOpinion& o);

class InstrumentMeasurement final : public pc::PollHook {
 public:
  // `ready`: the program is in its command loop.
  InstrumentMeasurement(Engine& engine, std::function<bool()> ready);

  // Asks `field` of each record (its channel, scale and samples as the viewer read them);
  // a field the instrument does not measure is told at once (no instrument value, not
  // answered). An earlier request not yet asked is replaced.
  void ask(const char* field, const std::vector<records::ChannelRecord>& records);
  // Told of each channel's opinion as it comes, and of all of a request's once the last has.
  void on_opinion(std::function<void(const SecondOpinion&)> f) { told_ = std::move(f); }
  void on_done(std::function<void(const std::vector<SecondOpinion>&)> f) { done_ = std::move(f); }
  bool busy() const { return !queue_.empty() || !exchange_.idle(); }

  void poll(pc::Machine& m, bool waiting_for_key) override;
  uint64_t poll_again_ns(pc::Machine& m, uint64_t now_ns) override;

 private:
  struct Asked {
    SecondOpinion opinion;
    std::optional<double> volts_per_div, interval_s;
  };
  void tell(const Asked& a);
  void finish_if_done();

  Client client_;
  Exchange exchange_;
  std::function<bool()> ready_;
  std::function<void(const SecondOpinion&)> told_;
  std::function<void(const std::vector<SecondOpinion>&)> done_;
  std::vector<SecondOpinion> results_;
  std::deque<Asked> queue_;
  std::optional<Asked> current_;
};

}  // namespace control
