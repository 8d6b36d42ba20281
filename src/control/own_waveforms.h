// The instrument's own waveforms at the program's key wait: its math trace and its reference
// memories read with their own scaling, and a saved record sent to a memory and read back to
// check that the memory holds what was sent. Asked by the person (the B key, a script, an
// option), of the precedence of what is asked of the instrument itself; the key waits
// meanwhile.
//
// A read of a source: for the math trace its definition first, then the source's preamble
// (WFMPre? with the whole of it as the range) and its curve. What cannot be trusted is said,
// never shown as a waveform: a memory that is empty or a math trace not shown (no preamble
// comes), a preamble that cannot be used, a block that does not fit its preamble, a curve cut
// short (its block not whole by its deadline), characters that came damaged. At the end the
// data source goes back to CH1.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "control/engine.h"
#include "control/waveform_preamble.h"
#include "pc/machine.h"

namespace control {

// One of the instrument's own waveforms as read.
struct OwnWaveform {
  OwnSource source = OwnSource::Math;
  std::string definition;        // the math trace's, as the instrument gave it; empty else
  WaveformScaling scaling;
  std::vector<int16_t> levels;   // scaling.points of them when whole
  std::string problem;           // empty when whole; else why it is no waveform to show
  bool whole() const { return problem.empty(); }
};

class OwnWaveforms final : public pc::PollHook {
 public:
  // How long a short answer may take once its query has gone out (a preamble is about 300
  // characters: 160 ms at 19200 baud), and a block (2514 characters: 1.3 s).
  static constexpr uint64_t kAnswerNs = 1'000'000'000;
  static constexpr uint64_t kBlockNs = 4'000'000'000;

  struct Hooks {
    std::function<bool()> ready;                        // the program is in its command loop
    std::function<void(const OwnWaveform&)> read;       // a source read (whole or not)
    // A waveform sent: whether the memory holds it, and what to tell.
    std::function<void(OwnSource ref, bool stored, const std::string& text)> sent;
  };
  OwnWaveforms(Engine& engine, Hooks hooks);

  // Reads the sources at the next key wait, in order.
  void read(const std::vector<OwnSource>& sources);
  // Sends `levels` with `scaling` to memory `ref` at the next key wait, then reads it back.
  void send(OwnSource ref, const WaveformScaling& scaling, std::vector<int16_t> levels);
  // Something is asked or under way.
  bool busy() const { return !jobs_.empty() || step_ != Step::Idle; }
  // What is under way, for the strip: "reading REFA", "sending to REFB"; empty when idle.
  std::string doing() const;

  void poll(pc::Machine& m, bool waiting_for_key) override;
  uint64_t poll_again_ns(pc::Machine& m, uint64_t now_ns) override;

 private:
  struct Job {
    OwnSource source = OwnSource::Math;
    bool send = false;
    WaveformScaling scaling;        // a send's
    std::vector<int16_t> levels;    // a send's
  };
  enum class Step { Idle, Define, Preamble, Curve, Store, GiveBack };
  void start_job(uint64_t now);
  void finish(OwnWaveform w, uint64_t now);
  void next_job(uint64_t now);
  bool damaged(OwnWaveform* w);

  Client client_;
  Hooks hooks_;
  std::deque<Job> jobs_;
  Step step_ = Step::Idle;
  Job job_;
  OwnWaveform got_;
  bool cut_ = false;   // a curve was cut short: nothing more is asked in this transaction
};

// Whether a waveform read back from a memory is what was sent: the same points, each of the
// same value within half a level of either scale (the instrument's number texts are short);
// false with *why naming the first difference.
bool same_waveform(const WaveformScaling& sent, const std::vector<int16_t>& sent_levels,
                   const OwnWaveform& back, std::string* why);

}  // namespace control
