// The viewer core: start-up, the key command table and loop, and the program's run.
#pragma once

#include <cstdint>

// One entry of the command table: a key code and its action.
struct Command {
  uint16_t key;
  void (*action)();
};
constexpr int kCommandCount = 38;
extern const Command CommandTable[kCommandCount];

// Looks `key` up in the command table and runs its action; false when it is not there.
bool run_command(uint16_t key);

// Moves of the magnify window along the record, by s samples (250 and 10 for the arrow
// keys and their Alt forms) or by one sample (the Ctrl forms), each followed by re_mag_disp.
void mag_window_left(int16_t s);
void mag_window_right(int16_t s);
void mag_window_left_1();
void mag_window_right_1();

// Start-up: graphics, UART, break, detection, waveform encoding, first screen. Exits with 1
// when graphics cannot be opened and with 2 when the user gives up the detection.
void start_up();
// The key command loop; returns after ESC.
void command_loop();
// The whole program: start-up, command loop, standard palette, closegraph; returns 0.
int tdsview_main();

// Called, when set, after every waveform read and its redraw (keys 5 to 8, 0 and W) with
// the channels just read as a bit mask (bit 0 = CH1); the export of records and screen.
extern void (*AfterWaveformRead)(uint16_t channels);
// Set while reads are saved: keys 5 to 8 then also read the time base and the trigger, as
// key 0 does, before the redraw, so that the saved record and screen carry the current ones.
// Off, they send exactly their own commands.
extern bool ChannelReadTakesTimeBase;

// Set from the command line before tdsview_main: run the serial settings negotiation once
// during start-up, for an instrument left at other serial settings.
extern bool SetupLinkAtStart;
// Set by the host at the Retry/Abort prompt (the port chooser's search): the retry runs the
// negotiation once before its break, as start-up does with SetupLinkAtStart.
extern bool SetupLinkAtRetry;
