// Inference of the program's activity from the bytes on the serial line. The viewer sends
// one command line at a time and the instrument answers before the next; that is all this
// relies on.
#include "ui/activity_title.h"

#include <algorithm>

#include <cstdio>
#include <cstring>

namespace ui {
namespace {

constexpr size_t kMaxLine = 64;   // longer lines are none that matter here
constexpr const char* kInstrument = "TDS2024";
constexpr const char* kDash = " - ";

std::string name_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

ActivityTitle::ActivityTitle(std::string program) : program_(std::move(program)) {}

void ActivityTitle::become(Activity a) {
  if (a != activity_) ++generation_;
  activity_ = a;
}

void ActivityTitle::on_break(bool on) {
  if (!on) return;
  std::memset(recent_, 0, sizeof recent_);
  line_.clear();
  line_too_long_ = false;
  become(Activity::Detecting);
}

void ActivityTitle::on_sent(uint8_t byte) {
  if (byte == '\r' || byte == '\n') {
    if (!line_.empty()) last_command_ = line_;
    if (!line_.empty() && !line_too_long_) end_of_command_line();
    line_.clear();
    line_too_long_ = false;
    return;
  }
  if (line_.size() < kMaxLine)
    line_ += char(byte);
  else
    line_too_long_ = true;
}

void ActivityTitle::end_of_command_line() {
  if (activity_ == Activity::Detecting) return;   // only the instrument's answer ends it
  static const char kSource[] = "DAT:SOU CH";
  const size_t n = sizeof kSource - 1;
  if (line_.size() == n + 1 && line_.compare(0, n, kSource) == 0 && line_[n] >= '1' &&
      line_[n] <= '4') {
    source_ = unsigned(line_[n] - '0');
    become(Activity::Idle);
  } else if (line_ == "CURV?" && source_ != 0) {
    reading_ = source_;
    note_.clear();
    received_ = 0;
    ++generation_;
    become(Activity::Reading);
  } else {
    become(Activity::Idle);
  }
}

void ActivityTitle::on_received(uint8_t byte) {
  if (activity_ == Activity::Detecting) {
    recent_[0] = recent_[1];
    recent_[1] = recent_[2];
    recent_[2] = char(byte);
    if (std::memcmp(recent_, "DCL", 3) == 0) {
      if (!found_) ++generation_;
      found_ = true;
      become(Activity::Idle);
    }
  } else if (activity_ == Activity::Reading) {
    const unsigned before = percent();
    ++received_;
    if (received_ >= kBlockBytes)
      become(Activity::Idle);
    else if (percent() != before)
      ++generation_;
  }
}

void ActivityTitle::on_saved(const std::string& path) {
  saved_ = name_of(path);
  ++generation_;
  become(Activity::Saved);
}

void ActivityTitle::on_note(const std::string& text) {
  note_ = note_.empty() ? text : note_ + "; " + text;
  ++generation_;
}

void ActivityTitle::on_line_failure(const std::string& why) {
  failure_ = why.compare(0, 1, " ") == 0 ? why.substr(1) : why;
  // ASCII only, as every title (a host name is, a device path nearly always).
  for (char& c : failure_)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
  ++generation_;
  become(Activity::LineFailed);
}

unsigned ActivityTitle::percent() const { return unsigned(received_ * 100 / kBlockBytes); }

std::string ActivityTitle::doing() const {
  switch (activity_) {
    case Activity::Detecting:
      return "detecting the instrument...";
    case Activity::Reading: {
      char text[40];
      std::snprintf(text, sizeof text, "reading CH%u: %u%%", reading_, percent());
      return text;
    }
    case Activity::Saved:
      return "saved " + saved_ + (note_.empty() ? "" : ", " + note_);
    case Activity::LineFailed:
      return failure_;
    case Activity::Idle:
      break;
  }
  return "";
}

std::string ActivityTitle::title() const {
  const std::string now = doing();
  if (!now.empty()) return program_ + kDash + now;
  return found_ ? program_ + kDash + kInstrument : program_;
}

std::string ActivityTitle::take_title() {
  taken_ = generation_;
  return title();
}

bool SerialTap::open(std::string* why) {
  std::string text;
  if (line_.open(&text)) return true;
  title_.on_line_failure(text);
  if (why) *why = text;
  return false;
}

bool SerialTap::take_failure(std::string* why) {
  std::string text;
  if (!line_.take_failure(&text)) return false;
  title_.on_line_failure(text);
  if (why) *why = text;
  return true;
}

void SerialTap::configure(const pc::LineSettings& line) {
  for (serial::LineObserver* o : observers_) o->line_configured(line, last_ns_);
  line_.configure(line);
}

void SerialTap::set_break(bool on, uint64_t t_ns) {
  last_ns_ = std::max(last_ns_, t_ns);
  title_.on_break(on);
  for (serial::LineObserver* o : observers_) o->line_break(on, t_ns);
  line_.set_break(on, t_ns);
}

void SerialTap::set_modem(bool dtr, bool rts) {
  for (serial::LineObserver* o : observers_) o->line_modem(dtr, rts, last_ns_);
  line_.set_modem(dtr, rts);
}

void SerialTap::transmit(uint8_t byte, uint64_t start_ns) {
  last_ns_ = std::max(last_ns_, start_ns);
  title_.on_sent(byte);
  for (serial::LineObserver* o : observers_) o->line_sent(byte, start_ns);
  line_.transmit(byte, start_ns);
}

bool SerialTap::receive(uint64_t now_ns, pc::RxChar* out) {
  if (!line_.receive(now_ns, out)) return false;
  last_ns_ = std::max(last_ns_, now_ns);
  title_.on_received(out->value);
  for (serial::LineObserver* o : observers_) o->line_received(*out, now_ns);
  return true;
}

TitlePresenter::TitlePresenter(ActivityTitle& title, Show show, std::chrono::nanoseconds interval)
    : title_(title), show_(std::move(show)), interval_ns_(uint64_t(interval.count())) {}

void TitlePresenter::poll(pc::Machine& m, bool) {
  if (title_.changed()) update(m.clock().now_ns());   // the clock only when there is news
}

uint64_t TitlePresenter::poll_again_ns(pc::Machine&, uint64_t now_ns) {
  if (!title_.changed()) return kNoDeadline;
  return shown_once_ ? std::max(now_ns, last_shown_ns_ + interval_ns_) : now_ns;
}

void TitlePresenter::update(uint64_t now_ns) {
  if (!title_.changed()) return;
  if (shown_once_ && now_ns - last_shown_ns_ < interval_ns_) return;
  shown_once_ = true;
  last_shown_ns_ = now_ns;
  show_(title_.take_title());
}

}  // namespace ui
