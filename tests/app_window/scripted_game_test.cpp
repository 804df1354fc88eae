// A scripted game: a fixed key script on a fixed clock, played through the
// whole window, the sign a loopback listener. Every frame the engine drew,
// every packet the sign received and the Settings.ini left at the end are
// hashed; the same script must give the same bytes whatever drives it.
// With MARSHDASH_SCRIPT_OUT set, the three are also written to that folder.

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
#include "app/window_host.h"
#include "app/main_frame.h"
#include "app/name_dialog.h"
#include "app/playfield.h"
#include "game/flow.h"
#include "support.h"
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

Played playThroughWindow() {
    TempDir dir;
    Listener sign;
    writeScenes(dir);
    dir.write("Settings.ini", test::settingsFor(sign.port, 100000));
    FileLocations files{dir.programDir(), dir.programDir(), dir.file("Settings.ini"), ""};
    uint32_t now = 1000;
    Played played;
    played.port = sign.port;
    {
        MainFrame frame(files, true);
        frame.windowHost().clock() = GameClock([&now] { return now; });
        frame.show();
        frame.activateWindow();
        QApplication::setActiveWindow(&frame);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame, 20000));
        EXPECT_TRUE(spinUntil([&] { return QApplication::activeWindow() == &frame; }));
        EXPECT_TRUE(sign.acceptClient());
        EXPECT_TRUE(spinUntil([&] {
            frame.signs().checkConnections();
            return frame.signs().connectedCount() == 1;
        }));

        const std::vector<ScriptKey> keys = keyScript();
        size_t next = 0;
        const GameState& game = frame.gameState();
        bool played_ = false;
        for (int step = 0; step < 3000; ++step) {
            while (next < keys.size() && keys[next].step == step) {
                if (gameInProgress(game) || !played_) QTest::keyClick(frame.playfield(), keys[next].key);
                ++next;
            }
            if (gameInProgress(game)) played_ = true;
            now += STEP_MS;
            frame.gameLoop()->step();
            played.frames.append(reinterpret_cast<const char*>(game.displayFrame.cells),
                                 sizeof game.displayFrame.cells);
            // Each packet taken before the next step: the link sends only the newest frame.
            const std::vector<uint8_t> packet = sign.receive(FRAME_PACKET_SIZE, 20000);
            played.packets.append(packet.begin(), packet.end());
            EXPECT_EQ(packet.size(), static_cast<size_t>(FRAME_PACKET_SIZE)) << "step " << step;
            ++played.steps;
            if (played_ && game.gameMode == ATTRACT) break;
        }
        played.score = game.score;
        frame.close();
    }
    played.settings = dir.read("Settings.ini");
    return played;
}

TEST(ScriptedGameTest, TheWindowPlaysTheScriptToTheSameBytes) {
    const Played played = playThroughWindow();
    const std::string settings = normalised(played.settings, played.port, loginName().toStdString());
    writeOut(played, settings);
    std::printf(
        "steps %d, score %d\nframes   %zu bytes sha256 %s\npackets  %zu bytes sha256 %s\n"
        "settings %zu bytes sha256 %s\n%s",
        played.steps, played.score, played.frames.size(), sha256(played.frames).c_str(), played.packets.size(),
        sha256(played.packets).c_str(), settings.size(), sha256(settings).c_str(), settings.c_str());
}

}   // namespace
