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
    SceneDir dir;
    GameState& g = *new GameState{};   // large: off the stack; freed in TearDown
    CountingHost host;

    void SetUp() override {
        dir.writeScene(1, BUSY_SCENE);
        dir.useFor(g);
    }
    void TearDown() override { delete &g; }

    // Allocations made by `ticks` ticks, the clock moving `step` ms each.
    uint64_t allocationsOver(int ticks, uint32_t step, int8_t key = 0) {
        const uint64_t before = allocationCount();
        for (int i = 0; i < ticks; ++i) {
            g.lastKey = key != 0 && i % 2 == 0 ? key : 0;
            tick(g, host);
            host.clock += step;
        }
        return allocationCount() - before;
    }
};

TEST_F(Allocations, PlayingTicksMakeNone) {
    g.gameMode = PLAYING;
    g.stage = 1;
    g.lives = 3;
    tick(g, host);   // loads the scene
    ASSERT_EQ(g.sceneLoaded, 1);
    ASSERT_EQ(g.frogState, FROG_ALIVE);

    EXPECT_EQ(allocationsOver(2000, 37), 0u);
    // Hops to and fro on the still bottom lane, each with its sound.
    const int soundsBefore = host.sounds;
    EXPECT_EQ(allocationsOver(200, 37, 0x25), 0u);
    EXPECT_EQ(allocationsOver(200, 37, 0x27), 0u);
    EXPECT_GT(host.sounds, soundsBefore);
    EXPECT_EQ(g.gameMode, PLAYING);
    EXPECT_EQ(g.frogState, FROG_ALIVE);

    // Up into the lanes: the frog dies there, and its animation runs.
    EXPECT_EQ(allocationsOver(20, 300, 0x26), 0u);
    EXPECT_NE(g.frogState, FROG_ALIVE);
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
        g.gameMode = c.mode;
        g.lives = c.lives;
        g.score = 1234;
        g.pendingPoints = c.pendingPoints;
        g.stateTick = host.clock;
        g.lastKey = 0;
        const uint64_t before = allocationCount();
        tick(g, host);
        tick(g, host);
        EXPECT_EQ(allocationCount() - before, 0u) << "mode " << c.mode;
    }
}

}  // namespace
}  // namespace marshdash::test
