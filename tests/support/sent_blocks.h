// What tdssim sent (its --log) against what the viewer saved (--save): every saved record
// must be the block sent, bit for bit, in the order sent.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/record_csv.h"

namespace testing_records {

struct SentBlock {
  int channel = 0;                 // 1 to 4
  std::vector<int> samples;        // signed 8-bit values
};

// tdssim's log: "CH<n> <acquisition> <2500 samples, two hex digits each>" a line.
inline std::vector<SentBlock> read_sent_log(const std::string& path) {
  std::vector<SentBlock> blocks;
  std::ifstream f(path);
  std::string line;
  while (std::getline(f, line)) {
    std::istringstream in(line);
    std::string ch, acquisition, hex;
    in >> ch >> acquisition >> hex;
    SentBlock b;
    b.channel = ch.size() == 3 ? ch[2] - '0' : 0;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
      const int v = std::stoi(hex.substr(i, 2), nullptr, 16);
      b.samples.push_back(v > 127 ? v - 256 : v);
    }
    blocks.push_back(std::move(b));
  }
  return blocks;
}

// Compares the CSV files in `saved` (in name order) with the blocks sent, one failure per
// record that differs; returns how many differ, or -1 when the files are not the blocks.
inline int records_differing(const std::string& saved, const std::vector<SentBlock>& sent) {
  std::vector<std::string> csv_files;
  for (const std::string& name : sorted_names(saved))
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".csv") == 0) csv_files.push_back(name);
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
