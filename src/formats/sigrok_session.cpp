// The sigrok session file, built in memory through libzip: an archive in a growing buffer
// source, whose bytes are read out once it is closed, so that writing a file stays the
// caller's (a file of a save appears whole or not at all).
#include "formats/sigrok_session.h"

#include <dlfcn.h>
#include <zip.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "base/shared_library.h"
#include "formats/csv_text.h"
#include "formats/read_csv.h"

namespace formats {

using records::ChannelRecord;
using records::channel_name;
using records::kRecordLength;
using records::kSamplesPerDivision;
using records::saved_volts;
using records::time_per_div;

namespace {

// libzip, opened at the first session file written or read: other runs never map it nor
// the cryptography it brings in (a tenth of a run's memory).
class ZipLibrary {
 public:
  decltype(&::zip_close) zip_close = nullptr;
  decltype(&::zip_discard) zip_discard = nullptr;
  decltype(&::zip_error_fini) zip_error_fini = nullptr;
  decltype(&::zip_error_init) zip_error_init = nullptr;
  decltype(&::zip_error_strerror) zip_error_strerror = nullptr;
  decltype(&::zip_fclose) zip_fclose = nullptr;
  decltype(&::zip_file_add) zip_file_add = nullptr;
  decltype(&::zip_fopen) zip_fopen = nullptr;
  decltype(&::zip_fread) zip_fread = nullptr;
  decltype(&::zip_open_from_source) zip_open_from_source = nullptr;
  decltype(&::zip_source_buffer) zip_source_buffer = nullptr;
  decltype(&::zip_source_buffer_create) zip_source_buffer_create = nullptr;
  decltype(&::zip_source_close) zip_source_close = nullptr;
  decltype(&::zip_source_error) zip_source_error = nullptr;
  decltype(&::zip_source_free) zip_source_free = nullptr;
  decltype(&::zip_source_keep) zip_source_keep = nullptr;
  decltype(&::zip_source_open) zip_source_open = nullptr;
  decltype(&::zip_source_read) zip_source_read = nullptr;
  decltype(&::zip_source_stat) zip_source_stat = nullptr;
  decltype(&::zip_stat) zip_stat = nullptr;
  decltype(&::zip_stat_init) zip_stat_init = nullptr;
  decltype(&::zip_strerror) zip_strerror = nullptr;
  bool loaded = false;
  std::string why;   // why it could not be opened

  ZipLibrary() {
    loaded = lib_.take("zip_close", &zip_close) &&
             lib_.take("zip_discard", &zip_discard) &&
             lib_.take("zip_error_fini", &zip_error_fini) &&
             lib_.take("zip_error_init", &zip_error_init) &&
             lib_.take("zip_error_strerror", &zip_error_strerror) &&
             lib_.take("zip_fclose", &zip_fclose) &&
             lib_.take("zip_file_add", &zip_file_add) &&
             lib_.take("zip_fopen", &zip_fopen) &&
             lib_.take("zip_fread", &zip_fread) &&
             lib_.take("zip_open_from_source", &zip_open_from_source) &&
             lib_.take("zip_source_buffer", &zip_source_buffer) &&
             lib_.take("zip_source_buffer_create", &zip_source_buffer_create) &&
             lib_.take("zip_source_close", &zip_source_close) &&
             lib_.take("zip_source_error", &zip_source_error) &&
             lib_.take("zip_source_free", &zip_source_free) &&
             lib_.take("zip_source_keep", &zip_source_keep) &&
             lib_.take("zip_source_open", &zip_source_open) &&
             lib_.take("zip_source_read", &zip_source_read) &&
             lib_.take("zip_source_stat", &zip_source_stat) &&
             lib_.take("zip_stat", &zip_stat) &&
             lib_.take("zip_stat_init", &zip_stat_init) &&
             lib_.take("zip_strerror", &zip_strerror);
    why = lib_.why();
  }

 private:
  base::SharedLibrary lib_{"libzip.so.4", RTLD_NOW | RTLD_LOCAL, "libzip"};
};

const ZipLibrary& zip_lib() {
  static const ZipLibrary lib;
  return lib;
}

constexpr const char* kSettingsEntry = "tdsview-read";
constexpr zip_uint64_t kMetadataLimit = 1 << 16;   // far more than a read's few lines

struct SourceFree {
  void operator()(zip_source_t* s) const { zip_lib().zip_source_free(s); }
};
using Source = std::unique_ptr<zip_source_t, SourceFree>;
struct ArchiveDiscard {
  void operator()(zip_t* z) const { zip_lib().zip_discard(z); }
};
using Archive = std::unique_ptr<zip_t, ArchiveDiscard>;

std::string zip_reason(zip_error_t* e) {
  std::string why = std::string("zip: ") + zip_lib().zip_error_strerror(e);
  zip_lib().zip_error_fini(e);
  return why;
}

// The volts as little-endian IEEE 754 singles, whatever the machine's byte order.
std::string float_samples(const ChannelRecord& r) {
  std::string out;
  out.reserve(r.levels.size() * 4);
  for (size_t i = 0; i < r.levels.size(); ++i) {
    const auto v = saved_volts(r, i);
    const float f = v ? float(*v) : std::nanf("");
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    for (int b = 0; b < 4; ++b) out += char((bits >> (8 * b)) & 0xFF);
  }
  return out;
}

std::string metadata_text(const std::vector<ChannelRecord>& read) {
  std::string m = "[device 1]\n";
  if (!read.empty())
    if (const auto hz = read_samplerate(read.front())) m += "samplerate=" + samplerate_text(*hz) + "\n";
  m += "total analog=" + std::to_string(read.size()) + "\n";
  for (size_t i = 0; i < read.size(); ++i)
    m += "analog" + std::to_string(i + 1) + "=" + channel_name(read[i].channel) + "\n";
  // The instrument that sent the read, in a section of its own (sigrok passes over it).
  if (!read.empty()) {
    const records::InstrumentIdentity& id = read.front().instrument;
    m += "\n[instrument]\nmodel=" + records::model_text(id) + "\nserial=" + id.serial +
         "\nfirmware=" + id.firmware + "\n";
  }
  return m;
}

// The whole entry `name`, at most `limit` bytes; false when it is missing or larger.
bool read_entry(zip_t* z, const std::string& name, zip_uint64_t limit, std::string* out,
                std::string* why) {
  zip_stat_t st;
  zip_lib().zip_stat_init(&st);
  if (zip_lib().zip_stat(z, name.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
    *why = name + ": missing";
    return false;
  }
  if (st.size > limit) {
    *why = name + ": larger than " + std::to_string(limit) + " bytes";
    return false;
  }
  zip_file_t* f = zip_lib().zip_fopen(z, name.c_str(), 0);
  if (f == nullptr) {
    *why = name + ": " + zip_lib().zip_strerror(z);
    return false;
  }
  out->assign(size_t(st.size), '\0');
  const zip_int64_t n = st.size == 0 ? 0 : zip_lib().zip_fread(f, out->data(), st.size);
  zip_lib().zip_fclose(f);
  if (n != zip_int64_t(st.size)) {
    *why = name + ": cut short or damaged";
    return false;
  }
  return true;
}

// "key=value" lines of the metadata's [device 1] section.
std::map<std::string, std::string> device_keys(const std::string& text) {
  std::map<std::string, std::string> keys;
  bool device = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      device = line == "[device 1]";
    } else if (device) {
      const size_t eq = line.find('=');
      if (eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
  }
  return keys;
}

}  // namespace

std::string samplerate_text(uint64_t hz) {
  static const char* const kPrefix[] = {"", "k", "M", "G"};
  uint64_t unit = 1;
  int p = 0;
  while (p < 3 && hz >= unit * 1000) {
    unit *= 1000;
    ++p;
  }
  std::string text = std::to_string(hz / unit);
  uint64_t rest = hz % unit;
  if (rest != 0) {
    std::string digits = std::to_string(rest + unit).substr(1);   // zero-padded
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    text += "." + digits;
  }
  return text + " " + kPrefix[p] + "Hz";
}

std::optional<uint64_t> read_samplerate(const ChannelRecord& r) {
  const auto tdiv = time_per_div(r);
  if (!tdiv) return std::nullopt;
  const double hz = kSamplesPerDivision / *tdiv;
  if (!(hz >= 1 && hz < 1e15)) return std::nullopt;
  return uint64_t(std::llround(hz));
}

bool sigrok_session(const std::vector<ChannelRecord>& read, std::string* bytes, std::string* why) {
  if (!zip_lib().loaded) {
    *why = zip_lib().why;
    return false;
  }
  zip_error_t err;
  zip_lib().zip_error_init(&err);
  Source buffer(zip_lib().zip_source_buffer_create(nullptr, 0, 0, &err));
  if (!buffer) {
    *why = zip_reason(&err);
    return false;
  }
  zip_lib().zip_source_keep(buffer.get());   // it outlives the archive that writes into it
  Archive zip(zip_lib().zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &err));
  if (!zip) {
    zip_lib().zip_source_free(buffer.get());   // the reference the failed open did not take
    *why = zip_reason(&err);
    return false;
  }
  // The entries' texts must live until the archive is closed.
  std::vector<std::pair<std::string, std::string>> entries;
  entries.emplace_back("version", "2");
  entries.emplace_back("metadata", metadata_text(read));
  for (size_t i = 0; i < read.size(); ++i)
    entries.emplace_back("analog-1-" + std::to_string(i + 1) + "-1", float_samples(read[i]));
  entries.emplace_back(kSettingsEntry, read_comment_lines(read));
  for (const auto& [name, content] : entries) {
    zip_source_t* s = zip_lib().zip_source_buffer(zip.get(), content.data(), content.size(), 0);
    if (s == nullptr || zip_lib().zip_file_add(zip.get(), name.c_str(), s, ZIP_FL_ENC_UTF_8) < 0) {
      if (s != nullptr) zip_lib().zip_source_free(s);
      *why = name + ": " + zip_lib().zip_strerror(zip.get());
      return false;
    }
  }
  if (zip_lib().zip_close(zip.get()) != 0) {
    *why = std::string("zip: ") + zip_lib().zip_strerror(zip.get());
    return false;
  }
  zip.release();   // closed, so freed

  zip_stat_t st;
  zip_lib().zip_stat_init(&st);
  if (zip_lib().zip_source_stat(buffer.get(), &st) != 0 || zip_lib().zip_source_open(buffer.get()) != 0) {
    *why = std::string("zip: ") + zip_lib().zip_error_strerror(zip_lib().zip_source_error(buffer.get()));
    return false;
  }
  bytes->assign(size_t(st.size), '\0');
  const zip_int64_t n = zip_lib().zip_source_read(buffer.get(), bytes->data(), st.size);
  zip_lib().zip_source_close(buffer.get());
  if (n != zip_int64_t(st.size)) {
    *why = "zip: the archive could not be read back";
    return false;
  }
  return true;
}

bool parse_sigrok_session(const std::string& bytes, std::vector<ChannelRecord>* read,
                          std::string* why) {
  if (!zip_lib().loaded) {
    *why = zip_lib().why;
    return false;
  }
  zip_error_t err;
  zip_lib().zip_error_init(&err);
  Source buffer(zip_lib().zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err));
  if (!buffer) {
    *why = zip_reason(&err);
    return false;
  }
  zip_lib().zip_source_keep(buffer.get());
  Archive zip(zip_lib().zip_open_from_source(buffer.get(), ZIP_RDONLY | ZIP_CHECKCONS, &err));
  if (!zip) {
    zip_lib().zip_source_free(buffer.get());
    *why = "not a sigrok session file (" + zip_reason(&err) + ")";
    return false;
  }
  std::string text;
  if (!read_entry(zip.get(), "metadata", kMetadataLimit, &text, why)) return false;
  const auto keys = device_keys(text);
  if (!read_entry(zip.get(), kSettingsEntry, kMetadataLimit, &text, why)) {
    *why += " (a session file that tdsview did not write?)";
    return false;
  }
  ReadFields fields;
  size_t pos = 0;
  for (size_t line_no = 1; pos < text.size(); ++line_no) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty()) continue;
    if (!parse_comment_line(line, &fields, why)) {
      *why = std::string(kSettingsEntry) + " line " + std::to_string(line_no) + ": " + *why;
      return false;
    }
  }
  // The channels, in the order of their analog entries.
  std::vector<unsigned> channels;
  for (int n = 1; n <= 4; ++n) {
    auto it = keys.find("analog" + std::to_string(n));
    if (it == keys.end()) break;
    const std::string& name = it->second;
    if (name.size() != 3 || name.compare(0, 2, "CH") != 0 || name[2] < '1' || name[2] > '4' ||
        (!channels.empty() && unsigned(name[2] - '1') <= channels.back())) {
      *why = "metadata: analog" + std::to_string(n) + ": CH1 to CH4 in order expected";
      return false;
    }
    channels.push_back(unsigned(name[2] - '1'));
    fields.fields.emplace_back(name + " channel", name);
  }
  if (!records_from_fields(fields, read, why)) return false;
  if (read->size() != channels.size()) {
    *why = "metadata: a channel without its settings";
    return false;
  }
  for (size_t i = 0; i < read->size(); ++i) {
    const std::string entry = "analog-1-" + std::to_string(i + 1) + "-1";
    if (!read_entry(zip.get(), entry, kRecordLength * 4, &text, why)) return false;
    std::vector<double> volts;
    for (size_t at = 0; at + 4 <= text.size(); at += 4) {
      uint32_t bits = 0;
      for (int b = 0; b < 4; ++b) bits |= uint32_t(uint8_t(text[at + b])) << (8 * b);
      float f;
      std::memcpy(&f, &bits, sizeof f);
      volts.push_back(f);
    }
    if (!levels_from_volts(volts, &(*read)[i], why)) return false;
  }
  return true;
}

}  // namespace formats
