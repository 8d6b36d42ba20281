// Fresh acquisitions: against tdssim on a pty, continuous reads of a running instrument that
// completes one acquisition every 0.6 s show a newer acquisition in every read, because the
// viewer lets it run between reads and waits for one of its own; an instrument whose trigger
// never comes is read after the wait's limit, and the strip, stderr, stdout and the files
// say that the read is not a new acquisition.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reliability_viewer.h"
#include "support/record_csv.h"
#include "support/scratch_dir.h"
#include "support/sent_log.h"

namespace {

using testing_records::parse_record_csv;
using testing_records::read_sent_log;
using testing_records::read_text_file;
using testing_records::RecordCsv;

std::vector<RecordCsv> channel_csvs(const std::string& dir) {
  std::vector<RecordCsv> csvs;
  for (const std::string& n : testing_records::files_in(dir, ".csv"))
    if (testing_records::is_channel_csv(n)) csvs.push_back(parse_record_csv(read_text_file(dir + "/" + n)));
  return csvs;
}

TEST(FreshAcquisition, EveryContinuousReadIsFromANewerAcquisition) {
  testing_pc::ScratchDir dir;
  const std::string log = dir.file("sent.log"), saved = dir.file("saved");
  reliability::SimOnPty sim({"--log", log, "trigger.mode=normal", "trigger.wait_ms=590",
                             "ch2.on=off", "ch3.on=off", "ch4.on=off"});
  ASSERT_FALSE(sim.pty().empty());
  const reliability::Result r =
      reliability::run_headless({"--port", sim.port(), "--repeat", "4", "--save", saved});
  ASSERT_FALSE(r.timed_out);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto sent = read_sent_log(log);
  ASSERT_EQ(sent.size(), 4u);
  for (size_t i = 1; i < sent.size(); ++i)
    EXPECT_GT(sent[i].acquisition, sent[i - 1].acquisition) << "read " << i + 1;
  for (const RecordCsv& csv : channel_csvs(saved))
    EXPECT_EQ(csv.fields.at("acquisition"), "held by the viewer");
  EXPECT_EQ(r.err.find("no new acquisition"), std::string::npos) << r.err;
}

// In average mode a read after the start again waits for a whole average of its own.
TEST(FreshAcquisition, AnAverageIsWholeAfterTheStartAgain) {
  testing_pc::ScratchDir dir;
  const std::string saved = dir.file("saved");
  reliability::SimOnPty sim({"acquire.mode=average", "acquire.numavg=4", "trigger.mode=normal",
                             "trigger.wait_ms=90", "ch2.on=off", "ch3.on=off", "ch4.on=off"});
  ASSERT_FALSE(sim.pty().empty());
  const reliability::Result r =
      reliability::run_headless({"--port", sim.port(), "--repeat", "3", "--save", saved});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<RecordCsv> csvs = channel_csvs(saved);
  ASSERT_EQ(csvs.size(), 3u);
  // The first read takes the instrument as it ran before; the later ones ran from the start.
  for (size_t i = 1; i < csvs.size(); ++i) {
    EXPECT_EQ(csvs[i].fields.at("acquisition"), "held by the viewer");
    ASSERT_TRUE(csvs[i].number("acquisition_count").has_value());
    EXPECT_GE(*csvs[i].number("acquisition_count"), 4.0) << "read " << i + 1;
  }
}

// A NORMAL trigger that never comes: the first read takes what the instrument shows, the
// second waits for the limit and then reads what it holds, and says so.
TEST(FreshAcquisition, NoNewAcquisitionIsReadAfterTheLimitAndSaidEverywhere) {
  testing_pc::ScratchDir dir;
  const std::string saved = dir.file("saved");
  reliability::SimOnPty sim({"trigger.mode=normal", "trigger.wait_ms=never", "ch2.on=off",
                             "ch3.on=off", "ch4.on=off"});
  ASSERT_FALSE(sim.pty().empty());
  const reliability::Result r =
      reliability::run_headless({"--port", sim.port(), "--repeat", "2", "--save", saved});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<RecordCsv> csvs = channel_csvs(saved);
  ASSERT_EQ(csvs.size(), 2u);
  EXPECT_EQ(csvs[1].fields.at("acquisition"), "held by the viewer (not a new acquisition)");
  const std::string said = "no new acquisition in 10 s: the read shows what the instrument held";
  EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
  EXPECT_NE(r.out.find(said), std::string::npos) << r.out;
}

}  // namespace
