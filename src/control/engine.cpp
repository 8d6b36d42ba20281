// Lending the host channel and the held key to one client at a time.
#include "control/engine.h"

#include <algorithm>

namespace control {

Client::Client(Engine& engine, std::string name, Precedence precedence)
    : engine_(&engine), name_(std::move(name)), precedence_(precedence) {
  engine_->enrol(this);
}

Client::~Client() {
  if (engine_) engine_->leave(this);
}

Engine::~Engine() {
  for (Client* c : clients_) c->engine_ = nullptr;
}

bool Client::may_begin() const {
  if (engine_->channel_.in_use()) return false;
  for (const Client* c : engine_->clients_)
    if (c != this && c->precedence_ <= precedence_ && c->keeps()) return false;
  return true;
}

void Client::begin(uint64_t now_ns) {
  engine_->channel_.begin(now_ns);
  engine_->speaker_ = this;
  engine_->check_owner();
}

void Client::ask(std::string_view line) {
  engine_->channel_.send(line);
  due_ns_ = 0;
}

void Client::send(std::string_view line) { engine_->channel_.send(line); }
void Client::pump(uint64_t now_ns) { engine_->channel_.pump(now_ns); }
bool Client::sent() const { return engine_->channel_.sent(); }
bool Client::take_line(std::string* line) { return engine_->channel_.take_line(line); }
bool Client::take_block(std::string* data) { return engine_->channel_.take_block(data); }
bool Client::take_bytes(std::string* data) { return engine_->channel_.take_bytes(data); }
unsigned Client::errors() const { return engine_->channel_.errors(); }

void Client::answer_due(uint64_t now_ns, uint64_t allow_ns) {
  if (due_ns_ == 0 && engine_->channel_.sent()) due_ns_ = now_ns + allow_ns;
}

void Client::end(uint64_t now_ns, uint64_t quiet_ns, uint64_t longest_chars) {
  engine_->channel_.end(now_ns, quiet_ns, longest_chars);
}
void Client::give_back() { engine_->channel_.give_back(); }
bool Client::speaking() const { return engine_->channel_.speaking(); }

bool Client::settled(uint64_t now_ns) {
  if (!engine_->channel_.settled(now_ns)) return false;
  if (engine_->speaker_ == this) {
    engine_->speaker_ = nullptr;
    engine_->check_owner();
  }
  return true;
}

uint64_t Client::next_due_ns(uint64_t now_ns) const { return engine_->channel_.next_due_ns(now_ns); }
bool Client::lost() const { return engine_->channel_.lost(); }
unsigned Client::openings() const { return engine_->channel_.openings(); }
bool Client::reopen(std::string* why) { return engine_->channel_.reopen(why); }
uint64_t Client::system_received() const { return engine_->channel_.system_received(); }
void Client::host_break(bool on, uint64_t now_ns) { engine_->channel_.host_break(on, now_ns); }
void Client::update() { engine_->check_owner(); }

void Client::hold_key(pc::Keyboard& keys) {
  if (!keys.waiting()) return;
  keys.hold(true);
  holds_key_ = true;
}

void Client::give_key(pc::Keyboard& keys) {
  if (holds_key_ && keys.held()) keys.hold(false);
  holds_key_ = false;
}

void Engine::leave(Client* c) {
  clients_.erase(std::remove(clients_.begin(), clients_.end(), c), clients_.end());
  if (speaker_ == c) speaker_ = nullptr;
  if (owner_ == c) owner_ = nullptr;
}

const Client* Engine::owner() const {
  if (speaker_ && channel_.in_use()) return speaker_;
  const Client* best = nullptr;
  for (const Client* c : clients_)
    if (c->keeps() && (!best || c->precedence_ < best->precedence_)) best = c;
  return best;
}

void Engine::check_owner() {
  const Client* now = owner();
  if (now == owner_) return;
  owner_ = now;
  if (changed_) changed_(now);
}

}  // namespace control
