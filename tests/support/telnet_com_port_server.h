// A small Telnet COM Port Control (RFC 2217) server for tests, written from the protocol's
// own definition so that what the viewer puts on the wire is checked byte by byte, apart
// from the library that the viewer uses. It runs in a thread on a free loopback port,
// takes one client at a time, agrees to BINARY, SUPPRESS-GO-AHEAD and COM-PORT-OPTION,
// answers every serial command as a server does, and records the commands and the data.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_net {

struct ComPortCommand {
  uint8_t code = 0;              // 1 SET-BAUDRATE, 2 SET-DATASIZE, 5 SET-CONTROL, ...
  std::vector<uint8_t> value;    // the bytes after it, IAC doubling undone
  std::chrono::steady_clock::time_point at;
};

class TelnetComPortServer {
 public:
  TelnetComPortServer();
  ~TelnetComPortServer();
  TelnetComPortServer(const TelnetComPortServer&) = delete;
  TelnetComPortServer& operator=(const TelnetComPortServer&) = delete;

  uint16_t port() const { return port_; }
  std::vector<ComPortCommand> commands();
  std::vector<uint8_t> data();        // data received, IAC doubling undone
  std::vector<uint8_t> wire();        // every byte received as it came
  int connections();                  // clients accepted so far
  // Sends data to the client (doubling IAC) or a NOTIFY-LINESTATE.
  void send_data(const std::vector<uint8_t>& bytes);
  void send_line_state(uint8_t state);
  // Closes the client's connection (the server goes on listening).
  void drop_client();

 private:
  void run();
  void take(uint8_t b);
  void send_raw(const std::vector<uint8_t>& bytes);
  void answer_option(uint8_t verb, uint8_t option);

  int listener_ = -1;
  int client_ = -1;
  int wake_[2] = {-1, -1};
  uint16_t port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  bool stop_ = false;
  int connections_ = 0;
  std::vector<ComPortCommand> commands_;
  std::vector<uint8_t> data_, wire_;
  // The Telnet parser's state.
  enum class State { Data, Iac, Verb, Sb, SbIac } state_ = State::Data;
  uint8_t verb_ = 0;
  std::vector<uint8_t> sb_;
};

}  // namespace testing_net
