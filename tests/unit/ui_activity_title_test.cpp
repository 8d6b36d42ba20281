// The window title worked out from the serial traffic: byte sequences as the viewer and the
// instrument exchange them, and the rate at which the title reaches the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "line/line_tap.h"
#include "control/traffic_decoder.h"
#include "ui/activity_title.h"
#include "pc/uart8250.h"
#include "support/virtual_pc.h"

namespace {

using ui::ActivityTitle;
using ui::TitlePresenter;

const std::string kDash = " - ";

// A title fed by the traffic decoder with bytes as they pass the line, as the program feeds
// it.
struct Title {
  explicit Title(std::string program = "tdsview") : a(traffic, std::move(program)) {}
  void on_break(bool on) { traffic.line_break(on, 0); }
  void on_sent(uint8_t byte) { traffic.line_sent(byte, 0); }
  void on_received(uint8_t byte) {
    pc::RxChar c;
    c.value = byte;
    traffic.line_received(c, 0);
  }
  void on_saved(const std::string& path) { a.on_saved(path); }
  void on_note(const std::string& text) { a.on_note(text); }
  std::string title() const { return a.title(); }
  bool changed() const { return a.changed(); }
  std::string take_title() { return a.take_title(); }

  control::TrafficDecoder traffic;
  ActivityTitle a;
};

void send(Title& a, const std::string& line, const char* end = "\r") {
  for (char c : line + end) a.on_sent(uint8_t(c));
}

void receive(Title& a, const std::string& bytes) {
  for (char c : bytes) a.on_received(uint8_t(c));
}

void receive_n(Title& a, size_t n, uint8_t value = 13) {
  for (size_t i = 0; i < n; ++i) a.on_received(value);
}

// Break, the instrument's answer and the encoding command: what start-up sends.
void detected(Title& a) {
  a.on_break(true);
  a.on_break(false);
  receive(a, std::string("DCL\0\r", 5));
  send(a, "DAT:ENC RIB");
}

TEST(UiActivityTitle, DetectingFromTheBreakUntilTheInstrumentAnswers) {
  Title a;
  EXPECT_EQ(a.title(), "tdsview");
  a.on_break(true);
  EXPECT_EQ(a.title(), "tdsview" + kDash + "detecting the instrument...");
  a.on_break(false);
  receive(a, "xDCxDC");          // noise and a near miss
  send(a, "RS232:BAUD 19200");   // what a link negotiation sends does not end it
  EXPECT_EQ(a.title(), "tdsview" + kDash + "detecting the instrument...");
  receive(a, "L");
  EXPECT_EQ(a.title(), "tdsview" + kDash + "TDS2024");
  // A "DCL" among later bytes means nothing.
  a.on_break(true);
  receive(a, "DC");
  a.on_break(true);   // the break of a retry starts the match again
  receive(a, "L");
  EXPECT_EQ(a.title(), "tdsview" + kDash + "detecting the instrument...");
}

TEST(UiActivityTitle, ReadingShowsTheChannelAndTheShareOfItsBlock) {
  Title a("viewer");
  detected(a);
  send(a, "SEL?");
  receive(a, ":SELECT:CH1 1;CH2 1;CH3 0;CH4 0\r");
  send(a, "DAT:SOU CH2");
  EXPECT_EQ(a.title(), "viewer" + kDash + "TDS2024");
  send(a, "CURV?");
  const struct {
    size_t total;
    const char* title;
  } steps[] = {
      {0, "reading CH2: 0%"},   {25, "reading CH2: 0%"},   {26, "reading CH2: 1%"},
      {930, "reading CH2: 36%"}, {931, "reading CH2: 37%"}, {1257, "reading CH2: 50%"},
      {2513, "reading CH2: 99%"},
  };
  size_t had = 0;
  for (const auto& s : steps) {
    receive_n(a, s.total - had);   // CRs: the block is counted, not scanned
    had = s.total;
    EXPECT_EQ(a.title(), "viewer" + kDash + s.title) << s.total << " bytes";
  }
  receive_n(a, 1);
  EXPECT_EQ(a.title(), "viewer" + kDash + "TDS2024");
  receive_n(a, 100);   // whatever comes after the block
  EXPECT_EQ(a.title(), "viewer" + kDash + "TDS2024");

  // The next channel of a full refresh, a line end of LF this time.
  send(a, "CH4?", "\n");
  receive(a, ":CH4:PROBE 1.0E1\r");
  send(a, "DAT:SOU CH4", "\n");
  send(a, "CURV?", "\n");
  receive_n(a, 1257);
  EXPECT_EQ(a.title(), "viewer" + kDash + "reading CH4: 50%");
  // A command before the block is complete: the block was cut short.
  send(a, "SEL?");
  EXPECT_EQ(a.title(), "viewer" + kDash + "TDS2024");
  // A break in the middle of a read.
  send(a, "CURV?");
  receive_n(a, 100);
  a.on_break(true);
  EXPECT_EQ(a.title(), "viewer" + kDash + "detecting the instrument...");
}

TEST(UiActivityTitle, OnlyAWaveformQueryForAChannelStartsAReading) {
  const std::vector<std::vector<std::string>> sequences = {
      {"CURV?"},                                   // no data source yet
      {"DAT:SOU CH5", "CURV?"},                    // no such channel
      {"DAT:SOU CH", "CURV?"},
      {"DAT:SOU CH12", "CURV?"},
      {"DAT:SOU CH2", "CURV?X"},
      {"DAT:SOU CH2", std::string(100, 'A') + "CURV?"},   // an overlong line
  };
  for (const auto& seq : sequences) {
    Title a;
    detected(a);
    for (const std::string& line : seq) send(a, line);
    receive_n(a, 500);
    EXPECT_EQ(a.title(), "tdsview" + kDash + "TDS2024") << seq.back();
  }
}

TEST(UiActivityTitle, SavedShowsTheFileUntilTheNextCommand) {
  Title a;
  detected(a);
  a.on_saved("/home/me/scope/20240517-140321-457.png");
  EXPECT_EQ(a.title(), "tdsview" + kDash + "saved 20240517-140321-457.png");
  receive_n(a, 3);
  EXPECT_EQ(a.title(), "tdsview" + kDash + "saved 20240517-140321-457.png");
  send(a, "SEL?");
  EXPECT_EQ(a.title(), "tdsview" + kDash + "TDS2024");
  a.on_saved("x.png");
  EXPECT_EQ(a.title(), "tdsview" + kDash + "saved x.png");
}

// A saved read shown again is named where the instrument would be, once found; what the
// program does still comes first; the name keeps to ASCII.
TEST(UiActivityTitle, AnOpenedReadIsNamedInPlaceOfTheInstrument) {
  Title a;
  a.a.set_shown("saved read 20261220-054144-226, read 2026-12-20 05:41:44.226");
  EXPECT_EQ(a.title(), "tdsview");
  detected(a);
  EXPECT_EQ(a.take_title(),
            "tdsview" + kDash + "saved read 20261220-054144-226, read 2026-12-20 05:41:44.226");
  send(a, "DAT:SOU CH1");
  send(a, "CURV?");
  receive(a, ":CURVE #42500");
  receive_n(a, 25);
  EXPECT_EQ(a.title(), "tdsview" + kDash + "reading CH1: 1%");
  receive_n(a, 2500 - 25 + 1);
  EXPECT_EQ(a.title(),
            "tdsview" + kDash + "saved read 20261220-054144-226, read 2026-12-20 05:41:44.226");
  a.a.set_shown("saved read Messung-\xc3\xbc.sr");
  EXPECT_TRUE(a.changed());
  EXPECT_EQ(a.title(), "tdsview" + kDash + "saved read Messung-??.sr");
}

TEST(UiActivityTitle, ChangedOnlyWhenTheTitleWouldReadDifferently) {
  Title a;
  EXPECT_TRUE(a.changed());
  EXPECT_EQ(a.take_title(), "tdsview");
  EXPECT_FALSE(a.changed());
  detected(a);
  EXPECT_TRUE(a.changed());
  a.take_title();
  send(a, "SEL?");
  receive(a, ":SELECT:CH1 1\r");
  send(a, "DAT:SOU CH1");
  EXPECT_FALSE(a.changed());   // still idle
  send(a, "CURV?");
  EXPECT_TRUE(a.changed());
  a.take_title();
  receive_n(a, 25);            // still 0%
  EXPECT_FALSE(a.changed());
  receive_n(a, 1);             // 1%
  EXPECT_TRUE(a.changed());
  EXPECT_EQ(a.take_title(), "tdsview" + kDash + "reading CH1: 1%");
  a.on_saved("a.png");
  a.take_title();
  a.on_saved("b.png");   // the same activity with another file
  EXPECT_TRUE(a.changed());
}

TEST(UiTitlePresenter, ShowsChangesAtMostOncePerInterval) {
  Title a;
  std::vector<std::string> shown;
  TitlePresenter p(a.a, [&](const std::string& t) { shown.push_back(t); },
                   std::chrono::milliseconds(100));
  const uint64_t ms = 1000000;
  p.update(5 * ms);
  ASSERT_EQ(shown, std::vector<std::string>{"tdsview"});
  p.update(500 * ms);   // nothing new
  EXPECT_EQ(shown.size(), 1u);

  detected(a);
  send(a, "DAT:SOU CH3");
  send(a, "CURV?");
  p.update(510 * ms);
  for (int step = 1; step <= 90; ++step) {   // a percent every 10 ms
    receive_n(a, 26);
    p.update((510 + uint64_t(step) * 10) * ms);
  }
  // 0.9 s of changes: one title at once, then one every 100 ms.
  EXPECT_EQ(shown.size(), 1u + 1u + 9u);
  EXPECT_EQ(shown[1], "tdsview" + kDash + "reading CH3: 0%");
  EXPECT_EQ(shown.back(), "tdsview" + kDash + "reading CH3: 93%");
  receive_n(a, 2514 - 90 * 26);
  p.update(1415 * ms);   // too soon after the last one
  EXPECT_EQ(shown.back(), "tdsview" + kDash + "reading CH3: 93%");
  p.update(1511 * ms);   // the last state always arrives
  EXPECT_EQ(shown.back(), "tdsview" + kDash + "TDS2024");
}

// What was wrong with the records comes with the file saved, until the next read begins.
TEST(UiActivityTitle, ShowsWhatTheSavedRecordsHaveWrong) {
  Title title;
  title.on_note("CH2 damaged: last byte 0x41 is not the terminator");
  title.on_note("CH3 incomplete: 900 of 2500 points");
  title.on_saved("/data/20261220-054144-226.png");
  EXPECT_EQ(title.title(), "tdsview" + kDash +
                               "saved 20261220-054144-226.png, CH2 damaged: last byte 0x41 is "
                               "not the terminator; CH3 incomplete: 900 of 2500 points");
  for (char c : std::string("DAT:SOU CH1\rCURV?\r")) title.on_sent(uint8_t(c));
  title.on_saved("/data/20261220-054150-001.png");
  EXPECT_EQ(title.title(), "tdsview" + kDash + "saved 20261220-054150-001.png");
}

// The tap between the UART and the line: the system's own traffic, through the UART's
// registers, reaches the title, and the line still gets every byte and break.
TEST(LineTap, TheTitleFollowsTheTrafficThroughTheUart) {
  testing_pc::VirtualPc pc;
  control::TrafficDecoder traffic;
  ActivityTitle title(traffic);
  serial::LineTap tap(pc.serial());
  tap.add_observer(&traffic);
  pc.use_serial_backend(tap);
  pc::Uart8250& uart = pc.uart();
  constexpr uint16_t kThr = 0, kLcr = 3, kLsr = 5;
  uart.write(kLcr, 0x83);   // divisor latch: 115200 / 6 = 19200 baud
  uart.write(0, 6);
  uart.write(1, 0);
  uart.write(kLcr, 0x03);
  uart.write(kLcr, 0x43);   // break on
  EXPECT_EQ(title.title(), "tdsview" + kDash + "detecting the instrument...");
  uart.write(kLcr, 0x03);
  ASSERT_EQ(pc.serial().breaks().size(), 2u);
  pc.serial().add(std::string("DCL\0\r", 5), 1000000);
  for (int i = 0; i < 100000 && title.title().find("TDS2024") == std::string::npos; ++i)
    if (uart.read(kLsr) & 1) uart.read(kThr);
  EXPECT_EQ(title.title(), "tdsview" + kDash + "TDS2024");

  for (char c : std::string("DAT:SOU CH3\rCURV?\r")) {
    for (int i = 0; i < 100000 && !(uart.read(kLsr) & 0x20); ++i) {
    }
    uart.write(kThr, uint8_t(c));
  }
  for (int i = 0; i < 100000 && title.title().find("reading") == std::string::npos; ++i)
    uart.read(kLsr);
  EXPECT_EQ(title.title(), "tdsview" + kDash + "reading CH3: 0%");
  EXPECT_EQ(pc.serial().sent_text(), "DAT:SOU CH3\rCURV?\r");
}

// The tap between the UART and the line passes on what the machine needs to know of the
// line to rest: when its characters will arrive, whether it can be waited on, and whether
// it keeps what a full FIFO cannot take (without that, a late program would lose bytes).
TEST(LineTap, PassesOnWhenTheLineWillHaveCharacters) {
  struct Line final : pc::SerialBackend {
    void configure(const pc::LineSettings&) override {}
    void set_break(bool, uint64_t) override {}
    void set_modem(bool, bool) override {}
    void transmit(uint8_t, uint64_t) override {}
    bool receive(uint64_t, pc::RxChar*) override { return false; }
    bool arrivals(uint64_t, uint64_t* next_ns, uint64_t* last_ns) override {
      *next_ns = 1234;
      *last_ns = 5678;
      return true;
    }
    bool can_wait() const override { return true; }
    bool holds_input() const override { return true; }
    void wait(uint64_t now_ns, uint64_t until_ns) override { waited = until_ns - now_ns; }
    uint64_t waited = 0;
  } line;
  serial::LineTap tap(line);
  uint64_t next = 0, last = 0;
  ASSERT_TRUE(tap.arrivals(0, &next, &last));
  EXPECT_EQ(next, 1234u);
  EXPECT_EQ(last, 5678u);
  EXPECT_TRUE(tap.can_wait());
  EXPECT_TRUE(tap.holds_input());
  tap.wait(100, 350);
  EXPECT_EQ(line.waited, 250u);
}

}  // namespace
