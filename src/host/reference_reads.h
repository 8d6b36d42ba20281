// Reference traces from saved reads (--ref): the channels of the read, read back through the
// saved-read reader that --open uses.
#pragma once

#include <string>
#include <vector>

#include "records/channel_record.h"

namespace host {

struct ReferenceRead {
  std::vector<records::ChannelRecord> channels;
  std::string stamp;   // the read's stamp, "20261220-054144-226"
};

// The saved read at `path` (its stamp or one of its files). Throws formats::SavedReadError
// naming the file when there is none or a file is malformed.
ReferenceRead reference_read(const std::string& path);

}  // namespace host
