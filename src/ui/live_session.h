// The host's session around the program for a person at the bench: the host keys (help,
// continuous reads, full screen, save now), the cursors, the status strip and the picture
// the window shows. It follows the program from outside: the serial traffic (through the
// activity title), the end of every waveform read (on_read, told by the program) and the
// keys given. Files are the program's: it hands the session what it needs of them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "records/channel_record.h"
#include "ui/activity_title.h"
#include "ui/continuous_reads.h"
#include "ui/control_panel.h"
#include "ui/cursors.h"
#include "ui/folder_entry.h"
#include "ui/hardcopy_view.h"
#include "ui/help_overlay.h"
#include "ui/host_keys.h"
#include "ui/own_picker.h"
#include "ui/magnify_mouse.h"
#include "ui/measure_settings.h"
#include "ui/port_chooser.h"
#include "ui/read_tally.h"
#include "ui/status_strip.h"
#include "ui/view_composer.h"
#include "ui/views.h"

namespace control {
class InstrumentControl;
}

namespace ui {

class SdlWindow;

// What the session needs of the program's files.
struct SessionFiles {
  // Channel ch's record as the viewer holds it now (the strip's measurements).
  std::function<records::ChannelRecord(uint16_t ch)> record;
  // F12: saves the last complete read as it stood at its end. kSaved with the screen's PNG;
  // kNothing with what to tell (nothing read whole yet, that read saved already); kFailed
  // with why.
  enum class SaveNow { kSaved, kNothing, kFailed };
  std::function<SaveNow(std::string* png, std::string* text)> save_now;
  // view:: a composed picture of `width` x `height` RGB bytes as a PNG file.
  std::function<bool(const uint8_t* rgb, int width, int height, const std::string& path,
                     std::string* why)>
      write_picture;
  // Shift+F12: the folder F12 saves into now, and a folder typed in the window for it.
  std::function<std::string()> save_folder;
  std::function<void(const std::string& dir)> choose_save_folder;
  // B and the read: and send: tokens: the instrument's own waveforms (HostActions).
  std::function<bool(const std::vector<control::OwnSource>&, std::string* why)> read_own;
  std::function<bool(const std::string& path, control::OwnSource ref, std::string* why)> send_own;
  std::function<bool()> own_busy;
  // X: the instrument's screen image asked for.
  std::function<void()> hardcopy;
};

class LiveSession final : public HostActions {
 public:
  LiveSession(pc::Machine& m, std::string port, const ActivityTitle& activity,
              SessionFiles files);
  ~LiveSession() override = default;
  LiveSession(const LiveSession&) = delete;
  LiveSession& operator=(const LiveSession&) = delete;

  // Takes the window's host keys, program keys and mouse, and shows the composed view.
  void attach(SdlWindow& window);
  // The continuous reads: a poll hook the owner of the wiring places in its order.
  ContinuousReads& continuous() { return continuous_; }
  const StatusStrip& strip() const { return strip_; }
  StatusStrip& strip() { return strip_; }
  PortChooser& chooser() { return chooser_; }
  // The wheel and the overview's drag on the magnify view: a poll hook of the machine's.
  MagnifyMouse& magnify_mouse() { return magnify_mouse_; }
  const Cursors& cursors() const { return cursors_; }
  const MeasureSettings& measure_settings() const { return measure_; }
  bool help_shown() const { return help_.shown(); }
  Views& views() { return views_; }
  // The statistics, trend and passes of the reads, which the logger fills.
  ReadTally& tally() { return tally_; }

  // What R, Y and the panel ask of the instrument; none (--free-run): they say so.
  void set_instrument(control::InstrumentControl* control);
  // The instrument's answers changed what the panel or the strip shows.
  void instrument_changed();
  // R, Y and K are the host's once the program is in its command loop; before that (at the
  // Retry/Abort prompt, where R retries) they are the program's keys.
  void instrument_keys_when(std::function<bool()> ready) { instrument_keys_ = std::move(ready); }
  ControlPanel& panel() { return panel_; }

  // HostActions
  void host_key(pc::Machine& m, HostKey key) override;
  void program_key() override {
    help_.hide();
    hardcopy_.hide();
  }
  bool take_key(bool extended, uint8_t code) override { return panel_.key(extended, code); }
  bool busy() const override;
  // Something else the person asked of the instrument (a setup restored, a setup memory)
  // is on its way while `f` says so.
  void also_busy_while(std::function<bool()> f) { also_busy_.push_back(std::move(f)); }
  bool program_has(HostKey key) const override {
    return is_instrument_key(key) && instrument_keys_ && !instrument_keys_();
  }
  void place_cursor(int which, int index) override;
  bool write_view(const std::string& path, std::string* why) override;
  bool read_own(const std::vector<control::OwnSource>& sources, std::string* why) override;
  bool send_own(const std::string& path, control::OwnSource ref, std::string* why) override;
  bool own_busy() const override { return files_.own_busy && files_.own_busy(); }

  // A waveform read of `channels` (bit 0 = CH1) has ended.
  void on_read(uint16_t channels);
  // The strip shows that read (on_read does it too; a save of the view needs it before).
  void show_read(uint16_t channels) { strip_.on_read(channels); }
  // The views take the read's records: before a save, which may write the spectrum.
  void views_read(uint16_t channels);
  // The files of a read were saved; the screen's PNG.
  void on_saved(const std::string& png);
  // A note of the host's in the strip (an error shows as one).
  void note(const std::string& text, bool error) { strip_.set_note(text, error); }
  // The serial line failed (it cannot be opened, it was lost).
  void on_line_failure(const std::string& text) { strip_.set_line_failure(text); }
  // What the acquisition hold has to show (StatusStrip::set_acquisition).
  void set_acquisition(const std::string& text, bool busy) { strip_.set_acquisition(text, busy); }
  // Q: the instrument asked for its own measurement of `field` (the statistics page's, a name
  // of records::kMeasurementTable) for the channels of the last read.
  void on_instrument_measure(std::function<void(const char* field)> f) {
    instrument_measure_ = std::move(f);
  }
  // The instrument's screen image, shown until the next key.
  HardcopyView& hardcopy() { return hardcopy_; }
  // What live zoom has to show (StatusStrip::set_live_zoom).
  void set_live_zoom(const std::string& text) { strip_.set_live_zoom(text); }

 private:
  void save_now();
  // F9: the next shown channel after the voltage cursors' one.
  void next_cursor_channel();

  pc::Machine& machine_;
  const ActivityTitle& activity_;
  SessionFiles files_;
  Cursors cursors_;
  MeasureSettings measure_;
  ReadTally tally_;
  HelpOverlay help_;
  ControlPanel panel_;
  std::vector<std::function<bool()>> also_busy_;
  control::InstrumentControl* instrument_ = nullptr;
  std::function<bool()> instrument_keys_;
  HardcopyView hardcopy_;
  Views views_;
  StatusStrip strip_;
  PortChooser chooser_;
  FolderEntry folder_;
  OwnPicker picker_;
  MagnifyMouse magnify_mouse_{[this] {
    return activity_.found() && !activity_.detecting() && !activity_.reading_channel();
  }};
  ViewComposer view_;
  ContinuousReads continuous_;
  SdlWindow* window_ = nullptr;
  std::string deferred_note_;   // said of a view key waiting for the read, until it ends
  std::function<void(const char* field)> instrument_measure_;
};

}  // namespace ui
