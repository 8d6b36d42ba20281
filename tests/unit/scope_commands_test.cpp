// The command lines: the exact characters sent for every command, and the echo of each on
// message line 1 (a blank, then the command with its line end).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "scope/scope.h"
#include "support/link_fixture.h"

namespace {

using testing_link::ends_with;
using testing_link::LinkTest;

struct CommandCase {
  const char* name;
  std::function<void()> send;
  std::vector<std::string> lines;   // as sent, each through req_tds2024
};

const std::string LF = "\n";

const CommandCase kCommands[] = {
    {"disp_ch", req_disp_ch, {"SEL?\r"}},
    {"wave", req_wave, {"CURV?\r"}},
    {"vertical_1", [] { req_vertical(0); }, {"CH1?\r"}},
    {"vertical_4", [] { req_vertical(3); }, {"CH4?\r"}},
    {"horizontal_main", req_horizontal_main, {"HOR:MAI?\r"}},
    {"horizontal_all", req_horizontal_all, {"HOR?\r"}},
    {"trig_ch", req_trig_ch, {"TRIG:MAI:EDGE:SOU?\r"}},
    {"trig_level", req_trig_level, {"TRIG:MAI:LEV?\r"}},
    {"trig_all", req_trig_all, {"TRIG?\r"}},
    {"baud_cr", req_rs232_baud_cr, {"RS232:BAUD?\r"}},
    {"baud_lf", req_rs232_baud_lf, {"RS232:BAUD?" + LF}},
    {"baud_crlf", req_rs232_baud_crlf, {"RS232:BAUD?\r" + LF}},
    {"baud_lfcr", req_rs232_baud_lfcr, {"RS232:BAUD?" + LF + "\r"}},
    {"sel_ch_2", [] { req_sel_ch(1); }, {"DAT:SOU CH2\r"}},
    {"data_ribin", req_rs232_data_ribin, {"DAT:ENC RIB\r"}},
    {"speed_19200", req_rs232_speed_19200, {"RS232:BAUD 19200\r"}},
    {"flow_off", req_rs232_flow_off, {"RS232:HARDF OFF\r", "RS232:SOFTF OFF\r"}},
    {"parity_non", req_rs232_parity_non, {"RS232:PAR NON\r"}},
    {"term_cr", req_rs232_term_cr, {"RS232:TRAN:TERM CR\r"}},
    {"term_lf", req_rs232_term_lf, {"RS232:TRAN:TERM CR" + LF}},
    {"term_crlf", req_rs232_term_crlf, {"RS232:TRAN:TERM CR\r" + LF}},
    {"term_lfcr", req_rs232_term_lfcr, {"RS232:TRAN:TERM CR" + LF + "\r"}},
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class Commands : public LinkTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(Commands, SendsExactlyTheCommandAndEchoesItOnLineOne) {
  GetParam().send();
  wait1ms(2);   // the last character leaves the line
  std::string all, echo;
  for (const auto& l : GetParam().lines) {
    all += l;
    echo += " " + l;
  }
  EXPECT_EQ(serial().sent_text(), all);
  EXPECT_TRUE(ends_with(Msg1s, echo)) << "line 1: [" << Msg1s << "]";
}

INSTANTIATE_TEST_SUITE_P(All, Commands, ::testing::ValuesIn(kCommands),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
