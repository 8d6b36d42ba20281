// The host's views of the records, beside the system's own picture, which never changes for
// them: the spectrum view and the XY view take the place of the picture above the message
// lines; the math trace and the reference traces lie over the traces of the normal and the
// magnify view (references dimmed, under everything the system drew). Chosen by host keys:
//   V  view: traces, spectrum, XY, trend   N  math: off, A+B, A-B, A*B, -A
//   P  sources: the math and XY pair (A, B); in the spectrum view the spectrum's source
//   H  spectrum window                     U  spectrum in dBV or volts
//   I O  zoom the frequency axis in and out (about cursor A, else the peak)
//   G  keep the shown channels' last read as references    E  erase the references (and
//      the instrument's own waveforms read)
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/waveform_preamble.h"
#include "records/channel_record.h"
#include "records/frequency_bins.h"
#include "records/measurements.h"
#include "records/trace_math.h"
#include "ui/read_tally.h"
#include "ui/rgb_canvas.h"

namespace ui {

enum class ViewKind : uint8_t { kTraces, kSpectrum, kXy, kTrend };
enum class SpectrumUnit : uint8_t { kDbv, kVolts };

// Palette index of the math trace: light blue in both schemes, no channel's colour.
constexpr int kMathColour = 9;
// Palette index of the instrument's own reference memories read: light grey.
constexpr int kOwnRefColour = 7;
// The picture rows a view takes: everything above the message lines.
constexpr int kViewRows = 432;

struct Reference {
  records::ChannelRecord record;
  std::string origin;   // "held" or the saved read's stamp
};

// One of the instrument's own waveforms (its math trace, REFA to REFD) as read, with its own
// scaling: drawn dimmed over the traces where the instrument would show it (its levels about
// the centre line), stretched across the record when it has other than 2500 points (the
// spectrum's 1024).
struct OwnTrace {
  std::string name;     // "MATH", "REFA"
  std::string origin;   // "the instrument's REFA", "the instrument's math, CH1-CH2"
  control::WaveformScaling scaling;
  std::vector<int16_t> levels;
};

class Views {
 public:
  Views();
  // With the session's tally: the trend view and the mask over the traces.
  explicit Views(const ReadTally& tally);
  ~Views();

  // Host keys.
  void next_view();
  void next_math();
  void next_sources();
  void next_window();
  void next_unit();
  void zoom(bool in);
  void hold_references();
  void clear_references();

  // A reference from elsewhere (a saved read); it takes the place of one of its channel.
  void add_reference(records::ChannelRecord r, std::string origin);
  // One of the instrument's own waveforms, in place of the one of its name read before.
  void add_own(OwnTrace t);
  const std::array<std::optional<OwnTrace>, control::kOwnSources>& own() const { return own_; }
  // After a waveform read of `channels` (bit 0 = CH1), with the records as read.
  void on_read(uint16_t channels, const std::array<const records::ChannelRecord*, 4>& records);
  // Cursor 0 (A) or 1 (B): in the spectrum view at bin `index`.
  void place_cursor(int which, int index);
  // A mouse button at a picture point of the spectrum view; false outside its plot.
  bool mouse(int which, int x, int y);

  ViewKind kind() const { return kind_; }
  uint64_t generation() const {
    return generation_ + (tally_ && (kind_ == ViewKind::kTrend || tally_->mask) ? tally_->generation : 0);
  }
  const std::array<std::optional<Reference>, 4>& references() const { return refs_; }
  // What the view shows, in words: "spectrum of CH1, flat-top window, dBV".
  std::string describe() const;

  // The spectrum shown (nothing outside the spectrum view or when it cannot be made, then
  // *why says why), with its source's name.
  const records::Spectrum* spectrum(std::string* source, std::string* why);
  // The math trace (nothing while math is off), and its measurements.
  const records::MathTrace* math();
  const records::Measurements* math_measurements();
  // The spectrum the spectrum view shows, for its file, with its source's name; nothing
  // outside the spectrum view or without a spectrum.
  const records::Spectrum* spectrum_to_save(std::string* source);
  // The XY pairs of the current sources.
  records::XyTrace xy() const;

  // Draws the current view on the canvas holding the system's picture.
  void draw(RgbCanvas& canvas, const pc::Framebuffer& fb);

 private:
  struct Cache;
  void changed();
  void draw_overlays(RgbCanvas& canvas, const pc::Framebuffer& fb);
  void draw_spectrum(RgbCanvas& canvas, const pc::Framebuffer& fb);
  void draw_xy(RgbCanvas& canvas, const pc::Framebuffer& fb);
  void draw_trend(RgbCanvas& canvas, const pc::Framebuffer& fb);
  const records::ChannelRecord* record(int ch) const;
  // Why channels a and b cannot be combined (not read, from different reads); empty if they can.
  std::string pair_problem(int a, int b, bool two) const;

  const ReadTally* tally_ = nullptr;
  ViewKind kind_ = ViewKind::kTraces;
  int math_ = -1;             // -1 off, else a records::MathOp
  int pair_ = 0;              // index into the source pairs
  int spectrum_source_ = 0;   // 0 to 3 a channel, 4 the math trace
  records::SpectrumWindow window_ = records::SpectrumWindow::FlatTop;
  SpectrumUnit unit_ = SpectrumUnit::kDbv;
  size_t zoom_first_ = 0, zoom_last_ = SIZE_MAX;   // bins shown, cut to the spectrum
  std::array<std::optional<int>, 2> spectrum_cursor_;
  std::array<std::optional<records::ChannelRecord>, 4> records_;
  std::array<uint64_t, 4> read_of_{};   // which read each record came from
  uint64_t reads_ = 0;
  std::array<std::optional<Reference>, 4> refs_;
  std::array<std::optional<OwnTrace>, control::kOwnSources> own_;
  uint64_t generation_ = 0;
  std::unique_ptr<Cache> cache_;
};

// The pair (A, B) of source index i, as channel indexes.
std::array<int, 2> source_pair(int i);
constexpr int kSourcePairs = 12;

}  // namespace ui
