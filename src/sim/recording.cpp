// Reading a recording back as a stream: the viewer's bytes cut into command lines, the
// instrument's into answers by line ends and block lengths, each answer given to the last
// command line or break before it. Read a piece at a time, so that its memory is that of
// the answers it holds.
#include "sim/recording.h"

#include <cmath>
#include <cstdlib>

#include <algorithm>
#include <cstdio>
#include <new>
#include <string_view>

#include "base/file_access.h"
#include "base/text.h"
#include "sim/scenario.h"

namespace sim {
namespace {

constexpr size_t kMaxLine = 1 << 16;        // a recorder writes lines of at most ~300
constexpr size_t kMaxCommand = 1024;        // the instrument's input buffer
constexpr uint64_t kMaxBlockLength = 1u << 30;

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct LineByte {
  uint8_t value;
  bool spoil;   // received with a parity or framing error
};

// The bytes of a tx or rx line's text, up to the first escape it cannot read; returns
// where that is (text.size() when all of it was read).
size_t unescape(std::string_view text, std::vector<LineByte>* out) {
  bool spoil = false;
  size_t i = 0;
  while (i < text.size()) {
    const size_t at = i;
    const char c = text[i++];
    if (c != '\\') {
      out->push_back(LineByte{uint8_t(c), spoil});
      spoil = false;
      continue;
    }
    if (i >= text.size()) return at;
    switch (text[i++]) {
      case '\\': out->push_back(LineByte{'\\', spoil}); break;
      case 'r': out->push_back(LineByte{'\r', spoil}); break;
      case 'n': out->push_back(LineByte{'\n', spoil}); break;
      case 'x': {
        if (i + 2 > text.size()) return at;
        const int hi = hex_digit(text[i]);
        const int lo = hex_digit(text[i + 1]);
        if (hi < 0 || lo < 0) return at;
        out->push_back(LineByte{uint8_t(hi * 16 + lo), spoil});
        i += 2;
        break;
      }
      case 'p': case 'f': spoil = true; continue;
      case 'o': continue;
      default: return at;
    }
    spoil = false;
  }
  return text.size();
}

bool is_line_end(uint8_t b) { return b == '\r' || b == '\n'; }

// An event's time: seconds since the first event, a finite number not below 0 ("nan",
// "inf" or "1e999" are no time at all).
bool time_stamp(std::string_view text) {
  if (text.empty() || text.size() > 32) return false;
  const std::string s(text);
  char* end = nullptr;
  const double t = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size() && std::isfinite(t) && t >= 0;
}

// The events of a recording, one line at a time, into a Replay.
class RecordingReader {
 public:
  RecordingReader(const std::string& origin, Replay* replay, RecordingCut* cut)
      : origin_(origin), replay_(replay), cut_(cut) {}

  // One line without its newline; `last_cut`: the file ended inside it.
  void line(std::string_view text, bool last_cut) {
    ++number_;
    if (text.empty() || text[0] == '#') return;
    const size_t a = text.find(' ');
    if (a == std::string_view::npos || !time_stamp(text.substr(0, a))) return bad(last_cut, 1);
    const size_t b = text.find(' ', a + 1);
    const std::string_view kind = text.substr(a + 1, b == std::string_view::npos ? text.npos : b - a - 1);
    const std::string_view rest = b == std::string_view::npos ? std::string_view() : text.substr(b + 1);
    if (kind == "tx" || kind == "rx") {
      bytes_.clear();
      const size_t stop = unescape(rest, &bytes_);
      if (stop < rest.size() && !last_cut) return bad(false, 0);
      for (const LineByte& lb : bytes_) {
        if (kind == "tx") sent(lb.value);
        else received(lb);
      }
      if (stop < rest.size()) return bad(true, b + 1 + stop + 1);
    } else if (kind == "break") {
      if (rest == "on") {
        broke();
      } else if (rest != "off") {
        return bad(last_cut, a + 2);
      }
    } else if (kind != "settings" && kind != "modem") {
      return bad(last_cut, a + 2);
    }
  }

 private:
  // A line that cannot be read: an error, or where a cut last line stopped.
  void bad(bool last_cut, size_t column) {
    if (!last_cut)
      throw ScenarioError(origin_ + ":" + std::to_string(number_) + ": bad line");
    cut_->cut = true;
    cut_->line = number_;
    cut_->column = column;
  }

  // A byte from the viewer: command lines end at CR or LF.
  void sent(uint8_t b) {
    if (!is_line_end(b)) {
      if (command_.size() < kMaxCommand) command_.push_back(char(b));
      else command_overflow_ = true;
      return;
    }
    if (!command_.empty() && !command_overflow_) {
      latest_ = long(replay_->begin(false, command_));
    } else if (command_overflow_) {
      latest_ = -1;   // the instrument throws a line too long away: nobody asked
    }
    command_.clear();
    command_overflow_ = false;
  }

  // The viewer's break: the device clear ends what the instrument was sending, and what
  // comes next is its wake-up answer.
  void broke() {
    in_answer_ = false;
    pair_owner_ = -1;
    command_.clear();
    command_overflow_ = false;
    latest_ = long(replay_->begin(true, std::string()));
  }

  // A byte from the instrument, in the stream of its answers.
  void received(const LineByte& lb) {
    const uint8_t b = lb.value;
    if (!in_answer_) {
      // The second half of a two-byte line end belongs to the answer it ends.
      if (is_line_end(b) && pair_owner_ >= 0 && b != pair_first_) {
        replay_->append(size_t(pair_owner_), b, lb.spoil);
        pair_owner_ = -1;
        return;
      }
      in_answer_ = true;
      owner_ = latest_;
      state_ = Text;
    }
    pair_owner_ = -1;
    if (owner_ >= 0) replay_->append(size_t(owner_), b, lb.spoil);
    frame(b);
  }

  // Where an answer ends: a line end outside a block's data.
  void frame(uint8_t b) {
    switch (state_) {
      case Data:
        if (--data_left_ == 0) state_ = Text;
        return;
      case Hash:
        if (b >= '1' && b <= '9') {
          digits_left_ = b - '0';
          data_left_ = 0;
          state_ = Digits;
          return;
        }
        break;
      case Digits:
        if (b >= '0' && b <= '9') {
          data_left_ = data_left_ * 10 + uint64_t(b - '0');
          if (data_left_ > kMaxBlockLength) {
            state_ = Text;   // no block the instrument sends: text after all
          } else if (--digits_left_ == 0) {
            state_ = data_left_ == 0 ? Text : Data;
          }
          return;
        }
        break;
      case Text:
        break;
    }
    state_ = Text;
    if (b == '#') {
      state_ = Hash;
    } else if (is_line_end(b)) {
      in_answer_ = false;
      pair_owner_ = owner_;
      pair_first_ = b;
    }
  }

  enum State { Text, Hash, Digits, Data };
  std::string origin_;
  Replay* replay_;
  RecordingCut* cut_;
  int number_ = 0;
  std::vector<LineByte> bytes_;
  std::string command_;
  bool command_overflow_ = false;
  long latest_ = -1;      // the answer the next one belongs to (-1: nobody asked)
  bool in_answer_ = false;
  long owner_ = -1;       // the answer coming in now
  State state_ = Text;
  int digits_left_ = 0;
  uint64_t data_left_ = 0;
  long pair_owner_ = -1;  // the answer that just ended with pair_first_
  uint8_t pair_first_ = 0;
};

}  // namespace

Replay::Replay(const std::vector<RecordedAnswer>& answers) {
  for (const RecordedAnswer& r : answers) {
    const size_t i = begin(r.wake_up, r.command);
    for (const OutByte& b : r.bytes) append(i, b.value, b.spoil);
  }
}

uint32_t Replay::command_id(const std::string& command) {
  auto it = ids_.find(command);
  if (it != ids_.end()) return it->second;
  const auto id = uint32_t(commands_.size());
  commands_.push_back(command);
  by_command_.emplace_back();
  ever_answered_.push_back(false);
  ids_.emplace(command, id);
  return id;
}

size_t Replay::begin(bool wake, const std::string& command) {
  const uint32_t id = wake ? kWake : command_id(command);
  by_command_[id].push_back(uint32_t(answers_.size()));
  answers_.push_back(Stored{id, 0, bytes_.size()});
  return answers_.size() - 1;
}

void Replay::append(size_t index, uint8_t byte, bool spoil) {
  Stored& a = answers_[index];
  // Answers come one after the other: the one taking bytes holds the last of them.
  if (a.length == 0) a.offset = bytes_.size();
  if (spoil) spoiled_.push_back(bytes_.size());
  bytes_.push_back(char(byte));
  ++a.length;
  ever_answered_[a.command] = true;
}

void Replay::fill(const Stored& a, std::vector<OutByte>* out) const {
  out->clear();
  out->reserve(a.length);
  auto spoiled = std::lower_bound(spoiled_.begin(), spoiled_.end(), a.offset);
  for (uint64_t i = a.offset; i < a.offset + a.length; ++i) {
    const bool spoil = spoiled != spoiled_.end() && *spoiled == i;
    if (spoil) ++spoiled;
    out->push_back(OutByte{uint8_t(bytes_[i]), 0, spoil});
  }
}

bool Replay::find(uint32_t id, bool skip_empty, std::vector<OutByte>* out) {
  const std::vector<uint32_t>& at = by_command_[id];
  if (at.empty()) return false;
  const size_t from = size_t(std::lower_bound(at.begin(), at.end(), uint32_t(std::min(next_, size_t(UINT32_MAX)))) - at.begin());
  for (size_t k = 0; k < at.size(); ++k) {
    const uint32_t i = at[(from + k) % at.size()];
    if (skip_empty && answers_[i].length == 0) continue;
    fill(answers_[i], out);
    next_ = size_t(i) + 1;
    return true;
  }
  return false;
}

bool Replay::answer(const std::string& command, std::vector<OutByte>* out) {
  auto it = ids_.find(command);
  const bool found = it != ids_.end() && find(it->second, false, out);
  if ((!found || !ever_answered_[it->second]) && command.find('?') != std::string::npos &&
      unanswered_ && told_.size() < 1000 && told_.emplace(command, true).second)
    unanswered_(command);
  return found;
}

bool Replay::wake_up(std::vector<OutByte>* out) { return find(kWake, true, out); }

std::vector<RecordedAnswer> Replay::answers() const {
  std::vector<RecordedAnswer> out;
  for (const Stored& a : answers_) {
    RecordedAnswer r{a.command == kWake, commands_[a.command], {}};
    fill(a, &r.bytes);
    out.push_back(std::move(r));
  }
  return out;
}

void parse_recording(const std::string& text, const std::string& origin, Replay* replay,
                     RecordingCut* cut) {
  RecordingReader reader(origin, replay, cut);
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t nl = text.find('\n', pos);
    const bool last_cut = nl == std::string::npos;
    const size_t end = last_cut ? text.size() : nl;
    reader.line(std::string_view(text).substr(pos, end - pos), last_cut);
    pos = end + 1;
  }
}

void load_recording(const std::string& path, Replay* replay, RecordingCut* cut) {
  const std::string name = base::echo_text(path);
  base::InputFile f(path);
  if (!f.ok()) throw ScenarioError(f.why());
  try {
    RecordingReader reader(name, replay, cut);
    std::string carry;   // the start of a line whose end is in the next piece
    std::vector<char> buf(1 << 16);
    int number = 0;
    for (;;) {
      const long n = f.read(buf.data(), buf.size());
      if (n < 0) throw ScenarioError(f.why());
      if (n == 0) break;
      std::string_view piece(buf.data(), size_t(n));
      while (!piece.empty()) {
        const size_t nl = piece.find('\n');
        if (nl == std::string_view::npos) {
          carry.append(piece);
          piece = {};
        } else {
          carry.append(piece.substr(0, nl));
          piece.remove_prefix(nl + 1);
          ++number;
          reader.line(carry, false);
          carry.clear();
        }
        if (carry.size() > kMaxLine)
          throw ScenarioError(name + ":" + std::to_string(number + 1) + ": longer than " +
                              std::to_string(kMaxLine) + " characters");
      }
    }
    if (!carry.empty()) reader.line(carry, true);
  } catch (const std::bad_alloc&) {
    throw ScenarioError(name + ": out of memory");
  }
}

std::vector<RecordedAnswer> load_recording(const std::string& path) {
  Replay replay;
  RecordingCut cut;
  load_recording(path, &replay, &cut);
  return replay.answers();
}

}  // namespace sim
