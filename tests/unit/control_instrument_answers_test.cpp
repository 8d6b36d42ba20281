// The instrument's answers to the host's identity, lock and measurement queries, taken
// apart as the family's models give them, and anything else refused.
#include <gtest/gtest.h>

#include <string>

#include "control/front_panel_lock.h"
#include "control/instrument_identity.h"
#include "control/instrument_measurement.h"

namespace {

TEST(InstrumentAnswers, IdentityInTheFamilysForms) {
  struct Case {
    const char* answer;
    const char* model;
    const char* serial;
    const char* firmware;
  } cases[] = {
      {"TEKTRONIX,TDS 2024,0,CF:91.1CT FV:v4.12 TDS2CM:CMV:v1.04", "TDS 2024", "0",
       "CF:91.1CT FV:v4.12 TDS2CM:CMV:v1.04"},
      {"TEKTRONIX,TDS 2022,CF:91.1CT TDS2MEM:FV:v6.00", "TDS 2022", "", "CF:91.1CT TDS2MEM:FV:v6.00"},
      {"TEKTRONIX, TDS 2014B,C012345, CF:91.1CT FV:v22.11", "TDS 2014B", "C012345",
       "CF:91.1CT FV:v22.11"},
      {"TEKTRONIX/TDS 2024C,C010203,CF:91.1CT FV:v24.26", "TDS 2024C", "C010203", "CF:91.1CT FV:v24.26"},
      {":*IDN TEKTRONIX,TDS 210,0,CF:91.1CT FV:v1.00 TDS2CM:CMV:v1.00", "TDS 210", "0",
       "CF:91.1CT FV:v1.00 TDS2CM:CMV:v1.00"},
  };
  for (const Case& c : cases) {
    records::InstrumentIdentity id;
    ASSERT_TRUE(control::parse_identity(c.answer, &id)) << c.answer;
    EXPECT_EQ(id.model, c.model) << c.answer;
    EXPECT_EQ(id.serial, c.serial) << c.answer;
    EXPECT_EQ(id.firmware, c.firmware) << c.answer;
  }
  for (const char* odd : {"", "1", ":ACQUIRE:STATE 1", "TEKTRONIX,,0,FV", "TEKTRONIX,TDS 2024",
                          "TEKTRONIX,TDS\x01 2024,0,FV:v1", "TEKTRONIX,TDS 2024,0,"}) {
    records::InstrumentIdentity id;
    EXPECT_FALSE(control::parse_identity(odd, &id)) << odd;
  }
  EXPECT_EQ(control::shown_answer(std::string("A\x01") + std::string(70, 'x'), 10), "A?xxxxxxxx...");
}

TEST(InstrumentAnswers, TheStripAndTheNotesNameTheInstrument) {
  const records::InstrumentIdentity four{"TDS 2024", "0", "CF:91.1CT FV:v4.12 TDS2CM:CMV:v1.04"};
  EXPECT_EQ(control::identity_text(four), "TDS 2024, serial 0, CF:91.1CT FV:v4.12 TDS2CM:CMV:v1.04");
  EXPECT_EQ(control::strip_identity(four), "TDS 2024 s/n 0 FV:v4.12");
  EXPECT_EQ(control::two_channel_note(four), "");
  const records::InstrumentIdentity two{"TDS 1012B", "C1", "CF:91.1CT FV:v22.11"};
  EXPECT_EQ(control::two_channel_note(two).rfind("TDS 1012B has two channels", 0), 0u);
  EXPECT_EQ(control::identity_text({}), "instrument unknown");
  EXPECT_EQ(records::model_text({}), "unknown");
  // Files written before the instrument was asked said "TDS2024" whatever sent them.
  EXPECT_FALSE(records::identity_from_fields("TDS2024", "", "").known());
  EXPECT_EQ(records::identity_from_fields("TDS 2002", "0", "FV:v1").model, "TDS 2002");
}

TEST(InstrumentAnswers, TheLockAndTheMeasurementValue) {
  bool known = false;
  EXPECT_TRUE(control::parse_lock_answer(":LOCK ALL\r", &known));
  EXPECT_TRUE(known);
  EXPECT_FALSE(control::parse_lock_answer("NONE", &known));
  EXPECT_TRUE(known);
  control::parse_lock_answer(":ACQUIRE:STATE 1", &known);
  EXPECT_FALSE(known);

  double v = 0;
  bool none = true;
  ASSERT_TRUE(control::parse_measurement_value(":MEASUREMENT:IMMED:VALUE 1.0E3", &v, &none));
  EXPECT_DOUBLE_EQ(v, 1000.0);
  EXPECT_FALSE(none);
  ASSERT_TRUE(control::parse_measurement_value("9.9E37", &v, &none));
  EXPECT_TRUE(none);
  for (const char* odd : {"", ":ACQUIRE:NUMACQ 5", "1.0E3x", ":MEASUREMENT:IMMED:VALUE nan"})
    EXPECT_FALSE(control::parse_measurement_value(odd, &v, &none)) << odd;
}

TEST(InstrumentAnswers, TheMarginIsTheInstrumentsResolution) {
  // Two levels of 1/25 division at 1 V/div and 1 % of the value; two sample intervals of
  // 2 us and 1 %; a frequency from its period.
  EXPECT_NEAR(*control::agreement_margin("vpp_v", 1.6, 1.0, 2e-6), 0.08 + 0.016, 1e-12);
  EXPECT_NEAR(*control::agreement_margin("period_s", 1e-3, 1.0, 2e-6), 4e-6 + 1e-5, 1e-15);
  EXPECT_NEAR(*control::agreement_margin("frequency_hz", 1000, 1.0, 2e-6), 1000 * (0.004 + 0.01), 1e-9);
  EXPECT_FALSE(control::agreement_margin("vpp_v", 1.6, std::nullopt, 2e-6));
  EXPECT_FALSE(control::agreement_margin("overshoot_pct", 5, 1.0, 2e-6));
  EXPECT_EQ(control::immediate_type("overshoot_pct"), nullptr);
  EXPECT_EQ(control::immediate_measurement(control::immediate_type("vpp_v"), 1),
            "MEASU:IMM:SOU CH2;TYP PK2;VAL?");
}

}  // namespace
