// The spectrum's file.
#include "formats/frequency_csv.h"

#include "records/number_text.h"

namespace formats {

std::string spectrum_csv_text(const records::Spectrum& s, const std::string& source) {
  std::string out;
  out.reserve(s.bins() * 36 + 256);
  auto field = [&out](const char* name, const std::string& value) {
    out += "# ";
    out += name;
    out += ',';
    out += value;
    out += '\n';
  };
  out += "# tdsview spectrum\n";
  field("source", source);
  field("window", records::window_name(s.window));
  field("bin_hz", records::format_number(s.bin_hz));
  field("bins", std::to_string(s.bins()));
  if (const auto peak = records::find_peak(s, 1, s.bins())) {
    field("peak_frequency_hz", records::format_number(peak->frequency_hz));
    field("peak_dbv", records::format_number(peak->dbv));
  }
  out += kSpectrumCsvHeader;
  out += '\n';
  for (size_t k = 0; k < s.bins(); ++k) {
    out += records::format_number(s.frequency(k), 9);
    out += ',';
    out += records::format_number(s.vrms[k]);
    out += ',';
    out += records::format_number(records::dbv(s.vrms[k]));
    out += '\n';
  }
  return out;
}

}  // namespace formats
