// The run report: each outcome said once on stderr and shown where the user looks, the exit
// code it makes, and a line that cannot be had told once per attempt.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/display.h"
#include "pc/pc.h"
#include "host/run_report.h"
#include "control/traffic_decoder.h"
#include "state/viewer_state.h"
#include "support/virtual_pc.h"
#include "ui/activity_title.h"

namespace {

std::string line0() { return std::string(Msg0s, strnlen(Msg0s, sizeof Msg0s)); }

class RunReportTest : public testing::Test {
 protected:
  void SetUp() override {
    clr_msg_all();
    report_.count_attempts_by(&pc_.machine());
    report_.show_in(&title_, nullptr);
  }
  testing_pc::VirtualPc pc_;
  std::vector<std::string> said_;
  host::RunReport report_{"/dev/ttyUSB0", [this](const std::string& l) { said_.push_back(l); }};
  control::TrafficDecoder traffic_;
  ui::ActivityTitle title_{traffic_};
};

TEST_F(RunReportTest, AFileNotWrittenIsOneLineShownOnLineZeroAndMakesACleanEnd73) {
  EXPECT_EQ(report_.end(0), 0);
  report_.not_written("/data/x.csv: No space left on device");
  EXPECT_EQ(said_, std::vector<std::string>{
                       "tdsview: cannot write /data/x.csv: No space left on device\n"});
  EXPECT_NE(line0().find(" Save error: /data/x.csv: No space left on device"), std::string::npos)
      << line0();
  EXPECT_EQ(report_.end(0), host::kExitUnwritten);
  EXPECT_EQ(report_.end(1), 1);   // the program's own failures keep their codes
  EXPECT_EQ(report_.end(3), 3);
}

TEST_F(RunReportTest, ALineThatCannotBeHadIsToldOncePerAttempt) {
  const std::string why = " Can't open /dev/ttyUSB0: No such file or directory";
  report_.line_failed(why);   // the first touch of the port
  report_.line_failed(why);   // the break right after it: the same attempt
  EXPECT_EQ(said_.size(), 1u);
  EXPECT_EQ(said_[0], "tdsview: Can't open /dev/ttyUSB0: No such file or directory\n");
  EXPECT_EQ(title_.title(), "tdsview - Can't open /dev/ttyUSB0: No such file or directory");
  EXPECT_NE(line0().find("Can't open /dev/ttyUSB0"), std::string::npos) << line0();
  // A key taken at the prompt, then the retry: a new attempt.
  pc_.keys().press('R');
  getch();
  report_.line_failed(why);
  EXPECT_EQ(said_.size(), 2u);
  // Giving up says nothing more: the reason was told.
  EXPECT_EQ(report_.end(2), 2);
  EXPECT_EQ(said_.size(), 2u);
}

TEST_F(RunReportTest, APermissionProblemGetsItsHintAndALongPathKeepsTheReasonOnLineZero) {
  const std::string dev = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  report_.line_failed(" Can't open " + dev + ": Permission denied");
  ASSERT_EQ(said_.size(), 1u);
  EXPECT_EQ(said_[0], "tdsview: Can't open " + dev +
                          ": Permission denied (is the user in the dialout group?)\n");
  const std::string shown = line0();
  EXPECT_NE(shown.find("..."), std::string::npos) << shown;
  EXPECT_NE(shown.find(": Permission denied"), std::string::npos) << shown;
}

TEST_F(RunReportTest, GivingUpWithoutAFailureSaysNothingAnswered) {
  EXPECT_EQ(report_.end(2), 2);
  EXPECT_EQ(said_, std::vector<std::string>{
                       "tdsview: no answer from the instrument on /dev/ttyUSB0\n"});
}

TEST_F(RunReportTest, SavesAndNotesReachTheTitle) {
  report_.note("CH2 damaged: last byte 0x00 is not the terminator");
  report_.saved("/home/me/tdsview/20240517-140321-457.png");
  EXPECT_EQ(said_, std::vector<std::string>{
                       "tdsview: CH2 damaged: last byte 0x00 is not the terminator\n"});
  EXPECT_EQ(title_.title(), "tdsview - saved 20240517-140321-457.png, CH2 damaged: last byte "
                            "0x00 is not the terminator");
  EXPECT_EQ(report_.end(0), 0);
}

}  // namespace
