// The 8 x 8 bitmap font that outtext and outtextxy draw with: one glyph per character code
// (Latin-1), eight row bytes from the top, the most significant bit the leftmost pixel. Codes
// the source font has no glyph for are blank. The table is generated at build time from a
// Debian console font (tools/fontgen.cpp), so the tree holds none of its data.
#pragma once

#include <cstdint>

namespace pc {

extern const uint8_t kFont8x8[256][8];

}  // namespace pc
