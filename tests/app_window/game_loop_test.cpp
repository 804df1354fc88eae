#include "app/game_loop.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimerEvent>
#include <memory>

#include "app/playfield.h"
#include "support.h"
#include "tests/support/frames.h"

using namespace marshdash;

namespace {

// Records the region of each paint event its widget gets.
class PaintRegions : public QObject {
public:
    std::vector<QRegion> regions;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) regions.push_back(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
};

// A loop over the attract screen, a playfield of its own repainting after
// each step, as the window has it.
class GameLoopTest : public testing::Test {
protected:
    void SetUp() override {
        game_ = test::attractGame();
        field_ = std::make_unique<Playfield>(*game_);
        loop_ = std::make_unique<GameLoop>(*game_, host_, signs_);
        QObject::connect(loop_.get(), &GameLoop::stepped, field_.get(), &Playfield::repaintChanged);
    }

    std::unique_ptr<GameState> game_;
    FakeHost host_;
    SignSet signs_;
    std::unique_ptr<Playfield> field_;
    std::unique_ptr<GameLoop> loop_;
};

TEST_F(GameLoopTest, TickPeriodHasAFloor) {
    const struct {
        int32_t setting;
        int period;
    } cases[] = {{-300, 10}, {0, 10}, {9, 10}, {10, 10}, {11, 11}, {300, 300}};
    for (const auto& c : cases) {
        loop_->start(c.setting);
        EXPECT_EQ(loop_->period(), c.period) << c.setting;
    }
}

TEST_F(GameLoopTest, TimerRunsTheGame) {
    game_->lastKey = 0x20;
    loop_->start(10);
    spinUntil([&] { return game_->gameMode != ATTRACT; });
    EXPECT_NE(game_->gameMode, ATTRACT);   // the attract tick took the key
    EXPECT_EQ(game_->lastKey, 0);
}

TEST_F(GameLoopTest, ATimerEventOfAnyIdentifierIsATick) {
    game_->lastKey = 0x20;
    QTimerEvent other(12345);
    QCoreApplication::sendEvent(loop_.get(), &other);
    EXPECT_NE(game_->gameMode, ATTRACT);
    EXPECT_EQ(game_->lastKey, 0);
}

TEST_F(GameLoopTest, RepaintsOnlyAChangedPictureButSendsEveryTick) {
    Listener sign;
    SignConfig at;
    at.host = "127.0.0.1";
    at.port = sign.port;
    signs_.open({at});
    ASSERT_TRUE(sign.acceptClient());
    field_->resize(CLIENT_WIDTH, CLIENT_HEIGHT);
    field_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(field_.get(), 20000));
    QCoreApplication::sendPostedEvents();
    uint32_t paints = field_->paintCount();
    // The repaint a step asks for is a posted event: flushed here, however busy the machine.
    // Each step's packet is taken before the next step, as ticks apart would have it
    // (the sign's thread keeps only the newest frame it has not taken yet).
    std::vector<uint8_t> packets;
    auto stepAndCount = [&] {
        loop_->step();
        const size_t sent = packets.size() / FRAME_PACKET_SIZE + 1;
        while (packets.size() < sent * FRAME_PACKET_SIZE && marshdash::test::readSome(sign.clientFd, packets, 50)) {
        }
        QCoreApplication::sendPostedEvents();
        const uint32_t made = field_->paintCount() - paints;
        paints = field_->paintCount();
        return made;
    };

    // The attract screen: its text once, then the same frame tick after tick.
    EXPECT_EQ(stepAndCount(), 1u);
    EXPECT_EQ(stepAndCount(), 0u);
    EXPECT_EQ(stepAndCount(), 0u);

    // A mode that leaves the frame alone: only a visible byte makes a
    // paint, and only of the rows that changed.
    PaintRegions painted;
    field_->installEventFilter(&painted);
    game_->gameMode = static_cast<GameMode>(99);
    game_->displayFrame.cells[4][19] = 'A';
    EXPECT_EQ(stepAndCount(), 1u);
    ASSERT_EQ(painted.regions.size(), 1u);
    EXPECT_EQ(painted.regions[0], QRegion(field_->rowRect(4)));
    game_->displayFrame.cells[0][0] = 'C';
    game_->displayFrame.cells[2][5] = 'D';
    EXPECT_EQ(stepAndCount(), 1u);
    ASSERT_EQ(painted.regions.size(), 2u);
    EXPECT_EQ(painted.regions[1], QRegion(field_->rowRect(0)) | field_->rowRect(2));
    game_->displayFrame.cells[0][0] = ' ';
    game_->displayFrame.cells[2][5] = ' ';
    EXPECT_EQ(stepAndCount(), 1u);
    game_->displayFrame.cells[4][20] = 'B';   // unseen column
    EXPECT_EQ(stepAndCount(), 0u);
    game_->displayFrame.cells[4][19] = ' ';
    EXPECT_EQ(stepAndCount(), 1u);

    ASSERT_EQ(packets.size(), 8u * FRAME_PACKET_SIZE);
    EXPECT_EQ(packets[7 * FRAME_PACKET_SIZE + FRAME_HEADER_SIZE + 4 * VISIBLE_COLUMNS + 19], ' ');
    EXPECT_EQ(packets[4 * FRAME_PACKET_SIZE + FRAME_HEADER_SIZE + 4 * VISIBLE_COLUMNS + 19], 'A');
}

// Paused: a step runs nothing; resumed, it ticks again.
TEST_F(GameLoopTest, PausedLoopDoesNotStep) {
    loop_->setPaused(true);
    game_->lastKey = 0x20;
    loop_->step();
    EXPECT_EQ(game_->gameMode, ATTRACT);   // no tick ran
    EXPECT_EQ(game_->lastKey, 0x20);

    loop_->setPaused(false);
    loop_->step();
    EXPECT_NE(game_->gameMode, ATTRACT);
}

}   // namespace
