// A save: a snapshot of the channels' records and settings from the viewer's state, their
// CSV texts, and the screen, written as one set of files through the PC layer; nothing
// else is changed.
#include "host/record_export.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "base/file_access.h"
#include "core/core.h"
#include "display/display.h"
#include "formats/read_formats.h"
#include "host/png_writer.h"
#include "host/record_files.h"
#include "pc/platform.h"
#include "records/channel_record.h"
#include "records/number_text.h"
#include "formats/saved_read.h"
#include "state/viewer_state.h"

namespace host {
namespace {

void forget_what_never_came(const ReplyWatch& w, records::ChannelRecord* r);

template <size_t N>
std::string text_of(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

}  // namespace

records::ChannelRecord channel_snapshot(uint16_t ch, const records::Stamp& stamp,
                                        const ReplyWatch* watch) {
  records::ChannelRecord r;
  r.channel = ch;
  r.read_at = stamp;
  r.probe = Probe[ch];
  r.vscale = VScale[ch];
  r.gnd_posi = GndPosi[ch];
  r.position = records::format_number(GndPosi[ch] / records::kLevelsPerDivision);
  r.coupling = Coupling[ch];
  r.bandwidth = Bandwidth[ch];
  r.invert = Invert[ch];
  r.time_scale = text_of(TimeScale);
  r.main_posi = text_of(MainPosi);
  r.trig_ch = TrigCH;
  r.trig_level = text_of(TrigLevel);
  r.levels.assign(Curve[ch], Curve[ch] + kRecordPoints);
  r.points = CurvePoints[ch];
  if (watch) {
    forget_what_never_came(*watch, &r);
    r.acquisition = watch->acquisition();
    r.instrument = watch->identity();
    r.setup = watch->setup();
  }
  return r;
}

namespace {

// Values the system holds as start values because no reply gave them are not readings.
void forget_what_never_came(const ReplyWatch& w, records::ChannelRecord* r) {
  const auto& c = w.channel(r->channel);
  const auto& t = w.time_base();
  if (!c.probe) r->probe = 0;
  if (!c.scale) r->vscale = 0;
  r->position = c.position.value_or("");
  if (!c.coupling) r->coupling = 3;
  if (!c.bandwidth) r->bandwidth = 2;
  if (!c.invert) r->invert = 2;
  if (!t.scale) r->time_scale.clear();
  if (!t.position) r->main_posi.clear();
  if (!t.trigger_source) r->trig_ch = 7;
  if (!t.trigger_level) r->trig_level.clear();
  const std::string damage = w.block_damage(r->channel);
  // Behind a header that is not the block's, the bytes are not its samples: none came.
  if (!damage.empty() && !w.header_framed(r->channel)) r->points = 0;
  if (r->points == records::kRecordLength || r->points == 0) r->damage = damage;
  // A saved read stays what its file says: incomplete or damaged as it was.
  if (const auto& saved = w.served(r->channel)) {
    r->points = std::min(r->points, saved->points);
    if (!saved->damage.empty()) r->damage = saved->damage;
  }
}

// The note for a record that is not whole; empty for a whole one.
std::string record_note(const records::ChannelRecord& r) {
  const std::string name = "CH" + std::to_string(r.channel + 1);
  if (!r.damage.empty()) return name + " damaged: " + r.damage;
  if (r.points < r.levels.size())
    return name + " incomplete: " + std::to_string(r.points) + " of " +
           std::to_string(r.levels.size()) + " points";
  return {};
}

}  // namespace

bool save_records(const std::string& dir, uint16_t channels, const records::Stamp& stamp,
                  std::string* png_path, std::string* why, const ReplyWatch* watch,
                  std::vector<std::string>* notes, const SaveSet& formats,
                  std::vector<std::string>* files) {
  std::vector<records::ChannelRecord> set;
  for (uint16_t ch = 0; ch < 4; ++ch)
    if ((channels & (1u << ch)) != 0) set.push_back(channel_snapshot(ch, stamp, watch));
  return save_record_set(dir, stamp, set, pc::current_platform().screen(), png_path, why, notes,
                         formats, files);
}

bool save_record_set(const std::string& dir, const records::Stamp& stamp,
                     const std::vector<records::ChannelRecord>& set, const pc::Framebuffer& screen,
                     std::string* png_path, std::string* why, std::vector<std::string>* notes,
                     const SaveSet& formats, std::vector<std::string>* files_written) {
  if (!formats.refused.empty()) {
    *why = dir + ": " + formats.refused;
    return false;
  }
  if (!make_directories(dir, why)) return false;
  // The names are the save's own: new files, never a link followed or a file replaced.
  StagedFiles files(StagedFiles::Names::kNew);
  // Under keep_existing, a name already taken refuses the save.
  const auto taken = [&formats, why](const std::string& path) {
    if (!formats.keep_existing || !base::present(path)) return false;
    *why = path + ": there already (this read was saved there); nothing replaced";
    return true;
  };
  std::vector<std::string> not_whole;
  // The file the save is known by: the screen's picture, else the first file of the set.
  std::string named;
  std::vector<std::string> written;
  const auto add = [&](const std::string& path, const std::string& content) {
    if (taken(path)) return false;
    if (named.empty()) named = path;
    written.push_back(path);
    return files.add(path, content, why);
  };
  uint16_t channels = 0;
  for (const records::ChannelRecord& record : set) {
    channels = uint16_t(channels | (1u << record.channel));
    const std::string note = record_note(record);
    if (!note.empty()) not_whole.push_back(note);
  }
  const formats::ReadLayout read(dir, stamp);
  // The views' files (the spectrum) the host gives beside the records.
  std::vector<std::pair<formats::ReadFileKind, std::string>> extra;
  if (formats.extra) extra = formats.extra();
  std::string view_left_out;
  // Every file of the set, in the table's order.
  for (const formats::ReadFormat& f : formats::read_formats()) {
    if (!formats.formats.has(f.kind)) continue;
    if (f.write != nullptr) {
      // A file of each channel's, or one of the whole read.
      const auto write = [&](const records::ChannelRecord* record) {
        const std::string path = read.file(f.kind, record ? record->channel : 0);
        std::string bytes;
        if (!f.write({set, record}, &bytes, why)) {
          *why = path + ": " + *why;
          return false;
        }
        return bytes.empty() || add(path, bytes);
      };
      if (f.per_channel()) {
        for (const records::ChannelRecord& record : set)
          if (!write(&record)) return false;
      } else if (!write(nullptr)) {
        return false;
      }
      continue;
    }
    // The files the host makes itself: the pictures, the views' files.
    const std::string path = read.file(f.kind);
    if (f.kind == formats::ReadFileKind::kScreen) {
      named = path;
      const auto write_screen = [&screen](const std::string& temp, std::string* reason) {
        return write_png_into(screen, temp, reason);
      };
      if (taken(path) || !files.add_written(path, write_screen, why)) return false;
      written.push_back(path);
    } else if (f.kind == formats::ReadFileKind::kView) {
      if (!formats.view) {
        view_left_out = path + " not saved: the window shows another read than this one";
        not_whole.push_back(view_left_out);
        continue;
      }
      if (named.empty()) named = path;
      const auto write_view = [&formats, channels](const std::string& temp, std::string* reason) {
        return formats.view(channels, temp, reason);
      };
      if (taken(path) || !files.add_written(path, write_view, why)) return false;
      written.push_back(path);
    } else {
      for (const auto& [kind, content] : extra)
        if (kind == f.kind && !add(path, content)) return false;
    }
  }
  if (named.empty()) {
    *why = view_left_out.empty() ? dir + ": nothing to save in the formats asked for"
                                 : view_left_out;
    return false;
  }
  if (!files.commit(why, read.incomplete_marker())) return false;
  if (png_path) *png_path = named;
  if (files_written) *files_written = std::move(written);
  if (notes) notes->insert(notes->end(), not_whole.begin(), not_whole.end());
  return true;
}

std::string save_now_dir(const std::string& save_dir, const char* home) {
  if (!save_dir.empty()) return save_dir;
  return std::string(home && *home ? home : ".") + "/tdsview";
}

SaveAfterRead::SaveAfterRead(std::string dir, const ReplyWatch* watch, Told saved, Told failed,
                             Told note, LastRead* last, SaveSet set)
    : dir_(std::move(dir)),
      set_(std::move(set)),
      watch_(watch),
      saved_(std::move(saved)),
      failed_(std::move(failed)),
      note_(std::move(note)),
      last_(last) {
  ChannelReadTakesTimeBase = true;
}

SaveAfterRead::~SaveAfterRead() { ChannelReadTakesTimeBase = false; }

bool no_room_left(const std::string& why) {
  return why.find(std::strerror(ENOSPC)) != std::string::npos;
}

void SaveAfterRead::after_read(uint16_t channels) {
  last_files_.clear();
  if (decide_ && !decide_(channels)) return;
  if (stopped_) {
    if (skipped_) skipped_(std::string("saving stopped: ") + std::strerror(ENOSPC));
    return;
  }
  if (last_ && last_->lost()) {
    if (note_) note_("read not saved: the line was lost during it");
    return;
  }
  if (last_ && !last_->failed().empty()) {
    if (skipped_) skipped_(last_->failed());
    return;
  }
  std::string png, why;
  std::vector<std::string> notes;
  const bool complete = last_ && last_->last_is_complete();
  records::Stamp stamp;
  if (complete) {
    stamp = last_->complete()->stamp;
  } else if (last_) {
    stamp = last_->stamp();
  } else {
    std::tm now{};
    int ms = 0;
    local_time_now(&now, &ms);
    stamp = records::stamp_from_tm(now, ms);
  }
  if (set_.keep_existing && kept_stamp_ &&
      records::stamp_text(*kept_stamp_) == records::stamp_text(stamp)) {
    if (complete) last_->mark_saved(kept_png_);
    last_files_ = kept_files_;
    if (saved_) saved_(kept_png_);
    return;
  }
  bool ok;
  if (complete) {
    const LastRead::Complete& c = *last_->complete();
    ok = save_record_set(dir_, c.stamp, c.records, c.screen, &png, &why, &notes, set_, &last_files_);
    if (ok) last_->mark_saved(png);
  } else {
    ok = save_records(dir_, channels, stamp, &png, &why, watch_, &notes, set_, &last_files_);
  }
  if (ok && set_.keep_existing) {
    kept_stamp_ = stamp;
    kept_png_ = png;
    kept_files_ = last_files_;
  }
  if (ok) {
    if (note_)
      for (const std::string& n : notes) note_(n);
    if (saved_) saved_(png);
    return;
  }
  // Every later file would fail the same way: one line that says so, and no more tries.
  if (no_room_left(why)) {
    stopped_ = true;
    why += "; saving stopped";
  }
  if (failed_) failed_(why);
}

}  // namespace host
