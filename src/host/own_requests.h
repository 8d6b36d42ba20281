// What the key script's read: and send: tokens and --send-ref ask of the instrument's own
// waveforms, taken apart: "MATH,REFA" (sources to read, in order), "FILE:REFB" (a saved read,
// its stamp or a channel's file, and the reference memory it is sent to).
#pragma once

#include <string>
#include <vector>

#include "control/waveform_preamble.h"

namespace host {

bool parse_own_sources(const std::string& list, std::vector<control::OwnSource>* out,
                       std::string* why);
bool parse_send_request(const std::string& text, std::string* file, control::OwnSource* ref,
                        std::string* why);

}  // namespace host
