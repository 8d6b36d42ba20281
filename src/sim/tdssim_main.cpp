// tdssim: the simulated instrument on its own, on a new pty whose path it prints or on a real
// serial device for a null-modem cable, in real time, until SIGINT or SIGTERM.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/exit_codes.h"
#include "base/text.h"
#include "sim/instrument.h"
#include "sim/realtime_server.h"
#include "sim/recording.h"
#include "sim/saved_read.h"
#include "sim/scenario.h"
#include "sim/scenario_files.h"
#include "sim/socket_port.h"
#include "sim/viewer_port.h"

namespace {

using base::kExitUsage;

const char kUsage[] =
    "usage: tdssim [--port DEVICE | --listen tcp:[HOST:]PORT] [--scenario FILE] [--open PATH]\n"
    "              [--replay FILE] [--log FILE] [--screen-log FILE] [--silent-drop SECONDS]\n"
    "              [--check] [--help]\n"
    "              [key=value ...]\n";

void help() {
  std::fputs(kUsage, stdout);
  std::fprintf(stdout,
               "\n"
               "Runs the simulated TDS2024 serial instrument. Without --port it makes a new pty,\n"
               "prints the path of its slave side on stdout and serves the viewer that opens it\n"
               "(a pty carries no break: its opening, and the line quiet for a break's length\n"
               "after the viewer opened it or sent something, count as one until the viewer\n"
               "answers the wake-up); with --port it serves a serial device at the instrument's\n"
               "own line settings and prints the device's path once it is ready.\n"
               "It runs until SIGINT or SIGTERM.\n"
               "\n"
               "  --port DEVICE    serial device (e.g. /dev/ttyUSB1) instead of a new pty\n"
               "  --listen tcp:[HOST:]PORT\n"
               "                   serve one viewer at a time over raw TCP instead (tdsview\n"
               "                   --port tcp://HOST:PORT); HOST defaults to the loopback\n"
               "                   address (0.0.0.0 or [::] for every interface), PORT 0 takes\n"
               "                   a free one; prints tcp:ADDRESS:PORT when ready. A second\n"
               "                   connection is refused while a viewer is served; a viewer\n"
               "                   that floods the line or does not read is dropped, and so is\n"
               "                   one that has sent nothing since it connected, once another\n"
               "                   comes after --silent-drop\n"
               "  --scenario FILE  scenario file of key = value lines, applied before the\n"
               "                   key=value arguments; a name alone (factory) is an\n"
               "                   installed scenario\n"
               "  --open PATH      serve a read that tdsview saved (its stamp, one of its files,\n"
               "                   or a directory for its latest read)\n"
               "  --replay FILE    answer each command as the recording FILE (tdsview --record)\n"
               "                   answered it\n"
               "  --log FILE       append one line per waveform block sent:\n"
               "                   CH<n> <acquisition> <2500 samples, two hex digits each>\n"
               "                   (acquisition: its number since the start, the newest of an\n"
               "                   average; blocks of one acquisition share it), and for a part\n"
               "                   of the record (DATa:STARt, DATa:STOP) \"part <start> <stop>\"\n"
               "  --screen-log FILE\n"
               "                   append one line per hardcopy sent over the line, as it starts:\n"
               "                   HARDCOPY <file bytes> <width>x<height> <16 colours, RRGGBB,\n"
               "                   comma-separated> <a hex digit a pixel: its colour, rows\n"
               "                   from the top>\n"
               "  --silent-drop SECONDS\n"
               "                   with --listen: a client silent since it connected for\n"
               "                   SECONDS (default 10) gives its slot to the next\n"
               "  --check          read the scenario and the arguments, then exit\n"
               "  --help           this text\n"
               "\n"
               "Scenario keys:\n");
  for (const std::string& line : sim::scenario_key_help()) std::printf("%s\n", line.c_str());
}

[[noreturn]] void bad_usage(const std::string& message) {
  std::fprintf(stderr, "tdssim: %s\n", message.c_str());
  std::fputs(kUsage, stderr);
  std::exit(kExitUsage);
}

struct Options {
  std::string port;
  std::string listen_host;
  uint16_t listen_port = 0;
  bool listen = false;
  uint64_t silent_drop_ns = sim::SocketPort::kSilentDropNs;
  std::string scenario;
  std::string log;
  std::string screen_log;
  std::string open_path;
  std::string replay;
  bool check = false;
  std::vector<std::string> overrides;
};

Options parse_options(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* name) {
      if (i + 1 >= argc) bad_usage(std::string(name) + " needs a value");
      return std::string(argv[++i]);
    };
    if (a == "--help" || a == "-h") {
      help();
      std::exit(0);
    } else if (a == "--port") {
      o.port = value("--port");
    } else if (a == "--listen") {
      const std::string v = value("--listen");
      if (!sim::parse_listen_address(v, &o.listen_host, &o.listen_port))
        bad_usage("bad --listen address '" + v + "' (tcp:PORT or tcp:HOST:PORT)");
      o.listen = true;
    } else if (a == "--scenario") {
      o.scenario = value("--scenario");
    } else if (a == "--open") {
      o.open_path = value("--open");
    } else if (a == "--replay") {
      o.replay = value("--replay");
    } else if (a == "--log") {
      o.log = value("--log");
    } else if (a == "--screen-log") {
      o.screen_log = value("--screen-log");
    } else if (a == "--silent-drop") {
      const std::string v = value("--silent-drop");
      char* end = nullptr;
      const double seconds = std::strtod(v.c_str(), &end);
      if (v.empty() || *end != '\0' || !(seconds >= 0 && seconds <= 86400))
        bad_usage("bad --silent-drop '" + base::echo_text(v) + "' (seconds, 0 to 86400)");
      o.silent_drop_ns = static_cast<uint64_t>(seconds * 1e9);
    } else if (a == "--check") {
      o.check = true;
    } else if (a.compare(0, 2, "--") != 0 && a.find('=') != std::string::npos) {
      o.overrides.push_back(a);
    } else {
      bad_usage("unknown option '" + base::echo_text(a) + "'");
    }
  }
  if (o.listen && !o.port.empty()) bad_usage("--port and --listen exclude each other");
  return o;
}

// Appends every block (or hardcopy) sent to a log file, one line each, flushed at once so
// that a test can read it as soon as the block has arrived.
class BlockLog {
 public:
  explicit BlockLog(const std::string& path) : f_(std::fopen(path.c_str(), "a")) {
    if (!f_) throw std::runtime_error(path + ": " + std::strerror(errno));
  }
  ~BlockLog() { std::fclose(f_); }
  BlockLog(const BlockLog&) = delete;
  BlockLog& operator=(const BlockLog&) = delete;

  void write(const sim::SentBlock& b) {
    std::string line = "CH" + std::to_string(b.channel + 1) + " " + std::to_string(b.acquisition) + " ";
    static const char kHex[] = "0123456789abcdef";
    for (int8_t s : b.samples) {
      auto u = static_cast<uint8_t>(s);
      line.push_back(kHex[u >> 4]);
      line.push_back(kHex[u & 15]);
    }
    // A part of the record: the points sent, counted from 1 as DATa:STARt and DATa:STOP.
    if (b.points != sim::kRecordLength)
      line += " part " + std::to_string(b.first + 1) + " " + std::to_string(b.first + b.points);
    put(line);
  }

  void write(const sim::ScreenImage& im, const std::string& file) {
    using sim::ScreenImage;
    static const char kHex[] = "0123456789abcdef";
    std::string line = "HARDCOPY " + std::to_string(file.size()) + " " +
                       std::to_string(ScreenImage::kWidth) + "x" +
                       std::to_string(ScreenImage::kHeight) + " ";
    for (size_t i = 0; i < ScreenImage::palette().size(); ++i) {
      const sim::Rgb c = ScreenImage::palette()[i];
      if (i > 0) line.push_back(',');
      for (uint8_t v : {c.r, c.g, c.b}) line.push_back(kHex[v >> 4]), line.push_back(kHex[v & 15]);
    }
    line.push_back(' ');
    for (int y = 0; y < ScreenImage::kHeight; ++y)
      for (int x = 0; x < ScreenImage::kWidth; ++x) line.push_back(kHex[im.at(x, y)]);
    put(line);
  }

 private:
  void put(std::string line) {
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), f_);
    std::fflush(f_);
  }

  std::FILE* f_;
};

// SIGINT and SIGTERM as a readable descriptor, so the loop ends cleanly.
class StopSignals {
 public:
  StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) throw std::runtime_error("sigprocmask");
    fd_ = signalfd(-1, &set, SFD_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error(std::string("signalfd: ") + std::strerror(errno));
  }
  ~StopSignals() { close(fd_); }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

// A file that cannot be used: its name and the reason, no usage text.
[[noreturn]] void file_error(const std::string& message) {
  std::fprintf(stderr, "tdssim: %s\n", message.c_str());
  std::exit(kExitUsage);
}

int main(int argc, char** argv) {
  Options o = parse_options(argc, argv);
  sim::Scenario scenario;
  std::optional<sim::Replay> replay;
  try {
    if (!o.scenario.empty()) scenario = sim::load_scenario(o.scenario);
  } catch (const sim::ScenarioError& e) {
    file_error(e.what());
  }
  try {
    for (const std::string& kv : o.overrides) sim::apply_override(scenario, kv);
  } catch (const sim::ScenarioError& e) {
    bad_usage(e.what());
  }
  try {
    if (!o.open_path.empty()) sim::apply_saved_read(scenario, o.open_path);
    if (!o.replay.empty()) {
      replay.emplace();
      sim::RecordingCut cut;
      sim::load_recording(o.replay, &*replay, &cut);
      if (cut.cut)
        std::fprintf(stderr, "tdssim: %s:%d: the recording ends inside this line (column %zu); "
                     "replaying up to there\n", base::echo_text(o.replay).c_str(), cut.line,
                     cut.column);
      replay->on_unanswered([](const std::string& command) {
        std::fprintf(stderr, "tdssim: the recording never answered '%s'\n",
                     base::echo_text(command).c_str());
      });
    }
  } catch (const sim::ScenarioError& e) {
    file_error(e.what());
  } catch (const formats::SavedReadError& e) {
    file_error(e.what());
  } catch (const std::bad_alloc&) {
    file_error("out of memory reading " + base::echo_text(o.replay.empty() ? o.open_path : o.replay));
  }
  if (o.check) return 0;

  signal(SIGPIPE, SIG_IGN);
  auto notice = [](const std::string& what) { std::fprintf(stderr, "tdssim: %s\n", what.c_str()); };
  try {
    StopSignals stop;
    sim::Instrument inst(scenario);
    if (replay) inst.replay_from(&*replay);
    std::unique_ptr<BlockLog> log;
    if (!o.log.empty()) {
      log = std::make_unique<BlockLog>(o.log);
      inst.on_block([&log](const sim::SentBlock& b) { log->write(b); });
    }
    std::unique_ptr<BlockLog> screen_log;
    if (!o.screen_log.empty()) {
      screen_log = std::make_unique<BlockLog>(o.screen_log);
      inst.on_hardcopy([&screen_log](const sim::ScreenImage& im, const std::string& file) {
        screen_log->write(im, file);
      });
    }
    std::unique_ptr<sim::ViewerPort> port;
    if (o.listen) {
      auto socket = std::make_unique<sim::SocketPort>(o.listen_host, o.listen_port, o.silent_drop_ns);
      socket->on_notice(notice);
      std::cout << socket->address() << std::endl;  // ready
      port = std::move(socket);
    } else if (o.port.empty()) {
      auto pty = std::make_unique<sim::PtyPort>();
      std::cout << pty->path() << std::endl;
      port = std::move(pty);
    } else {
      port = std::make_unique<sim::DevicePort>(o.port, inst.line());
      std::cout << o.port << std::endl;  // ready
    }
    sim::RealtimeServer server(inst, *port);
    server.on_notice(notice);
    std::string why;
    if (server.run(stop.fd(), &why) != 0) {
      std::fprintf(stderr, "tdssim: %s\n", why.c_str());
      return 1;
    }
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "tdssim: out of memory\n");
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tdssim: %s\n", e.what());
    return 1;
  }
  return 0;
}
