// The high-score table from the window: entered and saved the moment a game
// ends, named in a small dialog, counted when the player quits, shown and
// cleared from the File menu.

#include <QDialogButtonBox>
#include <QMenu>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <qpa/qwindowsysteminterface.h>
#include <thread>

#include "app/high_scores.h"
#include "app/high_scores_dialog.h"
#include "app/name_dialog.h"
#include "app/playfield.h"
#include "app/profile.h"
#include "frame_fixture.h"
#include "tests/support/folder_lock.h"
#include "tests/support/packets.h"

namespace marshdash {
namespace {

class HighScoreTest : public MainFrameTest {
protected:
    // The table once every save handed to the writer so far is made.
    HighScoreTable table() {
        frame_->session().scores().flush();
        return loadHighScores(frame_->session().settingsPath());
    }

    // A game under way on the first stage, one step in.
    void startGame() {
        std::filesystem::copy_file(std::string(MARSHDASH_SOURCE_DIR) + "/levels/scene1.txt", dir_.file("scene1.txt"),
                                   std::filesystem::copy_options::overwrite_existing);
        frame_->fileMenu()->actions()[0]->trigger();
        frame_->session().loop().step();
        ASSERT_EQ(frame_->session().game().gameMode, PLAYING);
    }

    // The last life lost with `score`: the next step is the game-over screen.
    void loseLastLife(int32_t score, int32_t stage = 2) {
        startGame();
        GameState& game = frame_->session().game();
        game.gameMode = DIED;
        game.lives = 1;
        game.score = score;
        game.stage = stage;
    }
};

// Counts the times a file in a folder is replaced (renamed onto).
class ReplaceCount {
public:
    ReplaceCount(const std::string& folder, std::string name)
        : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), name_(std::move(name)) {
        inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO);
    }
    ~ReplaceCount() { close(fd_); }
    ReplaceCount(const ReplaceCount&) = delete;
    ReplaceCount& operator=(const ReplaceCount&) = delete;
    // The replaces so far.
    int count() {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = read(fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && name_ == event->name) ++count_;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return count_;
    }

private:
    int fd_;
    std::string name_;
    int count_ = 0;
};

// Answers the window's name dialog with Esc once it is up; `asked` is set then.
void cancelNameDialog(MainFrame& frame, bool& asked) {
    whenNameAsked(frame, [&asked](NameDialog* dialog) {
        asked = true;
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
}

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
        frame_->session().loop().step();
        EXPECT_EQ(frame_->session().game().gameMode, GAME_OVER);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !whileAsked.empty() && frame_->nameDialog() == nullptr; }));
        ASSERT_FALSE(whileAsked.empty());
        EXPECT_EQ(whileAsked[0].name, offered.toStdString());
        EXPECT_EQ(whileAsked[0].score, score);
        const HighScoreTable saved = table();
        EXPECT_NE(dir_.read("Settings.ini").find("HighScore=" + std::to_string(score)), std::string::npos);
        ASSERT_FALSE(saved.empty());
        EXPECT_EQ(QString::fromStdString(saved[0].name), c.kept);
        EXPECT_EQ(saved[0].stage, 3);
        EXPECT_EQ(saved[0].date.size(), 10u);
        // Once only: the game-over screen's further steps enter nothing.
        frame_->session().loop().step();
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
    GameState& game = frame_->session().game();
    game.score = 4321;
    game.stage = 2;   // no scene2.txt here
    game.sceneLoaded = 0;
    bool asked = false;
    whenNameAsked(*frame_, [&asked](NameDialog* dialog) {
        asked = true;
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    frame_->session().loop().step();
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
    ASSERT_TRUE(saveHighScores(frame_->session().settingsPath(), full));
    showActive();
    for (int32_t score : {0, 5000}) {
        loseLastLife(score);
        frame_->session().loop().step();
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
        GameState& game = frame_->session().game();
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
        ASSERT_TRUE(saveHighScores(frame_->session().settingsPath(), {}));
        frame_.reset();
    }
}

// The step hands the ended game to the writer and writes nothing itself: it
// returns while the file's folder is locked, the file untouched. The writer
// then saves HighScore and the entry in one replace, so the file holds both
// or neither at every moment.
TEST_F(HighScoreTest, GameOverIsSavedOffTheStepInOneReplace) {
    open(100000);
    showActive();
    loseLastLife(700);
    const std::string before = dir_.read("Settings.ini");
    ReplaceCount replaces(dir_.path, "Settings.ini");
    bool asked = false;
    cancelNameDialog(*frame_, asked);
    {
        const test::FolderLock held(dir_.path);   // as another game's save would
        ASSERT_TRUE(held.held());
        frame_->session().loop().step();
        EXPECT_EQ(frame_->session().game().gameMode, GAME_OVER);
        EXPECT_EQ(dir_.read("Settings.ini"), before);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked && frame_->nameDialog() == nullptr; }));
    const HighScoreTable saved = table();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].score, 700);
    EXPECT_EQ(getProfileInt("GameInfo", "HighScore", 0, frame_->session().settingsPath().c_str()), 700u);
    EXPECT_EQ(replaces.count(), 1);
}

// Two games on one file: the one that closes last puts back neither the
// high score nor the table it read at its start.
TEST_F(HighScoreTest, TwoGamesOnOneFileKeepEachOthersScores) {
    open(100000, "[GameInfo]\nHighScore=100\n");
    const std::unique_ptr<MainFrame> idle = std::move(frame_);   // read 100, plays nothing
    frame_ = std::make_unique<MainFrame>(filesIn(dir_));
    ASSERT_TRUE(sign_.acceptClient());
    showActive();
    bool asked = false;
    cancelNameDialog(*frame_, asked);
    loseLastLife(900);
    frame_->session().loop().step();
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked && frame_->nameDialog() == nullptr; }));
    const HighScoreTable saved = table();
    ASSERT_EQ(saved.size(), 1u);
    frame_->close();
    idle->close();
    EXPECT_EQ(table(), saved);
    EXPECT_EQ(getProfileInt("GameInfo", "HighScore", 0, frame_->session().settingsPath().c_str()), 900u);
}

// The same with two real game processes on one Settings.ini: another game's
// save while both run is kept through both exits.
TEST_F(HighScoreTest, TwoGameProcessesOnOneFileKeepAnotherGamesSave) {
    std::filesystem::copy_file(MARSHDASH_GAME_BINARY, dir_.program());
    const std::string ini =
        dir_.write("Settings.ini", settingsFor(sign_.port, 100000) + "[GameInfo]\nHighScore=100\n[Other]\nKeep=this\n");
    std::filesystem::create_directories(dir_.file("runtime"));
    std::filesystem::permissions(dir_.file("runtime"), std::filesystem::perms::owner_all);
    pid_t games[2];
    for (int i = 0; i < 2; ++i) {
        games[i] = fork();
        ASSERT_GE(games[i], 0);
        if (games[i] == 0) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("XDG_RUNTIME_DIR", dir_.file("runtime").c_str(), 1);
            setenv("XDG_CONFIG_HOME", dir_.file("config").c_str(), 1);
            const std::string err = dir_.file("err" + std::to_string(i));
            if (freopen(err.c_str(), "w", stderr) == nullptr) _exit(126);
            execl(dir_.program().c_str(), dir_.program().c_str(), "--new-instance", static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_TRUE(sign_.acceptClient(20000)) << "game " << i << " did not start";   // its settings read
    }
    std::vector<ScoreOutcome> outcomes;
    ASSERT_TRUE(
        saveScoreChanges(ini, {ScoreChange::finished(900, HighScoreEntry{"B", 900, 2, "2026-12-25"})}, outcomes));
    const std::string saved = dir_.read("Settings.ini");
    for (const pid_t game : games) {
        ASSERT_EQ(kill(game, SIGTERM), 0);
        int status = -1;
        ASSERT_TRUE(spinUntil([&] { return waitpid(game, &status, WNOHANG) == game; }));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_EQ(dir_.read("Settings.ini"), saved);
    EXPECT_EQ(dir_.read("err0").find("could not save"), std::string::npos) << dir_.read("err0");
}

TEST_F(HighScoreTest, TheTableIsShownAndClearAsksFirst) {
    open(100000);
    ASSERT_TRUE(saveHighScores(frame_->session().settingsPath(),
                               {{"Ann", 900, 4, "2026-12-24"}, {"Bob", 30, 1, "2026-12-25"}}));
    HighScoresDialog dialog(frame_.get(), frame_->session().settingsPath());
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
            frame_->session().loop().step();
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
    frame_->session().loop().step();   // the game over screen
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
