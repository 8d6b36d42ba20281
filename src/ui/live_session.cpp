// The session's actions and its place behind AfterWaveformRead.
#include "ui/live_session.h"

#include <cstdlib>

#include "core/core.h"
#include "export/file_names.h"
#include "host/record_export.h"
#include "host/record_files.h"
#include "ui/sdl_window.h"

namespace ui {
namespace {

// AfterWaveformRead is a plain function pointer of the system's; the session behind it is
// reached through this one pointer, set while the session lives.
LiveSession* Current = nullptr;

}  // namespace

std::string save_now_dir(const std::string& save_dir, const char* home) {
  if (!save_dir.empty()) return save_dir;
  return std::string(home && *home ? home : ".") + "/tdsview";
}

std::string no_instrument_text(const std::string& port, const std::string& failure) {
  std::string text = failure;
  while (!text.empty() && text[0] == ' ') text.erase(0, 1);
  if (text.empty()) return "tdsview: no answer from the instrument on " + port;
  if (text.rfind("Can't open ", 0) == 0) text = "cannot open " + text.substr(11);
  if (text.rfind("Lost ", 0) == 0) text = "lost " + text.substr(5);
  if (text.find("Permission denied") != std::string::npos)
    text += " (is the user in the dialout group?)";
  return "tdsview: " + text;
}

LiveSession::LiveSession(pc::Machine& m, std::string port, const ActivityTitle& activity,
                         std::string save_dir)
    : machine_(m),
      activity_(activity),
      save_dir_(std::move(save_dir)),
      strip_(std::move(port), activity, cursors_),
      view_(strip_, cursors_, help_),
      continuous_([this] { return activity_.found() && !activity_.detecting(); }) {
  continuous_.on_change([this] { strip_.set_continuous(continuous_.on(), continuous_.count()); });
  chained_ = AfterWaveformRead;
  AfterWaveformRead = after_waveform_read;
  Current = this;
  machine_.add_poll_hook(&continuous_);
}

LiveSession::~LiveSession() {
  if (Current == this) {
    AfterWaveformRead = chained_;
    Current = nullptr;
  }
}

void LiveSession::after_waveform_read(uint16_t channels) {
  if (!Current) return;
  if (Current->chained_) Current->chained_(channels);   // the save comes first
  Current->on_read(channels);
}

void LiveSession::on_read(uint16_t channels) {
  strip_.on_read(channels);
  continuous_.on_read();
}

void LiveSession::attach(SdlWindow& window) {
  window_ = &window;
  window.set_view(&view_);
  window.set_host_keys([this](HostKey k) { host_key(machine_, k); });
  window.on_program_key([this] { program_key(); });
  window.on_mouse([this](int button, int x, int y) {
    if (const auto index = sample_at(x, y)) cursors_.place(button, *index);
  });
}

void LiveSession::host_key(pc::Machine&, HostKey key) {
  if (key != HostKey::kHelp) help_.hide();
  switch (key) {
    case HostKey::kHelp:
      if (help_.shown())
        help_.hide();
      else
        help_.show();
      break;
    case HostKey::kContinuous:
      continuous_.set_on(!continuous_.on());
      break;
    case HostKey::kFullScreen:
      if (window_) window_->toggle_full_screen();
      break;
    case HostKey::kSaveNow:
      save_now();
      break;
  }
}

void LiveSession::save_now() {
  const uint16_t channels = strip_.last_read();
  if (channels == 0) {
    strip_.set_note("nothing read yet to save: press 0 to read the instrument", true);
    return;
  }
  const std::string dir = save_now_dir(save_dir_, std::getenv("HOME"));
  std::tm now{};
  int ms = 0;
  host::local_time_now(&now, &ms);
  std::string png, why;
  if (host::save_records(dir, channels, records::stamp_from_tm(now, ms), &png, &why))
    on_saved(png);
  else
    strip_.set_note("Save error: " + why, true);
}

bool LiveSession::write_view(const std::string& path, std::string* why) {
  return view_.write(machine_.screen(), path, why);
}

void LiveSession::on_saved(const std::string& png) { strip_.set_saved(png); }

void LiveSession::on_line_failure(const std::string& text) {
  line_failure_ = text;
  strip_.set_line_failure(text);
}

}  // namespace ui
