#include <gtest/gtest.h>

#include "core/viewer_state.h"

TEST(ViewerState, ColourSchemeStartsAtOne) { EXPECT_EQ(ColorMode, 1); }
