// Conditions over a read's measurements and the run's statistics, as --save-when takes them:
//
//   condition  := term { "or" term }
//   term       := factor { "and" factor }
//   factor     := "(" condition ")" | comparison
//   comparison := measure operator number
//   measure    := "CH" 1..4 "." name [ "." statistic ]     CH1.freq, CH2.vpp, CH1.freq.stddev
//   operator   := "<" | "<=" | ">" | ">=" | "==" | "!="
//   number     := decimal [ exponent ] [ p | n | u | m | k | M | G ]      1.05k, 500m, 2e-3
//
// A name is a measurement's short name (freq, period, vpp, min, max, mean, rms, top, base,
// amplitude, cmean, crms, rise, fall, pwidth, nwidth, duty, overshoot) or its name in the
// files (frequency_hz); a statistic is count, min, max, mean or stddev over the reads counted
// so far, this one included. Words are taken in either case; "and" binds before "or". A
// comparison whose value cannot be had (not measured, not read, no statistics yet) is not
// met. The parser says where it stopped and why: "position 9: expected one of < <= > >= ==
// != after CH1.freq".
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "records/read_statistics.h"

namespace records {

// One value of a read: channel ch's measurement `field` of kMeasurementTable, or a statistic
// of it over the run.
struct MeasureRef {
  unsigned channel = 0;
  size_t field = 0;
  std::optional<StatKind> stat;
};

// The measure that starts at text[*pos] (blanks before it skipped); *pos is moved past it.
// Nothing, with *why ("position N: reason", N counted from 1), when there is none.
std::optional<MeasureRef> parse_measure_ref(const std::string& text, size_t* pos,
                                            std::string* why);
// A number with an optional engineering suffix at text[*pos], the same way.
std::optional<double> parse_scaled_number(const std::string& text, size_t* pos,
                                          std::string* why);
// "CH1.freq", "CH1.freq.stddev".
std::string measure_ref_name(const MeasureRef& m);
// The measure's value in this read and these statistics; nothing when it cannot be had.
std::optional<double> measure_value(const MeasureRef& m, const ReadMeasurements& read,
                                    const ReadStatistics& stats);
// The value in the measurement's unit ("1.50kHz"; a count as a plain number).
std::string measure_value_text(const MeasureRef& m, const std::optional<double>& v);

class ReadCondition {
 public:
  ReadCondition();
  ~ReadCondition();
  ReadCondition(ReadCondition&&) noexcept;
  ReadCondition& operator=(ReadCondition&&) noexcept;

  // Nothing, with *why, for a text it cannot take.
  static std::optional<ReadCondition> parse(const std::string& text, std::string* why);

  // Whether the read meets the condition; *which is given the comparisons that made it so,
  // with their values ("CH1.freq > 1.05k (1.50kHz)", several joined by " and ").
  bool met(const ReadMeasurements& read, const ReadStatistics& stats, std::string* which) const;
  const std::string& text() const { return text_; }

  struct Node;

 private:
  std::string text_;
  std::unique_ptr<Node> root_;
};

}  // namespace records
