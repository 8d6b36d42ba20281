// The names that the strip and the window title give a saved read shown again: its stamp or
// its file's name, and the time it was read as its files say.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/opened_read_description.h"
#include "control/acquisition_info.h"

namespace {

formats::SavedChannel channel(const std::string& file, const std::string& read_at) {
  formats::SavedChannel c;
  c.file = file;
  if (!read_at.empty()) c.fields["read_at"] = read_at;
  return c;
}

TEST(HostOpenedRead, NamedByItsStampOrFileAndItsReadTime) {
  const struct {
    std::vector<formats::SavedChannel> read;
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

// The read's time and acquisition come from its files: the first file that gives the time,
// the acquisition fields as they stand (an empty one unknown), what the strip makes of them;
// a value that is none refuses the read, naming the file.
TEST(HostOpenedRead, TheTimeAndAcquisitionAreTheFilesOwn) {
  const auto with = [](std::map<std::string, std::string> fields) {
    formats::SavedChannel c = channel("20261220-054144-226-CH1.csv", "");
    c.fields = std::move(fields);
    return c;
  };
  const std::map<std::string, std::string> full = {
      {"read_at", "2026-12-20T05:41:44.226"}, {"acquire_mode", "peak detect"},
      {"acquisition", "held by the viewer"}, {"acquisition_count", "57"},
      {"point_format", "ENV"}};
  const struct {
    const char* name;
    std::vector<formats::SavedChannel> read;
    const char* read_at;   // "" for none
    const char* strip;
    bool pairs;
  } cases[] = {
      {"whole", {with(full)}, "20261220-054144-226", "held by the viewer, peak detect pairs, acquisition 57", true},
      {"time in the second file", {with({}), with(full)}, "20261220-054144-226", "", false},
      {"average without a hold", {with({{"acquire_mode", "average"}, {"average_count", "16"}})}, "",
       "average of 16", false},
      {"free running", {with({{"acquisition", "free running"}, {"acquisition_count", "3"}})}, "",
       "free running: channels may come from different triggers", false},
      {"older, without", {with({{"read_at", "2026-12-20T05:41:44.226"}})}, "20261220-054144-226", "",
       false},
  };
  for (const auto& c : cases) {
    const host::OpenedReadFacts facts = host::opened_read_facts(c.read);
    EXPECT_EQ(facts.read_at ? records::stamp_text(*facts.read_at) : "", c.read_at) << c.name;
    EXPECT_EQ(control::acquisition_text(facts.acquisition), c.strip) << c.name;
    EXPECT_EQ(facts.acquisition.pairs, c.pairs) << c.name;
  }
  for (const auto& [field, value] : std::vector<std::pair<std::string, std::string>>{
           {"read_at", "yesterday"}, {"acquisition_count", "-1"}, {"average_count", "16x"},
           {"point_format", "XY"}}) {
    try {
      host::opened_read_facts({with({{field, value}})});
      ADD_FAILURE() << field << " " << value << " taken";
    } catch (const formats::SavedReadError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("20261220-054144-226-CH1.csv: " + field + ": ", 0), 0u)
          << e.what();
    }
  }
}

}  // namespace
