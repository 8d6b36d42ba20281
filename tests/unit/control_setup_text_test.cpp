// A setup text from outside, taken apart before anything of it goes to the instrument: the
// instrument's setup commands pass, in long or short form and in the path of the part
// before; anything else refuses the whole text. And what a restore read back has otherwise.
#include <gtest/gtest.h>

#include <string>

#include "control/setup_keeper.h"
#include "control/setup_text.h"

namespace {

using control::SetupText;

const char* const kSetup =
    ":ACQUIRE:STOPAFTER RUNSTOP;STATE 1;MODE SAMPLE;NUMAVG 16;:HEADER 1;:VERBOSE 1;"
    ":DATA:ENCDG RIBINARY;SOURCE CH1;START 1;STOP 2500;WIDTH 1;"
    ":CH1:PROBE 1.0E1;SCALE 5.0E-1;POSITION -2.0E0;COUPLING DC;BANDWIDTH OFF;INVERT OFF;"
    ":HORIZONTAL:MAIN:SCALE 5.0E-4;POSITION 0.0E0;"
    ":TRIGGER:MAIN:MODE AUTO;TYPE EDGE;LEVEL 2.0E-1;EDGE:SOURCE CH1;COUPLING DC;SLOPE RISE;"
    ":SELECT:CH1 1;CH2 0;:MATH:DEFINE \"CH1-CH2\"";

TEST(ControlSetupText, TheInstrumentsSetupPassesAndARestoreSendsItsSettingsAlone) {
  SetupText s;
  std::string why;
  ASSERT_TRUE(SetupText::parse(kSetup, &s, &why)) << why;
  ASSERT_NE(s.find("TRIGGER:MAIN:EDGE:SLOPE"), nullptr) << "a part in the path of the one before";
  EXPECT_EQ(s.find("TRIGGER:MAIN:EDGE:SLOPE")->value, "RISE");
  EXPECT_TRUE(s.find("ACQUIRE:STATE")->kept);
  std::string sent;
  for (const std::string& line : s.lines()) {
    EXPECT_LE(line.size(), control::kSetupLineChars);
    sent += line + "\n";
  }
  EXPECT_NE(sent.find(":CH1:SCALE 5.0E-1"), std::string::npos) << sent;
  EXPECT_NE(sent.find(":MATH:DEFINE \"CH1-CH2\""), std::string::npos) << sent;
  // The viewer's own settings stay as its reads need them.
  for (const char* kept : {"HEADER", "VERBOSE", "DATA:", "ACQUIRE:STATE"})
    EXPECT_EQ(sent.find(kept), std::string::npos) << kept << " in\n" << sent;

  // Short keywords, several lines, lower case: the same settings.
  SetupText brief;
  ASSERT_TRUE(SetupText::parse(":acq:mod ave;numav 64\r\n:CH1:SCA 5.0E-1;POS -2\n\n", &brief, &why))
      << why;
  EXPECT_EQ(brief.find("ACQUIRE:NUMAVG")->value, "64");
  EXPECT_EQ(brief.find("CH1:POSITION")->value, "-2");
}

TEST(ControlSetupText, AnythingButTheInstrumentsSetupRefusesTheWholeText) {
  struct Case {
    std::string text;
    const char* reason;
  } cases[] = {
      {":CH1:SCALE 1.0;:CH1:SCALE?", "a query"},
      {":CH1:SCALE 1.0;*RST", "a common command"},
      {"*CAL?", "a query"},
      {":CH1:SCALE 1.0;:FACTORY", "not one of the instrument's setup commands"},
      {":CH1:SCALE 1.0;:AUTOSET EXECUTE", "not one of the instrument's setup commands"},
      {":CH1:SCALE 1.0;:SAVE:SETUP 1", "not one of the instrument's setup commands"},
      {":CH1:SCALE 1.0;:FILESYSTEM:DELETE \"A.SET\"", "not one of the instrument's setup commands"},
      {":TRIGGER FORCE", "not one of the instrument's setup commands"},
      {":CH5:SCALE 1.0", "not one of the instrument's setup commands"},
      {":CH1:SCALE #41234", "not a setting's value"},
      {":CH1:SCALE 1.0;VOLTS", "no value"},
      {":CH1:SCALE 1.0\x1b[2J", "a character no setup has (0x1B)"},
      {":MATH:DEFINE \"CH1;*RST", "a quote left open"},
      {"time_s,CH1\n0,1\n", "line 1: time_s,CH1: not a command header"},
      {":HEADER 1;:VERBOSE 1", "no setting of the instrument in it"},
      {"", "no setting of the instrument in it"},
      {":CH1:SCALE " + std::string(300, '1'), "a part longer than 256 characters"},
      {std::string(control::kMaxSetupBytes + 1, ' '), "longer than 16384 bytes"},
  };
  for (const Case& c : cases) {
    SetupText s;
    std::string why;
    EXPECT_FALSE(SetupText::parse(c.text, &s, &why)) << c.text;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.text << ": " << why;
  }
}

TEST(ControlSetupText, DifferencesNameEachSettingTheInstrumentHasOtherwise) {
  SetupText asked, taken;
  std::string why;
  ASSERT_TRUE(SetupText::parse(":ACQ:MODE AVE;NUMAVG 64;:CH1:SCALE 5E-1;INVERT ON;:CH2:YUNIT V;"
                               ":DATA:WIDTH 2",
                               &asked, &why));
  ASSERT_TRUE(SetupText::parse(":ACQUIRE:MODE AVERAGE;NUMAVG 16;:CH1:SCALE 5.0E-1;INVERT 1;"
                               ":DATA:WIDTH 1",
                               &taken, &why));
  EXPECT_EQ(control::setup_differences(asked, taken),
            (std::vector<std::string>{"ACQUIRE:NUMAVG 64: the instrument has 16",
                                      "CH2:YUNIT V: not in the instrument's setup"}));
  EXPECT_TRUE(control::setup_differences(taken, taken).empty());
}

TEST(ControlSetupText, TheEventAnswerSaysEachError) {
  control::EventAnswer a;
  ASSERT_TRUE(control::parse_event_answer("16;:ALLEV 222,\"Data out of range\",113,\"Undefined header\"", &a));
  EXPECT_EQ(a.status, 16u);
  EXPECT_EQ(a.events, (std::vector<std::string>{"222 Data out of range", "113 Undefined header"}));
  ASSERT_TRUE(control::parse_event_answer("0;0,\"No events to report - queue empty\"", &a));
  EXPECT_TRUE(a.events.empty());
  for (const char* bad : {"", "16", "x;:ALLEV 1,\"a\"", "0;:ALLEV 222,Data", "0;:ALLEV 222,\"open"})
    EXPECT_FALSE(control::parse_event_answer(bad, &a)) << bad;
}

}  // namespace
