// The logger's line names the files a save wrote, and only those.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/read_log.h"

namespace {

TEST(ReadLogLine, NamesTheFilesTheSaveWrote) {
  const std::string s = "d/20270103-052212-272";
  struct Case {
    const char* formats;
    std::string png;
    std::vector<std::string> written;
    std::string saved;
  } cases[] = {
      {"channels and screen", s + ".png", {s + "-CH1.csv", s + "-CH3.csv", s + ".png"},
       s + "-CH1.csv " + s + "-CH3.csv " + s + ".png"},
      {"screen alone", s + ".png", {s + ".png"}, s + ".png"},
      {"channels alone", s + "-CH1.csv", {s + "-CH1.csv", s + "-CH3.csv"},
       s + "-CH1.csv " + s + "-CH3.csv"},
      {"not told", s + ".png", {}, s + "-CH1.csv " + s + "-CH3.csv " + s + ".png"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::read_log_line("T", 2, 0b0101, true, c.png, c.written, "", {}),
              "T read 2: CH1 CH3, saved " + c.saved)
        << c.formats;
  }
}

}  // namespace
