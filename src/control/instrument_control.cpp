// Run, stop, a single sequence and the panel's settings, sent at the key wait and read back.
#include "control/instrument_control.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace control {

namespace {

constexpr unsigned kErrorBits = 0x3C;   // query, device, execution and command errors
constexpr size_t kMostErrorText = 160;

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' ||
                        s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// The parts of a message split at ";" outside quoted strings.
std::vector<std::string_view> parts_of(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t from = 0;
  bool quoted = false;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] == '"') quoted = !quoted;
    if (i == text.size() || (text[i] == ';' && !quoted)) {
      parts.push_back(trim(text.substr(from, i - from)));
      from = i + 1;
    }
  }
  return parts;
}

std::optional<double> number_of(std::string_view v) {
  if (v.empty() || v.size() > 32) return std::nullopt;
  const std::string s(v);
  char* end = nullptr;
  const double d = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || !std::isfinite(d)) return std::nullopt;
  return d;
}

std::optional<bool> on_off_of(std::string_view v) {
  if (v == "ON" || v == "1") return true;
  if (v == "OFF" || v == "0") return false;
  return std::nullopt;
}

// A word of the instrument's kept as the model's: printable, short.
std::string word_of(std::string_view v) {
  std::string w;
  for (char c : v.substr(0, 16))
    if (c > ' ' && c < 0x7F) w += c;
  return w;
}

// One field into `s`, only when it is one of the panel's and its value makes sense.
bool take_field(const std::string& key, std::string_view value, InstrumentSettings* s) {
  auto number = [&](std::optional<double>& field) {
    const auto n = number_of(value);
    if (n) field = n;
    return n.has_value();
  };
  auto on_off = [&](std::optional<bool>& field) {
    const auto b = on_off_of(value);
    if (b) field = b;
    return b.has_value();
  };
  auto word = [&](std::string& field) {
    const std::string w = word_of(value);
    if (!w.empty()) field = w;
    return !w.empty();
  };
  if (key.size() > 4 && key.compare(0, 2, "CH") == 0 && key[2] >= '1' && key[2] <= '4' &&
      key[3] == ':') {
    ChannelSettings& c = s->channel[size_t(key[2] - '1')];
    const std::string f = key.substr(4);
    if (f == "SCALE" || f == "VOLTS") return number(c.scale);
    if (f == "POSITION") return number(c.position);
    if (f == "PROBE") return number(c.probe);
    if (f == "COUPLING") return word(c.coupling);
    if (f == "BANDWIDTH") return on_off(c.bandwidth);
    if (f == "INVERT") return on_off(c.invert);
    return false;
  }
  if (key == "HORIZONTAL:MAIN:SCALE") return number(s->time_base);
  if (key == "HORIZONTAL:MAIN:POSITION") return number(s->horizontal_position);
  if (key == "TRIGGER:MAIN:LEVEL") return number(s->trigger_level);
  if (key == "TRIGGER:MAIN:MODE") return word(s->trigger_mode);
  if (key == "TRIGGER:MAIN:EDGE:SOURCE") return word(s->trigger_source);
  if (key == "TRIGGER:MAIN:SLOPE" || key == "TRIGGER:MAIN:EDGE:SLOPE") return word(s->trigger_slope);
  if (key == "TRIGGER:STATE") return word(s->trigger_state);
  if (key == "ACQUIRE:STATE") {
    if (value == "RUN") value = "1";
    return on_off(s->running);
  }
  if (key == "ACQUIRE:STOPAFTER") {
    if (value != "SEQUENCE" && value != "RUNSTOP") return false;
    s->single = value == "SEQUENCE";
    return true;
  }
  if (key == "ACQUIRE:MODE") return word(s->acquire_mode);
  if (key == "ACQUIRE:NUMAVG") {
    const auto n = number_of(value);
    if (!n || *n < 1 || *n > 1e6) return false;
    s->numavg = unsigned(*n);
    return true;
  }
  return false;
}

// The steps of a 1-a-b sequence over many decades.
std::vector<double> ladder(double a, double b, int lo, int hi) {
  std::vector<double> v;
  for (int e = lo; e <= hi; ++e)
    for (double m : {1.0, a, b}) v.push_back(m * std::pow(10.0, e));
  return v;
}

// The step `step` away from the one nearest to `value`.
std::optional<double> ladder_step(const std::vector<double>& steps, double value, int step) {
  if (!(value > 0)) return std::nullopt;
  size_t best = 0;
  for (size_t i = 1; i < steps.size(); ++i)
    if (std::fabs(std::log(value / steps[i])) < std::fabs(std::log(value / steps[best]))) best = i;
  const long at = long(best) + step;
  if (at < 0 || at >= long(steps.size())) return std::nullopt;
  return steps[size_t(at)];
}

std::string number_argument(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4E", v);
  return text;
}

// The next word of `words` from `now`, `step` places on, round.
std::optional<std::string> cycle(const std::vector<const char*>& words, const std::string& now,
                                 int step) {
  const long n = long(words.size());
  for (long i = 0; i < n; ++i)
    if (now == words[size_t(i)]) return words[size_t(((i + step) % n + n) % n)];
  return std::nullopt;
}

// "500mV", "2.5us", "0s".
std::string engineering(double v, const char* unit) {
  static const char* const kPrefixes[] = {"p", "n", "u", "m", "", "k"};
  char text[32];
  if (v == 0) {
    std::snprintf(text, sizeof text, "0%s", unit);
    return text;
  }
  int e3 = int(std::floor(std::log10(std::fabs(v)) / 3.0));
  e3 = std::clamp(e3, -4, 1);
  std::snprintf(text, sizeof text, "%.3g%s%s", v / std::pow(1000.0, e3), kPrefixes[e3 + 4], unit);
  return text;
}

}  // namespace

bool parse_settings_answer(std::string_view text, InstrumentSettings* s,
                           std::optional<unsigned>* esr) {
  bool any = false;
  std::string root;
  for (std::string_view part : parts_of(trim(text))) {
    if (part.empty()) continue;
    const size_t blank = part.find(' ');
    if (blank == std::string_view::npos) {
      // A bare number: the event status register.
      const auto n = number_of(part);
      if (n && *n >= 0 && *n <= 255 && esr) {
        *esr = unsigned(*n);
        any = true;
      }
      continue;
    }
    std::string path(part.substr(0, blank));
    const std::string_view value = trim(part.substr(blank + 1));
    if (path == "*ESR" || path == ":*ESR") {
      const auto n = number_of(value);
      if (n && *n >= 0 && *n <= 255 && esr) *esr = unsigned(*n);
      any = any || n.has_value();
      continue;
    }
    if (path.front() == ':') {
      path.erase(0, 1);
      const size_t colon = path.rfind(':');
      root = colon == std::string::npos ? std::string() : path.substr(0, colon);
    } else if (!root.empty()) {
      path = root + ":" + path;
    }
    any = take_field(path, value, s) || any;
  }
  return any;
}

std::string events_text(std::string_view answer) {
  std::string_view a = trim(answer);
  if (!a.empty() && a.front() == ':') {
    const size_t blank = a.find(' ');
    a = blank == std::string_view::npos ? std::string_view() : a.substr(blank + 1);
  }
  // code,"text",code,"text",...
  std::string out;
  size_t i = 0;
  while (i < a.size() && out.size() < kMostErrorText) {
    size_t comma = a.find(',', i);
    const std::string_view code = trim(a.substr(i, comma == std::string_view::npos ? a.npos : comma - i));
    std::string said;
    i = comma == std::string_view::npos ? a.size() : comma + 1;
    if (i < a.size() && a[i] == '"') {
      const size_t close = a.find('"', i + 1);
      const size_t end = close == std::string_view::npos ? a.size() : close;
      for (char c : a.substr(i + 1, end - i - 1))
        if (c >= ' ' && c < 0x7F) said += c;
      i = close == std::string_view::npos ? a.size() : close + 1;
      if (i < a.size() && a[i] == ',') ++i;
    }
    const auto n = number_of(code);
    if (!n || *n == 0 || *n == 1) continue;   // "no events"
    if (!out.empty()) out += "; ";
    out += std::to_string(long(*n));
    if (!said.empty()) out += " " + said;
  }
  return out.substr(0, kMostErrorText);
}

std::string run_state_text(const InstrumentSettings& s) {
  if (!s.running) return "";
  std::string text;
  if (s.trigger_state == "READY" || s.trigger_state == "ARMED") text = "waiting for a trigger";
  else text = *s.running ? "running" : "stopped";
  if (*s.running && s.single.value_or(false)) text += ", single";
  return text;
}

std::optional<std::string> stepped_argument(const InstrumentSettings& s, Setting setting,
                                            int channel, int step) {
  const ChannelSettings& c = s.channel[size_t(std::clamp(channel, 0, 3))];
  switch (setting) {
    case Setting::Scale: {
      if (!c.scale || !c.probe || !(*c.probe > 0)) return std::nullopt;
      static const std::vector<double> kVolts = ladder(2.0, 5.0, -4, 2);
      const auto v = ladder_step(kVolts, *c.scale / *c.probe, step);
      if (!v) return std::nullopt;
      return number_argument(*v * *c.probe);
    }
    case Setting::Position:
      if (!c.position) return std::nullopt;
      return number_argument(std::round((*c.position + 0.2 * step) * 100.0) / 100.0);
    case Setting::Coupling: return cycle({"DC", "AC", "GND"}, c.coupling, step);
    case Setting::Bandwidth:
      if (!c.bandwidth) return std::nullopt;
      return std::string(*c.bandwidth ? "OFF" : "ON");
    case Setting::Invert:
      if (!c.invert) return std::nullopt;
      return std::string(*c.invert ? "OFF" : "ON");
    case Setting::Probe: {
      if (!c.probe) return std::nullopt;
      char now[16];
      std::snprintf(now, sizeof now, "%.0f", *c.probe);
      return cycle({"1", "10", "100", "1000"}, now, step);
    }
    case Setting::TimeBase: {
      if (!s.time_base) return std::nullopt;
      static const std::vector<double> kTimes = ladder(2.5, 5.0, -10, 2);
      const auto v = ladder_step(kTimes, *s.time_base, step);
      if (!v) return std::nullopt;
      return number_argument(*v);
    }
    case Setting::HorizontalPosition:
      if (!s.horizontal_position || !s.time_base) return std::nullopt;
      return number_argument(*s.horizontal_position + 0.5 * step * *s.time_base);
    case Setting::TriggerSource:
      return cycle({"CH1", "CH2", "CH3", "CH4", "EXT", "EXT5", "LINE"}, s.trigger_source, step);
    case Setting::TriggerLevel: {
      if (!s.trigger_level) return std::nullopt;
      double by = 0;
      if (s.trigger_source == "EXT") by = 0.1;
      else if (s.trigger_source == "EXT5") by = 0.5;
      else if (s.trigger_source.size() == 3 && s.trigger_source.compare(0, 2, "CH") == 0 &&
               s.trigger_source[2] >= '1' && s.trigger_source[2] <= '4') {
        const auto& scale = s.channel[size_t(s.trigger_source[2] - '1')].scale;
        if (scale) by = 0.2 * *scale;
      }
      if (by == 0) return std::nullopt;   // the line: no level
      return number_argument(*s.trigger_level + by * step);
    }
    case Setting::TriggerSlope: return cycle({"RISE", "FALL"}, s.trigger_slope, step);
    case Setting::TriggerMode: return cycle({"AUTO", "NORMAL"}, s.trigger_mode, step);
    case Setting::AcquireMode:
      return cycle({"SAMPLE", "PEAKDETECT", "AVERAGE"}, s.acquire_mode, step);
    case Setting::Averages: {
      if (!s.numavg) return std::nullopt;
      // The instrument's counts, and one beyond either end, which it refuses.
      static const std::vector<unsigned> kCounts = {2, 4, 16, 64, 128, 256};
      auto at = std::find(kCounts.begin(), kCounts.end(), *s.numavg);
      if (at == kCounts.end()) return std::nullopt;
      const long i = std::clamp(long(at - kCounts.begin()) + step, 0L, long(kCounts.size()) - 1);
      return std::to_string(kCounts[size_t(i)]);
    }
  }
  return std::nullopt;
}

std::string setting_text(const InstrumentSettings& s, Setting setting, int channel) {
  const ChannelSettings& c = s.channel[size_t(std::clamp(channel, 0, 3))];
  auto lower = [](std::string w) {
    for (char& ch : w) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return w.empty() ? std::string("?") : w;
  };
  auto on_off = [](const std::optional<bool>& b) { return !b ? "?" : *b ? "on" : "off"; };
  char text[32];
  switch (setting) {
    case Setting::Scale: return c.scale ? engineering(*c.scale, "V") : "?";
    case Setting::Position:
      if (!c.position) return "?";
      std::snprintf(text, sizeof text, "%.2f div", *c.position);
      return text;
    case Setting::Coupling: return c.coupling.empty() ? "?" : c.coupling;
    case Setting::Bandwidth: return on_off(c.bandwidth);
    case Setting::Invert: return on_off(c.invert);
    case Setting::Probe:
      if (!c.probe) return "?";
      std::snprintf(text, sizeof text, "%gX", *c.probe);
      return text;
    case Setting::TimeBase: return s.time_base ? engineering(*s.time_base, "s") : "?";
    case Setting::HorizontalPosition:
      return s.horizontal_position ? engineering(*s.horizontal_position, "s") : "?";
    case Setting::TriggerSource: return s.trigger_source.empty() ? "?" : s.trigger_source;
    case Setting::TriggerLevel: return s.trigger_level ? engineering(*s.trigger_level, "V") : "?";
    case Setting::TriggerSlope:
      return s.trigger_slope == "RISE" ? "rising" : s.trigger_slope == "FALL" ? "falling" : lower(s.trigger_slope);
    case Setting::TriggerMode: return lower(s.trigger_mode);
    case Setting::AcquireMode:
      return s.acquire_mode == "PEAKDETECT" ? "peak detect" : lower(s.acquire_mode);
    case Setting::Averages: return s.numavg ? std::to_string(*s.numavg) : "?";
  }
  return "?";
}

InstrumentControl::InstrumentControl(Engine& engine, Hooks hooks)
    : client_(engine, "instrument control", Precedence::Asked), hooks_(std::move(hooks)) {}

void InstrumentControl::push(Request r) {
  queue_.push_back(std::move(r));
  changed();
}

void InstrumentControl::run_stop() {
  Request r(Kind::Toggle);
  r.run_state = true;
  push(std::move(r));
}
void InstrumentControl::single() {
  Request r(Kind::Send, command_text(Command::RunSingle));
  r.run_state = true;
  push(std::move(r));
}
void InstrumentControl::force_trigger() {
  push(Request(Kind::Send, command_text(Command::ForceTrigger), true));
}
void InstrumentControl::autoset() { push(Request(Kind::Send, command_text(Command::Autoset), true)); }
void InstrumentControl::refresh() { push(Request(Kind::Refresh)); }

void InstrumentControl::step(Setting s, int channel, int by) {
  Request r(Kind::Send, {}, true);
  r.setting = s;
  r.channel = channel;
  r.by = by;
  push(std::move(r));
}

bool InstrumentControl::front_may_go() const {
  if (hooks_.ready && !hooks_.ready()) return false;
  const bool run_state = queue_.empty() || queue_.front().run_state;   // the watch too
  return !run_state || !hooks_.acquisition_free || hooks_.acquisition_free();
}

bool InstrumentControl::busy() const {
  if (step_ != Step::Idle) return !watching_;
  return !queue_.empty() && front_may_go();
}

std::string InstrumentControl::state_text() const {
  if (read_held_ && settings_.running == false) return "held for the reads";
  return run_state_text(settings_);
}

void InstrumentControl::on_read() {
  if (!picture_old_) return;
  picture_old_ = false;
  changed();
}

void InstrumentControl::say_error(const std::string& text) {
  error_ = text;
  if (hooks_.error) hooks_.error(text);
}

void InstrumentControl::begin(uint64_t now) {
  client_.begin(now);
  switch (current_.kind) {
    case Kind::Toggle:
      client_.ask(Command::AskRunState);
      step_ = Step::RunState;
      return;
    case Kind::Send:
      if (current_.line.empty()) {
        // A step of a setting not known (not read yet): every setting is read instead.
        const auto argument = stepped_argument(settings_, current_.setting, current_.channel, current_.by);
        if (argument) current_.line = set_command(current_.setting, current_.channel, *argument);
        else current_.changes_picture = false;
      }
      if (!current_.line.empty()) client_.send(current_.line);
      read_back(now);
      return;
    case Kind::Refresh: read_back(now); return;
    case Kind::Watch:
      client_.ask(Command::AskRunAndTrigger);
      step_ = Step::ReadBack;
      return;
  }
}

void InstrumentControl::read_back(uint64_t) {
  client_.ask(Command::AskPanel);
  step_ = Step::ReadBack;
}

void InstrumentControl::finish(uint64_t now, uint64_t quiet_ns) {
  // While a single sequence runs, its end is watched for.
  watch_at_ = settings_.running.value_or(false) && settings_.single.value_or(false)
                  ? now + kWatchNs
                  : 0;
  client_.end(now, quiet_ns);
  step_ = Step::GiveBack;
  changed();
}

void InstrumentControl::poll(pc::Machine& m, bool waiting_for_key) {
  const uint64_t now = m.clock().now_ns();
  pc::Keyboard& keys = m.keyboard();
  if (step_ != Step::Idle) {
    client_.pump(now);
    if (keys.waiting() && !keys.held()) client_.hold_key(keys);   // the program waits meanwhile
  }
  auto overdue = [&] {
    client_.answer_due(now, kAnswerNs);
    if (!client_.answer_overdue(now)) return false;
    say_error("the instrument did not answer");
    finish(now, serial::HostChannel::kQuietNs);
    return true;
  };
  std::string line;
  switch (step_) {
    case Step::Idle: {
      if (queue_.empty() && !(watch_at_ && now >= watch_at_)) return;
      if (!waiting_for_key || !front_may_go()) return;
      if (client_.lost()) {
        queue_.clear();
        watch_at_ = 0;
        say_error("the line is lost: nothing sent to the instrument");
        changed();
        return;
      }
      if (!client_.may_begin()) return;
      watching_ = queue_.empty();
      if (watching_) {
        current_ = Request(Kind::Watch);
      } else {
        current_ = std::move(queue_.front());
        queue_.pop_front();
      }
      begin(now);
      // A key already there (a read key of the continuous reads) waits for the answer.
      if (keys.waiting() && !keys.held()) client_.hold_key(keys);
      return;
    }
    case Step::RunState:
      while (client_.take_line(&line)) {
        InstrumentSettings got;
        if (!parse_settings_answer(line, &got) || !got.running) continue;
        client_.send(*got.running ? Command::Stop : Command::RunUntilStopped);
        read_back(now);
        return;
      }
      overdue();
      return;
    case Step::ReadBack:
      while (client_.take_line(&line)) {
        std::optional<unsigned> esr;
        if (!parse_settings_answer(line, &settings_, &esr)) continue;
        read_held_ = hooks_.acquisition_free && !hooks_.acquisition_free();
        if (current_.kind != Kind::Watch) known_ = true;
        if (esr && (*esr & kErrorBits)) {
          client_.ask(Command::AskEvents);
          step_ = Step::Events;
          return;
        }
        if (current_.kind != Kind::Watch) error_.clear();
        if (current_.changes_picture) picture_old_ = true;
        finish(now, serial::HostChannel::kSettledNs);
        return;
      }
      overdue();
      return;
    case Step::Events:
      while (client_.take_line(&line)) {
        const std::string events = events_text(line);
        say_error("instrument: " + (events.empty() ? std::string("error, no event queued") : events));
        finish(now, serial::HostChannel::kSettledNs);
        return;
      }
      overdue();
      return;
    case Step::GiveBack:
      if (!client_.settled(now)) return;
      client_.give_key(keys);
      step_ = Step::Idle;
      watching_ = false;
      changed();
      return;
  }
}

uint64_t InstrumentControl::poll_again_ns(pc::Machine&, uint64_t now_ns) {
  switch (step_) {
    case Step::Idle:
      // While another of the host's has the line, its end comes with polls of its own.
      if (!queue_.empty())
        return front_may_go() && client_.may_begin() ? now_ns : kNoDeadline;
      return watch_at_ ? std::max(now_ns, watch_at_) : kNoDeadline;
    case Step::RunState:
    case Step::ReadBack:
    case Step::Events:
      return std::min(client_.next_due_ns(now_ns),
                      client_.due_ns() ? client_.due_ns() : kNoDeadline);
    case Step::GiveBack: return client_.next_due_ns(now_ns);
  }
  return now_ns;
}

}  // namespace control
