// The instrument named: at the first key wait in the command loop after the line was opened
// (after the instrument setup, before any read), and again after every opening of a lost
// line (another instrument may be at the end of it now), the host asks the identity query
// once. Its answer names the maker, the model, the serial number and the firmware; the
// viewer puts them in every saved file, the window title and the strip. A model of the
// family with two channels is said as such. No answer in time: the instrument stays unknown
// and the files say so. Not used with --free-run, whose traffic is the DOS program's alone.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "control/every_opening.h"
#include "records/channel_record.h"
#include "pc/machine.h"

namespace control {

// The answer to the identity query, as the family's models give it:
// "TEKTRONIX,TDS 2024,0,CF:91.1CT FV:v4.12 TDS2CM:CMV:v1.04" (the TDS1000/TDS2000 give "0"
// for the serial number, the B and C models their own), or without the serial number
// field ("TEKTRONIX,TDS 2022,CF:91.1CT TDS2MEM:FV:v6.00"); a header before it is skipped.
// False for anything else: not printable text, no model, fields too long to be one.
bool parse_identity(std::string_view answer, records::InstrumentIdentity* out);

// "TDS 2024, serial 0, CF:91.1CT FV:v4.12 TDS2CM:CMV:v1.04"; "instrument unknown".
std::string identity_text(const records::InstrumentIdentity& id);
// An answer as a message may show it: at most `width` characters, a character that is not
// printable ASCII as "?", a cut one ended with "...".
std::string shown_answer(std::string_view answer, size_t width = 60);
// The strip's few columns: "TDS 2024 s/n 0 FV:v4.12" (the firmware's own version alone).
std::string strip_identity(const records::InstrumentIdentity& id);
// What the strip and the run's notes say of a model of the family with two channels (its
// keys for CH3 and CH4 then say that the channel is off, as for a channel not displayed);
// "" for a four-channel one or an unknown model.
std::string two_channel_note(const records::InstrumentIdentity& id);

class InstrumentIdentity final : public EveryOpening {
 public:
  // `ready`: the program is in its command loop. `after`: the host's set-up still owed, which
  // goes first.
  InstrumentIdentity(Engine& engine, std::function<bool()> ready, std::function<bool()> after)
      : EveryOpening(engine, "instrument identity", std::move(ready), std::move(after)) {}

  // Told after each query: the identity (unknown when no usable answer came) and, for an
  // answer that was no identity, what came.
  void on_identified(std::function<void(const records::InstrumentIdentity&, const std::string&)> f) {
    identified_ = std::move(f);
  }
  const records::InstrumentIdentity& identity() const { return identity_; }

 private:
  std::string line() const override { return command_text(Command::AskIdentity); }
  bool answered() const override { return true; }
  void ended(const std::optional<std::string>& answer) override;

  std::function<void(const records::InstrumentIdentity&, const std::string&)> identified_;
  records::InstrumentIdentity identity_;
};

}  // namespace control
