// The names of a run's volumes, both ways, on a table of names.
#include "archive/VolumeNames.h"

#include <gtest/gtest.h>

namespace {

TEST(VolumeNames, AVolumesNameGivesBackItsRunsFirstNameAndNumber) {
    EXPECT_EQ(VolumeFileName("261218 120000.bck", 1), "261218 120000.bck");
    EXPECT_EQ(VolumeFileName("261218 120000.bck", 2), "261218 120000_2.bck");
    EXPECT_EQ(VolumeFileName("a_b.bck", 12), "a_b_12.bck");
    for (const uint32_t number : {2u, 3u, 10u, 4000000000u}) {
        const auto split = SplitVolumeFileName(VolumeFileName("261218 120000.bck", number));
        ASSERT_TRUE(split);
        EXPECT_EQ(split->FirstFileName, "261218 120000.bck");
        EXPECT_EQ(split->Number, number);
    }
    // A table of names that are no later volume's.
    const std::string noVolume[] = {"261218 120000.bck", "x_1.bck", "x_0.bck",  "x_02.bck",          "x_.bck", "_2.bck",
                                    "x_2.BCK",           "x_2",     "x_2a.bck", "x_99999999999.bck", "ソ2.bck"};
    for (const std::string& name : noVolume) EXPECT_FALSE(SplitVolumeFileName(name)) << name;
    const auto japanese = SplitVolumeFileName("ぁ_3.bck");  // U+3041 ends in the byte 0x81
    ASSERT_TRUE(japanese);
    EXPECT_EQ(japanese->FirstFileName, "ぁ.bck");
}

}  // namespace
