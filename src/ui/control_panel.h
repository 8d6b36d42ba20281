// The control panel over the picture (K opens and closes it): every setting of the
// instrument's that the host sets, as the instrument last reported it, with run/stop, single,
// force trigger and autoset. While it is shown it takes every key: Up and Down choose a row,
// Left and Right (or - and +) change it one of the instrument's steps, Enter acts on an
// action's row, 1 to 4 choose the channel, R and Y run/stop and single, K or Esc close it.
// Each change goes to the instrument through control::InstrumentControl and shows once read
// back; the instrument's errors and that the picture is from before the change say so below.
//
// Other parts add rows of their own at the end (add_row): the setup's restore and the
// instrument's setup memories go there.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "control/commands.h"
#include "ui/rgb_canvas.h"

namespace control {
class InstrumentControl;
}

namespace ui {

class ControlPanel {
 public:
  // A row of another part's: its label, its value as shown, what Left/Right (-1, +1) and
  // Enter do; a missing one does nothing.
  struct ExtraRow {
    std::string label;
    std::function<std::string()> value;
    std::function<void(int step)> change;
    std::function<void()> enter;
  };

  // The instrument's control; none (--free-run): the panel says that it sends nothing.
  void attach(control::InstrumentControl* control) { control_ = control; }
  void add_row(ExtraRow row);

  // Opened, it asks the instrument for every setting.
  void toggle();
  bool shown() const { return shown_; }
  // A key while shown: true, every key is the panel's.
  bool key(bool extended, uint8_t code);
  // Grows with every change of what it shows (the instrument's answers call changed()).
  uint64_t generation() const { return generation_; }
  void changed() { ++generation_; }
  // The lines as drawn (for checks): rows, then the notes below them.
  std::vector<std::string> text_lines() const;
  void draw(RgbCanvas& canvas, const pc::Framebuffer& fb) const;

 private:
  enum class Action { None, Channel, RunStop, Single, Force, Autoset };
  struct Row {
    const char* label;
    Action action;
    control::Setting setting;
    bool per_channel;
  };
  static const std::vector<Row>& rows();
  size_t row_count() const { return rows().size() + extra_.size(); }
  std::string row_text(size_t i) const;
  std::vector<std::pair<std::string, int>> notes() const;   // text, palette colour
  void change(int step);
  void enter();

  control::InstrumentControl* control_ = nullptr;
  std::vector<ExtraRow> extra_;
  bool shown_ = false;
  size_t selected_ = 0;
  int channel_ = 0;
  uint64_t generation_ = 0;
};

}  // namespace ui
