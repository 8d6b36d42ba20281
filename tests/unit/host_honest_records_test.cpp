// Saved records that never pass off what did not come as data, against the simulated
// instrument on the virtual clock, through the UART and the tap the program uses: a read
// that a key ended, a block that did not frame followed by a good read, a time base that
// changed between reads, and values no reply gave.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "control/traffic_decoder.h"
#include "core/core.h"
#include "formats/csv_text.h"
#include "host/read_ends.h"
#include "host/record_export.h"
#include "host/reply_watch.h"
#include "host/sim_backend.h"
#include "line/line_tap.h"
#include "sim/instrument.h"
#include "support/link_fixture.h"
#include "support/record_csv.h"
#include "support/scratch_dir.h"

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

// One simulated instrument that a test can swap for another between reads (the same
// instrument after its time base was turned), behind the tap and its observers.
class HonestRecords : public testing::Test {
 protected:
  void start(const sim::Scenario& s) {
    use(s);
    tap_.add_observer(&traffic_);
    tap_.add_observer(&sent_);
    pc_.use_serial_backend(tap_);
    clr_msg_all();
    ComBaseAdr = 0x3F8;
    com_set(ComBaseAdr, 6, 3, 0, 0);
  }
  // A new instrument at scenario s, at the line settings the PC has set.
  void use(const sim::Scenario& s) {
    inst_.emplace(s);
    inst_->on_block([this](const sim::SentBlock& b) { blocks_.push_back(b); });
    backend_.emplace(*inst_);
    backend_->configure(pc::LineSettings{19200, 8, 1, pc::Parity::None});
    switch_.select(*backend_);
  }
  // Saving after every read into the scratch directory, as --save does.
  void save_reads() {
    save_.emplace(dir_.path(), &watch_, host::SaveAfterRead::Told{}, host::SaveAfterRead::Told{},
                  [this](const std::string& n) { notes_.push_back(n); });
    ends_.add(host::ReadEnds::Stage::kSave, [this](uint16_t c) { save_->after_read(c); });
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

  testing_pc::VirtualPc pc_{1000};
  testing_link::Deadline deadline_{pc_, 600000 * testing_link::kMs};
  testing_pc::SwitchedBackend switch_{pc_.serial()};
  serial::LineTap tap_{switch_};
  control::TrafficDecoder traffic_;
  host::ReplyWatch watch_{traffic_};
  host::ReadEnds ends_;
  std::optional<host::SaveAfterRead> save_;
  SentText sent_;
  std::optional<sim::Instrument> inst_;
  std::optional<host::SimBackend> backend_;
  std::vector<sim::SentBlock> blocks_;
  std::vector<std::string> notes_;
  testing_pc::ScratchDir dir_;
};

// Key 5 ended by another key once 1000 bytes of the block are in: the samples that came are
// saved as sent, those that did not have empty level and volts, and the file and the note
// say how many came.
TEST_F(HonestRecords, ACutReadSavesOnlyWhatCame) {
  start(sim::Scenario{});
  save_reads();
  testing_link::When key(pc_, [this] { return watch_.block(0).bytes >= 1000; },
                         [this] { pc_.keys().press('k'); });
  ASSERT_TRUE(run_command('5'));
  ASSERT_TRUE(key.done());
  const size_t points = CurvePoints[0];
  EXPECT_GE(points, 1000u - 13);
  EXPECT_LT(points, 1100u);
  const RecordCsv csv = saved(0);
  EXPECT_EQ(csv.fields.at("points"), std::to_string(points));
  ASSERT_EQ(blocks_.size(), 1u);
  expect_levels(csv, blocks_[0], points);
  EXPECT_EQ(csv.rows[points][3], "");
  EXPECT_NE(csv.rows[points - 1][3], "");
  ASSERT_EQ(notes_.size(), 1u);
  EXPECT_EQ(notes_[0], "CH1 incomplete: " + std::to_string(points) + " of 2500 points");
}

// A key in the middle of the CH1? reply (the last of key 5's queries) ends that wait; the
// rest of the reply is read away up to its CR, so the next read's replies and block are its
// own: whole and saved as sent, with no note.
TEST_F(HonestRecords, AKeyInTheMiddleOfAReplyLeavesNoRestOfItInFrontOfTheBlock) {
  start(sim::Scenario{});
  save_reads();
  testing_link::When key(
      pc_,
      [this] {
        return sent_.text.size() >= 5 && sent_.text.compare(sent_.text.size() - 5, 5, "CH1?\r") == 0 &&
               sent_.received_since >= 20;
      },
      [this] { pc_.keys().press('k'); });
  ASSERT_TRUE(run_command('5'));
  ASSERT_TRUE(key.done());
  ASSERT_TRUE(run_command('5'));
  EXPECT_TRUE(notes_.empty()) << notes_.front();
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
  save_reads();
  ASSERT_TRUE(run_command('5'));
  const RecordCsv csv = saved(0);
  ASSERT_EQ(csv.fields.count("damaged"), 1u);
  EXPECT_NE(csv.fields.at("damaged").find("does not end in #42500"), std::string::npos);
  ASSERT_EQ(csv.rows.size(), sim::kRecordLength);
  for (size_t i = 0; i < sim::kRecordLength; ++i) ASSERT_EQ(csv.rows[i][2], "") << i;
  ASSERT_EQ(notes_.size(), 1u);
  EXPECT_EQ(notes_[0].rfind("CH1 damaged: header ", 0), 0u) << notes_[0];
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
  save_reads();
  for (int read = 0; read < 3; ++read) ASSERT_TRUE(run_command('6'));
  ASSERT_EQ(blocks_.size(), 3u);
  ASSERT_EQ(notes_.size(), 1u);
  EXPECT_EQ(notes_[0].rfind("CH2 damaged: last byte 0x", 0), 0u) << notes_[0];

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
  start(s);
  ASSERT_TRUE(run_command('5'));
  EXPECT_EQ(sent_.text, "SEL?\rDAT:SOU CH1\rCURV?\rCH1?\r");

  save_reads();
  sent_.text.clear();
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
  save_reads();
  ASSERT_TRUE(run_command('0'));
  const RecordCsv csv = saved(0);
  EXPECT_EQ(csv.fields.at("trigger_level_v"), "");
  EXPECT_EQ(csv.fields.at("trigger_source"), "CH1");
  EXPECT_EQ(csv.fields.at("position_div"), "2.5");
  EXPECT_EQ(csv.fields.at("ground_level"), "62.5");
  EXPECT_TRUE(notes_.empty());
}

}  // namespace
