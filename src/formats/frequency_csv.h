// The spectrum view's file, STAMP-spectrum.csv: "#" lines naming the source, window, bin
// width and peak, then "frequency_hz,vrms_v,dbv" and one row a bin.
#pragma once

#include <string>

#include "records/frequency_bins.h"

namespace formats {

constexpr const char* kSpectrumCsvHeader = "frequency_hz,vrms_v,dbv";
// The file's text for spectrum `s` of the record named `source` ("CH1", "A+B").
std::string spectrum_csv_text(const records::Spectrum& s, const std::string& source);

}  // namespace formats
