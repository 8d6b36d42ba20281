// The save after each waveform read: a snapshot of the channels' records and settings from
// the viewer's state, their CSV texts, and the screen, written as one set of files through
// the PC layer. Failures go to message line 0 in ErrColor; nothing else is changed.
#include "host/record_export.h"

#include <cstring>
#include <vector>

#include "core/core.h"
#include "state/viewer_state.h"
#include "display/display.h"
#include "export/channel_record.h"
#include "export/csv_text.h"
#include "export/number_text.h"
#include "pc/platform.h"
#include "host/png_writer.h"
#include "host/record_files.h"

namespace host {
namespace {

constexpr size_t kMessageLineChars = 80;
constexpr size_t kMessageAppendChars = 64;   // the most one disp_msg0c takes

std::string SaveDir;
std::function<void(const std::string&)> Saved;
std::function<void(const std::string&)> Failed;
const ReplyWatch* Watch = nullptr;
std::function<void(const std::string&)> Note;

void forget_what_never_came(const ReplyWatch& w, records::ChannelRecord* r);

template <size_t N>
std::string text_of(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

records::ChannelRecord snapshot(uint16_t ch, const records::Stamp& stamp) {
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
  if (Watch) forget_what_never_came(*Watch, &r);
  return r;
}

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
  if (r->points == records::kRecordLength) r->damage = w.block_damage(r->channel);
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

void save_after_read(uint16_t channels) {
  std::tm now{};
  int ms = 0;
  local_time_now(&now, &ms);
  std::string png, why;
  if (save_records(SaveDir, channels, records::stamp_from_tm(now, ms), &png, &why)) {
    if (Saved) Saved(png);
  } else {
    show_save_error(why);
    if (Failed) Failed(why);
  }
}

}  // namespace

records::ChannelRecord channel_snapshot(uint16_t ch, const records::Stamp& stamp) {
  return snapshot(ch, stamp);
}

bool save_records(const std::string& dir, uint16_t channels, const records::Stamp& stamp,
                  std::string* png_path, std::string* why) {
  if (!make_directories(dir, why)) return false;
  StagedFiles files;
  std::vector<std::string> notes;
  for (uint16_t ch = 0; ch < 4; ++ch) {
    if ((channels & (1u << ch)) == 0) continue;
    const records::ChannelRecord record = channel_snapshot(ch, stamp);
    const std::string note = record_note(record);
    if (!note.empty()) notes.push_back(note);
    if (!files.add(records::record_file_path(dir, stamp, ch), records::csv_text(record), why))
      return false;
  }
  const std::string png = records::screen_file_path(dir, stamp);
  const pc::Framebuffer& screen = pc::current_platform().screen();
  const auto write_screen = [&screen](const std::string& path, std::string* reason) {
    return write_png_into(screen, path, reason);
  };
  if (!files.add_written(png, write_screen, why)) return false;
  if (!files.commit(why)) return false;
  if (png_path) *png_path = png;
  if (Note)
    for (const std::string& n : notes) Note(n);
  return true;
}

void show_save_error(const std::string& why) {
  const std::string text = save_error_text(why, kMessageLineChars);
  for (size_t at = 0; at < text.size(); at += kMessageAppendChars)
    disp_msg0c(text.substr(at, kMessageAppendChars).c_str(), ErrColor);
}

std::string save_error_text(const std::string& why, size_t width) {
  static const std::string kLead = " Save error: ";
  static const std::string kCut = "...";
  std::string text = kLead + why;
  if (text.size() <= width) return text;
  // Keep the lead and the reason; drop the front of the path.
  const size_t over = text.size() - width;
  const size_t path_end = why.rfind(": ");
  if (path_end != std::string::npos && path_end >= over + kCut.size())
    return kLead + kCut + why.substr(over + kCut.size());
  return text.substr(0, width);
}

void export_enable(const std::string& dir, std::function<void(const std::string&)> saved,
                   std::function<void(const std::string&)> failed) {
  SaveDir = dir;
  Saved = std::move(saved);
  Failed = std::move(failed);
  AfterWaveformRead = save_after_read;
  ChannelReadTakesTimeBase = true;
}

void export_observe(const ReplyWatch* watch, std::function<void(const std::string&)> note) {
  Watch = watch;
  Note = std::move(note);
}

void export_disable() {
  AfterWaveformRead = nullptr;
  ChannelReadTakesTimeBase = false;
  Saved = nullptr;
  Failed = nullptr;
  SaveDir.clear();
}

}  // namespace host
