// The program's activity from what the traffic decoder tells.
#include "ui/activity_title.h"

#include <algorithm>

#include <cstdio>
#include <cstring>

namespace ui {
namespace {

constexpr const char* kDash = " - ";

// Titles keep to ASCII: anything else becomes "?".
std::string ascii_only(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
  return text;
}

std::string name_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

ActivityTitle::ActivityTitle(control::TrafficDecoder& traffic, std::string program)
    : traffic_(traffic), program_(std::move(program)), shown_(kInstrument) {
  traffic.add_listener(this);
}

void ActivityTitle::become(Activity a) {
  if (a != activity_) ++generation_;
  activity_ = a;
}

void ActivityTitle::break_started() { become(Activity::Detecting); }

void ActivityTitle::instrument_answered() {
  if (activity_ != Activity::Detecting) return;
  if (!found_) ++generation_;
  found_ = true;
  become(Activity::Idle);
}

void ActivityTitle::command_sent(const std::string&) {
  if (activity_ == Activity::Detecting) return;   // only the instrument's answer ends it
  if (traffic_.block_channel() == 0) become(Activity::Idle);
}

void ActivityTitle::block_started(unsigned channel) {
  if (activity_ == Activity::Detecting) return;
  reading_ = channel;
  note_.clear();
  ++generation_;
  become(Activity::Reading);
}

void ActivityTitle::block_byte(unsigned, size_t index, uint8_t) {
  if (activity_ != Activity::Reading) return;
  if (index + 1 >= kBlockBytes)
    become(Activity::Idle);
  else if ((index + 1) * 100 / kBlockBytes != index * 100 / kBlockBytes)
    ++generation_, ++progress_steps_;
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
  // ASCII only, as every title (a host name is, a device path nearly always).
  failure_ = ascii_only(why.compare(0, 1, " ") == 0 ? why.substr(1) : why);
  ++generation_;
  become(Activity::LineFailed);
}

void ActivityTitle::on_not_found(const std::string& why) {
  not_found_ = ascii_only(why);
  ++generation_;
  become(Activity::NotFound);
}

void ActivityTitle::set_shown(const std::string& name) {
  shown_ = ascii_only(name);
  ++generation_;
}

unsigned ActivityTitle::percent() const {
  if (activity_ != Activity::Reading) return 0;
  return unsigned(std::min(traffic_.block_bytes(), kBlockBytes) * 100 / kBlockBytes);
}

std::string ActivityTitle::reading_text() const {
  if (activity_ != Activity::Reading) return "";
  char text[40];
  std::snprintf(text, sizeof text, "reading CH%u: %u%%", reading_, percent());
  return text;
}

std::string ActivityTitle::doing() const {
  switch (activity_) {
    case Activity::Detecting:
      return "detecting the instrument...";
    case Activity::Reading:
      return reading_text();
    case Activity::Saved:
      return "saved " + saved_ + (note_.empty() ? "" : ", " + note_);
    case Activity::LineFailed:
      return failure_;
    case Activity::NotFound:
      return "instrument not found: " + not_found_;
    case Activity::Idle:
      break;
  }
  return "";
}

std::string ActivityTitle::title() const {
  const std::string now = doing();
  if (!now.empty()) return program_ + kDash + now;
  return found_ ? program_ + kDash + shown_ : program_;
}

std::string ActivityTitle::take_title() {
  taken_ = generation_;
  return title();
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
