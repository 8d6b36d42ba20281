// Conversion of the instrument's reply values into the state's units, as tables: the forms
// the instrument sends, the longer mantissas of newer firmware, and replies that fit no form.
#include <gtest/gtest.h>

#include <string>

#include "scope/scope.h"

namespace {

template <typename T>
struct Row {
  const char* text;
  T value;
};

TEST(ReplyValues, VScaleIn10MicrovoltUnits) {
  const Row<uint32_t> rows[] = {
      {"5.0E-1", 50000}, {"2.0E-3", 200}, {"5.0E0", 500000}, {"1.0E1", 1000000},
      {"2.00E-2", 2000}, {"1.0E0", 100000},
      // more mantissa digits than two after the point
      {"2.000E-3", 200}, {"7.5002E-3", 750}, {"1.200E0", 120000},
      // below 1 mV per division: the value the text means, truncated
      {"5.0E-4", 50}, {"2.0E-5", 2}, {"5.0E-6", 0}, {"1.0E-30", 0},
      // no point, no exponent, nothing at all, out of range
      {"5E-1", 50000}, {"2", 200000}, {"", 0}, {"junk", 0}, {"-5.0E-1", 0},
      {"9.9E99", 4294967295u}, {"9.9E99999999999", 4294967295u},
      {"1.0E-99999999999", 0}, {"123456789012345678901234567890E0", 4294967295u},
  };
  for (const auto& r : rows) EXPECT_EQ(vscale_from_text(r.text), r.value) << r.text;
}

TEST(ReplyValues, GndPosiIn25thsOfADivision) {
  const Row<int16_t> rows[] = {
      {"0.0E0", 0}, {"-3.0E0", -75}, {"1.02E0", 25}, {"-4.4E-2", -1}, {"3.0E-2", 0},
      {"2.0E0", 50}, {"-1.2E0", -30}, {"4.0E-1", 10}, {"-2.56E0", -64},
      {"1.200E0", 30}, {"-2.5600E0", -64},
      // positions of ten divisions and more: scaled up, held to the int16 range
      {"1.0E1", 250}, {"-2.0E1", -500}, {"5.0E3", 32767}, {"-5.0E3", -32768},
      {"1.0E99999999", 32767}, {"3", 75}, {"", 0},
  };
  for (const auto& r : rows) EXPECT_EQ(gndposi_from_text(r.text), r.value) << r.text;
}

TEST(ReplyValues, ProbeAsTheNumberItMeansInBothForms) {
  const Row<uint16_t> rows[] = {
      {"10", 10}, {"1.0E1", 10}, {"1", 1}, {"1.0E0", 1}, {"100", 100}, {"1.0E2", 100},
      {"1000", 1000}, {"1.0E3", 1000}, {"1.0E9", 65535}, {"-1.0E1", 0}, {"x", 0},
  };
  for (const auto& r : rows) EXPECT_EQ(probe_from_text(r.text), r.value) << r.text;
}

TEST(ReplyValues, WordsToldByOneCharacter) {
  EXPECT_EQ(coupling_from_text("DC;BANDWIDTH OFF"), 0);
  EXPECT_EQ(coupling_from_text("AC\r"), 1);
  EXPECT_EQ(coupling_from_text("GND\r"), 2);
  EXPECT_EQ(coupling_from_text(""), 2);
  EXPECT_EQ(switch_from_text("OFF;INVERT OFF"), 0);
  EXPECT_EQ(switch_from_text("ON\r"), 1);
  EXPECT_EQ(switch_from_text("O"), 1);   // no second character: not read past the end
  EXPECT_EQ(switch_from_text(""), 1);
}

TEST(ReplyValues, TriggerSources) {
  const Row<uint16_t> rows[] = {
      {"CH1\r", 0}, {"CH2\r", 1}, {"CH3", 2}, {"CH4", 3}, {"EXT\r", 4}, {"EXT5\r", 5},
      {"LINE\r", 6}, {"E", 4}, {"EX", 4},
      // channels that do not exist, and anything else
      {"CH0", 7}, {"CH5", 7}, {"CH8", 7}, {"CH9", 7}, {"CH-1", 7}, {"CH99999999999", 7},
      {"C", 7}, {"CH", 7}, {"", 7}, {"AC LINE", 7}, {"ch1", 7},
  };
  for (const auto& r : rows) EXPECT_EQ(trig_ch_from_text(r.text), r.value) << r.text;
}

struct PointRow {
  const char* scale;
  const char* position;
  uint16_t point;
};

TEST(ReplyValues, TriggerPointFromTimeBaseAndPosition) {
  const PointRow rows[] = {
      // 0.5 ms per division, 2 us a point
      {"5.0E-4", "0.0E0\r", 1250}, {"5.0E-4", "1.0E-3\r", 750}, {"5.0E-4", "-1.0E-3\r", 1750},
      {"5.0E-4", "2.5E-3\r", 0}, {"5.0E-4", "2.6E-3\r", 9999}, {"5.0E-4", "-2.5E-3\r", 2500},
      {"5.0E-4", "-5.0E-3\r", 3750}, {"5.0E-4", "5.0E-2\r", 9999},
      {"5.0E-4", "-5.0E-2\r", 9999}, {"5.0E-4", "1.0E-6\r", 1250}, {"5.0E-4", "1.0E-7\r", 1250},
      {"2.5E-6", "1.0E-6\r", 1150}, {"1.0E-3", "-1.25E-3\r", 1562},
      {"2.5E-9", "5.0E-9\r", 750},
      // longer mantissas keep their meaning
      {"5.000E-4", "1.0000E-3\r", 750}, {"2.50E-6", "1.000E-6", 1150},
      {"1.0E-3", "-1.2500E-3\r", 1562},
      // a time base of 0 or garbage, huge exponents: no endless loop, no overflow
      {"0.0E0", "1.0E-3\r", 1250}, {"0.0E0", "-1.0E-3\r", 1250}, {"", "1.0E-3", 1250},
      {"5.0E-4", "1.0E99999\r", 9999}, {"5.0E-4", "-1.0E99999\r", 9999},
      {"5.0E-4", "1.0E-99999\r", 1250}, {"5.0E99999", "1.0E-3", 1250},
      {"5.0E-99999", "1.0E-3", 9999},
  };
  for (const auto& r : rows)
    EXPECT_EQ(trig_point_from(r.scale, r.position), r.point) << r.scale << " " << r.position;
}

TEST(ReplyValues, FindValueSkipsOneSeparatorAndStopsAtTheEnd) {
  const char* reply = ":CH1:PROBE 1.0E1;SCALE 5.0E-1;POSITION";
  EXPECT_STREQ(find_value(reply, "SCALE"), "5.0E-1;POSITION");
  EXPECT_STREQ(find_value(reply, "PROBE"), "1.0E1;SCALE 5.0E-1;POSITION");
  EXPECT_STREQ(find_value(reply, "POSITION"), "");   // at the very end
  EXPECT_EQ(find_value(reply, "COUPLING"), nullptr);
  EXPECT_EQ(find_value(reply, "scale"), nullptr);     // case-sensitive
}

TEST(ReplyValues, CopyValueTextCutsToTheBuffer) {
  char buf[10];
  copy_value_text(buf, sizeof buf, "-2.50E-6\r", '\0');
  EXPECT_STREQ(buf, "-2.50E-6\r");
  copy_value_text(buf, sizeof buf, "7.50002E-3\r", '\0');
  EXPECT_STREQ(buf, "7.50002E-");
  copy_value_text(buf, sizeof buf, "5.0E-4;POSITION", ';');
  EXPECT_STREQ(buf, "5.0E-4");
}

TEST(ReplyValues, ReplyIntReadsLikeTheStandardConversionWithinInt32) {
  EXPECT_EQ(reply_int(" 1;CH2 0"), 1);
  EXPECT_EQ(reply_int("-42x"), -42);
  EXPECT_EQ(reply_int("+7"), 7);
  EXPECT_EQ(reply_int("x1"), 0);
  EXPECT_EQ(reply_int("99999999999999999999"), INT32_MAX);
  EXPECT_EQ(reply_int("-99999999999999999999"), -INT32_MAX);
}

}  // namespace
