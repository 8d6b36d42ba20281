// Which files a save writes (--save-format LIST): the names users give the formats (their
// ids in the table of a read's files), the set a save writes when none is given.
#pragma once

#include <cstdint>
#include <string>

#include "formats/file_names.h"

namespace formats {

class SaveFormats {
 public:
  // The default: the formats the table writes by default (each channel's CSV, the read's
  // CSV and the program's picture).
  SaveFormats();
  // "channel-csv,read-csv,sr,screen,view" in any order and number, or "all". False, with
  // the reason, for an unknown name or an empty list.
  static bool parse(const std::string& list, SaveFormats* out, std::string* why);
  // The names, in the table's order, separated by commas.
  static std::string names();

  // Whether a save writes the files of `kind`; a kind that no list names (a view's file) is
  // written whenever the read has one.
  bool has(ReadFileKind kind) const;
  std::string text() const;   // the list, as parse takes it

 private:
  uint32_t bits_ = 0;   // 1 << ReadFileKind
};

}  // namespace formats
