// The logger's judgement of every read that ends: its measurements counted into the
// statistics and the trend (whole reads only), the --save-when condition, the limits and
// the mask (pass or fail), whether it is saved, the whole reads kept in memory before a read
// that is (--keep-before N), and the trend file of a logging run (--repeat with --save, F5
// in the window while saving): one row per read in DIR/trend-STAMP.csv, written as the run
// goes. Memory stays bounded: the N reads kept, fixed statistics, the trend's bounded series.
//
// At a read's end it comes after the read was taken (LastRead) and before the save
// (decide), and again once the save is done (finish_read).
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/trend_csv.h"
#include "host/last_read.h"
#include "host/record_export.h"
#include "records/read_condition.h"
#include "records/read_limits.h"
#include "records/read_mask.h"
#include "ui/read_tally.h"

namespace host {

// What the command line asks of the logger.
struct LoggerChecks {
  std::optional<records::ReadCondition> condition;   // --save-when
  unsigned keep_before = 0;                          // --keep-before
  std::vector<records::Limit> limits;                // --limits
  std::string limits_path;
  std::optional<records::ReadMask> mask;             // --mask, --tolerance
  std::string mask_path;
  bool judging() const { return !limits.empty() || mask.has_value(); }
  // Whether a read is saved only when it meets the condition or fails.
  bool selective() const { return condition.has_value() || judging(); }
};

struct Options;
// The checks the options ask for: the condition, the limits file read, the mask made from
// its saved read. False, with "--limits FILE: line 2: ..." and the like, when one of them
// cannot be had.
bool load_logger_checks(const Options& opt, LoggerChecks* checks, std::string* why);

class ReadLogger {
 public:
  struct Hooks {
    // Channel ch's record as the viewer holds it now, stamped (a read that is not whole).
    std::function<records::ChannelRecord(uint16_t ch, const records::Stamp&)> snapshot;
    // Whether a logging run is under way (continuous reads on).
    std::function<bool()> logging;
    // The files of a kept read were saved (their screen's PNG); a file was not written;
    // a text for the read's stdout line and the report.
    std::function<void(const std::string&)> saved, not_written, note;
    // The read's line on stdout says it (--save-when not met).
    std::function<void(const std::string&)> not_saved;
    std::function<uint64_t()> now_ns;
  };

  // `dir`: the save folder (empty without --save); `set` the files of a save; `run` the
  // trend file's "#" lines after the program's own (the instrument, the options).
  ReadLogger(LoggerChecks checks, std::string dir, SaveSet set, LastRead& last,
             ui::ReadTally& tally, Hooks hooks,
             std::vector<std::pair<std::string, std::string>> run);
  ~ReadLogger();
  ReadLogger(const ReadLogger&) = delete;
  ReadLogger& operator=(const ReadLogger&) = delete;
  // A "#" line of the run set or changed before the trend file is begun (the instrument
  // once it has named itself).
  void set_run_line(const std::string& name, const std::string& value);

  // A read of `channels` ended: judged and counted. True when it is to be saved.
  bool decide(uint16_t channels);
  // Its save is done: the files written for it (none when it was not saved).
  void saved_files(std::vector<std::string> files) { current_files_ = std::move(files); }
  // After the save: its trend row goes out (or waits while the read is kept).
  void finish_read();
  // The run ends: the rows still waiting go out and the trend file is closed.
  void finish_run();

  const LoggerChecks& checks() const { return checks_; }
  bool any_failed() const { return any_failed_; }
  // The trend file of the run under way; empty before its first row.
  const std::string& trend_path() const { return trend_path_; }

 private:
  struct Row {
    formats::TrendRow row;
    bool held = false;   // its read waits in the ring
  };
  struct Kept {
    LastRead::Complete read;
    Row* row;
  };
  void start_run(const records::Stamp& at);
  void write_ready_rows();
  void save_kept();

  LoggerChecks checks_;
  std::string dir_;
  SaveSet set_;
  LastRead& last_;
  ui::ReadTally& tally_;
  Hooks hooks_;
  std::vector<std::pair<std::string, std::string>> run_;

  bool logging_ = false;
  uint64_t reads_ = 0;               // of the run
  bool any_failed_ = false;
  std::FILE* trend_ = nullptr;
  std::string trend_path_;
  bool trend_broken_ = false;
  std::deque<std::unique_ptr<Row>> rows_;   // in the order of the reads, not yet written
  std::deque<Kept> kept_;
  Row* current_ = nullptr;
  std::vector<std::string> current_files_;
  bool current_kept_ = false;
};

}  // namespace host
