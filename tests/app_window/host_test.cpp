#include "app/window_host.h"

#include <gtest/gtest.h>
#include <time.h>

#include <QCursor>
#include <cstdio>
#include <string>

#include "tests/support/wave_file.h"
#include "support.h"

using namespace marshdash;

namespace {

TEST(WindowHostTest, ProgramPathIsThisExecutable) {
    const std::string path = programFilePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    EXPECT_EQ(path.substr(path.rfind('/') + 1), "app_window_tests");
}

TEST(WindowHostTest, ClockIsMonotonicMillisecondsLow32Bits) {
    GameState game{};
    WindowHost host(game);
    const auto monotonicMs = [] {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                                     static_cast<uint64_t>(now.tv_nsec) / 1000000u);
    };
    // Read between two readings of the monotonic clock, however long apart a busy machine puts them.
    const uint32_t before = monotonicMs();
    const uint32_t ticks = host.tickCount();
    const uint32_t after = monotonicMs();
    EXPECT_LE(ticks - before, after - before);   // unsigned: wraps like the clock

    const LocalTime local = host.localTime();
    EXPECT_GE(local.dayOfMonth, 1);
    EXPECT_LE(local.dayOfMonth, 31);
    EXPECT_LE(local.second, 60);
    EXPECT_LT(local.millisecond, 1000);
    const uint32_t secondsBefore = static_cast<uint32_t>(time(nullptr));
    const uint32_t seconds = host.calendarSeconds();
    const uint32_t secondsAfter = static_cast<uint32_t>(time(nullptr));
    EXPECT_LE(seconds - secondsBefore, secondsAfter - secondsBefore);
}

// The game clock stands while paused and wraps like the source.
TEST(GameClockTest, StandsStillWhilePausedAcrossAWrap) {
    uint32_t source = 0xFFFFF000u;
    GameClock clock([&source] { return source; });
    EXPECT_EQ(clock.now(), 0xFFFFF000u);
    source += 100;
    clock.pause();
    clock.pause();   // a second pause changes nothing
    source += 10000;   // across the wrap
    EXPECT_EQ(clock.now(), 0xFFFFF064u);
    clock.resume();
    EXPECT_EQ(clock.now(), 0xFFFFF064u);
    source += 0x1000;
    EXPECT_EQ(clock.now(), 0x64u);   // wrapped with the source
    clock.resume();
    EXPECT_EQ(clock.now(), 0x64u);
}

TEST(WindowHostTest, CursorPositionPacksXLowAndYHigh) {
    GameState game{};
    WindowHost host(game);
    QCursor::setPos(123, 45);
    if (QCursor::pos() != QPoint(123, 45)) GTEST_SKIP() << "platform cannot place the cursor";
    EXPECT_EQ(host.lastMessageCursorPos(), 0x002D007Bu);
}

// The output device is open only while a cue sounds, and never while muted.
TEST(WindowHostTest, SoundDeviceOpensForACueAndClosesAfterIt) {
    TempDir dir;
    dir.write("hop.wav", waveFile(22050, 1, 16, 2205, 20000));   // 0.1 s
    GameState game{};
    std::snprintf(game.programDir, sizeof game.programDir, "%s", dir.programDir().c_str());
    WindowHost host(game);
    SoundPlayer& sound = host.sound();
    EXPECT_FALSE(sound.deviceOpen());
    host.playSound("hop.wav");
    EXPECT_TRUE(spinUntil([&] { return sound.deviceOpen(); }));
    EXPECT_TRUE(spinUntil([&] { return sound.idle(); }));
    EXPECT_FALSE(sound.deviceOpen());

    sound.setMuted(true);
    host.playSound("hop.wav");
    EXPECT_TRUE(spinUntil([&] { return sound.idle(); }));
    EXPECT_EQ(sound.openAttempts(), 1u);
}

}   // namespace
