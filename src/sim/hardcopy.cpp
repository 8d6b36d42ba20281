// The HARDCopy command group.
#include "sim/hardcopy.h"

namespace sim {

namespace {

// HARDCopy:FORMat's words in the family's manual.
constexpr const char* kFormats[] = {"EPSOn",   "BMP",      "BUBBLEJet", "DESKJet", "DPU3445",
                                    "DPU411",  "DPU412",   "EPSC60",    "EPSC80",  "EPSIMAGE",
                                    "INTERLEAF", "JPEG",   "LASERJet",  "PCX",     "RLE",
                                    "THINKjet", "TIFF"};
constexpr const char* kPorts[] = {"CENtronics", "RS232", "GPIb", "USB"};

// The word's long form in capitals, as a reply gives it.
std::string long_form(const char* word) {
  std::string s = word;
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

template <size_t N>
std::optional<size_t> word_of(const std::string& a, const char* const (&words)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (mnemonic_is(a, words[i])) return i;
  return std::nullopt;
}

}  // namespace

bool Hardcopy::set(const Command& c, Action* action) {
  *action = Action::None;
  const std::string& a = c.argument;
  if (header_is(c, "HARDCopy")) {
    if (mnemonic_is(a, "STARt")) *action = Action::Start;
    else if (mnemonic_is(a, "ABOrt")) *action = Action::Abort;
    else return false;
    return true;
  }
  if (header_is(c, "HARDCopy:FORMat")) {
    const auto f = word_of(a, kFormats);
    if (!f) return false;
    format_ = *f;
    return true;
  }
  if (header_is(c, "HARDCopy:PORT")) {
    const auto p = word_of(a, kPorts);
    if (!p) return false;
    port_ = *p;
    return true;
  }
  if (header_is(c, "HARDCopy:LAYout")) {
    if (mnemonic_is(a, "LANdscape")) landscape_ = true;
    else if (mnemonic_is(a, "PORTRait")) landscape_ = false;
    else return false;
    return true;
  }
  return false;
}

bool Hardcopy::query(const Command& c, Reply* out) const {
  const std::pair<std::string, std::string> format{"FORMAT", long_form(kFormats[format_])};
  const std::pair<std::string, std::string> layout{"LAYOUT", landscape_ ? "LANDSCAPE" : "PORTRAIT"};
  const std::pair<std::string, std::string> port{"PORT", long_form(kPorts[port_])};
  if (header_is(c, "HARDCopy")) *out = Reply{":HARDCOPY", {format, layout, port}};
  else if (header_is(c, "HARDCopy:FORMat")) *out = Reply{":HARDCOPY", {format}};
  else if (header_is(c, "HARDCopy:LAYout")) *out = Reply{":HARDCOPY", {layout}};
  else if (header_is(c, "HARDCopy:PORT")) *out = Reply{":HARDCOPY", {port}};
  else return false;
  return true;
}

std::optional<ImageFormat> Hardcopy::image_format() const {
  const std::string w = kFormats[format_];
  if (w == "BMP") return ImageFormat::Bmp;
  if (w == "RLE") return ImageFormat::Rle;
  return std::nullopt;
}

void Hardcopy::start(std::vector<OutByte> bytes) {
  bytes_ = std::move(bytes);
  sent_ = 0;
  ++prints_;
}

void Hardcopy::abort() {
  bytes_.clear();
  sent_ = 0;
}

}  // namespace sim
