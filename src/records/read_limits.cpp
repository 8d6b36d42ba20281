// Reading the limits' text and checking a read against them.
#include "records/read_limits.h"

#include <cctype>

namespace records {

std::optional<std::vector<Limit>> parse_limits(const std::string& text, std::string* why) {
  std::vector<Limit> limits;
  size_t line_start = 0;
  for (unsigned number = 1; line_start <= text.size(); ++number) {
    size_t end = text.find('\n', line_start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(line_start, end - line_start);
    line_start = end + 1;
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t pos = 0;
    while (pos < line.size() && std::isspace(static_cast<unsigned char>(line[pos]))) ++pos;
    if (pos == line.size()) continue;
    const auto failed = [&](const std::string& reason) {
      if (why) *why = "line " + std::to_string(number) + ": " + reason;
      return std::nullopt;
    };
    std::string reason;
    Limit l;
    const auto m = parse_measure_ref(line, &pos, &reason);
    if (!m) return failed(reason);
    l.measure = *m;
    for (std::optional<double>* bound : {&l.low, &l.high}) {
      const size_t at = pos;
      while (pos < line.size() && std::isspace(static_cast<unsigned char>(line[pos]))) ++pos;
      if (pos == at && pos < line.size())
        return failed("position " + std::to_string(pos + 1) + ": expected a blank before the bound");
      if (pos < line.size() && line[pos] == '-' &&
          (pos + 1 == line.size() || std::isspace(static_cast<unsigned char>(line[pos + 1])))) {
        ++pos;
        continue;
      }
      const auto v = parse_scaled_number(line, &pos, &reason);
      if (!v) return failed(reason + (bound == &l.low ? " (the low bound, or -)" : " (the high bound, or -)"));
      *bound = v;
    }
    while (pos < line.size() && std::isspace(static_cast<unsigned char>(line[pos]))) ++pos;
    if (pos < line.size())
      return failed("position " + std::to_string(pos + 1) + ": expected the end of the line after the high bound");
    if (l.low && l.high && *l.low > *l.high)
      return failed("the low bound is above the high bound");
    limits.push_back(l);
  }
  if (limits.empty()) {
    if (why) *why = "no limit in it (a line: CH1.freq LOW HIGH)";
    return std::nullopt;
  }
  return limits;
}

std::vector<std::string> check_limits(const std::vector<Limit>& limits,
                                      const ReadMeasurements& read, const ReadStatistics& stats) {
  std::vector<std::string> failures;
  for (const Limit& l : limits) {
    const std::string name = measure_ref_name(l.measure);
    const auto v = measure_value(l.measure, read, stats);
    if (!v) {
      failures.push_back(name + (l.measure.stat || read.channel[l.measure.channel]
                                     ? " not measured"
                                     : " not read"));
      continue;
    }
    if (l.low && *v < *l.low)
      failures.push_back(name + " " + measure_value_text(l.measure, v) + " below " +
                         measure_value_text(l.measure, l.low));
    else if (l.high && *v > *l.high)
      failures.push_back(name + " " + measure_value_text(l.measure, v) + " above " +
                         measure_value_text(l.measure, l.high));
  }
  return failures;
}

}  // namespace records
