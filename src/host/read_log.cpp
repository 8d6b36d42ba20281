// Writing the logger's lines.
#include "host/read_log.h"

#include <algorithm>

#include "formats/file_names.h"

namespace host {

std::string read_log_line(const std::string& when, unsigned number, uint16_t channels,
                          bool saving, const std::string& png,
                          const std::vector<std::string>& written, const std::string& failed,
                          const std::vector<std::string>& notes) {
  std::string line = when + " read " + std::to_string(number) + ":";
  bool any = false;
  for (unsigned ch = 0; ch < 4; ++ch)
    if (channels & (1u << ch)) {
      line += " CH" + std::to_string(ch + 1);
      any = true;
    }
  if (!any) line += " no channel";
  if (!saving) {
    line += ", not saved (no --save)";
  } else if (!png.empty()) {
    // The records share the screen's stamp: DIR/STAMP.png, DIR/STAMP-CHn.csv.
    const auto read = formats::ReadLayout::of_file(png);
    const std::string stem = read                ? read->prefix()
                             : png.size() > 4 ? png.substr(0, png.size() - 4)
                                              : png;
    line += ", saved";
    bool named = false;
    for (unsigned ch = 0; ch < 4; ++ch) {
      const std::string file = stem + formats::read_file_tail(formats::ReadFileKind::kChannel, ch);
      if ((channels & (1u << ch)) == 0 ||
          (!written.empty() && std::find(written.begin(), written.end(), file) == written.end()))
        continue;
      line += " " + file;
      named = named || file == png;
    }
    if (!named) line += " " + png;
  } else {
    line += ", not saved: " + (failed.empty() ? std::string("nothing to save") : failed);
  }
  for (const std::string& n : notes) line += "; " + n;
  return line;
}

void ReadLog::on_read(uint16_t channels, const std::string& when) {
  ++count_;
  const std::string line = read_log_line(when, count_, channels, saving_, png_, written_, failed_, notes_);
  std::fprintf(out_, "%s\n", line.c_str());
  std::fflush(out_);
  png_.clear();
  written_.clear();
  failed_.clear();
  notes_.clear();
}

}  // namespace host
