// The layout of a saved read's files: one time stamp (records::Stamp) for all files of one
// read, and a tail that says what a file holds. The one place where a read's file name is
// built or taken apart.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "records/stamp.h"

namespace formats {

// What a file of a read holds. Each kind has its entry in the table of a read's files
// (formats/read_formats.h), which gives its tail, its writer and its reader.
enum class ReadFileKind {
  kChannel,    // STAMP-CHn.csv, one channel's record
  kReadCsv,    // STAMP.csv, the whole read
  kSession,    // STAMP.sr, its sigrok session
  kScreen,     // STAMP.png, the screen's picture
  kView,       // STAMP-view.png, the window as it was seen
  kSpectrum,   // STAMP-spectrum.csv, the frequency view's bins
  // The instrument's own waveforms as read, each with its own scaling and origin.
  kMath,       // STAMP-MATH.csv, its math trace
  kRefA,       // STAMP-REFA.csv to STAMP-REFD.csv, its reference memories
  kRefB,
  kRefC,
  kRefD,
  kSetup,      // STAMP-setup.txt, the instrument's whole setup (its SET? answer) at the read
  kHardcopy,   // STAMP-hardcopy.png, the instrument's own screen image (X), stamped by when
               // it came: not a read of records
};

// The tail after the stamp of a file of `kind` ("-CH2.csv" for channel index 1, ".sr"), as
// the table gives it.
std::string read_file_tail(ReadFileKind kind, unsigned channel = 0);
// The kind of file that a name (or path) ending this way is, whatever comes before the tail;
// nothing for a name with none of the tails. `channel` gets a channel file's index.
std::optional<ReadFileKind> read_file_kind(std::string_view name, unsigned* channel = nullptr);

// One saved read: where its files are and the stamp that names them.
class ReadLayout {
 public:
  // The read of `stamp` (its text) in `dir` ("" for the current directory).
  ReadLayout(const std::string& dir, const std::string& stamp);
  ReadLayout(const std::string& dir, const records::Stamp& stamp);
  // The read whose file `path` is, with the file's kind and channel index; nothing for a
  // path whose name is not a stamp and a tail.
  static std::optional<ReadLayout> of_file(const std::string& path, ReadFileKind* kind = nullptr,
                                           unsigned* channel = nullptr);

  const std::string& stamp() const { return stamp_; }
  // DIR/STAMP, which every file of the read begins with.
  const std::string& prefix() const { return prefix_; }
  // DIR/STAMP<tail> of the read's file of `kind`.
  std::string file(ReadFileKind kind, unsigned channel = 0) const;
  // What a save leaves while it puts the read's files in place (DIR/STAMP.incomplete).
  std::string incomplete_marker() const;

 private:
  std::string stamp_, prefix_;
};

// The file that stands beside a read's files while they are put in place ("DIR/STAMP" +
// ".incomplete"): a save removes it once every file is there, so a save cut by SIGKILL or a
// power loss leaves it, and such a read is refused as cut. `read_prefix` is DIR/STAMP, or
// the name without its tail of a file that is no read's own.
std::string incomplete_marker(const std::string& read_prefix);

// DIR/STAMP-CHn.csv for channel index ch (0 = CH1); DIR/STAMP.png.
std::string record_file_path(const std::string& dir, const records::Stamp& s, unsigned ch);
std::string screen_file_path(const std::string& dir, const records::Stamp& s);
// DIR/STAMP.csv (the whole read), DIR/STAMP.sr (its sigrok session), DIR/STAMP-view.png (the
// window as it was seen).
std::string read_csv_path(const std::string& dir, const records::Stamp& s);
std::string sigrok_path(const std::string& dir, const records::Stamp& s);
std::string view_file_path(const std::string& dir, const records::Stamp& s);

}  // namespace formats
