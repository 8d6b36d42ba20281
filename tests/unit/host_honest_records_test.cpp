// Saved records that never pass off what did not come as data, against the simulated
// instrument on the virtual clock, through tdsview's own wiring (host::Viewer, --free-run so
// that the line carries the program's traffic alone): a read that a key ended, a block that
// did not frame followed by a good read, a time base that changed between reads, and values
// no reply gave.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/core.h"
#include "formats/csv_text.h"
#include "host/sim_backend.h"
#include "host/viewer.h"
#include "line/line_observer.h"
#include "sim/instrument.h"
#include "support/link_fixture.h"
#include "support/record_csv.h"
#include "support/scratch_dir.h"
#include "support/virtual_viewer.h"

namespace {

using testing_records::parse_record_csv;
using testing_records::read_text_file;
using testing_records::RecordCsv;
using testing_records::sorted_names;

// The commands sent, as one text, and the bytes received since the last one went out.
struct SentText final : serial::LineObserver {
  void line_sent(uint8_t byte, uint64_t) override {
    text += char(byte);
    received_since = 0;
  }
  void line_received(const pc::RxChar&, uint64_t) override { ++received_since; }
  std::string text;
  size_t received_since = 0;
};

// The viewer over one simulated instrument that a test can swap for another between reads
// (the same instrument after its time base was turned), started up as tdsview starts; the
// program's own commands watched at the viewer's tap. A key ('k') is pressed once, at the
// first poll at which press_when_ holds.
class HonestRecords : public testing::Test {
 protected:
  // Saving after every read into the scratch directory (--save), unless `save` is false.
  void start(const sim::Scenario& s, bool save = true) {
    use(s);
    auto line = std::make_unique<testing_pc::SwitchedBackend>(*backend_);
    switch_ = line.get();
    std::vector<std::string> args = {"--sim", "--headless", "--free-run", "--keys", "wait:86400000"};
    if (save) args.insert(args.end(), {"--save", dir_.path()});
    host::Viewer& viewer = v_.start(args, {&deadline_, &key_}, std::move(line));
    viewer.tap().add_observer(&sent_);
    start_up();
    sent_.text.clear();
  }
  // A new instrument at scenario s, at the line settings the PC has set.
  void use(const sim::Scenario& s) {
    inst_.emplace(s);
    inst_->on_block([this](const sim::SentBlock& b) { blocks_.push_back(b); });
    backend_.emplace(*inst_);
    backend_->configure(pc::LineSettings{19200, 8, 1, pc::Parity::None});
    if (switch_) switch_->select(*backend_);
  }
  // The notes the run said: a record saved that is not whole.
  std::vector<std::string> notes() const {
    std::vector<std::string> n;
    for (const std::string& l : v_.said()) n.push_back(l.substr(0, l.size() - 1));
    return n;
  }
  // The CSV of channel ch (0 = CH1) in the newest save.
  RecordCsv saved(unsigned ch) {
    const std::vector<std::string> names = sorted_names(dir_.path());
    const std::string tail = "-CH" + std::to_string(ch + 1) + ".csv";
    for (auto it = names.rbegin(); it != names.rend(); ++it)
      if (it->size() > tail.size() && it->compare(it->size() - tail.size(), tail.size(), tail) == 0)
        return parse_record_csv(read_text_file(dir_.file(*it)));
    ADD_FAILURE() << "no CSV of CH" << ch + 1;
    return {};
  }
  // The saved levels equal what the instrument sent in `block`, as far as `points`.
  void expect_levels(const RecordCsv& csv, const sim::SentBlock& block, size_t points) {
    ASSERT_EQ(csv.rows.size(), sim::kRecordLength);
    for (size_t i = 0; i < sim::kRecordLength; ++i) {
      if (i < points)
        ASSERT_EQ(csv.rows[i][2], std::to_string(block.samples[i])) << i;
      else
        ASSERT_EQ(csv.rows[i][2], "") << i;
    }
  }
  // The command last sent ends in `tail`.
  bool last_sent(const std::string& tail) const {
    return sent_.text.size() >= tail.size() &&
           sent_.text.compare(sent_.text.size() - tail.size(), tail.size(), tail) == 0;
  }

  // The viewer last, so that it goes first: its line and its tap's observer outlive it.
  testing_pc::ScratchDir dir_;
  std::vector<sim::SentBlock> blocks_;
  std::optional<sim::Instrument> inst_;
  std::optional<host::SimBackend> backend_;
  SentText sent_;
  std::function<bool()> press_when_;
  testing_pc::SwitchedBackend* switch_ = nullptr;   // the viewer's
  testing_pc::VirtualViewer v_;
  testing_link::Deadline deadline_{v_.clock(), 600000 * testing_link::kMs};
  testing_link::When key_{[this] { return press_when_ && press_when_(); },
                          [this] { v_.viewer().machine().keyboard().press('k'); }};
};

// Key 5 ended by another key once 1000 bytes of the block are in: the samples that came are
// saved as sent, those that did not have empty level and volts, and the file and the note
// say how many came.
TEST_F(HonestRecords, ACutReadSavesOnlyWhatCame) {
  start(sim::Scenario{});
  press_when_ = [this] { return last_sent("CURV?\r") && sent_.received_since >= 1000; };
  ASSERT_TRUE(run_command('5'));
  ASSERT_TRUE(key_.done());
  const size_t points = CurvePoints[0];
  EXPECT_GE(points, 1000u - 13);
  EXPECT_LT(points, 1100u);
  const RecordCsv csv = saved(0);
  EXPECT_EQ(csv.fields.at("points"), std::to_string(points));
  ASSERT_EQ(blocks_.size(), 1u);
  expect_levels(csv, blocks_[0], points);
  EXPECT_EQ(csv.rows[points][3], "");
  EXPECT_NE(csv.rows[points - 1][3], "");
  EXPECT_EQ(notes(), std::vector<std::string>{"tdsview: CH1 incomplete: " + std::to_string(points) +
                                              " of 2500 points"});
}

// A key in the middle of the CH1? reply (the last of key 5's queries) ends that wait; the
// rest of the reply is read away up to its CR, so the next read's replies and block are its
// own: whole and saved as sent, with no note.
TEST_F(HonestRecords, AKeyInTheMiddleOfAReplyLeavesNoRestOfItInFrontOfTheBlock) {
  start(sim::Scenario{});
  press_when_ = [this] { return last_sent("CH1?\r") && sent_.received_since >= 20; };
  ASSERT_TRUE(run_command('5'));
  ASSERT_TRUE(key_.done());
  ASSERT_TRUE(run_command('5'));
  EXPECT_EQ(notes(), std::vector<std::string>{});
  ASSERT_EQ(blocks_.size(), 2u);
  expect_levels(saved(0), blocks_[1], sim::kRecordLength);
}

// A block whose header is not a record's count (garbage in its place): its bytes are not
// samples, so none is saved as a level; the file says it is damaged.
TEST_F(HonestRecords, ABlockWithAWrongHeaderSavesNoLevels) {
  sim::Scenario s;
  s.fault.garbage = true;
  s.fault.scope = sim::kScopeCurve;
  start(s);
  ASSERT_TRUE(run_command('5'));
  const RecordCsv csv = saved(0);
  ASSERT_EQ(csv.fields.count("damaged"), 1u);
  EXPECT_NE(csv.fields.at("damaged").find("does not end in #42500"), std::string::npos);
  ASSERT_EQ(csv.rows.size(), sim::kRecordLength);
  for (size_t i = 0; i < sim::kRecordLength; ++i) ASSERT_EQ(csv.rows[i][2], "") << i;
  ASSERT_EQ(notes().size(), 1u);
  EXPECT_EQ(notes()[0].rfind("tdsview: CH1 damaged: header ", 0), 0u) << notes()[0];
}

// Every second block stops half way and starts again: the second read's block is saved as
// damaged, what the instrument still sent of it is read away, and the third read is whole
// and right, settings and samples.
TEST_F(HonestRecords, AMisframedBlockIsMarkedAndTheNextReadIsClean) {
  sim::Scenario s;
  s.fault.restart_after = 1257;
  s.fault.restart_pause_ms = 300;
  s.fault.scope = sim::kScopeCurve;
  s.fault.every = 2;
  start(s);
  for (int read = 0; read < 3; ++read) ASSERT_TRUE(run_command('6'));
  ASSERT_EQ(blocks_.size(), 3u);
  ASSERT_EQ(notes().size(), 1u);
  EXPECT_EQ(notes()[0].rfind("tdsview: CH2 damaged: last byte 0x", 0), 0u) << notes()[0];

  const RecordCsv good = saved(1);
  EXPECT_EQ(good.fields.count("damaged"), 0u);
  EXPECT_EQ(int(good.comments.size()), formats::kCsvCommentLines);
  expect_levels(good, blocks_[2], sim::kRecordLength);
  EXPECT_EQ(good.fields.at("probe"), std::to_string(s.channel[1].probe));
  EXPECT_EQ(*good.number("volts_per_div"), s.channel[1].volts_per_div);
  EXPECT_EQ(*good.number("position_div"), s.channel[1].position);
  EXPECT_EQ(*good.number("time_per_div_s"), s.time_per_div);
}

// The instrument's time base goes from 0.5 ms to 0.1 ms between two reads with key 5: the
// second record carries the new one. Without saving, key 5 sends only its own commands.
TEST_F(HonestRecords, AOneChannelReadCarriesTheCurrentTimeBase) {
  sim::Scenario s;
  start(s, false);
  ASSERT_TRUE(run_command('5'));
  EXPECT_EQ(sent_.text, "SEL?\rDAT:SOU CH1\rCURV?\rCH1?\r");

  start(s);
  ASSERT_TRUE(run_command('5'));
  EXPECT_EQ(sent_.text,
            "SEL?\rDAT:SOU CH1\rCURV?\rCH1?\rHOR:MAI?\rTRIG:MAI:EDGE:SOU?\rTRIG:MAI:LEV?\r");
  EXPECT_EQ(saved(0).fields.at("time_per_div_s"), "0.0005");

  s.time_per_div = 1e-4;
  use(s);
  ASSERT_TRUE(run_command('5'));
  const RecordCsv csv = saved(0);
  EXPECT_EQ(csv.fields.at("time_per_div_s"), "0.0001");
  EXPECT_EQ(csv.fields.at("sample_interval_s"), "4e-07");
  EXPECT_EQ(csv.rows[0][1], "-0.0005");
}

// The trigger level's keyword missing from every reply: saved empty, not 0; the position
// is the instrument's number (2.5 divisions, not the 2.48 of the whole ground level), and
// so is the ground that the volts are measured from.
TEST_F(HonestRecords, ValuesNoReplyGaveAreEmpty) {
  sim::Scenario s;
  s.channel[0].position = 2.5;
  s.fault.missing_keyword = "LEVEL";
  s.fault.scope = sim::kScopeReplies;
  start(s);
  ASSERT_TRUE(run_command('0'));
  const RecordCsv csv = saved(0);
  EXPECT_EQ(csv.fields.at("trigger_level_v"), "");
  EXPECT_EQ(csv.fields.at("trigger_source"), "CH1");
  EXPECT_EQ(csv.fields.at("position_div"), "2.5");
  EXPECT_EQ(csv.fields.at("ground_level"), "62.5");
  EXPECT_EQ(notes(), std::vector<std::string>{});
}

}  // namespace
