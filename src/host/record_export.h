// Saving what a waveform read brought: one CSV file per channel just read and the screen as
// a PNG, all named by one time stamp, after each read into the directory given with --save,
// and whenever F12 asks.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/file_names.h"
#include "formats/save_formats.h"
#include "host/last_read.h"
#include "host/reply_watch.h"
#include "pc/framebuffer.h"
#include "records/channel_record.h"

namespace host {

// What the line showed of the replies corrects the records: settings no reply gave are
// saved empty, the position as the instrument wrote it, a block that did not frame as
// damaged. Without a watch every setting counts as read and every block as framed.

// Channel ch's record and settings as the viewer's state holds them now.
records::ChannelRecord channel_snapshot(uint16_t ch, const records::Stamp& stamp,
                                        const ReplyWatch* watch = nullptr);

// Further files of a save beside the records, which the host makes: each (kind, content) is
// written as the read's file of that kind in the same set of files (the spectrum's in the
// spectrum view).
using ExtraSaveFiles =
    std::function<std::vector<std::pair<formats::ReadFileKind, std::string>>()>;

// Which files a save writes (--save-format), and how the window as seen is written for the
// view format: into a PNG at `path`, once the picture shows the read of `channels`. Without
// `view` (the window shows another read than the one saved) the view is left out, with a note.
struct SaveSet {
  formats::SaveFormats formats;
  std::function<bool(uint16_t channels, const std::string& path, std::string* why)> view;
  ExtraSaveFiles extra;   // the views' files, whatever the formats
  // A saved read shown again is saved under its own stamp: a file of that name already there
  // (the read's own files, or an earlier save of it) is kept, and the save refused.
  bool keep_existing = false;
  // Why no save can be made at all; empty when one can.
  std::string refused;
};

// One save of the channels in `channels` (bit 0 = CH1) and the current screen under
// `stamp`, in the formats of `set`; *png_path is given the screen's picture (or, without
// it, the first file saved). False, with "path: reason" in *why, when a file could not be
// written; then no file of the save is left in `dir`.
// `notes` is given, for each record saved that is not whole, the channel and why ("CH2
// damaged: ...", "CH1 incomplete: 1364 of 2500 points").
bool save_records(const std::string& dir, uint16_t channels, const records::Stamp& stamp,
                  std::string* png_path, std::string* why, const ReplyWatch* watch = nullptr,
                  std::vector<std::string>* notes = nullptr, const SaveSet& set = {},
                  std::vector<std::string>* files = nullptr);

// The same for records taken earlier (the end of a read) and the screen as it was then.
// `files`, when given, is given every file written.
bool save_record_set(const std::string& dir, const records::Stamp& stamp,
                     const std::vector<records::ChannelRecord>& set, const pc::Framebuffer& screen,
                     std::string* png_path, std::string* why,
                     std::vector<std::string>* notes = nullptr, const SaveSet& formats = {},
                     std::vector<std::string>* files = nullptr);

// Where F12 saves: the --save directory, else $HOME/tdsview (or ./tdsview without HOME).
std::string save_now_dir(const std::string& save_dir, const char* home);

// --save: every waveform read (keys 5 to 8, 0 and W) saves into `dir` (created with its
// parents when missing) after its redraw (after_read, at ReadEnds::Stage::kSave); while
// this lives, keys 5 to 8 also read the time
// base and the trigger (ChannelReadTakesTimeBase). `saved` is given the PNG's path after
// each save that worked, `failed` the reason ("path: reason") of one that did not, `note` each
// record saved that is not whole.
//
// With `last` (the read as it stood at its end), a read during which the line was lost
// saves nothing and `note` says so; a whole read saves the copy taken at its end, stamped
// by its time; a write that failed for lack of room stops every later save (its failure
// says so, and `on_skipped` is told for each read after it).
class SaveAfterRead {
 public:
  using Told = std::function<void(const std::string& text)>;
  SaveAfterRead(std::string dir, const ReplyWatch* watch, Told saved = {}, Told failed = {},
                Told note = {}, LastRead* last = nullptr, SaveSet set = {});
  ~SaveAfterRead();
  SaveAfterRead(const SaveAfterRead&) = delete;
  SaveAfterRead& operator=(const SaveAfterRead&) = delete;

  void after_read(uint16_t channels);
  bool stopped() const { return stopped_; }
  // Whether the read that ended is saved (the logger's decision); every read without one.
  void save_only_when(std::function<bool(uint16_t channels)> decide) { decide_ = std::move(decide); }
  // The files the last save wrote; empty when it wrote none.
  const std::vector<std::string>& last_files() const { return last_files_; }
  void set_extra_files(ExtraSaveFiles extra) { set_.extra = std::move(extra); }
  // Told, for each read after saving stopped, why it was not saved.
  void on_skipped(Told skipped) { skipped_ = std::move(skipped); }

 private:
  std::string dir_;
  SaveSet set_;
  const ReplyWatch* watch_;
  Told saved_, failed_, note_, skipped_;
  LastRead* last_;
  // A read that keeps its own time (a saved read shown again) and was saved by this run
  // already: read again, it is the same read, not a save that failed.
  std::optional<records::Stamp> kept_stamp_;
  std::string kept_png_;
  std::vector<std::string> kept_files_;
  bool stopped_ = false;
  std::function<bool(uint16_t)> decide_;
  std::vector<std::string> last_files_;
};

// Whether a failed write's reason is a lack of room (ENOSPC).
bool no_room_left(const std::string& why);

}  // namespace host
