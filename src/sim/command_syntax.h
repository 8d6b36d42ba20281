// The instrument's command syntax: a header of mnemonics joined by ":", "?" for a query, then
// an argument. Mnemonics are case-insensitive and come in a short and a long form, written here
// as the long form with the short part in capitals ("SELect" takes SEL and SELECT).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct Command {
  std::vector<std::string> header;  // mnemonics, upper case
  bool query = false;
  std::string argument;             // upper case, blanks trimmed
  std::string raw;                  // the argument as sent, from its first character on
                                    // (a quoted string's case, a block's bytes)
  bool rooted = false;              // written with a leading ":"
  bool common() const { return !header.empty() && !header[0].empty() && header[0][0] == '*'; }
};

// One command of a line (the line is split at ";" first). False for an empty or malformed one.
bool parse_command(std::string_view text, Command* out);
// The command as a part of a compound line takes it: a part without a leading colon keeps
// the path of the one before it (`path`: that command's header less its last mnemonic);
// common (star) commands and rooted ones stand alone.
Command in_path(const Command& c, const std::vector<std::string>& path);
// Splits a command line into its commands, at the ";" outside quoted strings and blocks.
std::vector<std::string> split_commands(std::string_view line);
// The definite block at the front of `text` ("#42500" and its 2500 bytes): its length in
// *size (header and bytes), its bytes in *data; false when `text` does not begin with a
// whole one.
bool take_block(std::string_view text, size_t* size, std::string_view* data = nullptr);
// `word` (upper case) against a mnemonic such as "SELect".
bool mnemonic_is(std::string_view word, std::string_view mnemonic);
// The header against "TRIGger:MAIn:EDGE:SOUrce".
bool header_is(const Command& c, std::string_view pattern);
// "CH1" to "CH4" (upper case) as channel 0 to 3; of a two-channel model "CH1" and "CH2"
// alone (`channels` 2); -1 for anything else.
int channel_word(std::string_view w, size_t channels = 4);
// A numeric argument in any of its forms (NR1, NR2, NR3); nothing for what is not a number.
std::optional<double> number_argument(const std::string& a);

}  // namespace sim
