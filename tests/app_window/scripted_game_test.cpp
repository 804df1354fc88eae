// A scripted game: a fixed key script on a fixed clock, played through the
// whole window and through the game session alone, the sign a loopback
// listener. Every frame the engine drew, every packet the sign received and
// the Settings.ini left at the end are hashed; the same script gives the same
// bytes whatever drives it. With MARSHDASH_SCRIPT_OUT set, the three are also
// written to that folder, one folder per driver.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QTest>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/game_loop.h"
#include "app/game_session.h"
#include "app/window_host.h"
#include "app/main_frame.h"
#include "app/paused_frame.h"
#include "app/player_name.h"
#include "app/playfield.h"
#include "app/qt_keys.h"
#include "game/flow.h"
#include "support.h"
#include "tests/support/packets.h"
#include "terminal/packet.h"

using namespace marshdash;

namespace {

constexpr uint32_t STEP_MS = 50;

struct ScriptKey {
    int step;
    Qt::Key key;
};

// Start, hops, a pause and its end, a key that only resumes, and the frog
// sent across the lanes until the game is over.
std::vector<ScriptKey> keyScript() {
    std::vector<ScriptKey> keys = {{5, Qt::Key_Return}, {22, Qt::Key_P}, {26, Qt::Key_P}, {31, Qt::Key_Pause}};
    for (int step = 20; step < 2400; step += 9) keys.push_back({step, step % 7 == 0 ? Qt::Key_Left : Qt::Key_Up});
    std::stable_sort(keys.begin(), keys.end(), [](const ScriptKey& a, const ScriptKey& b) { return a.step < b.step; });
    return keys;
}

// What a scripted game left behind.
struct Played {
    std::string frames;   // each step's whole frame, FRAME_ROWS x FRAME_STRIDE
    std::string packets;   // every byte the sign received
    std::string settings;   // Settings.ini after the close
    int steps = 0;
    int32_t score = 0;
    uint16_t port = 0;   // the sign's
};

std::string sha256(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex().toStdString();
}

// The sign's port, and the player's name and the day in a [HighScores]
// entry, depend on where, who and when; they read as PORT, NAME and DATE.
std::string normalised(std::string text, uint16_t port, const std::string& name) {
    const std::string portLine = "IPPort=" + std::to_string(port) + "\n";
    if (const size_t at = text.find(portLine); at != std::string::npos)
        text.replace(at, portLine.size(), "IPPort=PORT\n");
    for (size_t at = 0; (at = text.find(name, at)) != std::string::npos;) text.replace(at, name.size(), "NAME");
    for (size_t at = 0; (at = text.find("20", at)) != std::string::npos; ++at) {
        if (at + 10 <= text.size() && text[at + 4] == '-' && text[at + 7] == '-') text.replace(at, 10, "DATE");
    }
    return text;
}

void writeOut(const Played& played, const std::string& settings) {
    const char* out = std::getenv("MARSHDASH_SCRIPT_OUT");
    if (out == nullptr || *out == '\0') return;
    std::filesystem::create_directories(out);
    test::writeFile(std::string(out) + "/frames.bin", played.frames);
    test::writeFile(std::string(out) + "/packets.bin", played.packets);
    test::writeFile(std::string(out) + "/Settings.ini", settings);
}

// The script's two stages: every home-row cell a home, digits for ground
// (no flies: the fly seed reads the calendar and the pointer), one lane with
// water that moves, so that the script's hops both die and get home.
constexpr const char* SCRIPT_SCENE =
    "Script\n"
    "^^^^^^^^^^^^^^^^^^^^\n"
    "01234567890123456789\n"
    "000000000000    000000000000    \n"
    "98765432109876543210\n"
    "00000000000000000000\n"
    "HOMES: 2\nTIME: 30\nFROG-X: 5\n"
    "LINE: 1\nSPEED: 700\nLINE: 2\nSPEED: -1300\nLINE: 3\nSPEED: 0\nLINE: 4\nSPEED: 0\n";

void writeScenes(const TempDir& dir) {
    for (int stage = 1; stage <= 2; ++stage) dir.write("scene" + std::to_string(stage) + ".txt", SCRIPT_SCENE);
}

// The same bytes as the window gave before the game became a session of its
// own, on the same script: frames, packets and the normalised Settings.ini.
constexpr const char* FRAMES_SHA256 = "7e7acd6d1499b4af8cbf74b7015869b86183006f40d9ea99ad9b5cf144a6a40d";
constexpr const char* PACKETS_SHA256 = "a54f8d983089ba3dbb997e5fde1c205d3d38708c52801725f0463f800e81bbb7";
constexpr const char* SETTINGS_SHA256 = "3446bace6da05533292474e6ac3bc0e966d4a1b4f519850e50fd599b94d5ed40";
constexpr int SCRIPT_STEPS = 486;
constexpr int SCRIPT_PACKETS = 194;   // each unlike the one before it

// A scratch folder with the script's scenes and a Settings.ini aimed at the
// sign; the timer never fires, the clock is the script's.
struct ScriptFiles {
    TempDir dir;
    Listener sign;
    FileLocations files;
    uint32_t now = 1000;

    ScriptFiles() {
        writeScenes(dir);
        dir.write("Settings.ini", test::settingsFor(sign.port, 100000));
        files = FileLocations{dir.programDir(), dir.programDir(), dir.file("Settings.ini"), ""};
    }
};

// Runs the key script through `session`, each key given to `press`, until
// the game is over and back on the attract screen.
Played playScript(ScriptFiles& at, GameSession& session, const std::function<void(Qt::Key)>& press) {
    Played played;
    played.port = at.sign.port;
    session.host().clock() = GameClock([&at] { return at.now; });
    EXPECT_TRUE(at.sign.acceptClient());
    EXPECT_TRUE(spinUntil([&] {
        session.signs().checkConnections();
        return session.signs().connectedCount() == 1;
    }));
    const std::vector<ScriptKey> keys = keyScript();
    size_t next = 0;
    const GameState& game = session.game();
    bool started = false;
    for (int step = 0; step < 3000; ++step) {
        // Keys stop with the game: after it, the name asked for would take them.
        for (; next < keys.size() && keys[next].step == step; ++next) {
            if (gameInProgress(game) || !started) press(keys[next].key);
        }
        started = started || gameInProgress(game);
        at.now += STEP_MS;
        session.loop().step();
        played.frames.append(reinterpret_cast<const char*>(game.displayFrame.cells), sizeof game.displayFrame.cells);
        // The step's own frame taken before the next step, as the link sends
        // only the newest frame it has; a pause's frame may come before it.
        const DisplayFrame shown = session.loop().isPaused() ? pausedFrame(game.displayFrame) : game.displayFrame;
        std::vector<uint8_t> want;
        for (int r = 0; r < FRAME_ROWS; ++r) want.insert(want.end(), shown.cells[r], shown.cells[r] + VISIBLE_COLUMNS);
        bool taken = false;
        for (int packets = 0; !taken && packets < 3; ++packets) {
            const std::vector<uint8_t> packet = at.sign.receive(FRAME_PACKET_SIZE, 20000);
            played.packets.append(packet.begin(), packet.end());
            const auto cut = test::cutPackets(packet);
            if (cut.packets != 1) break;
            taken = cut.cells[0] == want;
        }
        EXPECT_TRUE(taken) << "step " << step;
        ++played.steps;
        if (started && game.gameMode == ATTRACT) break;
    }
    played.score = game.score;
    return played;
}

// What the sign got after the last step, up to the link's close.
void takeTheRest(ScriptFiles& at, Played& played) {
    const std::vector<uint8_t> rest = at.sign.receiveToEnd(20000);
    played.packets.append(rest.begin(), rest.end());
}

// The packets with a packet equal to the one before it left out. A pause
// sends the paused frame at once and again at the next period; the link
// sends only the newest frame it has, so whether the sign gets it once or
// twice depends on how soon the link's thread took the first.
std::string withoutRepeats(const std::string& packets) {
    std::string kept;
    for (size_t at = 0; at + FRAME_PACKET_SIZE <= packets.size(); at += FRAME_PACKET_SIZE) {
        const std::string packet = packets.substr(at, FRAME_PACKET_SIZE);
        if (kept.size() < FRAME_PACKET_SIZE ||
            kept.compare(kept.size() - FRAME_PACKET_SIZE, FRAME_PACKET_SIZE, packet) != 0)
            kept += packet;
    }
    return kept;
}

void expectTheScriptsBytes(Played played, const char* driver) {
    played.packets = withoutRepeats(played.packets);
    played.settings = normalised(played.settings, played.port, loginName().toStdString());
    writeOut(played, driver);
    std::printf(
        "%s: steps %d, score %d\nframes   %zu bytes sha256 %s\npackets  %zu bytes sha256 %s\n"
        "settings %zu bytes sha256 %s\n",
        driver, played.steps, played.score, played.frames.size(), sha256(played.frames).c_str(), played.packets.size(),
        sha256(played.packets).c_str(), played.settings.size(), sha256(played.settings).c_str());
    EXPECT_EQ(played.steps, SCRIPT_STEPS) << driver;
    EXPECT_EQ(played.packets.size(), static_cast<size_t>(SCRIPT_PACKETS) * FRAME_PACKET_SIZE) << driver;
    EXPECT_EQ(sha256(played.frames), FRAMES_SHA256) << driver;
    EXPECT_EQ(sha256(played.packets), PACKETS_SHA256) << driver;
    EXPECT_EQ(sha256(played.settings), SETTINGS_SHA256) << driver << "\n" << played.settings;
}

// Keys pressed on the playfield of a shown, active window; the close saves.
TEST(ScriptedGameTest, TheWindowPlaysTheScriptToTheSameBytes) {
    ScriptFiles at;
    Played played;
    {
        MainFrame frame(at.files, true);
        frame.show();
        frame.activateWindow();
        QApplication::setActiveWindow(&frame);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame, 20000));
        ASSERT_TRUE(spinUntil([&] { return QApplication::activeWindow() == &frame; }));
        played = playScript(at, frame.session(), [&frame](Qt::Key key) { QTest::keyClick(frame.playfield(), key); });
        frame.close();
    }
    takeTheRest(at, played);
    played.settings = at.dir.read("Settings.ini");
    expectTheScriptsBytes(played, "window");
}

// The session alone, no widget made: the keys as the playfield reads them
// with the player's keys, the program's quit.
TEST(ScriptedGameTest, TheSessionAlonePlaysTheScriptToTheSameBytes) {
    ScriptFiles at;
    const qsizetype widgets = QApplication::allWidgets().size();
    Played played;
    {
        GameSession session(at.files, true);
        played = playScript(at, session, [&session](Qt::Key key) {
            session.press(static_cast<uint8_t>(gameKeyCode(session.keyMap(), key, Qt::NoModifier)));
        });
        session.quit();
    }
    takeTheRest(at, played);
    EXPECT_EQ(QApplication::allWidgets().size(), widgets);
    played.settings = at.dir.read("Settings.ini");
    expectTheScriptsBytes(played, "session");
}

}   // namespace
