#include "app/host.h"

#include <gtest/gtest.h>
#include <time.h>

#include <QCursor>
#include <string>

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
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint32_t expected = static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                                                    static_cast<uint64_t>(now.tv_nsec) / 1000000u);
    EXPECT_LE(host.tickCount() - expected, 50u);   // unsigned: wraps like the clock

    const LocalTime local = host.localTime();
    EXPECT_GE(local.dayOfMonth, 1);
    EXPECT_LE(local.dayOfMonth, 31);
    EXPECT_LE(local.second, 60);
    EXPECT_LT(local.millisecond, 1000);
    EXPECT_LE(static_cast<uint32_t>(time(nullptr)) - host.calendarSeconds(), 1u);
}

TEST(WindowHostTest, CursorPositionPacksXLowAndYHigh) {
    GameState game{};
    WindowHost host(game);
    QCursor::setPos(123, 45);
    if (QCursor::pos() != QPoint(123, 45)) GTEST_SKIP() << "platform cannot place the cursor";
    EXPECT_EQ(host.lastMessageCursorPos(), 0x002D007Bu);
}

}  // namespace
