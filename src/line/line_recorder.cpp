// Every piece goes to the file at once (a write of its own), so that what the line carried
// up to a crash or a pulled plug is in the file; a write that fails (a full disk) ends the
// recording at its last whole line, so that it never has a hole or half an escape.
#include "line/line_recorder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace serial {
namespace {

char parity_letter(pc::Parity p) {
  switch (p) {
    case pc::Parity::None: return 'N';
    case pc::Parity::Odd: return 'O';
    case pc::Parity::Even: return 'E';
    case pc::Parity::Mark: return 'M';
    case pc::Parity::Space: return 'S';
  }
  return '?';
}

}  // namespace

std::string recorded_byte(uint8_t byte) {
  if (byte == '\\') return "\\\\";
  if (byte == '\r') return "\\r";
  if (byte == '\n') return "\\n";
  if (byte >= 0x20 && byte <= 0x7E) return std::string(1, char(byte));
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02X", byte);
  return text;
}

LineRecorder::LineRecorder(int fd, const std::string& path) : path_(path) {
  if (::ftruncate(fd, 0) != 0) {
    why_ = path + ": " + std::strerror(errno);
    ::close(fd);
    return;
  }
  fd_ = fd;
  write("# tdsview line recording\n");
}

LineRecorder::~LineRecorder() {
  on_failure_ = nullptr;   // whoever listened may be gone
  finish();
}

void LineRecorder::finish() {
  if (fd_ < 0) return;
  end_open_line();
  if (fd_ >= 0 && ::close(fd_) != 0) {
    fd_ = -1;
    failed_ = true;
    why_ = path_ + ": " + std::strerror(errno);
    if (on_failure_) on_failure_(why_);
  }
  fd_ = -1;
}

void LineRecorder::fail(int err) {
  // Back to the last whole line: a cut line would end in the middle of an escape.
  if (::ftruncate(fd_, off_t(line_end_)) != 0) {
    // Nothing more can be done for the file; the failure is told below.
  }
  ::close(fd_);
  fd_ = -1;
  failed_ = true;
  why_ = path_ + ": " + std::strerror(err);
  if (on_failure_) on_failure_(why_);
}

void LineRecorder::write(const std::string& text) {
  if (fd_ < 0) return;
  size_t done = 0;
  while (fd_ >= 0 && done < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(n == 0 ? ENOSPC : errno);
    done += size_t(n);
    written_ += uint64_t(n);
  }
  if (fd_ >= 0 && !text.empty() && text.back() == '\n') line_end_ = written_;
}

std::string LineRecorder::stamp(uint64_t t_ns) {
  if (!started_) {
    if (t_ns == 0) return "0.000000";   // settings made before the clock was first told
    started_ = true;
    start_ns_ = t_ns;
  }
  const uint64_t d = t_ns > start_ns_ ? t_ns - start_ns_ : 0;
  char text[32];
  std::snprintf(text, sizeof text, "%llu.%06llu", (unsigned long long)(d / 1000000000ull),
                (unsigned long long)(d % 1000000000ull / 1000ull));
  return text;
}

void LineRecorder::end_open_line() {
  if (open_ == Open::None) return;
  open_ = Open::None;
  write("\n");
}

void LineRecorder::event(uint64_t t_ns, const std::string& text) {
  end_open_line();
  write(stamp(t_ns) + " " + text + "\n");
}

void LineRecorder::byte(Open direction, const std::string& text, bool ends_line, uint64_t t_ns) {
  if (open_ != direction) {
    end_open_line();
    write(stamp(t_ns) + (direction == Open::Tx ? " tx " : " rx "));
    open_ = direction;
    open_bytes_ = 0;
  }
  write(text);
  if (ends_line || ++open_bytes_ >= kMaxBytesPerLine) end_open_line();
}

void LineRecorder::line_configured(const pc::LineSettings& line, uint64_t t_ns) {
  char text[48];
  std::snprintf(text, sizeof text, "settings %u %u%c%u", unsigned(line.baud),
                unsigned(line.data_bits), parity_letter(line.parity), unsigned(line.stop_bits));
  event(t_ns, text);
}

void LineRecorder::line_break(bool on, uint64_t t_ns) {
  event(t_ns, on ? "break on" : "break off");
}

void LineRecorder::line_modem(bool dtr, bool rts, uint64_t t_ns) {
  event(t_ns, std::string("modem dtr=") + (dtr ? "1" : "0") + " rts=" + (rts ? "1" : "0"));
}

void LineRecorder::line_sent(uint8_t b, uint64_t t_ns) {
  byte(Open::Tx, recorded_byte(b), b == '\r' || b == '\n', t_ns);
}

void LineRecorder::line_received(const pc::RxChar& c, uint64_t t_ns) {
  std::string text;
  if (c.overrun) text += "\\o";
  if (c.parity_error) text += "\\p";
  if (c.framing_error) text += "\\f";
  text += recorded_byte(c.value);
  byte(Open::Rx, text, c.value == '\r' || c.value == '\n', t_ns);
}

}  // namespace serial
