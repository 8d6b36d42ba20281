// The formats of a saved read's files, as one table: for each kind of file the name a save
// list gives it, its tail after the read's stamp, how it is written from the read and how it
// is read back. Every place that writes, names or recognises a read's files goes through it,
// so a new kind of file is one entry here (and its ReadFileKind).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/file_names.h"
#include "formats/saved_read.h"
#include "records/channel_record.h"

namespace formats {

// What a read's files are written from: its records (the channels read, in order) and, for
// a channel's own file, that channel's record.
struct ReadToWrite {
  const std::vector<records::ChannelRecord>& records;
  const records::ChannelRecord* channel = nullptr;
};

// A file's bytes from the read; false, with the reason, when it cannot be made. An empty
// text with true: the read has no file of this kind.
using FileWriter = bool (*)(const ReadToWrite& read, std::string* bytes, std::string* why);
// The channels a file holds, appended to *read; throws SavedReadError ("FILE:LINE: reason",
// "FILE: reason") for a file that cannot be read or is not one of this kind. `channel` is a
// channel's own file's channel index.
using FileReader = void (*)(const std::string& path, unsigned channel, SavedRead* read);

struct ReadFormat {
  ReadFileKind kind;
  // The name in a save list (--save-format), nullptr for a file written whenever the read
  // has one (a view's file).
  const char* id;
  // After the stamp; a channel's own file has '#' where its number (1 to 4) goes.
  const char* tail;
  bool by_default;     // written when no save list is given
  // nullptr: the host makes the file (the pictures, a view's file); the table only names it.
  FileWriter write;
  // nullptr: a read is never opened from it.
  FileReader read;

  bool per_channel() const;
};

// Every kind, in the order a save writes them.
const std::vector<ReadFormat>& read_formats();
// The entry of `kind`.
const ReadFormat& read_format(ReadFileKind kind);

}  // namespace formats
