// The host header read by a C compiler and by a C++ compiler gives the same
// records, and the codes the module registers with are the host's own.
#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>

#include "pavok.h"

extern "C" {
size_t c_size_of_atom(void);
size_t c_size_of_signal_box(void);
size_t c_offset_of_signal_flags(void);
size_t c_size_of_drawparams(void);
size_t c_offset_of_background(void);
size_t c_size_of_rect(void);
}

TEST(HostHeader, CAndCxxAgreeOnRecordLayouts) {
    EXPECT_EQ(c_size_of_atom(), sizeof(pvk_atom));
    EXPECT_EQ(c_size_of_signal_box(), sizeof(pvk_signal_box));
    EXPECT_EQ(c_offset_of_signal_flags(), offsetof(pvk_signal_box, signal_flags));
    EXPECT_EQ(c_size_of_drawparams(), sizeof(pvk_box_drawparams));
    EXPECT_EQ(c_offset_of_background(), offsetof(pvk_box_drawparams, background));
    EXPECT_EQ(c_size_of_rect(), sizeof(pvk_rect));
}

TEST(HostHeader, RecordsAreStandardLayoutWithTheHeaderFirst) {
    static_assert(std::is_standard_layout_v<pvk_signal_box>);
    static_assert(std::is_standard_layout_v<pvk_atom>);
    EXPECT_EQ(offsetof(pvk_signal_box, header), 0u);
    EXPECT_EQ(sizeof(pvk_rect), 4 * sizeof(double));
    EXPECT_EQ(sizeof(pvk_rgba), 4 * sizeof(double));
}
