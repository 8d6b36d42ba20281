// Parsing and running the --keys script.
#include "host/key_script.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>

#include "base/instrument_facts.h"
#include "base/text.h"
#include "host/own_requests.h"
#include "host/png_writer.h"
#include "pc/keyboard.h"

namespace host {
namespace {

struct NamedKey {
  const char* name;
  KeyToken::Kind kind;
  uint8_t code;
};

constexpr NamedKey kNamedKeys[] = {
    {"ESC", KeyToken::Kind::kKey, 0x1B},
    {"ENTER", KeyToken::Kind::kKey, 0x0D},
    {"SPACE", KeyToken::Kind::kKey, 0x20},
    {"TAB", KeyToken::Kind::kKey, 0x09},
    {"UP", KeyToken::Kind::kExtended, pc::scan::Up},
    {"DOWN", KeyToken::Kind::kExtended, pc::scan::Down},
    {"LEFT", KeyToken::Kind::kExtended, pc::scan::Left},
    {"RIGHT", KeyToken::Kind::kExtended, pc::scan::Right},
    {"CTRL+LEFT", KeyToken::Kind::kExtended, pc::scan::CtrlLeft},
    {"CTRL+RIGHT", KeyToken::Kind::kExtended, pc::scan::CtrlRight},
    {"ALT+LEFT", KeyToken::Kind::kExtended, pc::scan::AltLeft},
    {"ALT+RIGHT", KeyToken::Kind::kExtended, pc::scan::AltRight},
};

constexpr uint32_t kMaxWaitMs = 24u * 3600u * 1000u;

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool parse_token(const std::string& word, KeyToken* t, std::string* why);

// at:MS:KEY, KEY any key token.
bool parse_timed(const std::string& word, KeyToken* t, std::string* why) {
  *why = "at:MS:KEY, MS 0 to 86400000, KEY a key";
  const size_t colon = word.find(':', 3);
  if (colon == std::string::npos) return false;
  const std::string digits = word.substr(3, colon - 3);
  if (digits.empty() || digits.size() > 8 ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const unsigned long ms = std::stoul(digits);
  if (ms > kMaxWaitMs) return false;
  KeyToken key;
  std::string key_why;
  if (!parse_token(word.substr(colon + 1), &key, &key_why)) {
    if (!key_why.empty()) *why = key_why;
    return false;
  }
  if (key.kind != KeyToken::Kind::kKey && key.kind != KeyToken::Kind::kExtended &&
      key.kind != KeyToken::Kind::kHost)
    return false;
  *t = key;
  t->text = word;
  t->ms = static_cast<uint32_t>(ms);
  t->timed = true;
  return true;
}

// False for a word that is no token; `why` then says what a token of its kind takes, when
// the word begins as one does.
bool parse_token(const std::string& word, KeyToken* t, std::string* why) {
  t->text = word;
  if (word.size() == 1 && ui::host_key_of_char(word[0], &t->host)) {
    t->kind = KeyToken::Kind::kHost;
    return true;
  }
  if (word.size() == 1 && std::isgraph(static_cast<unsigned char>(word[0]))) {
    t->kind = KeyToken::Kind::kKey;
    t->code = static_cast<uint8_t>(word[0]);
    return true;
  }
  const std::string up = upper(word);
  for (const NamedKey& k : kNamedKeys) {
    if (up == k.name) {
      t->kind = k.kind;
      t->code = k.code;
      return true;
    }
  }
  if (up.size() >= 2 && up[0] == 'F' && up.find_first_not_of("0123456789", 1) == std::string::npos) {
    *why = "function keys F1 to F12";
    const int n = std::stoi(up.substr(1, 3));
    if (up.size() > 3 || n < 1 || n > 12) return false;
    if (ui::host_key_of_function_key(n, &t->host)) {
      t->kind = KeyToken::Kind::kHost;
      return true;
    }
    if (n > 10) return false;
    t->kind = KeyToken::Kind::kExtended;
    t->code = static_cast<uint8_t>(pc::scan::F1 + n - 1);
    return true;
  }
  if (up.rfind("CURSORA:", 0) == 0 || up.rfind("CURSORB:", 0) == 0) {
    *why = "a time cursor's sample is 0 to 2499";
    const std::string digits = word.substr(8);
    if (digits.empty() || digits.size() > 4 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      return false;
    const int index = std::stoi(digits);
    if (index >= base::kRecordLength) return false;
    t->kind = KeyToken::Kind::kCursor;
    t->code = up[6] == 'A' ? 0 : 1;
    t->ms = static_cast<uint32_t>(index);
    return true;
  }
  if (up.rfind("CURSORV1:", 0) == 0 || up.rfind("CURSORV2:", 0) == 0) {
    // A sample level, -128 to 127.
    *why = "a voltage cursor's level is -128 to 127";
    const std::string digits = word.substr(9);
    const size_t sign = !digits.empty() && digits[0] == '-' ? 1 : 0;
    if (digits.size() == sign || digits.size() > 3 + sign ||
        digits.find_first_not_of("0123456789", sign) != std::string::npos)
      return false;
    const int level = std::stoi(digits);
    if (level < -128 || level > 127) return false;
    t->kind = KeyToken::Kind::kCursor;
    t->code = up[7] == '1' ? 2 : 3;
    t->level = level;
    return true;
  }
  if (up == "IDLE") {
    t->kind = KeyToken::Kind::kIdle;
    return true;
  }
  if (up.rfind("WAIT:", 0) == 0) {
    *why = "wait:MS, MS 0 to 86400000";
    const std::string digits = word.substr(5);
    if (digits.empty() || digits.size() > 8 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      return false;
    const unsigned long ms = std::stoul(digits);
    if (ms > kMaxWaitMs) return false;
    t->kind = KeyToken::Kind::kWait;
    t->ms = static_cast<uint32_t>(ms);
    return true;
  }
  if (up.rfind("AT:", 0) == 0) return parse_timed(word, t, why);
  if (up.rfind("SHOT:", 0) == 0 && word.size() > 5) {
    t->kind = KeyToken::Kind::kShot;
    t->file = word.substr(5);
    return true;
  }
  if (up.rfind("READ:", 0) == 0) {
    t->kind = KeyToken::Kind::kOwnRead;
    return parse_own_sources(word.substr(5), &t->sources, why);
  }
  if (up.rfind("SEND:", 0) == 0) {
    control::OwnSource ref;
    t->kind = KeyToken::Kind::kOwnSend;
    if (!parse_send_request(word.substr(5), &t->file, &ref, why)) return false;
    t->sources = {ref};
    return true;
  }
  if (up.rfind("VIEW:", 0) == 0 && word.size() > 5) {
    t->kind = KeyToken::Kind::kView;
    t->file = word.substr(5);
    return true;
  }
  return false;
}

}  // namespace

std::optional<std::vector<KeyToken>> parse_key_script(const std::string& script,
                                                      std::string* error) {
  std::vector<KeyToken> tokens;
  std::istringstream in(script);
  std::string word;
  while (in >> word) {
    KeyToken t;
    std::string why;
    if (!parse_token(word, &t, &why)) {
      if (error)
        *error = why.empty() ? "unknown key token '" + base::echo_text(word) + "'"
                             : "bad key token '" + base::echo_text(word) + "': " + why;
      return std::nullopt;
    }
    tokens.push_back(std::move(t));
  }
  return tokens;
}

KeyScript::KeyScript(std::vector<KeyToken> tokens, Unwritten unwritten)
    : unwritten_(std::move(unwritten)) {
  for (KeyToken& t : tokens) (t.timed ? timed_ : tokens_).push_back(std::move(t));
  std::stable_sort(timed_.begin(), timed_.end(),
                   [](const KeyToken& a, const KeyToken& b) { return a.ms < b.ms; });
}

void KeyScript::not_written(const std::string& why) const {
  if (unwritten_)
    unwritten_(why);
  else
    std::fprintf(stderr, "tdsview: cannot write %s\n", why.c_str());
}

bool KeyScript::program_letter(const KeyToken& t) const {
  return t.kind == KeyToken::Kind::kHost && t.text.size() == 1 && ui::is_instrument_key(t.host) &&
         (!host_ || host_->program_has(t.host));
}

uint64_t KeyScript::start_ns(pc::Machine& m) {
  if (!started_) {
    started_ = true;
    start_ns_ = m.clock().now_ns();
  }
  return start_ns_;
}

void KeyScript::press_timed(pc::Machine& m) {
  const uint64_t start = start_ns(m);
  while (next_timed_ < timed_.size() &&
         m.clock().now_ns() - start >= uint64_t(timed_[next_timed_].ms) * 1'000'000) {
    const KeyToken& t = timed_[next_timed_++];
    // A host key acts at once, as the window's do, whatever the program is doing (R, Y and
    // K before the command loop are the program's letters).
    if (t.kind == KeyToken::Kind::kHost && !program_letter(t)) {
      if (host_) host_->host_key(m, t.host);
      continue;
    }
    // A key the host takes (the control panel shown) never reaches the program.
    if (host_ && host_->take_key(t.kind == KeyToken::Kind::kExtended, t.code)) continue;
    if (t.kind == KeyToken::Kind::kExtended) m.keyboard().press_extended(t.code);
    else m.keyboard().press(t.kind == KeyToken::Kind::kHost ? uint8_t(t.text[0]) : t.code);
    // The keys in order wait until every byte waiting now has been taken as well.
    taken_target_ = std::max(taken_target_, m.keys_taken() + m.keyboard().size());
  }
}

void KeyScript::poll(pc::Machine& m, bool waiting_for_key) {
  press_timed(m);
  // Only while the program does nothing but wait for a key, and once it has taken every
  // byte given to it so far: the previous key's action is then over.
  if (!waiting_for_key || m.keyboard().waiting() || m.keys_taken() < taken_target_) return;
  // What the person asked of the instrument (R, Y, the panel) is answered first.
  if (host_ && host_->busy()) return;
  if (busy_ && busy_()) return;
  while (!ordered_done()) {
    if (!reached_) {
      reached_ = true;
      reached_ns_ = m.clock().now_ns();
    }
    const KeyToken& t = tokens_[next_];
    // A host key acts like a key of the program's: at a key wait, one a poll.
    const bool is_key = t.kind == KeyToken::Kind::kKey || t.kind == KeyToken::Kind::kExtended ||
                        t.kind == KeyToken::Kind::kHost;
    if (!step(m, t)) return;
    ++next_;
    reached_ = false;
    asked_ = false;
    if (is_key) return;   // one key per poll: the next token waits until it is taken
  }
}

// A pause or a wait for a quiet line that has begun ends at a known time; any other token
// acts at the program's next poll, so the machine must not rest long; a script that waits
// for the program to take its key, or that is over, waits for nothing of its own.
uint64_t KeyScript::poll_again_ns(pc::Machine& m, uint64_t now_ns) {
  if (next_timed_ < timed_.size()) {
    const uint64_t at = start_ns(m) + uint64_t(timed_[next_timed_].ms) * 1'000'000;
    return std::min(at, ordered_poll_again_ns(m, now_ns));
  }
  return ordered_poll_again_ns(m, now_ns);
}

uint64_t KeyScript::ordered_poll_again_ns(pc::Machine& m, uint64_t now_ns) {
  if (ordered_done() || m.keyboard().waiting() || m.keys_taken() < taken_target_ ||
      (busy_ && busy_()))
    return kNoDeadline;
  if (!reached_) return now_ns + kActSoonNs;
  const KeyToken& t = tokens_[next_];
  switch (t.kind) {
    case KeyToken::Kind::kWait: return reached_ns_ + uint64_t(t.ms) * 1'000'000;
    case KeyToken::Kind::kIdle:
      return std::max(reached_ns_, m.last_serial_activity_ns()) + kIdleQuietNs;
    default: return now_ns + kActSoonNs;
  }
}

bool KeyScript::step(pc::Machine& m, const KeyToken& t) {
  switch (t.kind) {
    case KeyToken::Kind::kKey:
      if (host_ && host_->take_key(false, t.code)) return true;
      if (host_) host_->program_key();
      m.keyboard().press(t.code);
      taken_target_ = m.keys_taken() + 1;
      return true;
    case KeyToken::Kind::kExtended:
      if (host_ && host_->take_key(true, t.code)) return true;
      if (host_) host_->program_key();
      m.keyboard().press_extended(t.code);
      taken_target_ = m.keys_taken() + 2;   // two getch calls
      return true;
    case KeyToken::Kind::kHost:
      if (program_letter(t)) {
        if (host_) host_->program_key();
        m.keyboard().press(uint8_t(t.text[0]));
        taken_target_ = m.keys_taken() + 1;
        return true;
      }
      if (host_) host_->host_key(m, t.host);
      return true;
    case KeyToken::Kind::kCursor:
      if (host_) host_->place_cursor(t.code, t.code < 2 ? int(t.ms) : t.level);
      return true;
    case KeyToken::Kind::kView: {
      std::string why = t.file + ": no view to write";
      if (!host_ || !host_->write_view(t.file, &why)) not_written(why);
      return true;
    }
    case KeyToken::Kind::kWait:
      return m.clock().now_ns() - reached_ns_ >= uint64_t(t.ms) * 1'000'000;
    case KeyToken::Kind::kIdle:
      return m.clock().now_ns() >=
             std::max(reached_ns_, m.last_serial_activity_ns()) + kIdleQuietNs;
    case KeyToken::Kind::kOwnRead:
    case KeyToken::Kind::kOwnSend: {
      if (!asked_) {
        asked_ = true;
        std::string why;
        const bool asked = host_ && (t.kind == KeyToken::Kind::kOwnRead
                                         ? host_->read_own(t.sources, &why)
                                         : host_->send_own(t.file, t.sources[0], &why));
        if (!asked) {
          std::fprintf(stderr, "tdsview: %s: %s\n", t.text.c_str(), why.c_str());
          return true;
        }
      }
      return !host_->own_busy();
    }
    case KeyToken::Kind::kShot: {
      std::string why;
      if (!write_png(m.screen(), t.file, &why)) not_written(why);
      return true;
    }
  }
  return true;
}

}  // namespace host
