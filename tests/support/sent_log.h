// tdssim's log of the blocks it sent (--log), read back.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testing_records {

struct SentBlock {
  int channel = 0;                 // 1 to 4
  uint64_t acquisition = 0;        // the instrument's acquisition it came from
  std::vector<int> samples;        // signed 8-bit values: the whole record shown
  // The points the block carried, counted from 1 (a part: DATa:STARt, DATa:STOP).
  int start = 1, stop = 2500;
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
    b.acquisition = std::strtoull(acquisition.c_str(), nullptr, 10);
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
      const int v = std::stoi(hex.substr(i, 2), nullptr, 16);
      b.samples.push_back(v > 127 ? v - 256 : v);
    }
    std::string part;
    if (in >> part && part == "part") in >> b.start >> b.stop;
    blocks.push_back(std::move(b));
  }
  return blocks;
}

}  // namespace testing_records
