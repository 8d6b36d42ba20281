// The condition parser (recursive descent over the grammar in the header) and its
// evaluation over one read.
#include "records/read_condition.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace records {
namespace {

struct Alias {
  const char* name;
  const char* field;
};
// The short names of the measurements.
constexpr Alias kAliases[] = {
    {"min", "min_v"},          {"max", "max_v"},
    {"vpp", "vpp_v"},          {"pkpk", "vpp_v"},
    {"top", "top_v"},          {"base", "base_v"},
    {"amplitude", "amplitude_v"}, {"amp", "amplitude_v"},
    {"mean", "mean_v"},        {"rms", "rms_v"},
    {"cmean", "cycle_mean_v"}, {"crms", "cycle_rms_v"},
    {"freq", "frequency_hz"},  {"frequency", "frequency_hz"},
    {"period", "period_s"},    {"rise", "rise_time_s"},
    {"fall", "fall_time_s"},   {"pwidth", "positive_width_s"},
    {"nwidth", "negative_width_s"}, {"duty", "positive_duty_pct"},
    {"overshoot", "overshoot_pct"},
};

constexpr StatKind kStats[] = {StatKind::kCount, StatKind::kMin, StatKind::kMax,
                               StatKind::kMean, StatKind::kStddev};

bool fail(std::string* why, size_t pos, const std::string& reason) {
  if (why) *why = "position " + std::to_string(pos + 1) + ": " + reason;
  return false;
}

void skip_blanks(const std::string& t, size_t* pos) {
  while (*pos < t.size() && std::isspace(static_cast<unsigned char>(t[*pos]))) ++*pos;
}

bool word_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The word (letters, digits, '_') at *pos; moves past it.
std::string take_word(const std::string& t, size_t* pos) {
  const size_t start = *pos;
  while (*pos < t.size() && word_char(t[*pos])) ++*pos;
  return t.substr(start, *pos - start);
}

std::optional<size_t> field_of(const std::string& name) {
  const std::string n = lower(name);
  const char* field = nullptr;
  for (const Alias& a : kAliases)
    if (n == a.name) field = a.field;
  for (size_t i = 0; i < kMeasurementFields; ++i)
    if (n == kMeasurementTable[i].name || (field && std::strcmp(field, kMeasurementTable[i].name) == 0))
      return i;
  return std::nullopt;
}

std::string shown(const std::string& s) { return s.empty() ? "the end" : "'" + s + "'"; }

// What stands at pos, for a message: a word, a character, or the end.
std::string what_is_at(const std::string& t, size_t pos) {
  if (pos >= t.size()) return "the end";
  size_t p = pos;
  const std::string w = take_word(t, &p);
  return shown(w.empty() ? t.substr(pos, 1) : w);
}

}  // namespace

std::optional<MeasureRef> parse_measure_ref(const std::string& t, size_t* pos, std::string* why) {
  skip_blanks(t, pos);
  const size_t start = *pos;
  const std::string ch = lower(take_word(t, pos));
  if (ch.size() != 3 || ch.compare(0, 2, "ch") != 0 || ch[2] < '1' || ch[2] > '4') {
    fail(why, start, "expected a channel CH1 to CH4, found " + what_is_at(t, start));
    return std::nullopt;
  }
  MeasureRef m;
  m.channel = unsigned(ch[2] - '1');
  if (*pos >= t.size() || t[*pos] != '.') {
    fail(why, *pos, "expected '.' and a measurement after " + t.substr(start, *pos - start));
    return std::nullopt;
  }
  ++*pos;
  const size_t name_at = *pos;
  const std::string name = take_word(t, pos);
  const auto field = field_of(name);
  if (!field) {
    fail(why, name_at,
         name.empty() ? "expected a measurement after '.'"
                      : "unknown measurement '" + name +
                            "' (freq, period, vpp, min, max, mean, rms, top, base, amplitude, "
                            "cmean, crms, rise, fall, pwidth, nwidth, duty, overshoot)");
    return std::nullopt;
  }
  m.field = *field;
  if (*pos < t.size() && t[*pos] == '.') {
    ++*pos;
    const size_t stat_at = *pos;
    const std::string stat = lower(take_word(t, pos));
    for (StatKind k : kStats)
      if (stat == stat_name(k)) m.stat = k;
    if (!m.stat) {
      fail(why, stat_at,
           (stat.empty() ? std::string("expected a statistic") : "unknown statistic '" + stat + "'") +
               " (count, min, max, mean, stddev)");
      return std::nullopt;
    }
  }
  return m;
}

std::optional<double> parse_scaled_number(const std::string& t, size_t* pos, std::string* why) {
  skip_blanks(t, pos);
  const size_t start = *pos;
  size_t p = start;
  if (p < t.size() && (t[p] == '-' || t[p] == '+')) ++p;
  size_t digits = 0;
  while (p < t.size() && std::isdigit(static_cast<unsigned char>(t[p]))) ++p, ++digits;
  if (p < t.size() && t[p] == '.') {
    ++p;
    while (p < t.size() && std::isdigit(static_cast<unsigned char>(t[p]))) ++p, ++digits;
  }
  if (digits == 0) {
    fail(why, start, "expected a number, found " + what_is_at(t, start));
    return std::nullopt;
  }
  // An exponent only when digits follow it ("2e-3"); an "e" alone is no suffix either.
  if (p < t.size() && (t[p] == 'e' || t[p] == 'E')) {
    size_t q = p + 1;
    if (q < t.size() && (t[q] == '-' || t[q] == '+')) ++q;
    if (q < t.size() && std::isdigit(static_cast<unsigned char>(t[q]))) {
      p = q;
      while (p < t.size() && std::isdigit(static_cast<unsigned char>(t[p]))) ++p;
    }
  }
  double v = std::strtod(t.substr(start, p - start).c_str(), nullptr);
  if (p < t.size() && std::isalpha(static_cast<unsigned char>(t[p]))) {
    static const char kSuffix[] = "pnumkMG";
    static const double kScale[] = {1e-12, 1e-9, 1e-6, 1e-3, 1e3, 1e6, 1e9};
    const char* s = std::strchr(kSuffix, t[p]);
    if (!s || (p + 1 < t.size() && word_char(t[p + 1]))) {
      size_t q = p;
      fail(why, p, "unknown suffix '" + take_word(t, &q) + "' (p n u m k M G)");
      return std::nullopt;
    }
    v *= kScale[s - kSuffix];
    ++p;
  }
  if (!std::isfinite(v)) {
    fail(why, start, "number out of range");
    return std::nullopt;
  }
  *pos = p;
  return v;
}

std::string measure_ref_name(const MeasureRef& m) {
  std::string n = channel_name(m.channel) + ".";
  const char* name = kMeasurementTable[m.field].name;
  for (const Alias& a : kAliases)
    if (std::strcmp(a.field, name) == 0) {
      name = a.name;
      break;
    }
  n += name;
  if (m.stat) n += std::string(".") + stat_name(*m.stat);
  return n;
}

std::optional<double> measure_value(const MeasureRef& m, const ReadMeasurements& read,
                                    const ReadStatistics& stats) {
  if (m.channel >= 4 || m.field >= kMeasurementFields) return std::nullopt;
  if (m.stat) return stat_value(stats.of(m.channel, m.field), *m.stat);
  if (!read.channel[m.channel]) return std::nullopt;
  return (*read.channel[m.channel]).*kMeasurementTable[m.field].value;
}

std::string measure_value_text(const MeasureRef& m, const std::optional<double>& v) {
  if (!v) return "none";
  if (m.stat == StatKind::kCount) return std::to_string(uint64_t(*v));
  return engineering_text(v, kMeasurementTable[m.field].unit);
}

// A node: a comparison, or "and"/"or" over its children.
struct ReadCondition::Node {
  enum class Kind { kCompare, kAnd, kOr } kind = Kind::kCompare;
  MeasureRef measure;
  std::string op;
  double number = 0;
  std::string source;   // the comparison as written
  std::vector<std::unique_ptr<Node>> children;

  bool met(const ReadMeasurements& read, const ReadStatistics& stats,
           std::vector<std::string>* which) const {
    if (kind == Kind::kCompare) {
      const auto v = measure_value(measure, read, stats);
      if (!v) return false;
      const bool ok = op == "<"    ? *v < number
                      : op == "<=" ? *v <= number
                      : op == ">"  ? *v > number
                      : op == ">=" ? *v >= number
                      : op == "==" ? *v == number
                                   : *v != number;
      if (ok) which->push_back(source + " (" + measure_value_text(measure, v) + ")");
      return ok;
    }
    if (kind == Kind::kOr) {
      for (const auto& c : children)
        if (c->met(read, stats, which)) return true;
      return false;
    }
    const size_t before = which->size();
    for (const auto& c : children)
      if (!c->met(read, stats, which)) {
        which->resize(before);
        return false;
      }
    return true;
  }
};

namespace {

using Node = ReadCondition::Node;

class Parser {
 public:
  Parser(const std::string& t, std::string* why) : t_(t), why_(why) {}

  std::unique_ptr<Node> condition(int depth) {
    if (depth > 32) {
      fail(why_, pos_, "parentheses nested too deep");
      return nullptr;
    }
    return chain(depth, "or", Node::Kind::kOr);
  }
  size_t pos() {
    skip_blanks(t_, &pos_);
    return pos_;
  }

 private:
  // Operands of `kind` joined by the keyword `word`.
  std::unique_ptr<Node> chain(int depth, const char* word, Node::Kind kind) {
    auto first = kind == Node::Kind::kOr ? chain(depth, "and", Node::Kind::kAnd) : factor(depth);
    if (!first) return nullptr;
    std::unique_ptr<Node> node;
    while (keyword(word)) {
      auto next = kind == Node::Kind::kOr ? chain(depth, "and", Node::Kind::kAnd) : factor(depth);
      if (!next) return nullptr;
      if (!node) {
        node = std::make_unique<Node>();
        node->kind = kind;
        node->children.push_back(std::move(first));
      }
      node->children.push_back(std::move(next));
    }
    return node ? std::move(node) : std::move(first);
  }

  bool keyword(const char* word) {
    size_t p = pos();
    const std::string w = lower(take_word(t_, &p));
    if (w != word) return false;
    pos_ = p;
    return true;
  }

  std::unique_ptr<Node> factor(int depth) {
    if (pos() < t_.size() && t_[pos_] == '(') {
      ++pos_;
      auto inner = condition(depth + 1);
      if (!inner) return nullptr;
      if (pos() >= t_.size() || t_[pos_] != ')') {
        fail(why_, pos_, "expected ')' or and/or, found " + what_is_at(t_, pos_));
        return nullptr;
      }
      ++pos_;
      return inner;
    }
    const size_t start = pos();
    auto node = std::make_unique<Node>();
    const auto m = parse_measure_ref(t_, &pos_, why_);
    if (!m) return nullptr;
    node->measure = *m;
    const std::string name = t_.substr(start, pos_ - start);
    pos();
    static const char* const kOps[] = {"<=", ">=", "==", "!=", "<", ">"};
    for (const char* op : kOps)
      if (t_.compare(pos_, std::strlen(op), op) == 0) {
        node->op = op;
        break;
      }
    if (node->op.empty()) {
      fail(why_, pos_, "expected one of < <= > >= == != after " + name + ", found " +
                           what_is_at(t_, pos_));
      return nullptr;
    }
    pos_ += node->op.size();
    const auto v = parse_scaled_number(t_, &pos_, why_);
    if (!v) return nullptr;
    node->number = *v;
    node->source = t_.substr(start, pos_ - start);
    return node;
  }

  const std::string& t_;
  std::string* why_;
  size_t pos_ = 0;
};

}  // namespace

ReadCondition::ReadCondition() = default;
ReadCondition::~ReadCondition() = default;
ReadCondition::ReadCondition(ReadCondition&&) noexcept = default;
ReadCondition& ReadCondition::operator=(ReadCondition&&) noexcept = default;

std::optional<ReadCondition> ReadCondition::parse(const std::string& text, std::string* why) {
  Parser p(text, why);
  if (p.pos() >= text.size()) {
    fail(why, p.pos(), "empty condition");
    return std::nullopt;
  }
  auto root = p.condition(0);
  if (!root) return std::nullopt;
  if (p.pos() < text.size()) {
    fail(why, p.pos(), "expected and, or or the end, found " + what_is_at(text, p.pos()));
    return std::nullopt;
  }
  ReadCondition c;
  c.text_ = text;
  c.root_ = std::move(root);
  return c;
}

bool ReadCondition::met(const ReadMeasurements& read, const ReadStatistics& stats,
                        std::string* which) const {
  std::vector<std::string> held;
  const bool ok = root_ && root_->met(read, stats, &held);
  if (which) {
    which->clear();
    for (const std::string& h : held) *which += (which->empty() ? "" : " and ") + h;
  }
  return ok;
}

}  // namespace records
