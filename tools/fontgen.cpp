// Build-time tool: turns an 8 x 8 PC console font (PSF1 or PSF2, gzip'd or plain) into the
// C++ table of src/pc/font8x8.h. Each Latin-1 code (0x20 to 0x7E, 0xA0 to 0xFF) gets the
// glyph that the font's unicode table maps that code point to; every other code is blank.
//
//   fontgen FONT.psf[.gz] OUT.cpp
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using Glyph = std::array<uint8_t, 8>;

struct Font {
  std::vector<Glyph> glyphs;
  std::map<uint32_t, size_t> by_code_point;   // first glyph that claims a code point
  bool has_table = false;
};

bool read_all(const char* path, std::vector<uint8_t>* data, std::string* why) {
  gzFile f = gzopen(path, "rb");   // reads plain files as they are
  if (!f) {
    *why = "cannot open";
    return false;
  }
  uint8_t buf[4096];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) data->insert(data->end(), buf, buf + n);
  bool ok = n == 0;
  if (!ok) *why = "cannot read";
  gzclose(f);
  return ok;
}

uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void claim(Font* font, uint32_t cp, size_t glyph) { font->by_code_point.emplace(cp, glyph); }

// PSF1: 4-byte header (0x36 0x04, mode, bytes per glyph); 256 or 512 glyphs; then per glyph
// 16-bit code points, 0xFFFE before each combining sequence, 0xFFFF at the end.
bool parse_psf1(const std::vector<uint8_t>& d, Font* font, std::string* why) {
  const uint8_t mode = d[2], height = d[3];
  if (height != 8) {
    *why = "glyphs are not 8 pixels high";
    return false;
  }
  const size_t count = (mode & 0x01) ? 512 : 256;
  size_t pos = 4;
  if (d.size() < pos + count * 8) {
    *why = "glyph data cut short";
    return false;
  }
  for (size_t g = 0; g < count; ++g, pos += 8) {
    Glyph glyph;
    for (int r = 0; r < 8; ++r) glyph[r] = d[pos + r];
    font->glyphs.push_back(glyph);
  }
  font->has_table = (mode & 0x06) != 0;
  if (!font->has_table) return true;
  for (size_t g = 0; g < count; ++g) {
    bool in_sequence = false;
    for (;;) {
      if (pos + 2 > d.size()) {
        *why = "unicode table cut short";
        return false;
      }
      const uint32_t v = d[pos] | uint32_t(d[pos + 1]) << 8;
      pos += 2;
      if (v == 0xFFFF) break;
      if (v == 0xFFFE) in_sequence = true;
      else if (!in_sequence) claim(font, v, g);
    }
  }
  return true;
}

// PSF2: 32-byte header; glyph rows of (width + 7) / 8 bytes; a UTF-8 unicode table with
// 0xFE before each combining sequence and 0xFF at the end of a glyph's entry.
bool parse_psf2(const std::vector<uint8_t>& d, Font* font, std::string* why) {
  if (d.size() < 32) {
    *why = "header cut short";
    return false;
  }
  const uint32_t header = le32(&d[8]), flags = le32(&d[12]), count = le32(&d[16]);
  const uint32_t size = le32(&d[20]), height = le32(&d[24]), width = le32(&d[28]);
  if (height != 8 || width != 8 || size != 8) {
    *why = "glyphs are not 8 x 8";
    return false;
  }
  if (count > 65536 || d.size() < header + size_t(count) * size) {
    *why = "glyph data cut short";
    return false;
  }
  size_t pos = header;
  for (uint32_t g = 0; g < count; ++g, pos += 8) {
    Glyph glyph;
    for (int r = 0; r < 8; ++r) glyph[r] = d[pos + r];
    font->glyphs.push_back(glyph);
  }
  font->has_table = (flags & 1u) != 0;
  if (!font->has_table) return true;
  for (uint32_t g = 0; g < count; ++g) {
    bool in_sequence = false;
    for (;;) {
      if (pos >= d.size()) {
        *why = "unicode table cut short";
        return false;
      }
      const uint8_t b = d[pos];
      if (b == 0xFF) {
        ++pos;
        break;
      }
      if (b == 0xFE) {
        in_sequence = true;
        ++pos;
        continue;
      }
      const int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
      if (len == 0 || pos + len > d.size()) {
        *why = "bad UTF-8 in unicode table";
        return false;
      }
      uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1Fu) : len == 3 ? (b & 0x0Fu) : (b & 0x07u);
      for (int i = 1; i < len; ++i) cp = cp << 6 | (d[pos + i] & 0x3Fu);
      pos += len;
      if (!in_sequence) claim(font, cp, g);
    }
  }
  return true;
}

bool wanted(uint32_t code) { return (code >= 0x20 && code <= 0x7E) || (code >= 0xA0 && code <= 0xFF); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fontgen FONT.psf[.gz] OUT.cpp\n");
    return 2;
  }
  std::vector<uint8_t> data;
  std::string why;
  Font font;
  bool ok = read_all(argv[1], &data, &why);
  if (ok && data.size() >= 4 && data[0] == 0x36 && data[1] == 0x04)
    ok = parse_psf1(data, &font, &why);
  else if (ok && data.size() >= 4 && le32(&data[0]) == 0x864AB572u)
    ok = parse_psf2(data, &font, &why);
  else if (ok) {
    why = "not a PSF font";
    ok = false;
  }
  if (!ok) {
    std::fprintf(stderr, "fontgen: %s: %s\n", argv[1], why.c_str());
    return 1;
  }

  std::string out =
      "// Generated by tools/fontgen.cpp from " + std::string(argv[1]) + ". Do not edit.\n"
      "#include \"pc/font8x8.h\"\n\nnamespace pc {\n\nconst uint8_t kFont8x8[256][8] = {\n";
  int mapped = 0;
  for (uint32_t code = 0; code < 256; ++code) {
    Glyph glyph{};
    if (wanted(code)) {
      size_t g = code;   // without a table the font is taken to be in code order
      bool found = code < font.glyphs.size();
      if (font.has_table) {
        auto it = font.by_code_point.find(code);
        found = it != font.by_code_point.end();
        if (found) g = it->second;
      }
      if (found) {
        glyph = font.glyphs[g];
        ++mapped;
      }
    }
    char line[96];
    std::snprintf(line, sizeof line,
                  "    {0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X},  // 0x%02X\n",
                  glyph[0], glyph[1], glyph[2], glyph[3], glyph[4], glyph[5], glyph[6], glyph[7],
                  code);
    out += line;
  }
  out += "};\n\n}  // namespace pc\n";
  if (mapped < 95) {
    std::fprintf(stderr, "fontgen: %s: only %d printable characters have glyphs\n", argv[1], mapped);
    return 1;
  }

  // Written whole to a temporary name first, so a failed run leaves no partial source.
  const std::string tmp = std::string(argv[2]) + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0 ||
      std::rename(tmp.c_str(), argv[2]) != 0) {
    std::fprintf(stderr, "fontgen: cannot write %s\n", argv[2]);
    std::remove(tmp.c_str());
    return 1;
  }
  return 0;
}
