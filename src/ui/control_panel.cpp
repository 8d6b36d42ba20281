// The control panel's rows, keys and drawing.
#include "ui/control_panel.h"

#include <algorithm>

#include "control/instrument_control.h"
#include "pc/keyboard.h"
#include "state/viewer_state.h"

namespace ui {

namespace {

using control::Setting;

constexpr int kLineHeight = 10, kPad = 6, kColumns = 40;
constexpr int kWidth = kColumns * 8 + 2 * kPad;
constexpr size_t kLabelColumns = 14;

}  // namespace

const std::vector<ControlPanel::Row>& ControlPanel::rows() {
  static const std::vector<Row> kRows = {
      {"Run/Stop", Action::RunStop, Setting::Scale, false},
      {"Single", Action::Single, Setting::Scale, false},
      {"Channel", Action::Channel, Setting::Scale, false},
      {"Volts/div", Action::None, Setting::Scale, true},
      {"Position", Action::None, Setting::Position, true},
      {"Coupling", Action::None, Setting::Coupling, true},
      {"BW limit", Action::None, Setting::Bandwidth, true},
      {"Invert", Action::None, Setting::Invert, true},
      {"Probe", Action::None, Setting::Probe, true},
      {"Time/div", Action::None, Setting::TimeBase, false},
      {"H position", Action::None, Setting::HorizontalPosition, false},
      {"Trig source", Action::None, Setting::TriggerSource, false},
      {"Trig level", Action::None, Setting::TriggerLevel, false},
      {"Trig slope", Action::None, Setting::TriggerSlope, false},
      {"Trig mode", Action::None, Setting::TriggerMode, false},
      {"Force trig", Action::Force, Setting::Scale, false},
      {"Acquire", Action::None, Setting::AcquireMode, false},
      {"Averages", Action::None, Setting::Averages, false},
      {"Autoset", Action::Autoset, Setting::Scale, false},
  };
  return kRows;
}

void ControlPanel::add_row(ExtraRow row) {
  extra_.push_back(std::move(row));
  changed();
}

void ControlPanel::toggle() {
  shown_ = !shown_;
  if (shown_ && control_) control_->refresh();
  changed();
}

void ControlPanel::change(int step) {
  if (selected_ >= rows().size()) {
    const ExtraRow& r = extra_[selected_ - rows().size()];
    if (r.change) r.change(step);
    return;
  }
  const Row& r = rows()[selected_];
  if (r.action == Action::Channel) {
    channel_ = (channel_ + step + 4) % 4;
    return;
  }
  if (r.action != Action::None) return;
  if (control_) control_->step(r.setting, channel_, step);
}

void ControlPanel::enter() {
  if (selected_ >= rows().size()) {
    const ExtraRow& r = extra_[selected_ - rows().size()];
    if (r.enter) r.enter();
    return;
  }
  if (!control_) return;
  switch (rows()[selected_].action) {
    case Action::RunStop: control_->run_stop(); break;
    case Action::Single: control_->single(); break;
    case Action::Force: control_->force_trigger(); break;
    case Action::Autoset: control_->autoset(); break;
    case Action::Channel:
    case Action::None: change(1); break;
  }
}

bool ControlPanel::key(bool extended, uint8_t code) {
  if (!shown_) return false;
  const size_t n = row_count();
  if (extended) {
    if (code == pc::scan::Up) selected_ = (selected_ + n - 1) % n;
    else if (code == pc::scan::Down) selected_ = (selected_ + 1) % n;
    else if (code == pc::scan::Left) change(-1);
    else if (code == pc::scan::Right) change(1);
  } else if (code == 0x1B || code == 'K' || code == 'k') {
    shown_ = false;
  } else if (code == 0x0D) {
    enter();
  } else if (code == '-' || code == '+' || code == '=') {
    change(code == '-' ? -1 : 1);
  } else if (code >= '1' && code <= '4') {
    channel_ = code - '1';
  } else if (control_ && (code == 'R' || code == 'r')) {
    control_->run_stop();
  } else if (control_ && (code == 'Y' || code == 'y')) {
    control_->single();
  }
  changed();
  return true;   // every key while shown is the panel's
}

std::string ControlPanel::row_text(size_t i) const {
  std::string label, value;
  if (i >= rows().size()) {
    const ExtraRow& r = extra_[i - rows().size()];
    label = r.label;
    value = r.value ? r.value() : "Enter";
  } else {
    const Row& r = rows()[i];
    label = r.label;
    const control::InstrumentSettings empty;
    const control::InstrumentSettings& s = control_ ? control_->settings() : empty;
    switch (r.action) {
      case Action::RunStop: value = "Enter or R"; break;
      case Action::Single: value = "Enter or Y"; break;
      case Action::Force:
      case Action::Autoset: value = "Enter"; break;
      case Action::Channel: value = "CH" + std::to_string(channel_ + 1) + "  (1-4)"; break;
      case Action::None:
        value = (r.per_channel ? "CH" + std::to_string(channel_ + 1) + " " : std::string()) +
                control::setting_text(s, r.setting, channel_);
        break;
    }
  }
  label.resize(std::max(label.size(), kLabelColumns), ' ');
  return std::string(i == selected_ ? "> " : "  ") + label + value;
}

std::vector<std::pair<std::string, int>> ControlPanel::notes() const {
  std::vector<std::pair<std::string, int>> n;
  if (!control_) {
    n.emplace_back("Not in --free-run: nothing is sent", ErrColor);
    return n;
  }
  const std::string state = control_->state_text();
  n.emplace_back("Instrument: " + (state.empty() ? std::string("not read yet") : state), ValColor);
  if (control_->busy()) n.emplace_back("asking the instrument...", TtlColor);
  if (control_->picture_old()) {
    n.emplace_back("The picture is from before the change", ErrColor);
    n.emplace_back("until the next read (0 reads)", ErrColor);
  }
  const std::string& error = control_->last_error();
  for (size_t at = 0; at < error.size() && n.size() < 8; at += kColumns)
    n.emplace_back(error.substr(at, kColumns), ErrColor);
  n.emplace_back("Up/Down row, Left/Right change, K closes", TtlColor);
  return n;
}

std::vector<std::string> ControlPanel::text_lines() const {
  std::vector<std::string> lines = {"Instrument control"};
  for (size_t i = 0; i < row_count(); ++i) lines.push_back(row_text(i));
  for (const auto& [text, colour] : notes()) lines.push_back(text);
  return lines;
}

void ControlPanel::draw(RgbCanvas& canvas, const pc::Framebuffer& fb) const {
  if (!shown_) return;
  const auto note = notes();
  const int lines = 1 + int(row_count()) + 1 + int(note.size());
  const int height = lines * kLineHeight + 2 * kPad;
  // At the picture's top right, clear of the message lines at its foot.
  const int x0 = pc::Framebuffer::kWidth - kWidth - 4, y0 = 4;
  canvas.fill(x0, y0, x0 + kWidth - 1, y0 + height - 1, palette_rgb(fb, ValColor));
  canvas.fill(x0 + 1, y0 + 1, x0 + kWidth - 2, y0 + height - 2, palette_rgb(fb, BackColor));
  int y = y0 + kPad;
  canvas.text(x0 + kPad, y, "Instrument control", palette_rgb(fb, ValColor));
  y += kLineHeight;
  for (size_t i = 0; i < row_count(); ++i) {
    canvas.text(x0 + kPad, y, row_text(i).substr(0, kColumns),
                palette_rgb(fb, i == selected_ ? ValColor : TtlColor));
    y += kLineHeight;
  }
  y += kLineHeight;
  for (const auto& [text, colour] : note) {
    canvas.text(x0 + kPad, y, text.substr(0, kColumns), palette_rgb(fb, colour));
    y += kLineHeight;
  }
}

}  // namespace ui
