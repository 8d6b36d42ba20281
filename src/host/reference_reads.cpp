// A saved read as reference records: the settings and levels the simulated instrument would
// serve from it, in the viewer's own units.
#include "host/reference_reads.h"

#include <cmath>

#include "formats/file_names.h"
#include "records/number_text.h"
#include "sim/saved_read.h"
#include "sim/scenario.h"

namespace host {

ReferenceRead reference_read(const std::string& path) {
  const std::vector<std::string> files = formats::saved_read_files(path);
  sim::Scenario s;
  sim::apply_saved_read(s, path);
  ReferenceRead out;
  // The files are the channels' own: the read's stamp (or the name it was given) and a tail.
  const std::string& first = files.front();
  const std::string name = first.substr(first.rfind('/') + 1);
  unsigned ch = 0;
  formats::read_file_kind(name, &ch);
  out.stamp = name.substr(0, name.size() -
                                 formats::read_file_tail(formats::ReadFileKind::kChannel, ch).size());
  for (unsigned ch = 0; ch < 4; ++ch) {
    const sim::ChannelSetup& c = s.channel[ch];
    if (!c.on || c.saved.size() != size_t(records::kRecordLength)) continue;
    records::ChannelRecord r;
    r.channel = ch;
    r.probe = uint16_t(c.probe);
    r.vscale = uint32_t(std::lround(c.volts_per_div * 100000.0));
    r.gnd_posi = int16_t(std::lround(c.position * records::kLevelsPerDivision));
    r.position = records::format_number(c.position);
    r.time_scale = records::format_number(s.time_per_div);
    r.main_posi = records::format_number(s.horizontal_position);
    r.levels.assign(c.saved.begin(), c.saved.end());
    out.channels.push_back(std::move(r));
  }
  return out;
}

}  // namespace host
