// Echoes of bad words in error messages: control bytes and bytes that are not UTF-8 text
// escaped, the whole cut to about 200 characters.
#include <gtest/gtest.h>

#include <string>

#include "base/text.h"
#include "host/options.h"

namespace {

TEST(EchoText, EscapesWhatATerminalWouldActOnAndKeepsText) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"--bogus", "--bogus"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x1b[2J\x07", "\\x1b[2J\\x07"},   // a terminal's clear-screen and bell
      {"tab\tnew\nline\r", "tab\\x09new\\x0aline\\x0d"},
      {"back\\slash", "back\\\\slash"},
      {"\x7f", "\\x7f"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\x88", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\x88"},
      {"\xc2\x9b" "31m", "\\xc2\\x9b31m"},          // C1 control (CSI)
      {"\xff\xfe", "\\xff\\xfe"},                    // not UTF-8
      {"\xc3", "\\xc3"},                             // cut sequence
      {"\xc0\xaf", "\\xc0\\xaf"},                    // overlong '/'
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(base::echo_text(c.in), c.out) << c.out;
}

TEST(EchoText, CutsLongWordsAtAWholeCharacter) {
  EXPECT_EQ(base::echo_text(std::string(1000, 'a')), std::string(200, 'a') + "...");
  EXPECT_EQ(base::echo_text(std::string(200, 'a')), std::string(200, 'a'));
  // An escape is not split: 198 characters and one \x01 (4 cells) would pass 200.
  EXPECT_EQ(base::echo_text(std::string(198, 'a') + "\x01"), std::string(198, 'a') + "...");
  std::string euros;
  for (int i = 0; i < 300; ++i) euros += "\xe2\x82\xac";
  EXPECT_EQ(base::echo_text(euros), euros.substr(0, 600) + "...");
}

TEST(EchoText, TheCommandLineEchoesBadWordsCutAndEscaped) {
  const std::string huge = std::string(100000, 'x') + "\x1b";
  for (std::vector<std::string> args :
       {std::vector<std::string>{"tdsview", huge}, {"tdsview", "--" + huge},
        {"tdsview", "--scale", huge}, {"tdsview", "--keys", "5 " + huge}}) {
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    const host::ParsedCommandLine r = host::parse_options(int(argv.size()), argv.data(), nullptr);
    EXPECT_EQ(r.exit_code, 64);
    const std::string first = r.err.substr(0, r.err.find('\n'));
    EXPECT_LT(first.size(), 280u) << first.substr(0, 300);
    EXPECT_NE(first.find("xxx..."), std::string::npos) << first.substr(0, 300);
    EXPECT_EQ(first.find('\x1b'), std::string::npos);
  }
}

}  // namespace
