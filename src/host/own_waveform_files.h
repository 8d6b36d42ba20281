// The instrument's own waveforms saved like a channel: one CSV file each in the read's set,
// STAMP-MATH.csv and STAMP-REFA.csv to STAMP-REFD.csv, marked with where the waveform came
// from. "#" comment lines give the instrument, the source, its origin ("the instrument's
// REFA", "the instrument's math, CH1-CH2"), the math's definition, the time of the read and
// the preamble that scales it (points, both axes, units); then the header row and one row a
// point: "index,time_s,level,volts" for a waveform in volts over time (as a channel's file),
// "index,frequency_hz,level,db" for a spectrum, "index,x,level,value" for another. A
// waveform that did not come whole is never saved.
#pragma once

#include <string>

#include "control/own_waveforms.h"
#include "formats/file_names.h"

namespace host {

// The kind of its file in the table of a read's files ("-MATH.csv", "-REFB.csv").
formats::ReadFileKind own_waveform_kind(control::OwnSource s);
// The file's text; `id`: the instrument that sent it, as it named itself.
std::string own_waveform_csv(const control::OwnWaveform& w, const records::Stamp& read_at,
                             const records::InstrumentIdentity& id = {});
// Writes it into `dir` under the read's stamp, appearing whole or not at all; false with
// "path: reason".
bool save_own_waveform(const std::string& dir, const records::Stamp& read_at,
                       const control::OwnWaveform& w, std::string* path, std::string* why,
                       const records::InstrumentIdentity& id = {});
// "the instrument's REFA", "the instrument's math, CH1-CH2".
std::string own_waveform_origin(const control::OwnWaveform& w);

}  // namespace host
