// tdsview --record FILE: the serial line's traffic in both directions, its settings, modem
// lines and breaks, with their times, written to FILE as they happen, in the text format
// that sim/recording.h describes (tdssim --replay plays it back).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "line/line_observer.h"

namespace serial {

// The escaped text of one byte as a recording writes it.
std::string recorded_byte(uint8_t byte);

class LineRecorder final : public LineObserver {
 public:
  // Writes to `fd`, a regular file open for writing (truncated here, closed at the end),
  // that `path` names in messages; ok() is false, with why(), when it cannot be truncated.
  // Whoever opens it decides which files may be written (host::open_named_file). Every
  // write is checked: the first that fails ends the recording, cut back to its last whole
  // line.
  LineRecorder(int fd, const std::string& path);
  ~LineRecorder() override;
  LineRecorder(const LineRecorder&) = delete;
  LineRecorder& operator=(const LineRecorder&) = delete;

  bool ok() const { return fd_ >= 0 || failed_; }
  // Ends the recording: its last line ended, the file closed (a failure told as above).
  void finish();
  // Whether a write failed (the recording ended there).
  bool failed() const { return failed_; }
  const std::string& why() const { return why_; }
  // Told once, with "path: reason", when a later write fails; the recording stops there.
  void on_failure(std::function<void(const std::string& why)> failed) {
    on_failure_ = std::move(failed);
  }

  void line_configured(const pc::LineSettings& line, uint64_t t_ns) override;
  void line_break(bool on, uint64_t t_ns) override;
  void line_modem(bool dtr, bool rts, uint64_t t_ns) override;
  void line_sent(uint8_t byte, uint64_t t_ns) override;
  void line_received(const pc::RxChar& c, uint64_t t_ns) override;

 private:
  enum class Open { None, Tx, Rx };
  static constexpr size_t kMaxBytesPerLine = 64;
  void event(uint64_t t_ns, const std::string& text);   // a whole line of its own
  void byte(Open direction, const std::string& text, bool ends_line, uint64_t t_ns);
  void end_open_line();
  void write(const std::string& text);
  std::string stamp(uint64_t t_ns);

  void fail(int err);

  int fd_ = -1;
  std::string path_;
  std::string why_;
  std::function<void(const std::string&)> on_failure_;
  bool failed_ = false;
  uint64_t written_ = 0;     // bytes in the file
  uint64_t line_end_ = 0;    // where its last whole line ends
  bool started_ = false;
  uint64_t start_ns_ = 0;
  Open open_ = Open::None;
  size_t open_bytes_ = 0;
};

}  // namespace serial
