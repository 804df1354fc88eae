// The high-score table from the window: entered and saved the moment a game
// ends, named in a small dialog, counted when the player quits, shown and
// cleared from the File menu.

#include <QDialogButtonBox>
#include <QMenu>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <filesystem>
#include <qpa/qwindowsysteminterface.h>

#include "app/high_scores.h"
#include "app/high_scores_dialog.h"
#include "app/name_dialog.h"
#include "app/playfield.h"
#include "frame_fixture.h"
#include "tests/support/packets.h"

namespace marshdash {
namespace {

class HighScoreTest : public MainFrameTest {
protected:
    HighScoreTable table() const { return loadHighScores(frame_->settingsPath()); }

    // A game under way on the first stage, one step in.
    void startGame() {
        std::filesystem::copy_file(std::string(MARSHDASH_SOURCE_DIR) + "/levels/scene1.txt", dir_.file("scene1.txt"),
                                   std::filesystem::copy_options::overwrite_existing);
        frame_->fileMenu()->actions()[0]->trigger();
        frame_->gameLoop()->step();
        ASSERT_EQ(frame_->gameState().gameMode, PLAYING);
    }

    // The last life lost with `score`: the next step is the game-over screen.
    void loseLastLife(int32_t score, int32_t stage = 2) {
        startGame();
        GameState& game = frame_->gameState();
        game.gameMode = DIED;
        game.lives = 1;
        game.score = score;
        game.stage = stage;
    }
};

TEST(NameRules, NamesAreTrimmedCutAndNeverEmpty) {
    const struct {
        QString typed;
        QString kept;
    } cases[] = {
        {"  Zoe  ", "Zoe"},
        {"Ann\t \tLee", "Ann Lee"},
        {"", "fallback"},
        {"   ", "fallback"},
        {QString("a\x01"
                 "b\x7f"),
         "ab"},
        {QString(40, 'x'), QString(MAX_PLAYER_NAME, 'x')},
        {QString(MAX_PLAYER_NAME - 1, 'x') + QString::fromUtf8("\xF0\x9F\x90\xB8"), QString(MAX_PLAYER_NAME - 1, 'x')},
        {QString::fromUtf8("Ren\xC3\xA9"), QString::fromUtf8("Ren\xC3\xA9")},
    };
    for (const auto& c : cases) EXPECT_EQ(cleanName(c.typed, "fallback"), c.kept) << c.typed.toStdString();
    EXPECT_FALSE(loginName().isEmpty());
}

// Saved before the name is asked for, so a program killed while the dialog
// is up keeps the game; the typed name replaces the login name offered.
TEST_F(HighScoreTest, GameOverEntersTheScoreThenAsksForTheName) {
    const QString offered = loginName();   // the name a new window offers
    const struct {
        QString typed;
        QString kept;
    } cases[] = {
        {"  Zoe  ", "Zoe"},
        {"", offered},
        {QString(60, 'y'), QString(MAX_PLAYER_NAME, 'y')},
    };
    int32_t score = 1000;
    for (const auto& c : cases) {
        open(100000);
        showActive();
        loseLastLife(score, 3);
        HighScoreTable whileAsked;
        whenNameAsked(*frame_, [&](NameDialog* ask) {
            whileAsked = table();
            EXPECT_EQ(ask->edit()->text(), offered);
            ask->edit()->setText(c.typed);
            QTest::keyClick(ask->edit(), Qt::Key_Return);
        });
        frame_->gameLoop()->step();
        EXPECT_EQ(frame_->gameState().gameMode, GAME_OVER);
        EXPECT_NE(dir_.read("Settings.ini").find("HighScore=" + std::to_string(score)), std::string::npos);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !whileAsked.empty() && frame_->nameDialog() == nullptr; }));
        ASSERT_FALSE(whileAsked.empty());
        EXPECT_EQ(whileAsked[0].name, offered.toStdString());
        EXPECT_EQ(whileAsked[0].score, score);
        const HighScoreTable saved = table();
        ASSERT_FALSE(saved.empty());
        EXPECT_EQ(QString::fromStdString(saved[0].name), c.kept);
        EXPECT_EQ(saved[0].stage, 3);
        EXPECT_EQ(saved[0].date.size(), 10u);
        // Once only: the game-over screen's further steps enter nothing.
        frame_->gameLoop()->step();
        EXPECT_EQ(table().size(), saved.size());
        frame_.reset();
        score += 1000;
    }
}

// The last stage done: the all-done screen ends the game; Cancel keeps the
// offered name.
TEST_F(HighScoreTest, AllDoneEntersTheScoreToo) {
    open(100000);
    showActive();
    startGame();
    GameState& game = frame_->gameState();
    game.score = 4321;
    game.stage = 2;   // no scene2.txt here
    game.sceneLoaded = 0;
    bool asked = false;
    whenNameAsked(*frame_, [&asked](NameDialog* dialog) {
        asked = true;
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    frame_->gameLoop()->step();
    EXPECT_EQ(game.gameMode, ALL_DONE);
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked && frame_->nameDialog() == nullptr; }));
    const HighScoreTable saved = table();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].score, 4321);
    EXPECT_EQ(saved[0].stage, 2);
    EXPECT_EQ(QString::fromStdString(saved[0].name), loginName());
}

TEST_F(HighScoreTest, AScoreOutsideTheTableAsksNothing) {
    open(100000);
    HighScoreTable full;
    for (int i = 0; i < HIGH_SCORE_PLACES; ++i) full.push_back({"p", 5000, 1, "2026-01-01"});
    ASSERT_TRUE(saveHighScores(frame_->settingsPath(), full));
    showActive();
    for (int32_t score : {0, 5000}) {
        loseLastLife(score);
        frame_->gameLoop()->step();
        QCoreApplication::processEvents();   // what the step or close posted
        EXPECT_EQ(frame_->nameDialog(), nullptr) << score;
        EXPECT_EQ(table(), full);
    }
}

// Quitting during a game, or while the last stage's points are still being
// counted in, ends the game: its whole score counts.
TEST_F(HighScoreTest, QuittingDuringAGameCountsIt) {
    const struct {
        GameMode mode;
        int32_t score, pending, expected;
    } cases[] = {{PLAYING, 800, 0, 800}, {HOME_REACHED, 800, 150, 950}, {ALL_DONE, 800, 300, 1100}};
    for (const auto& c : cases) {
        open(100000);
        showActive();
        startGame();
        GameState& game = frame_->gameState();
        game.gameMode = c.mode;
        game.score = c.score;
        game.pendingPoints = c.pending;
        game.highScore = 900;
        frame_->close();
        QCoreApplication::processEvents();   // what the step or close posted
        EXPECT_EQ(frame_->nameDialog(), nullptr);   // nobody is asked on the way out
        const HighScoreTable saved = table();
        ASSERT_EQ(saved.size(), 1u) << c.mode;
        EXPECT_EQ(saved[0].score, c.expected);
        EXPECT_EQ(QString::fromStdString(saved[0].name), loginName());
        EXPECT_NE(dir_.read("Settings.ini").find("HighScore=" + std::to_string(std::max(900, c.expected))),
                  std::string::npos);
        ASSERT_TRUE(saveHighScores(frame_->settingsPath(), {}));
        frame_.reset();
    }
}

TEST_F(HighScoreTest, TheTableIsShownAndClearAsksFirst) {
    open(100000);
    ASSERT_TRUE(saveHighScores(frame_->settingsPath(), {{"Ann", 900, 4, "2026-12-24"}, {"Bob", 30, 1, "2026-12-25"}}));
    HighScoresDialog dialog(frame_.get(), frame_->settingsPath());
    QTableWidget* view = dialog.table();
    ASSERT_EQ(view->rowCount(), HIGH_SCORE_PLACES);
    const QString first[] = {"1", "Ann", "900", "4", "2026-12-24"};
    for (int column = 0; column < 5; ++column) EXPECT_EQ(view->item(0, column)->text(), first[column]);
    EXPECT_EQ(view->item(1, 1)->text(), "Bob");
    EXPECT_EQ(view->item(2, 1)->text(), "");
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        whenModal([answer](QWidget* box) {
            auto* question = qobject_cast<QMessageBox*>(box);
            ASSERT_NE(question, nullptr);
            question->button(answer)->click();
        });
        dialog.clearButton()->click();
        EXPECT_EQ(table().empty(), answer == QMessageBox::Yes);
    }
    EXPECT_EQ(view->item(0, 1)->text(), "");
    EXPECT_FALSE(dialog.clearButton()->isEnabled());
}

}   // namespace
}   // namespace marshdash

namespace marshdash {
namespace {

// The 100 cells of the last whole packet in `bytes`.
std::string lastFrame(const std::vector<uint8_t>& bytes) {
    const auto cut = test::cutPackets(bytes);
    if (!cut.whole || cut.packets == 0) return {};
    return std::string(cut.cells.back().begin(), cut.cells.back().end());
}

std::string paintedCells(const Playfield& field) {
    std::string cells;
    for (int r = 0; r < FRAME_ROWS; ++r)
        cells.append(reinterpret_cast<const char*>(field.paintedRow(r)), VISIBLE_COLUMNS);
    return cells;
}

// While the name is asked for, the window paints what the sign is sent, the
// game over screen and then the attract screen; a close from the window
// system (the title bar's button, a desktop's close) still closes, keeping
// the name offered.
TEST_F(HighScoreTest, WhileTheNameIsAskedTheWindowShowsTheSignsScreenAndClosesOnRequest) {
    QWidget bystander;   // the close is not of the last window: the test program goes on
    bystander.show();
    open(100000);
    showActive();
    loseLastLife(700, 2);
    std::vector<uint8_t> sent;
    bool sameScreens = true;
    int compared = 0;
    bool asked = false;
    bool heard = false;
    whenNameAsked(*frame_, [&](NameDialog* ask) {
        asked = true;
        ask->edit()->setText("Typed");   // not confirmed: the close keeps the offered name
        Playfield* field = frame_->playfield();
        for (int i = 0; i < 400 && sameScreens; ++i) {
            const uint32_t paints = field->paintCount();
            frame_->gameLoop()->step();
            spinUntil([&] {
                test::readSome(sign_.clientFd, sent, 0);
                return test::cutPackets(sent).packets > static_cast<size_t>(i) && field->paintCount() >= paints;
            });
            spinUntil([&] { return paintedCells(*field) == lastFrame(sent); }, 1000);
            sameScreens = paintedCells(*field) == lastFrame(sent);
            ++compared;
        }
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(frame_->windowHandle());
        heard = spinUntil([&] { return closes_ > 0; });
        if (frame_->nameDialog() != nullptr) frame_->nameDialog()->reject();   // not left hanging
    });
    frame_->gameLoop()->step();   // the game over screen
    ASSERT_TRUE(spinUntil([&] { return asked && frame_->nameDialog() == nullptr; }));
    EXPECT_TRUE(heard) << "the close was not heard";
    EXPECT_EQ(closes_, 1);
    EXPECT_TRUE(sameScreens) << "after " << compared << " steps: painted\n"
                             << paintedCells(*frame_->playfield()) << "\nsent\n"
                             << lastFrame(sent);
    EXPECT_GT(compared, 0);
    const HighScoreTable saved = table();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].score, 700);
    EXPECT_EQ(QString::fromStdString(saved[0].name), loginName());
}

}   // namespace
}   // namespace marshdash
