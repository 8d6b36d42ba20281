// Saving what a waveform read brought: after each read (keys 5 to 8, 0 and W) and its
// redraw, one CSV file per channel just read and the screen as a PNG, all named by one time
// stamp, in the directory given with --save. A failure is shown on message line 0.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "export/channel_record.h"
#include "export/file_names.h"
#include "host/reply_watch.h"

namespace host {

// Makes every waveform read save into `dir` (created with its parents when missing), by
// setting AfterWaveformRead; keys 5 to 8 then also read the time base and the trigger
// (ChannelReadTakesTimeBase). `saved` is given the PNG's path after each save that worked.
void export_enable(const std::string& dir,
                   std::function<void(const std::string& png_path)> saved = {},
                   std::function<void(const std::string& why)> failed = {});
// Ends the saving: AfterWaveformRead is cleared.
void export_disable();

// What the line showed of the replies, for the records: settings no reply gave are saved
// empty, the position as the instrument wrote it, a block that did not frame as damaged.
// `note` is told, for each record saved that is not whole, the channel and why
// ("CH2 damaged: ...", "CH1 incomplete: 1364 of 2500 points"). Without a watch every
// setting counts as read and every block as framed.
void export_observe(const ReplyWatch* watch,
                    std::function<void(const std::string& note)> note = {});

// One save of the channels in `channels` (bit 0 = CH1) and the current screen under
// `stamp`. False, with "path: reason" in *why, when a file could not be written; then no
// file of the save is left in `dir`.
bool save_records(const std::string& dir, uint16_t channels, const records::Stamp& stamp,
                  std::string* png_path, std::string* why);

// Shows " Save error: <why>" on message line 0 in ErrColor.
void show_save_error(const std::string& why);
// Channel ch's record and settings as the viewer's state holds them now.
records::ChannelRecord channel_snapshot(uint16_t ch, const records::Stamp& stamp);

// The text " Save error: <why>" as message line 0 shows it: at most `width` characters,
// the path shortened at its front ("...") when the whole does not fit.
std::string save_error_text(const std::string& why, size_t width);

}  // namespace host
