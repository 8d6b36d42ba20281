// What tdssim sent (its --log) against what the viewer saved (--save): every saved record
// must be the block sent, bit for bit, in the order sent.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/record_csv.h"
#include "support/sent_log.h"

namespace testing_records {

// Compares the channels' CSV files in `saved` (in name order) with the blocks sent, one failure per
// record that differs; returns how many differ, or -1 when the files are not the blocks.
inline int records_differing(const std::string& saved, const std::vector<SentBlock>& sent) {
  std::vector<std::string> csv_files;
  for (const std::string& name : sorted_names(saved))
    if (name.size() > 8 && name.compare(name.size() - 8, 3, "-CH") == 0 &&
        name.compare(name.size() - 4, 4, ".csv") == 0)
      csv_files.push_back(name);   // the channels' own files, not the read's
  EXPECT_EQ(csv_files.size(), sent.size());
  if (csv_files.size() != sent.size()) return -1;
  int wrong_records = 0;
  for (size_t k = 0; k < sent.size(); ++k) {
    const std::string& name = csv_files[k];
    const std::string suffix = "-CH" + std::to_string(sent[k].channel) + ".csv";
    EXPECT_EQ(name.compare(name.size() - suffix.size(), suffix.size(), suffix), 0)
        << name << " is not block " << k << " (CH" << sent[k].channel << ")";
    const RecordCsv csv = parse_record_csv(read_text_file(saved + "/" + name));
    EXPECT_EQ(csv.rows.size(), sent[k].samples.size()) << name;
    if (csv.rows.size() != sent[k].samples.size()) return -1;
    int wrong = 0, first_wrong = -1;
    for (size_t i = 0; i < csv.rows.size(); ++i) {
      if (csv.rows[i].size() < 3 || std::atoi(csv.rows[i][2].c_str()) != sent[k].samples[i]) {
        if (first_wrong < 0) first_wrong = static_cast<int>(i);
        ++wrong;
      }
    }
    if (wrong != 0) {
      ++wrong_records;
      ADD_FAILURE() << name << ": " << wrong << " samples differ from block " << k
                    << ", the first at index " << first_wrong;
    }
  }
  return wrong_records;
}

}  // namespace testing_records
