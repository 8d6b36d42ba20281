// The command lines a viewer sent, read back from its --record file.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "support/record_csv.h"

namespace testing_records {

// The command lines the viewer sent, in order, from a --record file ("tx" events; a line may
// come in several events).
inline std::vector<std::string> commands_sent(const std::string& recording) {
  std::vector<std::string> commands;
  std::istringstream in(read_text_file(recording));
  std::string line, pending;
  while (std::getline(in, line)) {
    std::istringstream ev(line);
    std::string t, kind;
    ev >> t >> kind;
    if (kind != "tx") continue;
    std::string data;
    std::getline(ev, data);
    if (!data.empty() && data[0] == ' ') data.erase(0, 1);
    pending += data;
    for (size_t end; (end = pending.find("\\r")) != std::string::npos;) {
      commands.push_back(pending.substr(0, end));
      pending.erase(0, end + 2);
    }
  }
  return commands;
}

}  // namespace testing_records
