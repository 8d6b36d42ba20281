// How the viewer names a saved read that it shows again (--open), in the status strip and
// the window title, in place of the simulated instrument.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "records/channel_record.h"
#include "formats/saved_read.h"

namespace host {

struct OpenedReadName {
  // The stamp that the read's files share ("20261220-054144-226": its channels' files, its
  // CSV file or its session file), or the file's own name where it carries none.
  std::string name;
  bool stamped = false;
  // When it was read, as its files say ("2026-12-20 05:41:44.226"); empty when they do not.
  std::string read_at;
};

OpenedReadName opened_read_name(const std::vector<formats::SavedChannel>& read);

// "saved read 20261220-054144-226": in the strip's few columns the stamp alone tells the
// time of the read; a name that is no stamp gets the time after it.
std::string strip_label(const OpenedReadName& n);
// "saved read 20261220-054144-226, read 2026-12-20 05:41:44.226".
std::string title_label(const OpenedReadName& n);

// What the files say of the read itself, for what the viewer shows and saves of it in place
// of the simulated instrument that serves it: when it was read, its acquisition and the
// instrument that sent it.
struct OpenedReadFacts {
  std::optional<records::Stamp> read_at;   // none where the files do not say
  records::AcquisitionFields acquisition;  // a field the files leave empty stays unknown
  records::InstrumentIdentity identity;    // the instrument that sent it, where they say
};

// Throws formats::SavedReadError "FILE: name: reason" for a read time or an acquisition field
// that is none.
OpenedReadFacts opened_read_facts(const std::vector<formats::SavedChannel>& read);

}  // namespace host
