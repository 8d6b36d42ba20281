// What the viewer says of an opened read, from its files: its names and its facts.
#include "host/opened_read_description.h"

#include "base/text.h"
#include "formats/file_names.h"
#include "formats/read_csv.h"
#include "formats/read_formats.h"

namespace host {
OpenedReadName opened_read_name(const std::vector<formats::SavedChannel>& read) {
  OpenedReadName n;
  if (read.empty()) return n;
  const std::string& file = read.front().file;
  const size_t slash = file.rfind('/');
  n.name = file.substr(slash == std::string::npos ? 0 : slash + 1);
  // A file a read is opened from (a channel's file, the read's CSV file or its session
  // file), named by the read's stamp.
  formats::ReadFileKind kind;
  const auto stamped = formats::ReadLayout::of_file(n.name, &kind);
  if (stamped && formats::read_format(kind).read != nullptr) {
    n.name = stamped->stamp();
    n.stamped = true;
  }
  // The read's time as the CSV writes it ("2026-12-20T05:41:44.226"), shown with a blank.
  for (const formats::SavedChannel& c : read) {
    n.read_at = c.field("read_at");
    if (!n.read_at.empty()) break;
  }
  const size_t t = n.read_at.find('T');
  if (t != std::string::npos) n.read_at[t] = ' ';
  return n;
}

OpenedReadFacts opened_read_facts(const std::vector<formats::SavedChannel>& read) {
  OpenedReadFacts facts;
  // The read's time and its acquisition are one for every channel of it: the first file
  // that says them.
  for (const formats::SavedChannel& c : read) {
    const std::string text = c.field("read_at");
    if (text.empty()) continue;
    records::Stamp at;
    if (!formats::parse_stamp(text, &at))
      throw formats::SavedReadError(base::echo_text(c.file) + ": read_at: not a time: " +
                               base::echo_text(text));
    facts.read_at = at;
    break;
  }
  if (read.empty()) return facts;
  const formats::SavedChannel& first = read.front();
  std::string why;
  if (!formats::acquisition_from_fields([&first](const char* name) { return first.field(name); },
                                        &facts.acquisition, &why))
    throw formats::SavedReadError(base::echo_text(first.file) + ": " + base::echo_text(why));
  facts.identity = records::identity_from_fields(first.field("instrument"),
                                                 first.field("serial_number"), first.field("firmware"));
  return facts;
}

std::string strip_label(const OpenedReadName& n) {
  std::string label = "saved read " + n.name;
  if (!n.stamped && !n.read_at.empty()) label += ", " + n.read_at;
  return label;
}

std::string title_label(const OpenedReadName& n) {
  std::string label = "saved read " + n.name;
  if (!n.read_at.empty()) label += ", read " + n.read_at;
  return label;
}

}  // namespace host
