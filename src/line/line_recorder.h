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
  // Opens (truncates) `path` and writes the recording's first line; ok() is false, with
  // why() ("path: reason"), when it cannot.
  explicit LineRecorder(const std::string& path);
  ~LineRecorder() override;
  LineRecorder(const LineRecorder&) = delete;
  LineRecorder& operator=(const LineRecorder&) = delete;

  bool ok() const { return file_ != nullptr; }
  const std::string& why() const { return why_; }
  // Told once, with "path: reason", when a later write fails; the recording stops there.
  void on_failure(std::function<void(const std::string& why)> failed) {
    failed_ = std::move(failed);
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

  std::string path_;
  std::FILE* file_ = nullptr;
  std::string why_;
  std::function<void(const std::string&)> failed_;
  bool started_ = false;
  uint64_t start_ns_ = 0;
  Open open_ = Open::None;
  size_t open_bytes_ = 0;
};

}  // namespace serial
