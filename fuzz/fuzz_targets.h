// The fuzz targets: each takes any input bytes and runs one place of the system where bytes
// from the serial line (or the command line) become state. Built as libFuzzer programs
// (fuzz/run) and replayed over the kept inputs by the unit tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzzing {

// The settings readers, each given a reply of any contents (and what is left in RxBuf).
void fuzz_settings_readers(const uint8_t* data, size_t size);
// The two line receivers and the block receiver, given a stream of bytes with line errors,
// key presses and pauses.
void fuzz_receivers(const uint8_t* data, size_t size);
// The readout formatters, the trigger-level conversion and the readouts and markers drawn
// from them, given any stored texts and settings.
void fuzz_readouts(const uint8_t* data, size_t size);
// The --keys script parser.
void fuzz_key_script(const uint8_t* data, size_t size);
// The recording reader of tdssim --replay.
void fuzz_recording(const uint8_t* data, size_t size);
// The scenario reader.
void fuzz_scenario(const uint8_t* data, size_t size);
// The simulated instrument's command input.
void fuzz_sim_commands(const uint8_t* data, size_t size);
// The reader of saved reads.
void fuzz_saved_read(const uint8_t* data, size_t size);
// What a remote line's server sends, through the RFC 2217 back end.
void fuzz_remote_stream(const uint8_t* data, size_t size);

struct FuzzTarget {
  const char* name;   // the folder under fuzz/corpus and fuzz/regressions
  void (*run)(const uint8_t* data, size_t size);
};

constexpr FuzzTarget kFuzzTargets[] = {
    {"settings_readers", fuzz_settings_readers},
    {"receivers", fuzz_receivers},
    {"readouts", fuzz_readouts},
    {"key_script", fuzz_key_script},
    {"recording", fuzz_recording},
    {"scenario", fuzz_scenario},
    {"sim_commands", fuzz_sim_commands},
    {"saved_read", fuzz_saved_read},
    {"remote_stream", fuzz_remote_stream},
};

}  // namespace fuzzing
