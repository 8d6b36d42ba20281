// Asking the instrument's identity at the key wait, and its answer taken apart.
#include "control/instrument_identity.h"

#include <algorithm>
#include <vector>

#include "base/instrument_facts.h"

namespace control {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

constexpr size_t kLongestAnswer = 240, kLongestField = 40;

}  // namespace

bool parse_identity(std::string_view answer, records::InstrumentIdentity* out) {
  if (answer.empty() || answer.size() > kLongestAnswer) return false;
  for (char c : answer)
    if (c < 0x20 || c > 0x7E) return false;
  // With headers on, some firmware puts the query's header first: ":*IDN TEKTRONIX,...".
  std::string_view a = trim(answer);
  if (a.substr(0, 6) == ":*IDN " || a.substr(0, 5) == "*IDN ") a = trim(a.substr(a.find(' ')));
  std::vector<std::string_view> fields;
  size_t from = 0;
  for (;;) {
    const size_t comma = a.find(',', from);
    fields.push_back(trim(a.substr(from, comma == std::string_view::npos ? a.npos : comma - from)));
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  if (fields.size() < 3 || fields[0].empty() || fields[1].empty()) return false;
  // "TEKTRONIX/TDS 2024C": the maker and the model in one field.
  std::string_view model = fields[1];
  if (fields[0].find('/') != std::string_view::npos && fields.size() >= 3) {
    const std::string_view first = fields[0];
    model = trim(first.substr(first.find('/') + 1));
    fields.insert(fields.begin() + 1, model);
  }
  const bool has_serial = fields.size() >= 4 && fields[2].substr(0, 3) != "CF:";
  const size_t firmware_at = has_serial ? 3 : 2;
  std::string firmware;
  for (size_t i = firmware_at; i < fields.size(); ++i) {
    if (!firmware.empty()) firmware += ',';
    firmware += std::string(fields[i]);
  }
  const std::string_view serial = has_serial ? fields[2] : std::string_view();
  if (model.empty() || model.size() > kLongestField || serial.size() > kLongestField ||
      firmware.empty())
    return false;
  *out = records::InstrumentIdentity{std::string(model), std::string(serial), firmware};
  return true;
}

std::string identity_text(const records::InstrumentIdentity& id) {
  if (!id.known()) return "instrument unknown";
  std::string text = id.model;
  if (!id.serial.empty()) text += ", serial " + id.serial;
  if (!id.firmware.empty()) text += ", " + id.firmware;
  return text;
}

std::string shown_answer(std::string_view answer, size_t width) {
  std::string out;
  for (char c : answer.substr(0, width)) out += c >= 0x20 && c <= 0x7E ? c : '?';
  if (answer.size() > width) out += "...";
  return out;
}

std::string strip_identity(const records::InstrumentIdentity& id) {
  if (!id.known()) return "instrument unknown";
  std::string text = id.model;
  if (!id.serial.empty()) text += " s/n " + id.serial;
  const size_t fv = id.firmware.find("FV:");
  std::string version = fv == std::string::npos ? id.firmware : id.firmware.substr(fv);
  version = version.substr(0, std::min(version.find(' '), size_t(16)));
  if (!version.empty()) text += " " + version;
  return text;
}

std::string two_channel_note(const records::InstrumentIdentity& id) {
  if (!id.known() || base::model_channels(id.model) != 2) return "";
  return id.model + " has two channels: CH3 and CH4 are never displayed (their keys say so)";
}

void InstrumentIdentity::ended(const std::optional<std::string>& answer) {
  records::InstrumentIdentity id;
  std::string odd;
  if (answer && !parse_identity(*answer, &id)) odd = *answer;
  identity_ = id;
  if (identified_) identified_(identity_, odd);
}

}  // namespace control
