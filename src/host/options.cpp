// Parsing tdsview's command line. Options take their argument as the next word or after
// '=' (--port=/dev/ttyUSB0). The last of a repeated option wins.
#include "host/options.h"

#include <cstring>

#include "base/text.h"
#include "host/own_requests.h"
#include "line/remote_backend.h"
#include "records/read_condition.h"
#include "records/read_mask.h"

namespace host {
namespace {

ParsedCommandLine bad(const std::string& message) {
  ParsedCommandLine r;
  r.exit_code = kExitUsage;
  r.err = "tdsview: " + message + "\nsee tdsview --help\n";
  return r;
}

ParsedCommandLine print(const std::string& text) {
  ParsedCommandLine r;
  r.out = text;
  return r;
}

bool parse_scale(const std::string& s, int* scale) {
  if (s == "fit") {
    *scale = -1;
    return true;
  }
  if (s.empty() || s.size() > 2 || s.find_first_not_of("0123456789") != std::string::npos)
    return false;
  *scale = std::stoi(s);
  return *scale >= 1 && *scale <= 16;
}

// Seconds with up to three decimals ("2", "0.5", "1.25"), at most a day, in milliseconds.
bool parse_interval(const std::string& s, uint64_t* ms) {
  const size_t dot = s.find('.');
  const std::string whole = s.substr(0, dot);
  const std::string frac = dot == std::string::npos ? "" : s.substr(dot + 1);
  const auto digits = [](const std::string& t) {
    return t.find_first_not_of("0123456789") == std::string::npos;
  };
  if (whole.empty() || whole.size() > 5 || !digits(whole) || frac.size() > 3 || !digits(frac) ||
      (dot != std::string::npos && frac.empty()))
    return false;
  uint64_t v = std::stoull(whole) * 1000;
  if (!frac.empty()) v += std::stoull((frac + "00").substr(0, 3));
  if (v > 86400ull * 1000) return false;
  *ms = v;
  return true;
}

bool all_digits(const std::string& s) {
  return !s.empty() && s.size() <= 9 && s.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

std::string usage_text() {
  return "usage: tdsview [--port DEVICE | --sim | --scenario FILE | --open PATH] [--headless] "
         "[--keys SCRIPT] [--repeat [N]] [--interval SECONDS] [--save DIR] [--save-format LIST] "
         "[--record FILE] [--ref PATH] [--send-ref PATH:REFx] [--scale N|fit] [--setup-link] [--single | --free-run] [--lock] "
         "[--save-when EXPR] [--keep-before N] [--limits FILE] [--mask PATH --tolerance V,S] "
         "[--restore PATH] [--list-ports] [--help] [--version]\n"
         "  --port DEVICE    serial device of the instrument (default: the one last chosen, else\n"
         "                   /dev/ttyS0; also TDSVIEW_PORT), or a serial server:\n"
         "                   rfc2217://HOST:PORT, tcp://HOST:PORT\n"
         "  --list-ports     list the serial ports, whether you may open them, and exit\n"
         "  --sim            use the built-in simulated instrument\n"
         "  --scenario FILE  settings and faults of the simulated instrument (implies --sim);\n"
         "                   a name alone (factory) is an installed scenario\n"
         "  --headless       no window; draw into memory only\n"
         "  --keys SCRIPT    keys to press, e.g. \"5 idle shot:ch1.png ESC\"; at:MS:KEY presses\n"
         "                   KEY MS milliseconds after start, even during a wait for the\n"
         "                   instrument (\"idle 0 at:20000:x idle ESC\")\n"
         "  --repeat [N]     read again and again from the start (N reads, then exit); one\n"
         "                   line per read on stdout\n"
         "  --interval SECONDS\n"
         "                   with --repeat or F5: at least SECONDS from the start of one\n"
         "                   read to the start of the next\n"
         "  --scale N|fit    window size factor 1 to 16 (default: the largest size that\n"
         "                   fits the screen); fit: the picture fills the window, aspect kept\n"
         "  --setup-link     set the instrument's serial settings at start-up\n"
         "  --save DIR       save the records and the screen to DIR after each read\n"
         "  --save-format LIST  the files of a save (F12's too), separated by commas:\n"
         "                   channel-csv, read-csv, sr (sigrok session), screen, view (the\n"
         "                   window as seen), or all (default channel-csv,read-csv,screen)\n"
         "  --open PATH      show a saved read again (its stamp, one of its files, or a\n"
         "                   directory for its latest read) without the instrument\n"
         "  --record FILE    record the serial line's traffic to FILE (tdssim --replay)\n"
         "  --ref PATH       reference traces from a saved read (its stamp or one of its\n"
         "                   files), drawn dimmed under the live traces; may be repeated\n"
         "  --send-ref PATH:REFx\n"
         "                   send a saved read (its stamp or a channel's file) to the\n"
         "                   instrument's reference memory REFA to REFD once it is found, and\n"
         "                   read it back; may be repeated\n"
         "  --single         each read takes one fresh acquisition (a single sequence; a key\n"
         "                   stops the wait) instead of holding the one the instrument shows\n"
         "  --free-run       no acquisition commands: the instrument runs on during a read, and\n"
         "                   its channels may come from different triggers\n"
         "  --lock           with --repeat: the instrument's front panel locked while the\n"
         "                   logger runs, unlocked at its end (also after a signal)\n"
         "  --restore PATH   set the instrument to a saved setup (a read's -setup.txt, its CSV,\n"
         "                   or the instrument's own setup file), say what differs, then read\n"
         "  --save-when EXPR save only the reads that meet EXPR, e.g. \"CH1.freq > 1.05k\",\n"
         "                   \"CH2.vpp < 0.5 or CH1.freq.stddev > 10\" (see the README)\n"
         "  --keep-before N  keep the last N whole reads in memory and save them with the one\n"
         "                   that is saved\n"
         "  --limits FILE    pass/fail limits: lines of \"CH1.freq LOW HIGH\" (- for none)\n"
         "  --mask PATH      pass/fail mask from a saved read; a failed read is saved\n"
         "  --tolerance VOLTS,SECONDS\n"
         "                   the mask's band around the saved trace (e.g. 0.2,10u)\n"
         "  --help           show this help and exit\n"
         "  --version        show the version and exit\n"
         "A headless run ends when its key script has run out: as after ESC in the command\n"
         "loop, otherwise (at the Retry/Abort prompt, or with the instrument silent for 5 s)\n"
         "with exit code 3 and a line on stderr.\n"
         "Exit codes: 0 ESC, 1 no window, 2 instrument given up, 3 key script ran out,\n"
         "4 a read failed its limits or mask (headless --repeat), 64 bad option, token or\n"
         "scenario, 73 a shot:, view:, --save, --record or trend file not written.\n"
         "Host keys in the window: F1 key help, F5 continuous reads on/off, F11 full\n"
         "screen, F12 save the last read now, F6 next page of measurements, J the statistics\n"
         "page (again: the next measurement), L reset the statistics, F7 gate\n"
         "(record, magnify window, cursors), F8 cursor to move, F9 channel of the volt\n"
         "cursors, , . < > move it; mouse buttons place cursors A (left) and B (right),\n"
         "with Shift V1 and V2; V view (traces, spectrum, XY), N math trace, P its channels\n"
         "or the spectrum's source, H spectrum window, U dBV or volts, I/O zoom in/out, G\n"
         "keep the shown channels as references, E erase them; V also shows the trend; B the\n"
         "instrument's math and REFA-REFD read (M, A-D, *) or the last saved read sent to one\n"
         "(S, then A-D). Key-script tokens read:MATH,REFA and send:PATH:REFB do the same.\n";
}

ParsedCommandLine parse_options(int argc, const char* const* argv, const char* env_port) {
  ParsedCommandLine r;
  Options& o = r.options;
  bool port_given = false, sim_given = false, tolerance_given = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i] ? argv[i] : "";
    std::string value;
    bool has_inline_value = false;
    if (arg.rfind("--", 0) == 0) {
      const size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg.resize(eq);
        has_inline_value = true;
      }
    }
    const bool takes_value = arg == "--port" || arg == "--keys" || arg == "--scale" ||
                             arg == "--save" || arg == "--scenario" || arg == "--open" ||
                             arg == "--record" || arg == "--interval" || arg == "--ref" || arg == "--send-ref" ||
                             arg == "--save-format" || arg == "--save-when" ||
                             arg == "--keep-before" || arg == "--limits" || arg == "--mask" ||
                             arg == "--tolerance" || arg == "--restore";
    if (arg == "--repeat") {
      o.repeat = true;
      o.repeat_reads = 0;
      if (!has_inline_value && i + 1 < argc && argv[i + 1] && all_digits(argv[i + 1]))
        value = argv[++i], has_inline_value = true;
      if (has_inline_value) {
        if (!all_digits(value) || std::stoul(value) == 0)
          return bad("bad --repeat count '" + value + "'");
        o.repeat_reads = unsigned(std::stoul(value));
      }
      continue;
    }
    if (takes_value && !has_inline_value) {
      if (i + 1 >= argc || !argv[i + 1]) return bad("option '" + base::echo_text(arg) + "' needs an argument");
      value = argv[++i];
    } else if (!takes_value && has_inline_value) {
      return bad("option '" + base::echo_text(arg) + "' takes no argument");
    }

    if (arg == "--help") return print(usage_text());
    if (arg == "--version") return print(std::string(kVersionText) + "\n");
    if (arg == "--port") {
      if (value.empty()) return bad("option '--port' needs a device");
      o.port = value;
      o.port_from = PortFrom::kOption;
      port_given = true;
    } else if (arg == "--sim") {
      o.sim = true;
      sim_given = true;
    } else if (arg == "--scenario") {
      if (value.empty()) return bad("option '--scenario' needs a file");
      o.scenario = value;
      o.sim = true;
    } else if (arg == "--headless") {
      o.headless = true;
    } else if (arg == "--keys") {
      std::string why;
      auto tokens = parse_key_script(value, &why);
      if (!tokens) return bad(why + " in --keys");
      o.keys = std::move(*tokens);
      o.has_keys = true;
    } else if (arg == "--scale") {
      if (!parse_scale(value, &o.scale)) return bad("bad --scale value '" + base::echo_text(value) + "'");
    } else if (arg == "--setup-link") {
      o.setup_link = true;
    } else if (arg == "--lock") {
      o.lock = true;
    } else if (arg == "--save") {
      if (value.empty()) return bad("option '--save' needs a directory");
      o.save_dir = value;
    } else if (arg == "--save-format") {
      std::string why;
      if (!formats::SaveFormats::parse(value, &o.save_formats, &why))
        return bad("option '--save-format': " + base::echo_text(why));
    } else if (arg == "--open") {
      if (value.empty()) return bad("option '--open' needs a path");
      o.open_path = value;
      o.sim = true;
    } else if (arg == "--interval") {
      if (!parse_interval(value, &o.interval_ms))
        return bad("bad --interval value '" + base::echo_text(value) + "' (seconds, 0 to 86400)");
    } else if (arg == "--list-ports") {
      o.list_ports = true;
    } else if (arg == "--ref") {
      if (value.empty()) return bad("option '--ref' needs a path");
      o.ref_paths.push_back(value);
    } else if (arg == "--send-ref") {
      Options::SendRef send;
      std::string why;
      if (!parse_send_request(value, &send.file, &send.ref, &why))
        return bad("bad --send-ref value '" + base::echo_text(value) + "': " + why);
      o.send_refs.push_back(send);
    } else if (arg == "--restore") {
      if (value.empty()) return bad("option '--restore' needs a path");
      o.restore_path = value;
    } else if (arg == "--record") {
      if (value.empty()) return bad("option '--record' needs a file");
      o.record_file = value;
    } else if (arg == "--single" || arg == "--free-run") {
      const auto a = arg == "--single" ? Options::Acquisition::Single : Options::Acquisition::FreeRun;
      if (o.acquisition != Options::Acquisition::Hold && o.acquisition != a)
        return bad("--single and --free-run exclude each other");
      o.acquisition = a;
    } else if (arg == "--save-when") {
      std::string why;
      if (!records::ReadCondition::parse(value, &why))
        return bad("option '--save-when': " + base::echo_text(why));
      o.save_when = value;
    } else if (arg == "--keep-before") {
      if (!all_digits(value) || std::stoul(value) == 0 || std::stoul(value) > 100)
        return bad("bad --keep-before count '" + base::echo_text(value) + "' (1 to 100)");
      o.keep_before = unsigned(std::stoul(value));
    } else if (arg == "--limits") {
      if (value.empty()) return bad("option '--limits' needs a file");
      o.limits_file = value;
    } else if (arg == "--mask") {
      if (value.empty()) return bad("option '--mask' needs a path");
      o.mask_path = value;
    } else if (arg == "--tolerance") {
      std::string why;
      const auto t = records::parse_tolerance(value, &why);
      if (!t) return bad("bad --tolerance '" + base::echo_text(value) + "': " + why);
      o.tolerance_v = t->volts;
      o.tolerance_s = t->seconds;
      tolerance_given = true;
    } else if (arg.rfind("-", 0) == 0) {
      return bad("unknown option '" + base::echo_text(arg) + "'");
    } else {
      return bad("unexpected argument '" + base::echo_text(arg) + "'");
    }
  }
  if (port_given && o.sim)
    return bad(sim_given               ? "--port and --sim exclude each other"
               : !o.open_path.empty() ? "--port and --open exclude each other"
                                      : "--port and --scenario exclude each other");
  if (!o.open_path.empty() && !o.repeat) {
    // The saved picture comes up with key 0, pressed at the first wait for a key (with
    // --repeat, the first of its reads).
    KeyToken zero;
    zero.code = '0';
    zero.text = "0";
    o.keys.insert(o.keys.begin(), zero);
    o.has_keys = true;
  }
  if (!o.save_when.empty() && o.save_dir.empty()) return bad("--save-when needs --save");
  // A restore sets the instrument: never in --free-run, whose traffic is the DOS program's
  // alone, and not of a saved read shown again, which has no instrument behind it.
  if (!o.restore_path.empty() && o.acquisition == Options::Acquisition::FreeRun)
    return bad("--restore sets the instrument, which --free-run never does");
  if (!o.restore_path.empty() && !o.open_path.empty())
    return bad("--restore and --open exclude each other");
  if (o.keep_before && o.save_when.empty() && o.limits_file.empty() && o.mask_path.empty())
    return bad("--keep-before needs --save-when, --limits or --mask");
  if (o.keep_before && o.save_dir.empty()) return bad("--keep-before needs --save");
  if (!o.mask_path.empty() && !tolerance_given) return bad("--mask needs --tolerance VOLTS,SECONDS");
  if (o.mask_path.empty() && tolerance_given) return bad("--tolerance needs --mask");
  if (o.headless && !o.has_keys && !o.repeat)
    return bad("--headless needs --keys or --repeat");
  // The front panel is locked for a logger's run alone, and only where the host speaks.
  if (o.lock && !o.repeat) return bad("--lock needs --repeat (it locks the front panel while a logger runs)");
  if (o.lock && o.acquisition == Options::Acquisition::FreeRun)
    return bad("--lock and --free-run exclude each other (--free-run sends nothing of the host's)");
  if (o.lock && !o.open_path.empty()) return bad("--lock and --open exclude each other (no instrument to lock)");
  if (!port_given && env_port && *env_port) {
    o.port = env_port;
    o.port_from = PortFrom::kEnvironment;
  }
  if (!o.sim && serial::is_remote_port(o.port)) {
    serial::RemoteAddress remote;
    std::string why;
    if (!serial::parse_remote_address(o.port, &remote, &why)) return bad(why);
  }
  r.run = true;
  return r;
}

}  // namespace host
