// The names that the strip and the window title give a saved read shown again: its stamp or
// its file's name, and the time it was read as its files say.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/opened_read.h"

namespace {

sim::SavedChannel channel(const std::string& file, const std::string& read_at) {
  sim::SavedChannel c;
  c.file = file;
  if (!read_at.empty()) c.fields["read_at"] = read_at;
  return c;
}

TEST(HostOpenedRead, NamedByItsStampOrFileAndItsReadTime) {
  const struct {
    std::vector<sim::SavedChannel> read;
    const char* strip;
    const char* title;
  } cases[] = {
      {{channel("/data/scope/20261220-054144-226-CH2.csv", "2026-12-20T05:41:44.226"),
        channel("/data/scope/20261220-054144-226-CH4.csv", "2026-12-20T05:41:44.226")},
       "saved read 20261220-054144-226",
       "saved read 20261220-054144-226, read 2026-12-20 05:41:44.226"},
      // A read time only in a later channel's file still names the read.
      {{channel("20261220-054144-226-CH1.csv", ""),
        channel("20261220-054144-226-CH3.csv", "2026-12-20T05:41:44.226")},
       "saved read 20261220-054144-226",
       "saved read 20261220-054144-226, read 2026-12-20 05:41:44.226"},
      // The read's CSV file and its session file carry the stamp as well.
      {{channel("/data/20261220-054144-226.csv", "2026-12-20T05:41:44.226"),
        channel("/data/20261220-054144-226.csv", "2026-12-20T05:41:44.226")},
       "saved read 20261220-054144-226",
       "saved read 20261220-054144-226, read 2026-12-20 05:41:44.226"},
      {{channel("20261220-054144-226.sr", "2026-12-20T05:41:44.226")},
       "saved read 20261220-054144-226",
       "saved read 20261220-054144-226, read 2026-12-20 05:41:44.226"},
      // A file of another name: the strip adds the time that no stamp tells.
      {{channel("/data/bench run.csv", "2026-12-20T05:41:44.226")},
       "saved read bench run.csv, 2026-12-20 05:41:44.226",
       "saved read bench run.csv, read 2026-12-20 05:41:44.226"},
      // Files that never said when: no time is made up.
      {{channel("/data/20261220-054144-226-CH1.csv", "")},
       "saved read 20261220-054144-226",
       "saved read 20261220-054144-226"},
  };
  for (const auto& c : cases) {
    const host::OpenedReadName n = host::opened_read_name(c.read);
    EXPECT_EQ(host::strip_label(n), c.strip) << c.read.front().file;
    EXPECT_EQ(host::title_label(n), c.title) << c.read.front().file;
  }
}

}  // namespace
