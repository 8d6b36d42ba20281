// The 8 x 8 bitmap font that outtext and outtextxy draw with: one glyph per character code,
// as the PC's own character set (code page 437) shows it, control codes included (a CR is a
// note, an LF a ring in a block); code 0 is blank. Eight row bytes from the top, the most
// significant bit the leftmost pixel. The table is generated at build time from a
// Debian console font (tools/fontgen.cpp), so the tree holds none of its data.
#pragma once

#include <cstdint>

namespace pc {

extern const uint8_t kFont8x8[256][8];

}  // namespace pc
