// The session's actions: host keys, cursors, the strip after each read, the view.
#include "ui/live_session.h"

#include <array>
#include <cstdlib>

#include "control/instrument_control.h"
#include "pc/keyboard.h"
#include "state/viewer_state.h"
#include "ui/sdl_window.h"
#include "ui/view_keys.h"

namespace ui {

namespace {

// The name of a view key that comes as a scan code.
std::string extended_key_name(uint8_t scan) {
  switch (scan) {
    case pc::scan::Left: return "Left";
    case pc::scan::Right: return "Right";
    case pc::scan::CtrlLeft: return "Ctrl+Left";
    case pc::scan::CtrlRight: return "Ctrl+Right";
    case pc::scan::AltLeft: return "Alt+Left";
    case pc::scan::AltRight: return "Alt+Right";
    default: return "the key";
  }
}

}  // namespace

LiveSession::LiveSession(pc::Machine& m, std::string port, const ActivityTitle& activity,
                         SessionFiles files)
    : machine_(m),
      activity_(activity),
      files_(std::move(files)),
      views_(tally_),
      strip_(std::move(port), activity, cursors_, measure_, files_.record, &tally_),
      picker_(OwnPicker::Hooks{
          [this](const std::vector<control::OwnSource>& sources) {
            std::string why;
            if (!read_own(sources, &why)) strip_.set_note(why, true);
          },
          [this](control::OwnSource ref) {
            std::string why;
            if (!send_own("", ref, &why)) strip_.set_note(why, true);
          },
          [this](const std::string& text) { strip_.set_note(text, false); }}),
      view_(strip_, cursors_, help_, views_),
      continuous_([this] { return activity_.found() && !activity_.detecting(); }) {
  continuous_.on_change([this] { strip_.set_continuous(continuous_.on(), continuous_.count()); });
  strip_.pace_progress([this] { return machine_.clock().now_ns(); });
  view_.set_panel(&panel_);
  view_.set_hardcopy(&hardcopy_);
}

void LiveSession::set_instrument(control::InstrumentControl* control) {
  instrument_ = control;
  panel_.attach(control);
}

void LiveSession::instrument_changed() {
  panel_.changed();
  if (instrument_) strip_.set_instrument_state(instrument_->state_text());
}

bool LiveSession::busy() const {
  if (instrument_ && instrument_->busy()) return true;
  for (const auto& b : also_busy_)
    if (b()) return true;
  return false;
}

void LiveSession::on_read(uint16_t channels) {
  // The read a view key waited for is over: the key acts now.
  if (!deferred_note_.empty() && strip_.note() == deferred_note_) strip_.set_note("", false);
  deferred_note_.clear();
  show_read(channels);
  continuous_.on_read();
}

void LiveSession::views_read(uint16_t channels) {
  std::array<records::ChannelRecord, 4> taken;
  std::array<const records::ChannelRecord*, 4> read{};
  for (uint16_t ch = 0; ch < 4; ++ch)
    if ((channels & (1u << ch)) && files_.record) {
      taken[ch] = files_.record(ch);
      read[ch] = &taken[ch];
    }
  views_.on_read(channels, read);
}

void LiveSession::place_cursor(int which, int index) {
  if (views_.kind() == ViewKind::kSpectrum)
    views_.place_cursor(which, index);
  else
    cursors_.place(which, index);
}

void LiveSession::attach(SdlWindow& window) {
  window_ = &window;
  window.set_view(&view_);
  window.set_host_keys([this](HostKey k) { host_key(machine_, k); });
  window.on_program_key([this] { program_key(); });
  // Buttons 0 and 1 place the time cursors (button 1 in the overview too), 2 and 3 (with
  // Shift) the voltage cursors; button 0 in the magnify view's overview moves its window.
  window.on_mouse([this](int button, int x, int y) {
    if (views_.kind() == ViewKind::kSpectrum) {
      if (button < 2) views_.mouse(button, x, y);
    } else if (views_.kind() == ViewKind::kTraces) {
      if (button == 0 && magnify_mouse_.drag(x, y)) return;
      const auto value = button < 2 ? sample_at(x, y) : level_at(x, y);
      if (value) cursors_.place(button, *value);
    }
  });
  window.on_wheel([this](int steps, int x, int y) {
    if (views_.kind() == ViewKind::kTraces) magnify_mouse_.wheel(steps, x, y);
  });
  // During a continuous read a view key waits for the next key wait, so that the read is
  // not cut short; every other key stops it as always.
  window.defer_keys([this](bool extended, uint8_t code) {
    if (!(continuous_.on() && continuous_.reading() && is_view_key(extended, code))) return false;
    // Said at once: the key is not lost, it waits for the read.
    const std::string key = extended ? extended_key_name(code) : std::string(1, char(code));
    deferred_note_ = key + " acts after the read in progress";
    strip_.set_note(deferred_note_, false);
    return true;
  });
  continuous_.press_nothing_while([w = &window] { return w->keys_deferred(); });
  window.take_keys([this](bool extended, uint8_t code) {
    return chooser_.key(extended, code) || folder_.key(extended, code) ||
           picker_.key(extended, code) || panel_.key(extended, code);
  });
  view_.set_chooser(&chooser_);
  view_.set_folder_entry(&folder_);
  folder_.on_take([this](const std::string& dir) {
    if (files_.choose_save_folder) files_.choose_save_folder(dir);
  });
}

void LiveSession::host_key(pc::Machine& m, HostKey key) {
  if (program_has(key)) {
    // The program's key here: at the Retry/Abort prompt R retries.
    help_.hide();
    m.keyboard().press(key == HostKey::kRunStop ? 'R' : key == HostKey::kSingle ? 'Y' : 'K');
    return;
  }
  if (key != HostKey::kHelp) help_.hide();
  hardcopy_.hide();
  switch (key) {
    case HostKey::kHardcopy:
      if (files_.hardcopy) files_.hardcopy();
      break;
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
    case HostKey::kMeasurePage: measure_.next_page(); break;
    case HostKey::kGate: measure_.next_gate(); break;
    case HostKey::kCursorSelect: cursors_.select_next(); break;
    case HostKey::kCursorChannel: next_cursor_channel(); break;
    case HostKey::kCursorBack: cursors_.nudge(-1); break;
    case HostKey::kCursorForward: cursors_.nudge(1); break;
    case HostKey::kCursorBackFast: cursors_.nudge(-10); break;
    case HostKey::kCursorForwardFast: cursors_.nudge(10); break;
    case HostKey::kView: views_.next_view(); break;
    case HostKey::kMath: views_.next_math(); break;
    case HostKey::kSources: views_.next_sources(); break;
    case HostKey::kWindow: views_.next_window(); break;
    case HostKey::kUnits: views_.next_unit(); break;
    case HostKey::kZoomIn: views_.zoom(true); break;
    case HostKey::kZoomOut: views_.zoom(false); break;
    case HostKey::kKeepRef: views_.hold_references(); break;
    case HostKey::kEraseRefs: views_.clear_references(); break;
    case HostKey::kSaveFolder:
      if (files_.save_folder && !chooser_.shown()) folder_.show(files_.save_folder());
      break;
    case HostKey::kResetStats: tally_.reset_statistics(); break;
    case HostKey::kOwnWaveforms: picker_.show(); break;
    case HostKey::kRunStop:
    case HostKey::kSingle:
      if (!instrument_) {
        strip_.set_note("not in --free-run: the viewer sends the instrument nothing of its own", false);
      } else if (key == HostKey::kRunStop) {
        instrument_->run_stop();
      } else {
        instrument_->single();
      }
      break;
    case HostKey::kPanel: panel_.toggle(); break;
    case HostKey::kStatField:
      // The statistics page, then the next measurement on it and in the trend view.
      if (measure_.page() == MeasurePage::kStatistics || views_.kind() == ViewKind::kTrend)
        tally_.next_field();
      else
        measure_.show_statistics();
      break;
    case HostKey::kInstrumentMeasure:
      // The statistics page shows the measurement asked, and the instrument's beside it.
      if (measure_.page() != MeasurePage::kStatistics) measure_.show_statistics();
      if (instrument_measure_) instrument_measure_(records::kMeasurementTable[tally_.field].name);
      break;
  }
}

void LiveSession::next_cursor_channel() {
  const int now = cursors_.volts_channel();
  for (int step = 1; step <= 4; ++step) {
    const int ch = (now + step) % 4;
    if (DispWave[ch] == 1) {
      cursors_.set_volts_channel(ch);
      return;
    }
  }
}

void LiveSession::save_now() {
  std::string png, text;
  const auto done = files_.save_now ? files_.save_now(&png, &text) : SessionFiles::SaveNow::kFailed;
  if (done == SessionFiles::SaveNow::kSaved)
    on_saved(png);
  else if (done == SessionFiles::SaveNow::kNothing)
    strip_.set_note(text, false);
  else
    strip_.set_note("Save error: " + text, true);
}

bool LiveSession::write_view(const std::string& path, std::string* why) {
  if (!files_.write_picture) {
    if (why) *why = path + ": no picture writer";
    return false;
  }
  const uint8_t* rgb = view_.compose(machine_.screen());
  return files_.write_picture(rgb, pc::Framebuffer::kWidth, ViewComposer::kHeight, path, why);
}

void LiveSession::on_saved(const std::string& png) { strip_.set_saved(png); }

bool LiveSession::read_own(const std::vector<control::OwnSource>& sources, std::string* why) {
  if (files_.read_own) return files_.read_own(sources, why);
  return HostActions::read_own(sources, why);
}

bool LiveSession::send_own(const std::string& path, control::OwnSource ref, std::string* why) {
  if (files_.send_own) return files_.send_own(path, ref, why);
  return HostActions::send_own(path, ref, why);
}

}  // namespace ui
