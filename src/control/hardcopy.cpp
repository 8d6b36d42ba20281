// The instrument's screen image over the line.
#include "control/hardcopy.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "control/commands.h"

namespace control {

namespace {

constexpr uint8_t kEscape = 0x1B;
// A bitmap's file header and its information header: the least a screen's file holds.
constexpr size_t kBitmapHeaders = 14 + 40;
// The strip's count moves in steps of this many bytes (a frame for each byte would cost
// more than the line).
constexpr size_t kProgressStep = 256;

uint32_t le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v |= uint32_t(uint8_t(s[at + i])) << (8 * i);
  return v;
}

}  // namespace

Hardcopy::Hardcopy(Engine& engine, Hooks hooks)
    : client_(engine, "hardcopy", Precedence::Asked), hooks_(std::move(hooks)) {}

void Hardcopy::request() {
  if (busy()) return;
  asked_ = true;
  changed();
}

std::string Hardcopy::strip_text() const {
  char text[96];
  switch (step_) {
    case Step::Idle:
      return asked_ ? "hardcopy asked: at the next key wait" : "";
    case Step::Receiving:
      if (expected_ == 0)
        std::snprintf(text, sizeof text, "hardcopy: %zu bytes  any key stops", bytes_.size());
      else
        std::snprintf(text, sizeof text, "hardcopy: %zu of %zu bytes  any key stops",
                      bytes_.size() / kProgressStep * kProgressStep, expected_);
      return text;
    default:
      return outcome_ == Outcome::Whole ? "hardcopy: done" : "hardcopy stopped: clearing the line";
  }
}

void Hardcopy::begin(pc::Machine& m, uint64_t now) {
  asked_ = false;
  bytes_.clear();
  expected_ = 0;
  why_.clear();
  pass_key_ = false;
  outcome_ = Outcome::Whole;
  client_.begin(now);
  pc::Keyboard& keys = m.keyboard();
  if (keys.waiting() && !keys.held()) client_.hold_key(keys);   // typed before: the program's
  client_.ask(Command::HardcopyStart);
  last_byte_ns_ = now;
  step_ = Step::Receiving;
  changed();
}

void Hardcopy::stop(uint64_t now, Outcome outcome, std::string why) {
  outcome_ = outcome;
  why_ = std::move(why);
  client_.send(Command::HardcopyAbort);
  due_ns_ = 0;   // the break once the abort has gone out
  step_ = Step::Break;
  (void)now;
  changed();
}

void Hardcopy::receive(pc::Machine& m, uint64_t now) {
  pc::Keyboard& keys = m.keyboard();
  const size_t before = bytes_.size();
  std::string got;
  if (client_.take_bytes(&got)) {
    bytes_ += got;
    last_byte_ns_ = now;
  }
  if (bytes_.size() / kProgressStep != before / kProgressStep) changed();
  char why[128];
  if (keys.waiting() && !client_.holds_key()) {
    // The key that stopped it is spent on it; ESC goes on to end the run.
    if (keys.front_key() == kEscape) {
      pass_key_ = true;
      client_.hold_key(keys);
    } else {
      keys.drop_front();   // counted as taken: a key script's next key still comes
    }
    std::snprintf(why, sizeof why, "stopped by a key after %zu bytes", bytes_.size());
    return stop(now, Outcome::Stopped, why);
  }
  if (bytes_.empty()) {
    client_.answer_due(now, kFirstByteNs);
    if (client_.answer_overdue(now)) stop(now, Outcome::NoAnswer, "the instrument sent no screen image");
    return;
  }
  if (bytes_.compare(0, std::min<size_t>(2, bytes_.size()), "BM", 0, std::min<size_t>(2, bytes_.size())) != 0)
    return stop(now, Outcome::NotImage, "what came is no bitmap");
  if (expected_ == 0 && bytes_.size() >= 6) {
    const uint32_t size = le32(bytes_, 2);
    if (size < kBitmapHeaders || size > kMaxBytes) {
      std::snprintf(why, sizeof why, "its header gives a size of %u bytes, which no screen has", size);
      return stop(now, Outcome::NotImage, why);
    }
    expected_ = size;
    changed();
  }
  if (expected_ != 0 && bytes_.size() > expected_) {
    std::snprintf(why, sizeof why, "more came than the %zu bytes its header gives", expected_);
    return stop(now, Outcome::NotImage, why);
  }
  if (expected_ != 0 && bytes_.size() == expected_) {
    if (client_.errors() > 0) {
      std::snprintf(why, sizeof why, "damaged: %u of its bytes came with line errors", client_.errors());
      outcome_ = Outcome::NotImage;
      why_ = why;
    }
    client_.end(now);   // anything after it is taken away before the program goes on
    step_ = Step::GiveBack;
    changed();
    return;
  }
  if (now - last_byte_ns_ >= kSilentNs) {
    if (expected_)
      std::snprintf(why, sizeof why, "cut: the line went silent after %zu of %zu bytes", bytes_.size(), expected_);
    else
      std::snprintf(why, sizeof why, "cut: the line went silent after %zu bytes", bytes_.size());
    stop(now, Outcome::Cut, why);
  }
}

void Hardcopy::finish(pc::Machine& m) {
  step_ = Step::Idle;
  if (client_.holds_key()) client_.give_key(m.keyboard());
  changed();
  if (hooks_.done) hooks_.done(outcome_, bytes_, why_);
}

void Hardcopy::poll(pc::Machine& m, bool waiting_for_key) {
  const uint64_t now = m.clock().now_ns();
  pc::Keyboard& keys = m.keyboard();
  if (step_ != Step::Idle) client_.pump(now);
  // While the line is being brought back, the program waits for it.
  if (step_ != Step::Idle && step_ != Step::Receiving && keys.waiting() && !keys.held())
    client_.hold_key(keys);
  switch (step_) {
    case Step::Idle: {
      if (!asked_ || !waiting_for_key || (hooks_.ready && !hooks_.ready())) return;
      const char* refused = hooks_.free_run && hooks_.free_run()
                                ? "not with --free-run: the viewer sends nothing of its own"
                            : client_.lost() ? "the line is lost"
                                             : nullptr;
      if (refused) {
        asked_ = false;
        changed();
        if (hooks_.done) hooks_.done(Outcome::Refused, std::string(), refused);
        return;
      }
      if (!client_.may_begin()) return;
      return begin(m, now);
    }
    case Step::Receiving:
      return receive(m, now);
    case Step::Break:
      if (due_ns_ == 0) {
        if (!client_.sent()) return;
        client_.host_break(true, now);
        due_ns_ = now + kBreakNs;
        return;
      }
      if (now < due_ns_) return;
      client_.host_break(false, now);
      due_ns_ = now + kClearAnswerNs;
      step_ = Step::ClearAnswer;
      return;
    case Step::ClearAnswer: {
      // Whatever comes is the print's rest or the clear's answer: taken away.
      std::string rest;
      client_.take_bytes(&rest);
      const bool answered = rest.find(kDeviceClear) != std::string::npos;
      if (!answered && now < due_ns_) return;
      client_.end(now, kRecoverQuietNs);
      step_ = Step::GiveBack;
      return;
    }
    case Step::GiveBack: {
      // Anything after a whole file means its header did not give its length.
      std::string more;
      if (client_.take_bytes(&more) && outcome_ == Outcome::Whole) {
        outcome_ = Outcome::NotImage;
        why_ = "more came than the " + std::to_string(expected_) + " bytes its header gives";
      }
      if (!client_.settled(now)) return;
      return finish(m);
    }
  }
}

void Hardcopy::release_at_exit(pc::Machine& m) {
  if (step_ == Step::Idle || step_ == Step::GiveBack || client_.lost()) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  if (step_ == Step::Receiving) client_.send(Command::HardcopyAbort);
  while (!client_.sent() && std::chrono::steady_clock::now() < deadline) {
    client_.pump(m.clock().now_ns());
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  client_.end(m.clock().now_ns());
  step_ = Step::Idle;
}

uint64_t Hardcopy::poll_again_ns(pc::Machine&, uint64_t now_ns) {
  switch (step_) {
    case Step::Idle:
      return kNoDeadline;   // asked, it begins at the program's next key wait
    case Step::Receiving: {
      uint64_t at = std::min(client_.next_due_ns(now_ns), last_byte_ns_ + kSilentNs);
      if (client_.due_ns()) at = std::min(at, client_.due_ns());
      return std::max(at, now_ns);
    }
    case Step::Break:
    case Step::ClearAnswer:
      return due_ns_ ? std::min(client_.next_due_ns(now_ns), due_ns_) : client_.next_due_ns(now_ns);
    case Step::GiveBack:
      return client_.next_due_ns(now_ns);
  }
  return now_ns;
}

}  // namespace control
