// Taking read: and send: requests apart.
#include "host/own_requests.h"

#include <sstream>

namespace host {

bool parse_own_sources(const std::string& list, std::vector<control::OwnSource>* out,
                       std::string* why) {
  out->clear();
  std::istringstream in(list);
  std::string word;
  while (std::getline(in, word, ',')) {
    control::OwnSource s;
    if (!control::parse_own_source(word, &s)) {
      if (why) *why = "sources MATH, REFA, REFB, REFC, REFD, separated by commas";
      return false;
    }
    out->push_back(s);
  }
  if (out->empty() && why) *why = "sources MATH, REFA, REFB, REFC, REFD, separated by commas";
  return !out->empty();
}

bool parse_send_request(const std::string& text, std::string* file, control::OwnSource* ref,
                        std::string* why) {
  const size_t colon = text.rfind(':');
  control::OwnSource s;
  if (colon == std::string::npos || colon == 0 ||
      !control::parse_own_source(text.substr(colon + 1), &s) || s == control::OwnSource::Math) {
    if (why) *why = "FILE:REF, a saved read (its stamp or a channel's file) and REFA to REFD";
    return false;
  }
  *file = text.substr(0, colon);
  *ref = s;
  return true;
}

}  // namespace host
