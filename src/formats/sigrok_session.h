// A read as a sigrok session file (".sr", the srzip format) that sigrok-cli and PulseView
// open: a zip archive, written through libzip, holding
//   version           "2"
//   metadata          [device 1] with the sample rate (250 samples a division of the time
//                     base), "total analog" and analogN = CH1 .. CH4, N counting from 1;
//                     then [instrument] with the model ("unknown" where it did not name
//                     itself), serial and firmware of the instrument that sent the read
//   analog-1-N-1      the channel's samples as little-endian 32-bit float volts; a sample
//                     without volts is NaN, so it stays a gap
//   tdsview-read      the read's settings and measurements, the comment lines of its CSV
//                     file, which sigrok leaves alone and the viewer opens again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/channel_record.h"

namespace formats {

// The sample rate in sigrok's own words ("500 kHz", "2.5 MHz", "5 Hz").
std::string samplerate_text(uint64_t hz);
// The read's sample rate in hertz; nothing when its time base was not read.
std::optional<uint64_t> read_samplerate(const records::ChannelRecord& r);

// The session file's bytes; false with the reason when libzip fails.
bool sigrok_session(const std::vector<records::ChannelRecord>& read, std::string* bytes,
                    std::string* why);

// A session file that sigrok_session wrote, read back; false with the reason.
bool parse_sigrok_session(const std::string& bytes, std::vector<records::ChannelRecord>* read,
                          std::string* why);

}  // namespace formats
