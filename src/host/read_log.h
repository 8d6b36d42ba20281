// The logger's line per read on stdout (--repeat): when the read ended, which channels it
// brought, and the files written for it, or why none were ("not saved: ..."), with what the
// records have wrong. Collected from the save's reports as they come and printed when the
// read has ended.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace host {

// "2026-12-20T20:17:05.123 read 3: CH1 CH2 saved DIR/STAMP-CH1.csv DIR/STAMP-CH2.csv
// DIR/STAMP.png"; `png` the file a save that worked is known by (the screen's, else its
// first), `written` the files it wrote (a channel's file it did not write is not named;
// empty: not told), else `failed` says why.
std::string read_log_line(const std::string& when, unsigned number, uint16_t channels,
                          bool saving, const std::string& png,
                          const std::vector<std::string>& written, const std::string& failed,
                          const std::vector<std::string>& notes);

class ReadLog {
 public:
  ReadLog(std::FILE* out, bool saving) : out_(out), saving_(saving) {}
  void on_saved(const std::string& png, std::vector<std::string> written) {
    png_ = png;
    written_ = std::move(written);
  }
  void on_failed(const std::string& why) { failed_ = why; }
  void on_note(const std::string& note) { notes_.push_back(note); }
  // The read has ended (after its save): the line goes out, flushed, and the reports clear.
  void on_read(uint16_t channels, const std::string& when);

 private:
  std::FILE* out_;
  bool saving_;
  unsigned count_ = 0;
  std::string png_, failed_;
  std::vector<std::string> written_, notes_;
};

}  // namespace host
