// The status strip below the 640 x 480 picture: the line (port, what the program is doing,
// continuous reads, the last file saved, a lost device), the time and the voltage cursors,
// and for every shown channel a page of measurements of its last read over the chosen gate
// (basic, timing, or delay and phase against a reference channel with the volts at the time
// cursors). Drawn by the host in the program's font and the current scheme's colours.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "records/channel_record.h"
#include "ui/activity_title.h"
#include "ui/cursors.h"
#include "ui/measure_settings.h"
#include "ui/read_tally.h"
#include "ui/rgb_canvas.h"

namespace ui {

class StatusStrip {
 public:
  static constexpr int kRows = 9;
  static constexpr int kRowHeight = 10;
  static constexpr int kHeight = 3 + kRows * kRowHeight + 1;
  static constexpr int kColumns = 80;
  // The columns of the cursor rows' hints, left of the page's and the gate's names.
  static constexpr size_t kHintColumns = 50;

  // `record` gives channel ch's record as the viewer holds it after a read.
  using RecordOf = std::function<records::ChannelRecord(uint16_t ch)>;
  // `tally`: the statistics page's figures and the passes and failures; none without it.
  StatusStrip(std::string port, const ActivityTitle& activity, const Cursors& cursors,
              const MeasureSettings& settings, RecordOf record, const ReadTally* tally = nullptr);

  // After a waveform read of `channels` (bit 0 = CH1): their records and settings as read.
  void on_read(uint16_t channels);
  uint16_t last_read() const { return last_read_; }
  const std::optional<records::ChannelRecord>& record(int ch) const { return records_[ch]; }

  void set_continuous(bool on, unsigned count);
  void set_saved(const std::string& path);
  // A note of the host's (where F12 saved, why it could not); an error shows as one.
  void set_note(const std::string& text, bool error);
  const std::string& note() const { return note_; }
  void set_line_failure(const std::string& text);
  // The far end changed (a port chosen in the window).
  void set_port(std::string port) {
    port_ = std::move(port);
    ++generation_;
  }
  // The instrument as it named itself ("TDS 2024 s/n 0 FV:v4.12"), after the port where the
  // row has room for it; "" while unknown.
  void set_instrument(std::string text) {
    if (text == instrument_) return;
    instrument_ = std::move(text);
    ++generation_;
  }
  // The instrument's own measurement beside the viewer's on channel ch's row of the statistics
  // page ("read 1.00kHz TDS 1.00kHz"), flagged where the two differ; until the next read.
  void set_opinion(unsigned ch, std::string text, bool differs);
  const std::string& opinion(unsigned ch) const { return opinions_[ch & 3].text; }
  // The acquisition: `busy` while the host holds it before a read ("waiting for a single
  // acquisition: 3 s  any key stops"), shown in place of what the program does; otherwise
  // the last read's ("sample, held by the viewer, acquisition 57"), shown after it.
  void set_acquisition(const std::string& text, bool busy);
  // A read stopped by a key, and what follows it ("" when none): shown in place of what the
  // program does.
  void set_read_stop(const std::string& text) {
    if (text == read_stop_) return;
    read_stop_ = text;
    ++generation_;
  }
  // The instrument's screen image under way ("hardcopy: 4096 of 21740 bytes  any key
  // stops"; "" when none): shown in place of what the program does.
  void set_hardcopy(const std::string& text) {
    if (text == hardcopy_) return;
    hardcopy_ = text;
    ++generation_;
  }
  // Live zoom under way: said in place of the continuous reads' count ("" when not).
  void set_live_zoom(const std::string& text);
  // The acquisition state as the instrument reported it to the host ("running", "stopped",
  // "waiting for a trigger"; "" unknown): said at the line's right.
  void set_instrument_state(const std::string& text) {
    if (text == instrument_state_) return;
    instrument_state_ = text;
    ++generation_;
  }

  // Grows whenever anything the strip shows may have changed; a block's progress at most
  // once every `interval_ns` on the clock `now_ns` reads, once that is given (a frame
  // presented for every percent would cost more than the read), any other change at once.
  uint64_t generation() const;
  static constexpr uint64_t kProgressIntervalNs = 250'000'000;
  void pace_progress(std::function<uint64_t()> now_ns, uint64_t interval_ns = kProgressIntervalNs) {
    now_ns_ = std::move(now_ns);
    progress_interval_ns_ = interval_ns;
  }
  // The text of each row, as drawn (for checks and for headless use).
  std::vector<std::string> text_rows() const;
  void draw(RgbCanvas& canvas, int top, const pc::Framebuffer& fb) const;

 private:
  struct Segment {
    int column;
    std::string text;
    int colour;   // palette index
  };
  using Row = std::vector<Segment>;
  std::array<Row, kRows> rows() const;
  Row line_row() const;
  std::string idle_text() const;
  // The note (a line failure, a note of the host's, the file saved) on row 1, going on in
  // the cursor rows' places while they show only their hints; false when there is none.
  bool place_note(std::array<Row, kRows>& rows) const;
  Row cursor_row() const;
  // Measurements (strip_measure_rows.cpp).
  Row volts_cursor_row() const;
  Row head_row() const;
  Row channel_row(int ch, const std::array<records::Measurements, 4>& m) const;
  Row statistics_row(int ch) const;
  std::array<records::Measurements, 4> measure_gated() const;
  std::optional<double> cursor_time(int which) const;

  std::string port_;
  std::string instrument_;
  struct Opinion {
    std::string text;
    bool differs = false;
  };
  std::array<Opinion, 4> opinions_;
  const ActivityTitle& activity_;
  const Cursors& cursors_;
  const MeasureSettings& settings_;
  RecordOf record_;
  const ReadTally* tally_;
  std::array<std::optional<records::ChannelRecord>, 4> records_;
  uint16_t last_read_ = 0;
  bool any_read_ = false;
  bool continuous_ = false;
  unsigned count_ = 0;
  std::string saved_;
  std::string note_;
  bool note_error_ = false;
  std::string failure_;
  std::string acquisition_;
  std::string live_zoom_;
  std::string instrument_state_;
  bool acquisition_busy_ = false;
  std::string read_stop_;
  std::string hardcopy_;
  uint64_t generation_ = 0;
  std::function<uint64_t()> now_ns_;
  uint64_t progress_interval_ns_ = 0;
  // The block's progress as the strip last counted it, when, and the steps counted.
  mutable uint64_t progress_seen_ = 0;
  mutable uint64_t progress_at_ns_ = 0;
  mutable uint64_t progress_shown_ = 0;
};

}  // namespace ui
