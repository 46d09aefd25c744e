// Level 1 of the content set played headless: a scripted walk along its
// corridors eats pellets.
#include "support/GameSimulation.h"
#include "support/RecordingDeviceFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

class LevelPlayTest : public RecordingDeviceFixture {
protected:
    void SetUp() override
    {
        RecordingDeviceFixture::SetUp();
        // ASSERT_TRUE returns from SetUp before the working folder is changed, so TearDown's
        // restore of m_previous then sets back the folder that is still current.
        ASSERT_TRUE(fs::exists(fs::path(TORVIK_DATA_DIR) / ".content-stamp")) << "the content build has not run";
        m_previous = fs::current_path();
        // Relative level paths, such as the one in the test, resolve against the data folder only
        // while this change is in effect.
        fs::current_path(TORVIK_DATA_DIR);
    }
    void TearDown() override
    {
        // The folder goes back before the base fixture's own TearDown runs, in the reverse order
        // of SetUp.
        fs::current_path(m_previous);
        RecordingDeviceFixture::TearDown();
    }
    fs::path m_previous;
};

TEST_F(LevelPlayTest, ScriptedRouteOnLevelOneEatsPellets)
{
    sim::LevelDesc desc;
    desc.levelFile = "tropic\\tropic_1\\tropic_1.s3d";
    sim::GameSimulation s(desc);
    const sim::FrameDigest start = s.Digest();
    ASSERT_EQ(start.state, kStatePlaying);
    ASSERT_GT(start.pelletsLeft, 20);

    // Each way in turn, two seconds each, twice round.
    std::vector<sim::FrameInput> route;
    for (int lap = 0; lap < 2; ++lap)
        for (int heading : {90, 180, 270, 0}) {
            // The whole route is 2 laps × 4 headings × 128 frames = 1024 frames.
            const std::vector<sim::FrameInput> leg = sim::Repeat(sim::Hold(heading), 128);
            route.insert(route.end(), leg.begin(), leg.end());
        }
    const std::vector<sim::FrameDigest> frames = s.Run(route);
    ASSERT_FALSE(frames.empty());
    const sim::FrameDigest& end = frames.back();
    EXPECT_EQ(end.state, kStatePlaying);
    // At least 6 pellets must be eaten, since end must be below start minus 5.
    EXPECT_LT(end.pelletsLeft, start.pelletsLeft - 5);
    EXPECT_GT(end.playerScore, start.playerScore);
}

} // namespace
