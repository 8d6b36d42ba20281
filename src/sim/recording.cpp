// Reading a recording back into the answers it holds: the received bytes after each command
// line sent (up to the next one) and after each break.
#include "sim/recording.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "sim/scenario.h"

namespace sim {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of a tx or rx line's text; spoiled: a received byte flagged with an error.
bool unescape(const std::string& text, std::vector<OutByte>* out) {
  bool spoil = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\\') {
      out->push_back(OutByte{uint8_t(c), 0, spoil});
      spoil = false;
      continue;
    }
    if (++i >= text.size()) return false;
    switch (text[i]) {
      case '\\': out->push_back(OutByte{'\\', 0, spoil}); break;
      case 'r': out->push_back(OutByte{'\r', 0, spoil}); break;
      case 'n': out->push_back(OutByte{'\n', 0, spoil}); break;
      case 'x': {
        if (i + 2 >= text.size()) return false;
        const int hi = hex_digit(text[i + 1]);
        const int lo = hex_digit(text[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out->push_back(OutByte{uint8_t(hi * 16 + lo), 0, spoil});
        i += 2;
        break;
      }
      case 'p': case 'f': spoil = true; continue;
      case 'o': continue;
      default: return false;
    }
    spoil = false;
  }
  return true;
}

std::string text_of(const std::vector<OutByte>& bytes) {
  std::string s;
  for (const OutByte& b : bytes) s += char(b.value);
  return s;
}

}  // namespace

std::vector<RecordedAnswer> load_recording(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw ScenarioError(path + ": cannot be read");
  std::vector<RecordedAnswer> answers;
  std::vector<OutByte> command;   // the command line being sent
  bool in_command = false;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    const size_t a = line.find(' ');
    const size_t b = a == std::string::npos ? std::string::npos : line.find(' ', a + 1);
    const std::string kind = line.substr(a == std::string::npos ? line.size() : a + 1,
                                         b == std::string::npos ? std::string::npos : b - a - 1);
    const std::string text = b == std::string::npos ? std::string() : line.substr(b + 1);
    auto bad = [&] { return ScenarioError(path + ":" + std::to_string(number) + ": bad line"); };
    if (a == std::string::npos) throw bad();
    std::vector<OutByte> bytes;
    if ((kind == "tx" || kind == "rx") && !unescape(text, &bytes)) throw bad();
    if (kind == "break") {
      if (text == "off") answers.push_back(RecordedAnswer{true, {}, {}});
      in_command = false;
      command.clear();
    } else if (kind == "tx") {
      for (const OutByte& o : bytes) {
        if (o.value == '\r' || o.value == '\n') {
          if (in_command && !command.empty())
            answers.push_back(RecordedAnswer{false, text_of(command), {}});
          command.clear();
          in_command = false;
        } else {
          command.push_back(o);
          in_command = true;
        }
      }
    } else if (kind == "rx") {
      if (!answers.empty())
        answers.back().bytes.insert(answers.back().bytes.end(), bytes.begin(), bytes.end());
    } else if (kind != "settings" && kind != "modem") {
      throw bad();
    }
  }
  return answers;
}

bool Replay::find(bool wake, const std::string& command, std::vector<OutByte>* out) {
  for (size_t k = 0; k < answers_.size(); ++k) {
    const size_t i = (next_ + k) % answers_.size();
    const RecordedAnswer& r = answers_[i];
    if (r.wake_up != wake || (!wake && r.command != command)) continue;
    *out = r.bytes;
    next_ = i + 1;
    return true;
  }
  return false;
}

bool Replay::answer(const std::string& command, std::vector<OutByte>* out) {
  return find(false, command, out);
}

bool Replay::wake_up(std::vector<OutByte>* out) { return find(true, {}, out); }

}  // namespace sim
