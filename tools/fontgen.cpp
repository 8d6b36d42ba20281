// Build-time tool: turns an 8 x 8 PC console font (PSF1 or PSF2, gzip'd or plain) into the
// C++ table of src/pc/font8x8.h. Each code 1 to 255 gets the glyph of its character in the
// PC's own character set (code page 437), found by its Unicode code point in the font's
// unicode table. A few characters the Debian fonts lack get a stand-in (kStandIns); code 0,
// and a character with neither, is blank. Each stand-in and each blank is named on stderr.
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

// The PC's own character set (code page 437) by Unicode code point: the glyphs it shows for
// every code, the control codes 1 to 31 and 127 included (0x0D is a note, 0x0A a ring in a
// block). Code 0 has no glyph.
constexpr uint16_t kCodePage437[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,   // 0x00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,   // 0x10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,   // 0x20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,   // 0x30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,   // 0x40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,   // 0x50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,   // 0x60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,   // 0x70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,   // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,   // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,   // 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,   // 0xB0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,   // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,   // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,   // 0xE0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,   // 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Characters that the Debian VGA fonts lack, with the glyph that stands in for each: the
// pointers as the fonts' own arrows (they draw the up and down triangles with those too), the
// reversed not sign as the not sign mirrored, the intersection as a small n.
struct StandIn {
  uint32_t wanted, used;
  bool mirrored;
};
constexpr StandIn kStandIns[] = {
    {0x25BA, 0x25B6, false}, {0x25C4, 0x25C0, false}, {0x2310, 0x00AC, true},
    {0x2229, 0x006E, false},
};

Glyph mirrored(Glyph g) {
  for (uint8_t& row : g) {
    uint8_t m = 0;
    for (int b = 0; b < 8; ++b)
      if (row & (1u << b)) m = static_cast<uint8_t>(m | (0x80u >> b));
    row = m;
  }
  return g;
}

// The glyph of code point cp, or of its stand-in; false when the font has neither.
bool glyph_of(const Font& font, uint32_t cp, Glyph* out, const StandIn** stand_in) {
  auto it = font.by_code_point.find(cp);
  if (it != font.by_code_point.end()) {
    *out = font.glyphs[it->second];
    return true;
  }
  for (const StandIn& s : kStandIns) {
    if (s.wanted != cp) continue;
    auto alt = font.by_code_point.find(s.used);
    if (alt == font.by_code_point.end()) return false;
    *out = s.mirrored ? mirrored(font.glyphs[alt->second]) : font.glyphs[alt->second];
    *stand_in = &s;
    return true;
  }
  return false;
}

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
    const uint32_t cp = kCodePage437[code];
    if (cp != 0) {
      bool found = false;
      const StandIn* stand_in = nullptr;
      if (font.has_table) {
        found = glyph_of(font, cp, &glyph, &stand_in);
      } else if (code < font.glyphs.size()) {   // no table: the font is in the PC's code order
        glyph = font.glyphs[code];
        found = true;
      }
      if (found) ++mapped;
      if (stand_in)
        std::fprintf(stderr, "fontgen: %s: code 0x%02X (U+%04X) drawn as U+%04X%s\n", argv[1],
                     code, cp, stand_in->used, stand_in->mirrored ? " mirrored" : "");
      else if (!found)
        std::fprintf(stderr, "fontgen: %s: no glyph for code 0x%02X (U+%04X), left blank\n",
                     argv[1], code, cp);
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
