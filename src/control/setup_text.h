// The instrument's whole setup as text: what SET? answers (one line of set commands joined by
// ";", a part without a leading colon in the path of the one before) and what a setup file
// holds (the same, on one line or several). Such a text comes from outside (a file the person
// names, a reply that can be anything), so it is taken apart before anything of it goes to
// the instrument: only the instrument's setup commands pass (its settings, by the command
// table's list of setup headers; the viewer's own ones are left out), each with a plain value;
// a query, a common command, an action, a block, a character of no setup, a part or a text
// too long, or anything the list does not know, refuses the whole text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace control {

// The longest setup text taken: a whole SET? answer of the family is about 2 kB.
constexpr size_t kMaxSetupBytes = 16384;
// The longest part ("CH1:SCALE 5.0E-1") and the most parts.
constexpr size_t kMaxSetupPartChars = 256;
constexpr size_t kMaxSetupParts = 2000;
// The longest command line a restore sends.
constexpr size_t kSetupLineChars = 200;

struct SetupPart {
  std::string header;   // in long form, upper case, from the root: "CH1:SCALE"
  std::string value;    // as written, blanks around it trimmed
  bool kept = false;    // the viewer's own (reply style, data settings, run state, lock,
                        // line, hardcopy): a restore leaves it out
};

class SetupText {
 public:
  // Takes `text` apart; false, with the reason ("line 2: CALIBRATE:INTERNAL: not one of the
  // instrument's setup commands"), for a text that is not a setup, and then nothing of it
  // is kept.
  static bool parse(std::string_view text, SetupText* out, std::string* why);

  const std::vector<SetupPart>& parts() const { return parts_; }
  // The settings a restore sends, as command lines of at most kSetupLineChars, each part
  // rooted (":CH1:SCALE 5.0E-1").
  std::vector<std::string> lines() const;
  // The value of a setting (the last one given), or null.
  const SetupPart* find(const std::string& header) const;

 private:
  std::vector<SetupPart> parts_;
};

// What the instrument's setup `taken` (read back after a restore) has otherwise than `asked`
// (what was sent), one text for each setting: "CH2:SCALE 5.0E-1: the instrument has 1.0E0",
// "CH3:YUNIT V: not in the instrument's setup". Numbers are compared as numbers, words in
// either form ("AVE" and "AVERAGE", "ON" and "1").
std::vector<std::string> setup_differences(const SetupText& asked, const SetupText& taken);

}  // namespace control
