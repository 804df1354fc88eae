// No tick allocates: the busy playing tick with its keys and sounds, and
// every screen around the playfield. The scene load may (it opens a file).

#include <gtest/gtest.h>

#include "tests/support/allocation_count.h"
#include "tests/support/busy_scene.h"
#include "engine_helpers.h"

namespace marshdash::test {
namespace {

class Allocations : public ::testing::Test {
protected:
    SceneDir dir_;
    GameState& g_ = *new GameState{};   // large: off the stack; freed in TearDown
    CountingHost host_;

    void SetUp() override {
        dir_.writeScene(1, BUSY_SCENE);
        dir_.useFor(g_);
    }
    void TearDown() override { delete &g_; }

    // Allocations made by `ticks` ticks, the clock moving `step` ms each.
    uint64_t allocationsOver(int ticks, uint32_t step, int8_t key = 0) {
        const uint64_t before = allocationCount();
        for (int i = 0; i < ticks; ++i) {
            g_.lastKey = key != 0 && i % 2 == 0 ? key : 0;
            tick(g_, host_);
            host_.clock += step;
        }
        return allocationCount() - before;
    }
};

TEST_F(Allocations, PlayingTicksMakeNone) {
    g_.gameMode = PLAYING;
    g_.stage = 1;
    g_.lives = 3;
    tick(g_, host_);   // loads the scene
    ASSERT_EQ(g_.sceneLoaded, 1);
    ASSERT_EQ(g_.frogState, FROG_ALIVE);

    EXPECT_EQ(allocationsOver(2000, 37), 0u);
    // Hops to and fro on the still bottom lane, each with its sound.
    const int soundsBefore = host_.sounds;
    EXPECT_EQ(allocationsOver(200, 37, 0x25), 0u);
    EXPECT_EQ(allocationsOver(200, 37, 0x27), 0u);
    EXPECT_GT(host_.sounds, soundsBefore);
    EXPECT_EQ(g_.gameMode, PLAYING);
    EXPECT_EQ(g_.frogState, FROG_ALIVE);

    // Up into the lanes: the frog dies there, and its animation runs.
    EXPECT_EQ(allocationsOver(20, 300, 0x26), 0u);
    EXPECT_NE(g_.frogState, FROG_ALIVE);
}

TEST_F(Allocations, ScreenTicksMakeNone) {
    const struct {
        GameMode mode;
        int32_t lives;
        int32_t pendingPoints;
    } cases[] = {
        {ATTRACT, 3, 0}, {DIED, 3, 0}, {DIED, 1, 0}, {GAME_OVER, 0, 0}, {HOME_REACHED, 3, 500}, {ALL_DONE, 3, 500},
    };
    for (const auto& c : cases) {
        g_.gameMode = c.mode;
        g_.lives = c.lives;
        g_.score = 1234;
        g_.pendingPoints = c.pendingPoints;
        g_.stateTick = host_.clock;
        g_.lastKey = 0;
        const uint64_t before = allocationCount();
        tick(g_, host_);
        tick(g_, host_);
        EXPECT_EQ(allocationCount() - before, 0u) << "mode " << c.mode;
    }
}

}   // namespace
}   // namespace marshdash::test
