// Writing the trend file's lines.
#include "formats/trend_csv.h"

#include "records/number_text.h"

namespace formats {

using records::kMeasurementTable;
using records::MeasurementField;
using records::channel_name;
using records::format_number;

std::string csv_cell(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string q = "\"";
  for (char c : text) {
    if (c == '"') q += '"';
    q += (c == '\r' || c == '\n') ? ' ' : c;
  }
  return q + "\"";
}

std::string trend_comment_lines(const std::vector<std::pair<std::string, std::string>>& run) {
  std::string s;
  for (const auto& [name, value] : run) {
    std::string v = value;
    for (char& c : v)
      if (c == '\r' || c == '\n') c = ' ';
    s += "# " + name + "," + v + "\n";
  }
  return s;
}

std::string trend_header_line() {
  std::string s = "time,read,acquisition,mode,hold,whole,counted";
  for (unsigned ch = 0; ch < 4; ++ch)
    for (const MeasurementField& f : kMeasurementTable) s += "," + channel_name(ch) + "." + f.name;
  return s + ",met,result,failures,files\n";
}

std::string trend_row_line(const TrendRow& row) {
  std::string s = csv_cell(row.time) + "," + std::to_string(row.read) + ",";
  if (row.acquisition.count) s += std::to_string(*row.acquisition.count);
  s += "," + csv_cell(row.acquisition.mode) + "," + csv_cell(row.acquisition.hold) + ",";
  s += row.whole ? "1," : "0,";
  s += row.counted ? "1" : "0";
  for (unsigned ch = 0; ch < 4; ++ch)
    for (const MeasurementField& f : kMeasurementTable) {
      s += ",";
      if (row.measured.channel[ch]) s += format_number((*row.measured.channel[ch]).*f.value, 7);
    }
  std::string failures, files;
  for (const std::string& f : row.failures) failures += (failures.empty() ? "" : "; ") + f;
  for (const std::string& f : row.files) files += (files.empty() ? "" : " ") + f;
  s += "," + csv_cell(row.met) + "," + row.result + "," + csv_cell(failures) + "," +
       csv_cell(files) + "\n";
  return s;
}

}  // namespace formats
