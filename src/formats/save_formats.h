// Which files a save writes (--save-format LIST): the names users give the formats, the set
// a save writes when none is given.
#pragma once

#include <cstdint>
#include <string>

namespace formats {

enum class SaveFormat : uint8_t {
  kChannelCsv = 1 << 0,   // STAMP-CHn.csv, one per channel read
  kReadCsv = 1 << 1,      // STAMP.csv, every channel of the read in one table
  kSigrok = 1 << 2,       // STAMP.sr, a sigrok session file
  kScreen = 1 << 3,       // STAMP.png, the program's own picture
  kView = 1 << 4,         // STAMP-view.png, the window as seen: picture, cursors, strip, overlays
};

class SaveFormats {
 public:
  // The default: each channel's CSV, the read's CSV and the program's picture.
  SaveFormats() = default;
  // "channel-csv,read-csv,sr,screen,view" in any order and number, or "all". False, with
  // the reason, for an unknown name or an empty list.
  static bool parse(const std::string& list, SaveFormats* out, std::string* why);
  // The names, in the order above, separated by commas.
  static const char* names();

  bool has(SaveFormat f) const { return (bits_ & uint8_t(f)) != 0; }
  std::string text() const;   // the list, as parse takes it

 private:
  uint8_t bits_ = uint8_t(SaveFormat::kChannelCsv) | uint8_t(SaveFormat::kReadCsv) |
                  uint8_t(SaveFormat::kScreen);
};

}  // namespace formats
