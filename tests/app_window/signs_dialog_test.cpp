// Options > Signs, the status bar's sign count and the window-only choice,
// driven through real widgets, real files and loopback signs.

#include "app/signs_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <thread>

#include "app/game_loop.h"
#include "app/main_frame.h"
#include "app/playfield.h"
#include "app/status_bar.h"
#include "app/test_pattern.h"
#include "frame_fixture.h"
#include "support.h"
#include "tests/support/names.h"
#include "tests/support/packets.h"

using namespace marshdash;
using marshdash::test::cutPackets;

namespace {

SignSettings loadFrom(const std::string& path) {
    GameState game{};
    FileLocations files;
    files.settingsPath = path;
    return loadSignSettings(loadSettings(game, files), path, nullptr);
}

// Types into a field as a person would; a fixed choice is picked.
void enter(SignsDialog& dialog, const std::string& key, const QString& text) {
    QWidget* field = dialog.field(key);
    ASSERT_NE(field, nullptr) << key;
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        line->clear();
        QTest::keyClicks(line, text);
    } else if (auto* box = qobject_cast<QComboBox*>(field); box->isEditable()) {
        box->clearEditText();
        QTest::keyClicks(box->lineEdit(), text);
    } else {
        ASSERT_GE(box->findText(text), 0) << key << " " << text.toStdString();
        box->setCurrentIndex(box->findText(text));
    }
}

void chooseKind(SignsDialog& dialog, const char* kind) {
    dialog.kindBox()->setCurrentIndex(dialog.kindBox()->findText(QString::fromLatin1(kind)));
}

void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

void addTcpSign(SignsDialog& dialog, const QString& host, const QString& port) {
    chooseKind(dialog, "tcp");
    enter(dialog, "IPAddress", host);
    enter(dialog, "IPPort", port);
    click(dialog.addButton());
}

QStringList rows(const SignsDialog& dialog) {
    QStringList texts;
    for (int i = 0; i < dialog.signList()->count(); ++i) texts << dialog.signList()->item(i)->text();
    return texts;
}

class SignsDialogTest : public testing::Test {
protected:
    TempDir dir_;
    std::string ini_ = dir_.file("Settings.ini");
    SignSet live_;
    std::vector<SignSettings> applied_;

    std::unique_ptr<SignsDialog> open(const std::string& settings) {
        dir_.write("Settings.ini", settings);
        const SignSettings signs = loadFrom(ini_);
        auto dialog = std::make_unique<SignsDialog>(nullptr, live_, signs, ini_,
                                                    [this](const SignSettings& next) { applied_.push_back(next); });
        dialog->show();
        return dialog;
    }
};

TEST_F(SignsDialogTest, RefusesBadFieldsWithAMessageAndAddsNothing) {
    const struct {
        const char* kind;
        const char* key;
        const char* text;
        const char* message;
    } cases[] = {
        {"tcp", "IPPort", "70000", "Port \"70000\" is not good: give a number from 1 to 65535."},
        {"tcp", "IPAddress", "", "Address is missing: give a dotted IPv4 address or a host name."},
        {"serial", "Baud", "12345",
         "Baud rate \"12345\" is not good: give one of 50, 75, 110, 134, 150, 200, 300, 600, 1200, 1800, 2400, 4800, "
         "9600, 19200, 38400, 57600, 115200, 230400, 460800, 500000, 576000, 921600, 1000000, 1152000, 1500000, "
         "2000000, 2500000, 3000000, 3500000, 4000000."},
        {"serial", "Device", "ttyUSB0", "Device \"ttyUSB0\" is not good: give a device path such as /dev/ttyUSB0."},
        {"serial", "Format", "8X1",
         "Format \"8X1\" is not good: give data bits 5 to 8, parity N, E or O, stop bits 1 or 2, such as 8N1."},
        {"matrix", "Colour", "GG0000", "Colour \"GG0000\" is not good: give six hex digits RRGGBB, such as FFA000."},
        {"matrix", "Layer", "16", "Layer \"16\" is not good: give a number from 0 to 15."},
    };
    for (const auto& c : cases) {
        auto dialog = open(settingsFor(2001));
        chooseKind(*dialog, c.kind);
        enter(*dialog, "IPAddress", "10.0.0.8");
        enter(*dialog, "Device", "/dev/ttyUSB0");
        enter(*dialog, c.key, QString::fromLatin1(c.text));
        click(dialog->addButton());
        EXPECT_EQ(dialog->message().toStdString(), c.message);
        EXPECT_EQ(dialog->signList()->count(), 1) << c.key;
    }
    EXPECT_TRUE(applied_.empty());
}

TEST_F(SignsDialogTest, AddsChangesAndRemovesSignsAndSavesThemIntoTheFile) {
    const std::string old = "; the venue\n" + settingsFor(2001) + "[GameInfo]\nHighScore=900\n";
    const marshdash::test::LocalNames names;   // no name resolves
    auto dialog = open(old);
    EXPECT_EQ(rows(*dialog), QStringList{"1. tcp 127.0.0.1:2001 - not in use"});

    using Fields = std::vector<std::pair<std::string, QString>>;
    const auto add = [&dialog](const char* kind, const Fields& fields) {
        chooseKind(*dialog, kind);
        for (const auto& [key, text] : fields) enter(*dialog, key, text);
        click(dialog->addButton());
    };
    add("serial", {{"Device", "/dev/ttyUSB7"}, {"Baud", "19200"}, {"Format", "7e2"}, {"Flow", "rtscts"}});
    chooseKind(*dialog, "matrix");
    EXPECT_EQ(qobject_cast<QLineEdit*>(dialog->field("IPPort"))->text(), "1337");   // the matrix default
    add("matrix", {{"IPAddress", "10.0.0.9"}, {"Colour", "00ff00"}, {"Glyph", "8x9"}, {"X", "64"}, {"Layer", "2"}});
    add("tcp", {{"IPAddress", "sign.invalid"}, {"IPPort", "2002"}});   // a warning, not a refusal
    EXPECT_TRUE(spinUntil([&] {
        return dialog->message().startsWith("Warning: the host name \"sign.invalid\" does not resolve");
    })) << dialog->message().toStdString();
    ASSERT_EQ(dialog->signList()->count(), 4);

    dialog->signList()->setCurrentRow(1);   // the serial sign, back in the fields
    EXPECT_EQ(dialog->kindBox()->currentText(), "serial");
    EXPECT_EQ(qobject_cast<QComboBox*>(dialog->field("Device"))->currentText(), "/dev/ttyUSB7");
    enter(*dialog, "Baud", "38400");
    click(dialog->changeButton());
    dialog->signList()->setCurrentRow(3);
    click(dialog->removeButton());
    dialog->signList()->setCurrentRow(0);
    enter(*dialog, "IPAddress", "127.0.0.2");
    click(dialog->changeButton());

    const QStringList shown = rows(*dialog);
    ASSERT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown[0].startsWith("1. tcp 127.0.0.2:2001 - "));
    EXPECT_TRUE(shown[1].startsWith("2. serial /dev/ttyUSB7 38400 7E2 rtscts - "));
    EXPECT_TRUE(shown[2].startsWith("3. matrix 10.0.0.9:1337 - "));
    ASSERT_FALSE(applied_.empty());   // each change drove the signs at once
    EXPECT_EQ(applied_.back().active().size(), 3u);
    EXPECT_EQ(dir_.read("Settings.ini"), old);   // nothing saved yet

    click(dialog->saveButton());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dir_.read("Settings.ini"),
              "; the venue\n[Settings]\nIPAddress=127.0.0.2\nIPPort=2001\nUpdateSpeed=300\n"
              "[GameInfo]\nHighScore=900\n"
              "[Sign2]\nKind=serial\nDevice=/dev/ttyUSB7\nBaud=38400\nFormat=7E2\nFlow=rtscts\n"
              "[Sign3]\nKind=matrix\nIPAddress=10.0.0.9\nIPPort=1337\nColour=00FF00\nGlyph=8x9\nX=64\nY=0\nLayer=2\n");

    // Removing the first sign and choosing the window only keep its address.
    auto again = open(dir_.read("Settings.ini"));
    again->signList()->setCurrentRow(0);
    click(again->removeButton());
    EXPECT_EQ(rows(*again).size(), 2);
    again->windowOnlyBox()->click();
    EXPECT_TRUE(applied_.back().active().empty());
    EXPECT_FALSE(again->addButton()->isEnabled());
    click(again->saveButton());
    const std::string saved = dir_.read("Settings.ini");
    EXPECT_NE(saved.find("[Settings]\nIPAddress=127.0.0.2\nIPPort=2001\nUpdateSpeed=300\nSigns=none\n"),
              std::string::npos);
    EXPECT_EQ(loadFrom(ini_).more.size(), 2u);
    again->windowOnlyBox()->click();   // back to the [SignN] sections alone
    EXPECT_EQ(applied_.back().use, SignUse::SECTIONS);
}

TEST_F(SignsDialogTest, TestSendsEveryCellLitThenRowsAndColumnsToTheChosenSign) {
    Listener sign;
    auto dialog = open(settingsFor(sign.port));
    live_.open(dialog->signSettings().active());
    ASSERT_TRUE(sign.acceptClient());
    dialog->signList()->setCurrentRow(0);
    click(dialog->testButton());

    std::vector<uint8_t> bytes;
    spinUntil([&] {
        marshdash::test::readSome(sign.clientFd, bytes, 0);
        return cutPackets(bytes).packets >= 2;
    });
    const auto cut = cutPackets(bytes);
    ASSERT_TRUE(cut.whole) << cut.why;
    ASSERT_EQ(cut.packets, 2u);
    EXPECT_EQ(cut.cells[0], std::vector<uint8_t>(100, 0xDB));
    std::string rowsAndColumns;
    for (const char* row : {"1BCDEFGHIJKLMNOPQRST", "2BCDEFGHIJKLMNOPQRST", "3BCDEFGHIJKLMNOPQRST",
                            "4BCDEFGHIJKLMNOPQRST", "5BCDEFGHIJKLMNOPQRST"})
        rowsAndColumns += row;
    EXPECT_EQ(std::string(cut.cells[1].begin(), cut.cells[1].end()), rowsAndColumns);
    EXPECT_TRUE(dialog->message().startsWith("Test pattern sent to sign 1"));
    EXPECT_EQ(rows(*dialog),
              QStringList{QString::fromStdString("1. tcp 127.0.0.1:" + std::to_string(sign.port) + " - connected")});
}

TEST(SerialPorts, NamesByIdFirstThenTheDevicesNoNameCovers) {
    TempDir dev;
    std::filesystem::create_directories(dev.file("serial/by-id"));
    for (const char* name : {"ttyUSB0", "ttyUSB10", "ttyUSB2", "ttyACM0", "ttyS0", "ttyX1", "tty", "ttyUSB"})
        dev.write(name, "");
    std::filesystem::create_symlink("../../ttyUSB0", dev.file("serial/by-id/usb-FTDI_FT232R-if00-port0"));
    EXPECT_EQ(serialPorts(dev.path), (std::vector<std::string>{
                                         dev.file("serial/by-id/usb-FTDI_FT232R-if00-port0"),
                                         dev.file("ttyUSB2"),
                                         dev.file("ttyUSB10"),
                                         dev.file("ttyACM0"),
                                         dev.file("ttyS0"),
                                     }));
}

SignsDialog* shownSignsDialog() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<SignsDialog*>(w); d != nullptr && d->isVisible()) return d;
    }
    return nullptr;
}

TEST_F(MainFrameTest, SignsDialogHoldsTheGameAndCancelBringsTheSignsBack) {
    open(100000);
    showActive();
    choose(frame_->fileMenu(), "&New\tCtrl+N");
    const std::string before = dir_.read("Settings.ini");
    bool seen = false;
    bool paused = false;
    size_t signsWindowOnly = 99;
    QString statusWindowOnly;
    QTimer::singleShot(100, [&] {
        SignsDialog* dialog = shownSignsDialog();
        if (dialog == nullptr) return;
        seen = true;
        paused = frame_->session().isPaused();
        dialog->windowOnlyBox()->click();
        signsWindowOnly = frame_->session().signs().size();
        statusWindowOnly = frame_->gameStatusBar()->signText();
        dialog->reject();
    });
    QTimer::singleShot(5000, [] {   // never left hanging
        if (SignsDialog* d = shownSignsDialog()) d->reject();
    });
    choose(frame_->optionsMenu(), "Si&gns...");   // returns when the dialog has ended
    ASSERT_TRUE(seen);
    EXPECT_TRUE(paused);
    EXPECT_EQ(signsWindowOnly, 0u);
    EXPECT_EQ(statusWindowOnly, "no sign set");
    EXPECT_EQ(frame_->session().signs().size(), 1u);
    EXPECT_EQ(frame_->session().signSettings().use, SignUse::ALL);
    EXPECT_EQ(dir_.read("Settings.ini"), before);
    EXPECT_TRUE(sign_.acceptClient());   // the sign is looked for again
}

// Runs `steps` on the Signs dialog of the running window, then cancels it.
void inSignsDialog(MainFrame& frame, const std::function<void(SignsDialog&)>& steps) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(spinUntil([] { return shownSignsDialog() != nullptr; }));
        seen = true;
        SignsDialog* dialog = shownSignsDialog();
        steps(*dialog);
        dialog->reject();
    });
    choose(frame.optionsMenu(), "Si&gns...");   // returns when the dialog has ended
    ASSERT_TRUE(seen);
}

// Whether a connection waits at the listener now (an attempt reaches loopback's
// accept queue before the call that started it returns).
bool connectionWaiting(const Listener& listener) {
    pollfd p{listener.listenFd, POLLIN, 0};
    return poll(&p, 1, 0) == 1;
}

// With the game's loop running, adding a sign connects only that sign, and
// Cancel closes only it: the first sign keeps its one connection throughout.
TEST_F(MainFrameTest, SignsDialogTouchesOnlyTheSignThatChanged) {
    open(10);
    showActive();
    Listener second;
    inSignsDialog(*frame_, [&](SignsDialog& dialog) {
        chooseKind(dialog, "tcp");
        enter(dialog, "IPAddress", "127.0.0.1");
        enter(dialog, "IPPort", QString::number(second.port));
        click(dialog.addButton());
        EXPECT_EQ(dialog.signList()->count(), 2);
        EXPECT_TRUE(second.acceptClient());
        EXPECT_FALSE(connectionWaiting(sign_));
        std::vector<uint8_t> bytes;   // the first sign's connection still takes the frames
        EXPECT_TRUE(spinUntil([&] {
            marshdash::test::readSome(sign_.clientFd, bytes, 0);
            return cutPackets(bytes).packets >= 3;
        }));
    });
    EXPECT_TRUE(second.peerClosed());   // the added sign, and it alone, is closed again
    EXPECT_FALSE(connectionWaiting(sign_));
    EXPECT_FALSE(connectionWaiting(second));
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(spinUntil([&] {
        marshdash::test::readSome(sign_.clientFd, bytes, 0);
        return cutPackets(bytes).packets >= 3;
    }));

    // A Cancel with nothing changed touches no sign.
    inSignsDialog(*frame_, [](SignsDialog&) {});
    EXPECT_FALSE(connectionWaiting(sign_));
    EXPECT_EQ(frame_->session().signs().size(), 1u);
}

// Calls `before` ahead of every timer event of the object it watches.
class StepWatch : public QObject {
public:
    explicit StepWatch(std::function<void()> before) : before_(std::move(before)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Timer) before_();
        return false;
    }

private:
    std::function<void()> before_;
};

// On the attract screen, with the loop sending a frame every 10 ms, the test's
// frames reach the sign one after the other, and no game frame comes between
// them or over the last before the test ends.
TEST_F(MainFrameTest, SignsDialogTestFramesAreNotOverwrittenByTheGame) {
    open(10);
    showActive();
    const auto pattern = testPatternFrames();
    std::vector<uint8_t> cells[2];
    for (size_t i = 0; i < 2; ++i)
        for (int r = 0; r < FRAME_ROWS; ++r)
            cells[i].insert(cells[i].end(), pattern[i].cells[r], pattern[i].cells[r] + VISIBLE_COLUMNS);
    std::vector<uint8_t> bytes;
    size_t atTheEnd = 0;   // packets read at the dialog's last step while the test still held the sign
    inSignsDialog(*frame_, [&](SignsDialog& dialog) {
        // The dialog's steps are its timer events: read what the sign has
        // before each one that starts with the test under way, so a game
        // frame sent once the last step has released the sign is not counted.
        StepWatch watch([&] {
            if (!dialog.testing()) return;
            marshdash::test::readSome(sign_.clientFd, bytes, 0);
            atTheEnd = cutPackets(bytes).packets;
        });
        dialog.installEventFilter(&watch);
        dialog.signList()->setCurrentRow(0);
        click(dialog.testButton());
        EXPECT_TRUE(dialog.testing());
        EXPECT_TRUE(spinUntil([&] { return !dialog.testing(); }));
        dialog.removeEventFilter(&watch);
        EXPECT_TRUE(spinUntil([&] {   // game frames again
            marshdash::test::readSome(sign_.clientFd, bytes, 0);
            return cutPackets(bytes).packets >= atTheEnd + 3;
        }));
    });
    const auto cut = cutPackets(bytes);
    ASSERT_TRUE(cut.whole) << cut.why;
    const auto first = std::find(cut.cells.begin(), cut.cells.end(), cells[0]);
    ASSERT_NE(first, cut.cells.end());
    const auto at = static_cast<size_t>(first - cut.cells.begin());
    ASSERT_LT(at + 1, cut.cells.size());
    EXPECT_EQ(cut.cells[at + 1], cells[1]) << "a game frame came between the test's frames";
    EXPECT_EQ(atTheEnd, at + 2) << "a game frame came over the test's last frame";
    EXPECT_NE(cut.cells.back(), cells[1]);   // the game has its sign back
}

TEST(SignStatusTest, WindowOnlyMakesNoConnectionAttemptAndSaysSo) {
    TempDir dir;
    Listener sign;
    dir.write("Settings.ini", settingsFor(sign.port, 10) + "Signs=none\n");
    MainFrame frame(filesIn(dir));
    frame.show();
    for (int i = 0; i < 20; ++i) frame.session().loop().step();
    // No link exists to try, so nothing waits in the listener's queue.
    EXPECT_EQ(frame.session().signs().size(), 0u);
    EXPECT_EQ(marshdash::test::acceptWithin(sign.listenFd, 0), -1);
    EXPECT_EQ(frame.gameStatusBar()->signText(), "no sign set");
    EXPECT_TRUE(frame.gameStatusBar()->signToolTip().startsWith("No sign is set"));
}

TEST(SignStatusTest, StatusBarCountsConnectedSignsAndItsTooltipNamesEach) {
    TempDir dir;
    Listener first;
    Listener second;
    const uint16_t none = marshdash::test::closedPort();
    dir.write("Settings.ini", settingsFor(first.port, 100000) +
                                  "[Sign2]\nKind=tcp\nIPAddress=127.0.0.1\nIPPort=" + std::to_string(second.port) +
                                  "\n[Sign3]\nKind=tcp\nIPAddress=127.0.0.1\nIPPort=" + std::to_string(none) + "\n");
    MainFrame frame(filesIn(dir));
    ASSERT_TRUE(first.acceptClient());
    ASSERT_TRUE(second.acceptClient());
    const auto name = [](uint16_t port) { return "127.0.0.1:" + std::to_string(port); };
    const QString details =
        QString::fromStdString("sign 1, " + name(first.port) + ": connected\nsign 2, " + name(second.port) +
                               ": connected\nsign 3, " + name(none) + ": not answering");
    GameStatusBar* bar = frame.gameStatusBar();
    spinUntil([&] {
        frame.session().loop().step();
        return bar->signToolTip() == details;
    });
    EXPECT_EQ(bar->signText(), "2 of 3 signs connected");
    EXPECT_EQ(bar->signToolTip(), details);
}

}   // namespace

namespace {

// A host name given in the dialog while the name server does not answer:
// the dialog's buttons and the loop, which sends the signs their frames, go
// on, and the answer shows when it comes.
TEST_F(MainFrameTest, AHostNameIsLookedUpWhileTheWindowAndTheSignsGoOn) {
    open(10);
    showActive();
    in_addr loopback{};
    loopback.s_addr = htonl(INADDR_LOOPBACK);
    marshdash::test::HangingNames names("sign.test", loopback);
    // Should the look-up run on this thread, the click below would never return.
    std::thread catcher([&names] { names.releaseAfter(std::chrono::seconds(30)); });
    int steps = 0;
    QObject::connect(&frame_->session().loop(), &GameLoop::stepped, [&steps] { ++steps; });
    bool answered = false;
    bool hungWhileTicking = false;
    QString whileHanging;
    whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<SignsDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        addTcpSign(*dialog, "sign.test", "2002");
        ASSERT_TRUE(spinUntil([&] { return names.waiting() > 0 || names.released(); }));
        const int hungAt = steps;   // each step sends the signs their frame
        spinUntil([&] { return steps >= hungAt + 5; });
        hungWhileTicking = !names.released() && steps >= hungAt + 5;
        whileHanging = dialog->message();
        names.release();
        answered = spinUntil([&] { return dialog->message() == "The host name \"sign.test\" is 127.0.0.1."; });
        dialog->reject();
    });
    choose(frame_->optionsMenu(), "Si&gns...");
    names.release();
    catcher.join();
    EXPECT_TRUE(hungWhileTicking) << "the window waited on the name server; steps " << steps;
    EXPECT_EQ(whileHanging, "Looking up the host name \"sign.test\"...");
    EXPECT_TRUE(answered);
}

}   // namespace

namespace {

// A label shows its whole text: the room it has holds it, with no ellipsis.
bool showsWhole(const QLabel* label) {
    return !label->text().isEmpty() && !label->text().contains(QChar(0x2026)) &&
           label->contentsRect().width() >= label->fontMetrics().horizontalAdvance(label->text());
}

// Four signs at 1x: the figures and the count of connected signs both fit,
// the count in a shorter form; a sign added in the dialog shows in the bar as
// it shows in the dialog's list, with the loop standing.
TEST_F(MainFrameTest, StatusBarFitsAtActualSizeAndFollowsTheDialog) {
    Listener second;
    Listener third;
    const auto sign = [](int n, uint16_t port) {
        return "[Sign" + std::to_string(n) + "]\nKind=tcp\nIPAddress=127.0.0.1\nIPPort=" + std::to_string(port) + "\n";
    };
    open(100000, "[GameInfo]\nHighScore=402\n" + sign(2, second.port) + sign(3, marshdash::test::closedPort()) +
                     sign(4, marshdash::test::closedPort()));
    ASSERT_TRUE(second.acceptClient());
    showActive();
    choose(frame_->viewMenu(), "&Actual Size");
    GameStatusBar* bar = frame_->gameStatusBar();
    ASSERT_TRUE(spinUntil([&] {
        frame_->session().loop().step();
        return bar->signText() == "2 of 4 signs connected" && frame_->width() == CLIENT_WIDTH;
    })) << bar->signText().toStdString();
    spinUntil([&] { return showsWhole(bar->signLabel()); }, 2000);   // laid out
    EXPECT_TRUE(bar->gameText().endsWith("High score: 402"));
    EXPECT_TRUE(showsWhole(bar->gameLabel())) << bar->gameLabel()->text().toStdString();
    EXPECT_TRUE(showsWhole(bar->signLabel())) << bar->signLabel()->text().toStdString();
    EXPECT_TRUE(bar->signLabel()->text().startsWith("2")) << bar->signLabel()->text().toStdString();
    EXPECT_LE(bar->signLabel()->geometry().left(), bar->signLabel()->geometry().right());
    EXPECT_GT(bar->signLabel()->geometry().left(), bar->gameLabel()->geometry().right());

    QString listed;
    QString shown;
    whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<SignsDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        addTcpSign(*dialog, "127.0.0.1", QString::number(third.port));
        // Each row settled: three connected, two not answering.
        spinUntil([&] {
            const QStringList now = rows(*dialog);
            return now.size() == 5 && now.filter(" - connected").size() == 3 &&
                   now.filter(" - not answering").size() == 2;
        });
        listed = rows(*dialog).join('\n');
        shown = bar->signText();
        dialog->reject();
    });
    choose(frame_->optionsMenu(), "Si&gns...");
    EXPECT_TRUE(listed.endsWith(" - connected")) << listed.toStdString();   // as soon as the list says so
    EXPECT_EQ(shown, "3 of 5 signs connected");
}

}   // namespace
