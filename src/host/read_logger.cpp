// Judging, counting and keeping the reads of a run, and its trend file.
#include "host/read_logger.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "formats/file_names.h"
#include "host/options.h"
#include "host/record_files.h"
#include "host/reference_reads.h"
#include "records/read_statistics.h"
#include "formats/saved_read.h"

namespace host {

bool load_logger_checks(const Options& opt, LoggerChecks* checks, std::string* why) {
  if (!opt.save_when.empty()) {
    checks->condition = records::ReadCondition::parse(opt.save_when, why);
    if (!checks->condition) {
      *why = "--save-when: " + *why;
      return false;
    }
  }
  checks->keep_before = opt.keep_before;
  if (!opt.limits_file.empty()) {
    constexpr std::streamsize kMaxBytes = 1 << 20;
    std::ifstream in(opt.limits_file, std::ios::binary);
    if (!in) {
      *why = "--limits " + opt.limits_file + ": " + std::strerror(errno);
      return false;
    }
    std::string text(size_t(kMaxBytes) + 1, '\0');
    in.read(&text[0], kMaxBytes + 1);
    text.resize(size_t(in.gcount()));
    if (text.size() > size_t(kMaxBytes)) {
      *why = "--limits " + opt.limits_file + ": larger than 1 MiB";
      return false;
    }
    std::string reason;
    auto limits = records::parse_limits(text, &reason);
    if (!limits) {
      *why = "--limits " + opt.limits_file + ": " + reason;
      return false;
    }
    checks->limits = std::move(*limits);
    checks->limits_path = opt.limits_file;
  }
  if (!opt.mask_path.empty()) {
    std::string reason;
    try {
      const ReferenceRead saved = reference_read(opt.mask_path);
      checks->mask = records::ReadMask::from_read(
          saved.channels, records::MaskTolerance{opt.tolerance_v, opt.tolerance_s}, &reason);
    } catch (const formats::SavedReadError& e) {
      reason = e.what();
    }
    if (!checks->mask) {
      *why = "--mask " + opt.mask_path + ": " + reason;
      return false;
    }
    checks->mask_path = opt.mask_path;
  }
  return true;
}

ReadLogger::ReadLogger(LoggerChecks checks, std::string dir, SaveSet set, LastRead& last,
                       ui::ReadTally& tally, Hooks hooks,
                       std::vector<std::pair<std::string, std::string>> run)
    : checks_(std::move(checks)),
      dir_(std::move(dir)),
      set_(std::move(set)),
      last_(last),
      tally_(tally),
      hooks_(std::move(hooks)),
      run_(std::move(run)) {
  tally_.judging = checks_.judging();
  tally_.mask = checks_.mask ? &*checks_.mask : nullptr;
}

// The session, and the tally with it, may be gone already.
ReadLogger::~ReadLogger() { finish_run(); }

bool ReadLogger::decide(uint16_t channels) {
  const bool logging = !dir_.empty() && hooks_.logging && hooks_.logging();
  if (logging_ && !logging) finish_run();
  // The read as it stood at its end when it came whole, else what the viewer holds.
  std::vector<records::ChannelRecord> read;
  const bool complete = last_.last_is_complete() && last_.complete();
  if (complete) {
    read = last_.complete()->records;
  } else if (hooks_.snapshot) {
    for (uint16_t ch = 0; ch < 4; ++ch)
      if (channels & (1u << ch)) read.push_back(hooks_.snapshot(ch, last_.stamp()));
  }
  const bool whole = complete && records::read_is_whole(read);
  const records::ReadMeasurements measured = records::measure_read(read);
  bool counted = false;
  if (whole) {
    counted = tally_.stats.add(read, measured) == records::ReadStatistics::Taken::kCounted;
    if (counted && hooks_.now_ns) tally_.trend.add(double(hooks_.now_ns()) / 1e9, measured);
  }
  ++tally_.generation;

  formats::TrendRow row;
  row.time = records::stamp_iso_text(last_.stamp());
  row.acquisition = read.empty() ? records::AcquisitionFields{} : read.front().acquisition;
  row.whole = whole;
  row.counted = counted;
  row.measured = measured;
  bool met = false, failed = false;
  if (whole && checks_.condition) {
    met = checks_.condition->met(measured, tally_.stats, &row.met);
    if (met && hooks_.note) hooks_.note("met " + row.met);
  }
  if (whole && checks_.judging()) {
    row.failures = records::check_limits(checks_.limits, measured, tally_.stats);
    if (checks_.mask)
      for (std::string& f : checks_.mask->check(read)) row.failures.push_back(std::move(f));
    failed = !row.failures.empty();
    row.result = failed ? "fail" : "pass";
    ++(failed ? tally_.failed : tally_.passed);
    any_failed_ = any_failed_ || failed;
    if (failed && hooks_.note) {
      std::string text = "failed: ";
      for (size_t i = 0; i < row.failures.size(); ++i) text += (i ? "; " : "") + row.failures[i];
      hooks_.note(text);
    }
  }
  const bool save = !dir_.empty() && (!checks_.selective() || met || failed);

  if (logging) {
    if (!logging_) start_run(last_.stamp());
    row.read = ++reads_;
    rows_.push_back(std::make_unique<Row>(Row{std::move(row), false}));
    current_ = rows_.back().get();
  } else {
    current_ = nullptr;
  }
  current_files_.clear();
  current_kept_ = false;
  if (save) {
    save_kept();
  } else if (!dir_.empty() && checks_.selective()) {
    if (hooks_.not_saved)
      hooks_.not_saved(!whole ? "not whole, so not judged"
                              : checks_.condition ? "--save-when not met" : "passed");
    // A whole read waits in the ring, in case a later one is saved.
    if (whole && complete && checks_.keep_before > 0) {
      kept_.push_back(Kept{*last_.complete(), current_});
      if (current_) current_->held = true;
      current_kept_ = true;
      if (kept_.size() > checks_.keep_before) {
        if (kept_.front().row) kept_.front().row->held = false;
        kept_.pop_front();
      }
    }
  }
  return save;
}

void ReadLogger::save_kept() {
  while (!kept_.empty()) {
    Kept k = std::move(kept_.front());
    kept_.pop_front();
    if (k.row) k.row->held = false;
    // The window shows another read than this one: its view is left out.
    SaveSet set = set_;
    set.view = nullptr;
    set.extra = nullptr;
    std::string png, why;
    std::vector<std::string> notes, files;
    if (save_record_set(dir_, k.read.stamp, k.read.records, k.read.screen, &png, &why, &notes, set,
                        &files)) {
      if (k.row) k.row->row.files = files;
      if (hooks_.note) hooks_.note("kept read " + records::stamp_iso_text(k.read.stamp) + " saved " + png);
      if (hooks_.saved) hooks_.saved(png);
    } else if (hooks_.not_written) {
      hooks_.not_written(why);
    }
  }
}

void ReadLogger::finish_read() {
  if (current_ && !current_kept_) current_->row.files = current_files_;
  current_ = nullptr;
  write_ready_rows();
}

void ReadLogger::start_run(const records::Stamp& at) {
  logging_ = true;
  reads_ = 0;
  tally_.trend.clear();
  if (trend_broken_) return;
  // A new file that nothing stands in the way of: never through a link, never over a file.
  const std::string base = dir_ + "/trend-" + records::stamp_text(at);
  std::string why;
  int fd = -1;
  if (make_directories(dir_, &why)) {
    for (int n = 1; n < 10 && fd < 0; ++n) {
      trend_path_ = base + (n == 1 ? "" : "-" + std::to_string(n)) + ".csv";
      fd = ::open(trend_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) why = trend_path_ + ": " + std::strerror(errno);
  }
  if (fd >= 0) trend_ = ::fdopen(fd, "w");
  if (!trend_) {
    if (fd >= 0) ::close(fd);
    trend_path_.clear();
    trend_broken_ = true;
    if (hooks_.not_written) hooks_.not_written(why);
    return;
  }
  std::vector<std::pair<std::string, std::string>> lines = {
      {"tdsview trend", kVersionText}, {"run began", records::stamp_iso_text(at)}};
  lines.insert(lines.end(), run_.begin(), run_.end());
  if (checks_.condition) lines.emplace_back("save when", checks_.condition->text());
  if (checks_.keep_before) lines.emplace_back("keep before", std::to_string(checks_.keep_before));
  if (!checks_.limits.empty()) lines.emplace_back("limits", checks_.limits_path);
  if (checks_.mask)
    lines.emplace_back("mask", checks_.mask_path + " within " +
                                   records::engineering_text(checks_.mask->tolerance().volts, "V") +
                                   " and " +
                                   records::engineering_text(checks_.mask->tolerance().seconds, "s"));
  const std::string head = formats::trend_comment_lines(lines) + formats::trend_header_line();
  if (std::fputs(head.c_str(), trend_) < 0 || std::fflush(trend_) != 0) {
    trend_broken_ = true;
    if (hooks_.not_written) hooks_.not_written(trend_path_ + ": " + std::strerror(errno));
  }
}

void ReadLogger::set_run_line(const std::string& name, const std::string& value) {
  for (auto& line : run_)
    if (line.first == name) {
      line.second = value;
      return;
    }
  run_.emplace_back(name, value);
}

void ReadLogger::write_ready_rows() {
  while (!rows_.empty() && !rows_.front()->held) {
    if (trend_ && !trend_broken_) {
      const std::string line = formats::trend_row_line(rows_.front()->row);
      if (std::fputs(line.c_str(), trend_) < 0 || std::fflush(trend_) != 0) {
        trend_broken_ = true;
        if (hooks_.not_written) hooks_.not_written(trend_path_ + ": " + std::strerror(errno));
      }
    }
    rows_.pop_front();
  }
}

void ReadLogger::finish_run() {
  for (Kept& k : kept_)
    if (k.row) k.row->held = false;
  kept_.clear();
  write_ready_rows();
  if (trend_) {
    if (std::fclose(trend_) != 0 && !trend_broken_ && hooks_.not_written)
      hooks_.not_written(trend_path_ + ": " + std::strerror(errno));
    trend_ = nullptr;
  }
  logging_ = false;
}

}  // namespace host
