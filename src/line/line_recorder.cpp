// Every piece goes to the file at once (and is flushed), so that what the line carried up
// to a crash or a pulled plug is in the file.
#include "line/line_recorder.h"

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

LineRecorder::LineRecorder(const std::string& path)
    : path_(path), file_(std::fopen(path.c_str(), "w")) {
  if (!file_) {
    why_ = path + ": " + std::strerror(errno);
    return;
  }
  write("# tdsview line recording\n");
}

LineRecorder::~LineRecorder() {
  failed_ = nullptr;   // whoever listened may be gone
  end_open_line();
  if (file_) std::fclose(file_);
}

void LineRecorder::write(const std::string& text) {
  if (!file_) return;
  if (std::fwrite(text.data(), 1, text.size(), file_) == text.size() &&
      std::fflush(file_) == 0)
    return;
  why_ = path_ + ": " + std::strerror(errno ? errno : EIO);
  std::fclose(file_);   // what could not be written stays unwritten
  file_ = nullptr;
  if (failed_) failed_(why_);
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
