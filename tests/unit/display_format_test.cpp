// Readout texts and the trigger level in sample levels, checked as tables of the settings the
// instrument writes, odd and malformed texts among them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "display/readout_format.h"

namespace {

struct TextCase {
  const char* in;
  const char* want;
};

std::string time_div(const char* t) {
  char out[32];
  format_time_div(out, sizeof out, t);
  return out;
}
std::string trig_pos(const char* t) {
  char out[32];
  format_trig_pos(out, sizeof out, t);
  return out;
}
std::string trig_level(const char* t) {
  char out[32];
  format_trig_level(out, sizeof out, t);
  return out;
}
std::string mag_time_div(const char* t, uint16_t mode) {
  char out[32];
  format_mag_time_div(out, sizeof out, t, mode);
  return out;
}
std::string volts_div(uint16_t ch, uint32_t v) {
  char out[32];
  format_volts_div(out, sizeof out, ch, v);
  return out;
}

TEST(DisplayFormat, VoltsPerDivisionEveryRangeCutNotRounded) {
  struct Case {
    uint32_t v;
    const char* want;
  } cases[] = {
      {0, "CH1   -- V"},          {1, "CH1 0.01mV"},          {200, "CH1 2.00mV"},
      {999, "CH1 9.99mV"},        {1000, "CH1 10.0mV"},       {2000, "CH1 20.0mV"},
      {9999, "CH1 99.9mV"},       {10000, "CH1  100mV"},      {50000, "CH1  500mV"},
      {99999, "CH1  999mV"},      {100000, "CH1  1.00V"},     {250000, "CH1  2.50V"},
      {999999, "CH1  9.99V"},     {1000000, "CH1  10.0V"},    {9999999, "CH1  99.9V"},
      {10000000, "CH1   100V"},   {500000000, "CH1  5000V"},  {999999999, "CH1  9999V"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(volts_div(0, c.v), c.want) << c.v;
    EXPECT_EQ(strlen(c.want), 10u);
  }
  EXPECT_EQ(volts_div(3, 1000), "CH4 10.0mV");
  EXPECT_EQ(volts_div(1, 0), "CH2   -- V");
}

TEST(DisplayFormat, VoltsPerDivisionBeyondTheTablesStaysInItsBuffer) {
  // Numbers reach the format as 16-bit ints; the text may grow but never past the buffer.
  char out[11];
  std::memset(out, 'x', sizeof out);
  format_volts_div(out, sizeof out, 0, UINT32_MAX);
  EXPECT_EQ(strlen(out), 10u);
  format_volts_div(out, 4, 0, 1000);
  EXPECT_STREQ(out, "CH1");
  out[0] = 'x';
  format_volts_div(out, 1, 0, 1000);
  EXPECT_EQ(out[0], '\0');
}

TEST(DisplayFormat, TimePerDivisionEveryExponent) {
  const TextCase cases[] = {
      {"1.0E-9", "   1.0nS"}, {"2.5E-9", "   2.5nS"},  {"5.0E-9", "   5.0nS"},
      {"1.0E-8", "    10nS"}, {"2.5E-8", "    25nS"},  {"1.0E-7", "   100nS"},
      {"2.5E-7", "   250nS"}, {"1.0E-6", "   1.0uS"},  {"5.0E-6", "   5.0uS"},
      {"2.5E-5", "    25uS"}, {"5.0E-4", "   500uS"},  {"1.0E-3", "   1.0mS"},
      {"2.5E-3", "   2.5mS"}, {"1.0E-2", "    10mS"},  {"2.5E-1", "   250mS"},
      {"1.0E0", "    1.0S"},  {"5.0E0", "    5.0S"},   {"5.0E1", "     50S"},
      {"0.0E0", "    0.0S"},
      // Outside the table: the text itself.
      {"1.0E-10", "1.0E-10"}, {"1.0E2", "1.0E2"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(time_div(c.in), c.want) << c.in;
}

TEST(DisplayFormat, TriggerPositionEveryExponentBothSigns) {
  const TextCase cases[] = {
      {"1.2E-10", "   120pS"},  {"-1.2E-10", "  -120pS"}, {"2.5E-9", "  2.50nS"},
      {"-2.5E-9", " -2.50nS"},  {"2.5E-8", "  25.0nS"},   {"-2.5E-8", " -25.0nS"},
      {"2.5E-7", "   250nS"},   {"-2.5E-7", "  -250nS"},  {"2.5E-6", "  2.50uS"},
      {"-2.5E-6", " -2.50uS"},  {"-2.50E-6", " -2.50uS"}, {"1.25E-5", "  12.5uS"},
      {"-1.25E-5", " -12.5uS"}, {"1.0E-4", "   100uS"},   {"-1.0E-4", "  -100uS"},
      {"1.0E-3", "  1.00mS"},   {"-2.5E-3", " -2.50mS"},  {"5.0E-2", "  50.0mS"},
      {"-5.0E-2", " -50.0mS"},  {"2.5E-1", "   250mS"},   {"-2.5E-1", "  -250mS"},
      {"1.5E0", "   1.50S"},    {"-1.5E0", "  -1.50S"},   {"2.5E1", "   25.0S"},
      {"-2.5E1", "  -25.0S"},   {"2.5E2", "    250S"},    {"-2.5E2", "   -250S"},
      {"0.0E0", "      0S"},    {"0.0E0\r", "      0S"},  {"-0.0E0", "      0S"},
      {"0.0E-3", "     0mS"},
      // Outside the table: the text without its decimal point, CR included.
      {"5.0E-12", "50E-12"},    {"1.0E3\r", "10E3\r"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(trig_pos(c.in), c.want) << c.in;
}

TEST(DisplayFormat, TriggerLevelEveryExponentBothSigns) {
  const TextCase cases[] = {
      {"1.5E-6", "15E-6"},    // e = -8: outside, shown without the point
      {"1.5E-5", " 15.0uV"},  {"-1.5E-5", "-15.0uV"}, {"1.0E-4", "  100uV"},
      {"-1.0E-4", " -100uV"}, {"1.5E-3", " 1.50mV"},  {"-1.5E-3", "-1.50mV"},
      {"1.5E-2", " 15.0mV"},  {"-3.2E-2", "-32.0mV"}, {"1.5E-1", "  150mV"},
      {"-1.5E-1", " -150mV"}, {"1.20E0", "  1.20V"},  {"-1.2E0", " -1.20V"},
      {"2.5E1", "  25.0V"},   {"-2.5E1", " -25.0V"},  {"2.5E2", "   250V"},
      {"-2.5E2", "  -250V"},  {"0.0E0", "     0V"},   {"2.0E-1\r", "  200mV"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(trig_level(c.in), c.want) << c.in;
}

TEST(DisplayFormat, MagnifiedTimePerDivisionAtEachStep) {
  struct Case {
    const char* in;
    const char* want[4];   // x1, x2.5, x5, x10
  } cases[] = {
      {"2.5E-3", {" 2.5mS", "1000uS", " 500uS", " 250uS"}},
      {"5.0E-4", {" 500uS", " 200uS", " 100uS", "  50uS"}},
      {"1.0E-3", {" 1.0mS", " 400uS", " 200uS", " 100uS"}},
      {"1.0E0", {"  1.0S", " 400mS", " 200mS", " 100mS"}},
      {"5.0E1", {"   50S", " 20.0S", " 10.0S", "  5.0S"}},
      {"2.5E-8", {"  25nS", "10.0nS", " 5.0nS", " 2.5nS"}},
      {"5.0E-9", {" 5.0nS", "5.0E-9", "5.0E-9", "5.0E-9"}},
      {"0.0E0", {"  0.0S", "   0mS", "   0mS", "   0mS"}},
  };
  for (const Case& c : cases)
    for (uint16_t mode = 0; mode < 4; ++mode)
      EXPECT_EQ(mag_time_div(c.in, mode), c.want[mode]) << c.in << " x" << mode;
  EXPECT_EQ(mag_time_div("2.5E-3", 4), "2.5E-3");
}

TEST(DisplayFormat, ExtraMantissaDigitsAreCutWithTheExponentKept) {
  EXPECT_EQ(trig_level("1.200E0"), trig_level("1.20E0"));
  EXPECT_EQ(trig_level("1.200E0"), "  1.20V");
  EXPECT_EQ(time_div("7.5002E-3"), "   7.5mS");
  EXPECT_EQ(trig_level("7.5002E-3"), " 7.50mV");
  EXPECT_EQ(trig_pos("-2.500E-6"), " -2.50uS");
  EXPECT_EQ(mag_time_div("7.5002E-3", 3), " 750uS");
  // More digits before the point than one keep the value too.
  EXPECT_EQ(trig_pos("12.5E-3"), "  12.5mS");
  // Other leading-zero forms read as their true values.
  EXPECT_EQ(trig_level("0.05E0"), " 50.0mV");
  EXPECT_EQ(trig_pos("0.50E-3"), "   500uS");
}

// 0.d is read as the two digits d0 one place up, as the digit arithmetic of d.d takes it; a
// negative one that would lose its sign that way takes three digits.
TEST(DisplayFormat, LeadingZeroMantissaReadsAsTwoDigits) {
  EXPECT_EQ(time_div("0.5E-3"), "   0.5mS");
  EXPECT_EQ(mag_time_div("0.5E-3", 0), " 0.5mS");
  EXPECT_EQ(mag_time_div("0.5E-3", 3), "  50uS");
  EXPECT_EQ(trig_pos("0.5E-3"), "  0.50mS");
  EXPECT_EQ(trig_pos("0.5E-2\r"), "   5.0mS");
  EXPECT_EQ(trig_level("0.5E0"), "  0.50V");
  EXPECT_EQ(trig_level("-0.5E-1"), "  -50mV");
  EXPECT_EQ(trig_pos("-0.5E0"), "  -500mS");
  EXPECT_EQ(trig_level("-0.5E0"), " -500mV");
}

TEST(DisplayFormat, UnreadableTextsAndHugeExponentsAreShownAsStored) {
  const char* texts[] = {"",       "E",      "-",         "1.5E",
                         "1.5E-",  "123456789", "1.0X3",   "\r",    "E99999",
                         "1.0E99999", "-1.0E-99999", "abcdefghi", "1..0E0", "1.0e0"};
  for (const char* t : texts) {
    std::string stored(t, strnlen(t, kSettingTextMax));
    std::string no_point = stored;
    size_t p = no_point.find('.');
    if (p != std::string::npos) no_point.erase(p, 1);
    EXPECT_EQ(time_div(t), stored) << t;
    EXPECT_EQ(mag_time_div(t, 2), stored) << t;
    EXPECT_EQ(trig_pos(t), no_point) << t;
    EXPECT_EQ(trig_level(t), no_point) << t;
  }
  // Numbers without the point or the exponent read as the numbers they show.
  EXPECT_EQ(time_div("5E-3"), "   5.0mS");
  EXPECT_EQ(time_div("0.0005\r"), "   500uS");
  EXPECT_EQ(trig_pos("1.5"), "   1.50S");
  EXPECT_EQ(trig_level(".5E0"), "  500mV");
  EXPECT_EQ(trig_level("2E-1\r"), "  200mV");
  // A negative time base cannot be split into digits; it stays as written.
  EXPECT_EQ(time_div("-2.5E-3"), "-2.5E-3");
}

TEST(DisplayFormat, NoTextIsReadPastNineCharactersOrWrittenPastTheBuffer) {
  // Ten characters and no zero byte: only the first nine may be read.
  const char unterminated[10] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0'};
  char out[16];
  format_time_div(out, sizeof out, unterminated);
  EXPECT_STREQ(out, "123456789");
  format_trig_pos(out, sizeof out, unterminated);
  EXPECT_STREQ(out, "123456789");
  EXPECT_FALSE(trig_level_offset(unterminated, 100000).marker);

  // Small buffers: cut, terminated, nothing beyond.
  char small[5];
  std::memset(small, 'x', sizeof small);
  format_trig_pos(small, 4, "-2.50E-6");
  EXPECT_STREQ(small, " -2");
  EXPECT_EQ(small[4], 'x');
  format_trig_level(small, 4, "12345678\r");
  EXPECT_STREQ(small, "123");
  format_mag_time_div(small, 4, "2.5E-3", 1);
  EXPECT_STREQ(small, "100");
  format_time_div(small, 0, "2.5E-3");
  EXPECT_EQ(small[0], '1');
  format_trig_level(out, sizeof out, nullptr);
  EXPECT_STREQ(out, "");
}

TEST(DisplayFormat, ParsedValueHasThreeDigitsAndTheExponentOfItsLastDigit) {
  struct Case {
    const char* in;
    bool ok;
    int16_t digits, exp;
  } cases[] = {
      {"1.20E-1", true, 120, -3},  {"1.2E-1", true, 120, -3},   {"-4.0E-2", true, -400, -4},
      {"0.0E0", true, 0, -2},      {"0.0E-3\r", true, 0, -5},   {"7.5002E-3", true, 750, -5},
      {" +2.5E+3", true, 250, 1},  {"12.34E0", true, 123, -1},  {"0.05E0", true, 500, -4},
      {"0.5E-3", true, 50, -5},    {"-0.5E0\r", true, -50, -2}, {"0.50E-3", true, 500, -6},
      {"1.0E99999", true, 100, 9997}, {"1.0E-99999", true, 100, -10001},
      // Without the point or the exponent, as some instruments write numbers.
      {"1E0", true, 100, -2},      {"1.0", true, 100, -2},      {"5E-4", true, 500, -6},
      {"0.0005\r", true, 500, -6}, {"-0.2", true, -200, -3},    {"0.005E0", true, 500, -5},
      {"-", false, 0, 0},          {".E1", false, 0, 0},        {"1E", false, 0, 0},
      {"1.0X3", false, 0, 0},      {"1..0E0", false, 0, 0},
  };
  for (const Case& c : cases) {
    SciValue v{-1, -1};
    EXPECT_EQ(parse_sci_value(c.in, &v), c.ok) << c.in;
    if (c.ok) {
      EXPECT_EQ(v.digits, c.digits) << c.in;
      EXPECT_EQ(v.exp, c.exp) << c.in;
    } else {
      EXPECT_EQ(v.digits, -1) << c.in;
    }
  }
}

TEST(DisplayFormat, TriggerLevelInSampleLevels) {
  struct Case {
    const char* level;
    uint32_t vscale;
    bool marker;
    int16_t levels;
  } cases[] = {
      {"1.20E-1\r", 100000, true, 3},   // 120 mV at 1 V/div: 3 levels
      {"1.40E-1", 100000, true, 3},     // 3.5 levels, truncated
      {"-4.0E-2", 2000, true, -50},     // two divisions below ground at 20 mV/div
      {"1.00E0", 50000, true, 50},
      {"0.0E0", 100000, true, 0},
      {"0.0E0", 25, true, 0},
      {"2.0E-1", 1000, true, 500},      // 200 mV at 10 mV/div: 20 divisions up
      {"-2.0E-1", 1000, true, -500},
      {"1.0E-3", 200, true, 12},        // 1 mV at 2 mV/div: half a division
      {"2.0E-4", 100000, false, 0},     // under 1 mV
      {"9.9E-4", 200, false, 0},
      {"1.200E0", 100000, true, 30},    // extra digits cut, as 1.20E0
      {"7.5002E-3", 1000, true, 18},    // 7.50 mV at 10 mV/div = 18.75
      {"0.5E0", 75, true, 16000},       // 0.5 V as 50 x 10^-2 at 0.75 mV/div: 50 / 3 = 16
      {"5.0E0", 500000000, true, 0},    // 5 V at 5000 V/div
      {"1.0E2", 4294967295u, true, 0},
      // Scales under 25 have no volts per level to divide by.
      {"1.0E-1", 24, false, 0},
      {"1.0E-1", 0, false, 0},
      // Texts without a point or an E, as some instruments write numbers.
      {"1E-1", 100000, true, 2},
      {"0.1", 100000, true, 2},
      {"", 100000, false, 0},
      {"-", 100000, false, 0},
      {"123456789", 100000, false, 0},
  };
  for (const Case& c : cases) {
    LevelOffset r = trig_level_offset(c.level, c.vscale);
    EXPECT_EQ(r.marker, c.marker) << c.level << " " << c.vscale;
    if (c.marker) {
      EXPECT_EQ(r.levels, c.levels) << c.level << " " << c.vscale;
    }
  }
}

TEST(DisplayFormat, HugeTriggerLevelsSaturateInsteadOfOverflowing) {
  struct Case {
    const char* level;
    uint32_t vscale;
    int16_t levels;
  } cases[] = {
      {"1.0E99999", 25, INT16_MAX},   {"-1.0E99999", 25, INT16_MIN},
      {"9.99E9", 25, INT16_MAX},      {"-9.99E9", 25, INT16_MIN},
      {"1.0E3", 200, INT16_MAX},      {"-5.0E4", 100000, INT16_MIN},
      {"9.99E2", 25, INT16_MAX},
  };
  for (const Case& c : cases) {
    LevelOffset r = trig_level_offset(c.level, c.vscale);
    EXPECT_TRUE(r.marker) << c.level;
    EXPECT_EQ(r.levels, c.levels) << c.level;
  }
  // A tiny exponent is simply under 1 mV.
  EXPECT_FALSE(trig_level_offset("1.0E-99999", 25).marker);
}

}  // namespace

namespace {

// Texts of every kind the instrument could leave in a setting: digits, points, signs, E,
// blanks, CR and stray bytes, up to ten characters with or without a zero byte.
TEST(DisplayFormat, SweepOfArbitraryTextsStaysInsideEveryBuffer) {
  static const char kAlphabet[] = "0123456789.E-+ \rXe\x80\xff";
  uint32_t seed = 2024;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int i = 0; i < 20000; ++i) {
    // A heap block of exactly ten bytes, so that reading an eleventh is caught.
    std::unique_ptr<char[]> text(new char[10]);
    const size_t len = next() % 11;
    for (size_t k = 0; k < 10; ++k) text[k] = kAlphabet[next() % (sizeof kAlphabet - 1)];
    if (len < 10) text[len] = '\0';
    const std::string shown(text.get(), strnlen(text.get(), kSettingTextMax));

    for (size_t n : {size_t{1}, size_t{5}, size_t{8}, size_t{16}}) {
      std::unique_ptr<char[]> out(new char[n]);
      format_time_div(out.get(), n, text.get());
      EXPECT_LT(strlen(out.get()), n);
      format_trig_pos(out.get(), n, text.get());
      EXPECT_LT(strlen(out.get()), n);
      format_trig_level(out.get(), n, text.get());
      EXPECT_LT(strlen(out.get()), n);
      format_mag_time_div(out.get(), n, text.get(), static_cast<uint16_t>(next() % 5));
      EXPECT_LT(strlen(out.get()), n);
    }
    // In a roomy buffer each readout is either its fixed width or the text as stored.
    char out[32];
    format_time_div(out, sizeof out, text.get());
    EXPECT_TRUE(strlen(out) == 8 || out == shown) << shown;
    format_trig_pos(out, sizeof out, text.get());
    EXPECT_TRUE(strlen(out) == 8 || strlen(out) + 1 >= shown.size()) << shown;
    format_trig_level(out, sizeof out, text.get());
    EXPECT_TRUE(strlen(out) == 7 || strlen(out) + 1 >= shown.size()) << shown;
    for (uint32_t vscale : {0u, 24u, 25u, 200u, 100000u, 4294967295u})
      (void)trig_level_offset(text.get(), vscale);
  }
}

}  // namespace
