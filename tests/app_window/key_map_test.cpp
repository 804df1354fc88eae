// The player's own keys: the key layer's mapping, the [Keys] section, the
// Keys dialog's refusals, and remapped keys moving the frog on the sign.

#include <QLabel>
#include <QMenu>

#include "app/key_map.h"
#include "app/qt_keys.h"
#include "app/keys_dialog.h"
#include "app/playfield.h"
#include "frame_fixture.h"
#include "tests/support/packets.h"
#include "game/keys.h"

namespace marshdash {
namespace {

TEST(KeyMapTest, BoundKeysGiveTheirActionsCodesAndUnboundArrowsNothing) {
    KeyMap upOnW = KeyMap::arrows();
    upOnW.of(Action::UP) = {Qt::Key_W, 0};
    const struct {
        const char* name;
        KeyMap map;
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        int code;
    } cases[] = {
        {"arrows: Up", KeyMap::arrows(), Qt::Key_Up, Qt::NoModifier, key::UP},
        {"arrows: W is a letter", KeyMap::arrows(), Qt::Key_W, Qt::NoModifier, 0x57},
        {"arrows: P pauses", KeyMap::arrows(), Qt::Key_P, Qt::NoModifier, key::PAUSE},
        {"arrows: Space starts", KeyMap::arrows(), Qt::Key_Space, Qt::NoModifier, key::RETURN},
        {"wasd: W", KeyMap::wasdAndArrows(), Qt::Key_W, Qt::NoModifier, key::UP},
        {"wasd: Shift+A", KeyMap::wasdAndArrows(), Qt::Key_A, Qt::ShiftModifier, key::LEFT},
        {"wasd: S", KeyMap::wasdAndArrows(), Qt::Key_S, Qt::NoModifier, key::DOWN},
        {"wasd: D", KeyMap::wasdAndArrows(), Qt::Key_D, Qt::NoModifier, key::RIGHT},
        {"wasd: Left still", KeyMap::wasdAndArrows(), Qt::Key_Left, Qt::NoModifier, key::LEFT},
        {"wasd: Ctrl+W is no hop", KeyMap::wasdAndArrows(), Qt::Key_W, Qt::ControlModifier, 0x57},
        {"wasd: F10 the menu's", KeyMap::wasdAndArrows(), Qt::Key_F10, Qt::NoModifier, MENU_KEY},
        {"up on W: W", upOnW, Qt::Key_W, Qt::NoModifier, key::UP},
        {"up on W: Up does nothing", upOnW, Qt::Key_Up, Qt::NoModifier, key::UNKNOWN},
        {"up on W: Down", upOnW, Qt::Key_Down, Qt::NoModifier, key::DOWN},
    };
    for (const auto& c : cases) EXPECT_EQ(gameKeyCode(c.map, c.qtKey, c.modifiers), c.code) << c.name;
}

TEST(KeyMapTest, KeysSectionReadsOneOrTwoNamesAndFallsBackPerLine) {
    TempDir dir;
    const std::string ini = dir.write("Settings.ini", "");
    EXPECT_EQ(loadKeyMap(ini), KeyMap::arrows());
    ASSERT_TRUE(saveKeyMap(ini, KeyMap::wasdAndArrows()));
    EXPECT_NE(dir.read("Settings.ini")
                  .find("[Keys]\nLeft=A,Left\nRight=D,Right\nUp=W,Up\nDown=S,Down\n"
                        "Start=Return,Space\nPause=P,Pause\n"),
              std::string::npos);
    EXPECT_EQ(loadKeyMap(ini), KeyMap::wasdAndArrows());

    const struct {
        const char* line;
        std::array<int, KEYS_PER_ACTION> up;
    } cases[] = {
        {"Up=W", {Qt::Key_W, 0}},
        {"Up= w , Up ", {Qt::Key_W, Qt::Key_Up}},
        {"Up=F5,Home", {Qt::Key_F5, Qt::Key_Home}},
        {"Up=W,W", {Qt::Key_W, 0}},
        {"Up=", {Qt::Key_Up, 0}},
        {"Up=W,Up,X", {Qt::Key_Up, 0}},   // three keys: the default
        {"Up=Ctrl+W", {Qt::Key_Up, 0}},
        {"Up=Esc", {Qt::Key_Up, 0}},
        {"Up=Nonsense", {Qt::Key_Up, 0}},
        // Where a name is due a comma is the Comma key.
        {"Up=,,+", {Qt::Key_Comma, Qt::Key_Plus}},
        {"Up=+,,", {Qt::Key_Plus, Qt::Key_Comma}},
        {"Up= , , W", {Qt::Key_Comma, Qt::Key_W}},
        {"Up=,", {Qt::Key_Comma, 0}},
        {"Up=W,", {Qt::Key_Up, 0}},
        {"Up=,,", {Qt::Key_Up, 0}},
        {"Up=,,,", {Qt::Key_Comma, 0}},   // the Comma key twice, as Up=W,W
    };
    for (const auto& c : cases) {
        dir.write("Settings.ini", std::string("[Keys]\n") + c.line + "\n");
        const KeyMap map = loadKeyMap(ini);
        EXPECT_EQ(map.of(Action::UP), c.up) << c.line;
        EXPECT_EQ(map.of(Action::LEFT), KeyMap::arrows().of(Action::LEFT)) << c.line;
    }
    // A key for two actions: none of the section counts.
    dir.write("Settings.ini", "[Keys]\nUp=W\nDown=W\nLeft=A\n");
    EXPECT_EQ(loadKeyMap(ini), KeyMap::arrows());
}

// Every plain key the Keys dialog takes reads back as saved, beside the
// Comma key on either side: the comma, the quote marks, ';', '[' and '='.
TEST(KeyMapTest, EveryKeyTheDialogTakesReadsBackAsSaved) {
    TempDir dir;
    const std::string ini = dir.write("Settings.ini", "");
    for (int qtKey = Qt::Key_Space; qtKey <= Qt::Key_AsciiTilde; ++qtKey) {
        if (!refusalFor(qtKey, {}, {}).isEmpty() || keyNamed(keyName(qtKey)) != qtKey) continue;
        for (const std::array<int, KEYS_PER_ACTION> keys :
             {std::array<int, KEYS_PER_ACTION>{qtKey, 0}, {qtKey, Qt::Key_Comma}, {Qt::Key_Comma, qtKey}}) {
            KeyMap map = KeyMap::arrows();
            if (map.actionOf(keys[0]) >= 0 || map.actionOf(keys[1]) >= 0) continue;
            map.of(Action::DOWN) = keys[0] == keys[1] ? std::array<int, KEYS_PER_ACTION>{keys[0], 0} : keys;
            ASSERT_TRUE(saveKeyMap(ini, map));
            EXPECT_EQ(loadKeyMap(ini), map) << dir.read("Settings.ini");
        }
    }
}

TEST(KeyMapTest, DefaultsAreTheArrowsReturnSpacePAndPauseAndAnOldSectionWritesBackAsItWas) {
    const KeyMap defaults{{{{Qt::Key_Left, 0},
                            {Qt::Key_Right, 0},
                            {Qt::Key_Up, 0},
                            {Qt::Key_Down, 0},
                            {Qt::Key_Return, Qt::Key_Space},
                            {Qt::Key_P, Qt::Key_Pause}}}};
    EXPECT_EQ(KeyMap::arrows(), defaults);
    TempDir dir;
    const std::string old =
        "; mine\r\n[Keys]\r\nLeft=A,Left\r\nRight=D\r\nUp=W,Up\r\nDown=S\r\nStart=Return\r\n"
        "Pause=P\r\n[Other]\r\nKeep=this\r\n";
    const std::string ini = dir.write("Settings.ini", old);
    ASSERT_TRUE(saveKeyMap(ini, loadKeyMap(ini)));
    EXPECT_EQ(dir.read("Settings.ini"), old);
}

class KeysTest : public MainFrameTest {};

TEST_F(KeysTest, TheDialogRefusesMenuKeysAndKeysTakenElsewhere) {
    open(100000);
    KeysDialog dialog(frame_.get(), frame_->session().keyMap(), frame_->menuKeys());
    dialog.wasdButton()->click();
    EXPECT_EQ(dialog.keyMap(), KeyMap::wasdAndArrows());
    KeyButton* up = dialog.keyButton(Action::UP, 0);
    const struct {
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        bool taken;
    } presses[] = {
        {Qt::Key_F11, Qt::NoModifier, false},   // View > Full Screen
        {Qt::Key_F1, Qt::NoModifier, false},   // Help > How to Play
        {Qt::Key_F10, Qt::NoModifier, false},    {Qt::Key_Escape, Qt::NoModifier, false},
        {Qt::Key_Q, Qt::ControlModifier, false}, {Qt::Key_D, Qt::NoModifier, false},   // Right's
        {Qt::Key_I, Qt::NoModifier, true},
    };
    for (const auto& p : presses) {
        up->click();
        ASSERT_TRUE(up->isChecked());
        QTest::keyClick(up, static_cast<Qt::Key>(p.qtKey), p.modifiers);
        EXPECT_FALSE(up->isChecked());
        EXPECT_EQ(dialog.message().isEmpty(), p.taken) << p.qtKey;
        EXPECT_EQ(dialog.keyMap().of(Action::UP)[0], p.taken ? p.qtKey : Qt::Key_W) << p.qtKey;
    }
    EXPECT_EQ(up->text(), "I");
    // Backspace takes the second key away; the first stays.
    KeyButton* second = dialog.keyButton(Action::UP, 1);
    second->click();
    QTest::keyClick(second, Qt::Key_Backspace);
    EXPECT_EQ(dialog.keyMap().of(Action::UP), (std::array<int, KEYS_PER_ACTION>{Qt::Key_I, 0}));
    dialog.arrowsButton()->click();
    EXPECT_EQ(dialog.keyMap(), KeyMap::arrows());
}

// The row of the frog in a packet's cells, or -1.
int frogRow(const test::Bytes& cells) {
    for (size_t i = 0; i < cells.size(); ++i) {
        const uint8_t c = cells[i];
        if (c == cell::FROG || c == cell::FROG_BLINK_A || c == cell::FROG_BLINK_B || c == cell::FROG_UP)
            return static_cast<int>(i / VISIBLE_COLUMNS);
    }
    return -1;
}

// The frog's row as the sign last saw it, after the next packets.
int signFrogRow(Listener& sign) {
    const test::PacketCut cut = test::cutPackets(sign.receive(test::PACKET * 3));
    return cut.cells.empty() ? -2 : frogRow(cut.cells.back());
}

TEST_F(KeysTest, ChosenKeysMoveTheFrogOnTheSignAndTheirOldKeysDoNot) {
    dir_.write("scene1.txt", "Test\n^^^^^^^^^^^^^^^^^^^^\n\xB2\n\xB2\n\xB2\n\xB2\nHOMES: 1\nTIME: 60\n");
    open(20);
    showActive();
    ASSERT_EQ(frame_->session().keyMap(), KeyMap::arrows());
    whenModal([](QWidget* dialog) {   // the WASD preset, then OK
        auto* keys = qobject_cast<KeysDialog*>(dialog);
        ASSERT_NE(keys, nullptr);
        keys->wasdButton()->click();
        keys->accept();
    });
    choose(frame_->optionsMenu(), "&Keys...");
    EXPECT_EQ(frame_->session().keyMap(), KeyMap::wasdAndArrows());
    EXPECT_NE(dir_.read("Settings.ini").find("Up=W,Up"), std::string::npos);
    showActive();

    key(Qt::Key_Return);
    int row = -1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (row = signFrogRow(sign_)) >= 1; }, 5000));
    key(Qt::Key_W);
    EXPECT_TRUE(QTest::qWaitFor([&] { return signFrogRow(sign_) == row - 1; }, 5000));
    key(Qt::Key_S);
    EXPECT_TRUE(QTest::qWaitFor([&] { return signFrogRow(sign_) == row; }, 5000));
}

}   // namespace
}   // namespace marshdash
