// The save after each waveform read: a snapshot of the channels' records and settings from
// the viewer's state, their CSV texts, and the screen, written as one set of files through
// the PC layer. Failures go to message line 0 in ErrColor; nothing else is changed.
#include "host/record_export.h"

#include <cstring>

#include "core/core.h"
#include "state/viewer_state.h"
#include "display/display.h"
#include "export/channel_record.h"
#include "export/csv_text.h"
#include "pc/platform.h"
#include "host/png_writer.h"
#include "host/record_files.h"

namespace {

constexpr size_t kMessageLineChars = 80;
constexpr size_t kMessageAppendChars = 64;   // the most one disp_msg0c takes

std::string SaveDir;
std::function<void(const std::string&)> Saved;

template <size_t N>
std::string text_of(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

void show_save_error(const std::string& why) {
  const std::string text = save_error_text(why, kMessageLineChars);
  for (size_t at = 0; at < text.size(); at += kMessageAppendChars)
    disp_msg0c(text.substr(at, kMessageAppendChars).c_str(), ErrColor);
}

void save_after_read(uint16_t channels) {
  std::tm now{};
  int ms = 0;
  pc::local_time_now(&now, &ms);
  std::string png, why;
  if (save_records(SaveDir, channels, records::stamp_from_tm(now, ms), &png, &why)) {
    if (Saved) Saved(png);
  } else {
    show_save_error(why);
  }
}

}  // namespace

records::ChannelRecord channel_snapshot(uint16_t ch, const records::Stamp& stamp) {
  records::ChannelRecord r;
  r.channel = ch;
  r.read_at = stamp;
  r.probe = Probe[ch];
  r.vscale = VScale[ch];
  r.gnd_posi = GndPosi[ch];
  r.coupling = Coupling[ch];
  r.bandwidth = Bandwidth[ch];
  r.invert = Invert[ch];
  r.time_scale = text_of(TimeScale);
  r.main_posi = text_of(MainPosi);
  r.trig_ch = TrigCH;
  r.trig_level = text_of(TrigLevel);
  r.levels.assign(Curve[ch], Curve[ch] + kRecordPoints);
  return r;
}

bool save_records(const std::string& dir, uint16_t channels, const records::Stamp& stamp,
                  std::string* png_path, std::string* why) {
  if (!pc::make_directories(dir, why)) return false;
  pc::StagedFiles files;
  for (uint16_t ch = 0; ch < 4; ++ch) {
    if ((channels & (1u << ch)) == 0) continue;
    const std::string text = records::csv_text(channel_snapshot(ch, stamp));
    if (!files.add(records::record_file_path(dir, stamp, ch), text, why)) return false;
  }
  const std::string png = records::screen_file_path(dir, stamp);
  const pc::Framebuffer& screen = pc::current_platform().screen();
  const auto write_screen = [&screen](const std::string& path, std::string* reason) {
    return pc::write_png(screen, path, reason);
  };
  if (!files.add_written(png, write_screen, why)) return false;
  if (!files.commit(why)) return false;
  if (png_path) *png_path = png;
  return true;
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

void export_enable(const std::string& dir, std::function<void(const std::string&)> saved) {
  SaveDir = dir;
  Saved = std::move(saved);
  AfterWaveformRead = save_after_read;
}

void export_disable() {
  AfterWaveformRead = nullptr;
  Saved = nullptr;
  SaveDir.clear();
}
