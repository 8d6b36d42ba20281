// The --keys script: keys the viewer is to be given, one at a time, each only once the
// program has taken the previous one and asks for a key again, with pauses, waits for a
// quiet serial line and screenshots in between. The script is fed from the machine's own
// keyboard polls.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/host_keys.h"
#include "pc/machine.h"

namespace host {

struct KeyToken {
  enum class Kind {
    kKey,        // `code` as one byte
    kExtended,   // 0, then the scan code `code`
    kWait,       // `ms` milliseconds of the machine's clock
    kIdle,       // the serial line quiet for 300 ms
    kShot,       // the screen to the PNG file `file`
    kView,       // what the window shows (picture, overlays, strip) to the PNG file `file`
    kHost,       // the host key `host` (F1, F5 to F9, F11, F12, , . < >), never given to the
                 // program
    kCursor,     // cursor `code` 0 (A) or 1 (B) at sample `ms`, 2 (V1) or 3 (V2) at `level`
    kOwnRead,    // read:MATH,REFA: the instrument's own waveforms `sources` read; the next
                 // token waits until they are
    kOwnSend,    // send:FILE:REFB: the saved read `file` sent to memory `sources[0]` and read
                 // back; the next token waits until it is
  };
  // at:MS:KEY: the key is pressed `ms` milliseconds after the script started, whatever the
  // program is doing then (a receiver takes it as its stop request), apart from the order
  // of the other tokens.
  bool timed = false;
  Kind kind = Kind::kKey;
  uint8_t code = 0;
  uint32_t ms = 0;
  int level = 0;
  std::string file;
  ui::HostKey host = ui::HostKey::kHelp;
  std::vector<control::OwnSource> sources;
  std::string text;   // as written in the script
};

// The tokens of a script (separated by blanks), or nothing with *error naming the token
// that is not understood.
std::optional<std::vector<KeyToken>> parse_key_script(const std::string& script,
                                                      std::string* error);

class KeyScript final : public pc::PollHook {
 public:
  static constexpr uint64_t kIdleQuietNs = 300'000'000;
  // How long the machine may rest while the next token waits for the program's next poll
  // of the keyboard.
  static constexpr uint64_t kActSoonNs = 2'000'000;

  // `unwritten` is told why ("path: reason") a shot: or view: file could not be written; by
  // default it goes to stderr.
  using Unwritten = std::function<void(const std::string& why)>;
  explicit KeyScript(std::vector<KeyToken> tokens, Unwritten unwritten = {});
  // Where host keys, cursors and view: tokens go; without it they do nothing (and a
  // view: token counts as a picture not written).
  void set_host(ui::HostActions* host) { host_ = host; }
  // The tokens in order wait while `busy` says so (a host key's action still under way: the
  // instrument's screen image coming), as they wait for a key to be taken. An at: key still
  // comes at its time.
  void wait_while(std::function<bool()> busy) { busy_ = std::move(busy); }

  void poll(pc::Machine& m, bool waiting_for_key) override;
  uint64_t poll_again_ns(pc::Machine& m, uint64_t now_ns) override;
  // Every token has been acted on (the last key may still wait to be taken).
  bool finished() const { return ordered_done() && next_timed_ >= timed_.size(); }

 private:
  // Acts on the current token; true when it is done and the next may follow at once.
  bool step(pc::Machine& m, const KeyToken& t);
  // Presses the timed keys whose time has come.
  void press_timed(pc::Machine& m);
  uint64_t ordered_poll_again_ns(pc::Machine& m, uint64_t now_ns);
  bool ordered_done() const { return next_ >= tokens_.size(); }
  uint64_t start_ns(pc::Machine& m);
  // A token of R, Y or K that the program takes now as the letter typed.
  bool program_letter(const KeyToken& t) const;

  std::vector<KeyToken> tokens_;
  std::vector<KeyToken> timed_;   // at:MS:KEY tokens by time
  size_t next_timed_ = 0;
  bool started_ = false;
  uint64_t start_ns_ = 0;
  void not_written(const std::string& why) const;
  Unwritten unwritten_;
  ui::HostActions* host_ = nullptr;
  std::function<bool()> busy_;
  size_t next_ = 0;
  uint64_t taken_target_ = 0;   // keys_taken() once every byte pushed so far is taken
  bool reached_ = false;        // the current token's start time is known
  bool asked_ = false;          // the current read: or send: token has asked
  uint64_t reached_ns_ = 0;
};

}  // namespace host
