// The instrument's screen image checked, saved and shown.
#include "host/hardcopy_end.h"

#include "host/png_writer.h"
#include "host/record_files.h"

namespace host {

void HardcopyEnd::take(control::Hardcopy::Outcome outcome, const std::string& bytes,
                       const std::string& why) {
  using Outcome = control::Hardcopy::Outcome;
  if (outcome != Outcome::Whole) {
    const char* what = outcome == Outcome::Stopped ? "hardcopy stopped" : "hardcopy refused";
    report_.refused(std::string(what) + ": " + why + (outcome == Outcome::Stopped || outcome == Outcome::Refused
                                                          ? ""
                                                          : "; nothing saved"));
    return;
  }
  ui::ScreenImage image;
  std::string problem;
  if (!ui::decode_screen_image(bytes, &image, &problem)) {
    report_.refused("hardcopy refused: " + problem + "; nothing saved");
    return;
  }
  std::optional<records::Stamp> stamp = stamp_ ? stamp_() : std::nullopt;
  if (!stamp) {
    std::tm now{};
    int ms = 0;
    local_time_now(&now, &ms);
    stamp = records::stamp_from_tm(now, ms);
  }
  const std::string dir = folder_ ? folder_() : std::string();
  const std::string path = formats::ReadLayout(dir, *stamp).file(formats::ReadFileKind::kHardcopy);
  std::string fail;
  if (!(dir.empty() || make_directories(dir, &fail)) ||
      !write_new_png_rgb(image.rgb.data(), image.width, image.height, path, &fail)) {
    report_.not_written(fail);
  } else {
    saved_ = path;
    report_.say("hardcopy saved: " + path);
  }
  session_.hardcopy().show(std::move(image));   // what came, saved or not
}

}  // namespace host
