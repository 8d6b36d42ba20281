// The instrument's own waveforms read into the views and saved, and saved reads sent to it.
#include "host/own_waveform_reads.h"

#include <algorithm>
#include <ctime>

#include "formats/file_names.h"
#include "host/own_waveform_files.h"
#include "host/record_files.h"
#include "host/reference_reads.h"
#include "formats/saved_read.h"

namespace host {

OwnWaveformReads::OwnWaveformReads(control::Engine& engine, Hooks hooks)
    : hooks_(std::move(hooks)),
      client_(engine, control::OwnWaveforms::Hooks{
                          hooks_.ready, [this](const control::OwnWaveform& w) { took(w); },
                          [this](control::OwnSource, bool stored, const std::string& text) {
                            if (!stored) ++failed_sends_;
                            if (hooks_.say) hooks_.say(text);
                          }}) {}

bool OwnWaveformReads::read(const std::vector<control::OwnSource>& sources, std::string* why) {
  if (sources.empty()) {
    if (why) *why = "nothing to read";
    return false;
  }
  client_.read(sources);
  return true;
}

bool OwnWaveformReads::send(const std::string& path, control::OwnSource ref, std::string* why) {
  std::string from = path;
  if (from.empty() && hooks_.last_saved) from = hooks_.last_saved();
  if (from.empty()) {
    if (why) *why = "no read saved in this run yet to send (F12 saves one)";
    return false;
  }
  ReferenceRead saved;
  try {
    saved = reference_read(from);
  } catch (const formats::SavedReadError& e) {
    if (why) *why = e.what();
    return false;
  }
  unsigned ch = 0;
  const bool named = formats::read_file_kind(from, &ch) == formats::ReadFileKind::kChannel;
  const records::ChannelRecord* r = nullptr;
  for (const records::ChannelRecord& c : saved.channels)
    if (!r && (!named || c.channel == ch)) r = &c;
  if (!r) {
    if (why) *why = from + ": no whole channel to send";
    return false;
  }
  control::WaveformScaling scaling;
  std::string problem;
  if (!control::scaling_of_record(*r, &scaling, &problem)) {
    if (why) *why = from + ": " + records::channel_name(r->channel) + ": " + problem;
    return false;
  }
  scaling.wfid = records::channel_name(r->channel) + " of " + saved.stamp;
  client_.send(ref, scaling, r->levels);
  return true;
}

void OwnWaveformReads::took(const control::OwnWaveform& w) {
  const std::string name = control::own_source_name(w.source);
  ui::Views* views = hooks_.views ? hooks_.views() : nullptr;
  if (!w.whole()) {
    // Said, and nothing old shown in its place as the instrument's.
    // The panel has room for the problem's first words ("REFD: empty").
    const std::string brief = w.problem.substr(0, std::min(w.problem.find(" ("), size_t(30)));
    if (views) views->add_own(ui::OwnTrace{name, name + ": " + brief, {}, {}});
    if (hooks_.say) hooks_.say(name + ": " + w.problem);
    return;
  }
  if (views) views->add_own(ui::OwnTrace{name, own_waveform_origin(w), w.scaling, w.levels});
  std::tm now{};
  int ms = 0;
  local_time_now(&now, &ms);
  std::string path, why;
  if (!save_own_waveform(hooks_.save_dir ? hooks_.save_dir() : "", records::stamp_from_tm(now, ms),
                         w, &path, &why,
                         hooks_.identity ? hooks_.identity() : records::InstrumentIdentity{})) {
    if (hooks_.not_written) hooks_.not_written(why);
    return;
  }
  if (hooks_.say) hooks_.say(name + " read (" + own_waveform_origin(w) + "): " + path);
}

}  // namespace host
