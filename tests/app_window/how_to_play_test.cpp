#include "app/how_to_play.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <set>

#include "app/main_frame.h"
#include "app/playfield.h"
#include "support.h"

using namespace marshdash;

namespace {

void sendKey(QWidget* to, Qt::Key key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(to, &release);
}

HowToPlayDialog* shownDialog() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<HowToPlayDialog*>(w); d != nullptr && d->isVisible()) return d;
    }
    return nullptr;
}

struct Seen {
    bool shown = false;
    bool modal = false;
    std::set<QString> labels;
    std::vector<std::vector<uint8_t>> strips;
    std::vector<QImage> pictures;
};

Seen look(HowToPlayDialog* dialog) {
    Seen seen;
    seen.shown = true;
    seen.modal = dialog->isModal() && QApplication::activeModalWidget() == dialog;
    for (QLabel* label : dialog->findChildren<QLabel*>()) seen.labels.insert(label->text());
    for (GlyphStrip* strip : dialog->legendStrips()) {
        seen.strips.push_back(strip->glyphs());
        seen.pictures.push_back(strip->grab().toImage().convertToFormat(QImage::Format_RGB32));
    }
    return seen;
}

TEST(HowToPlayTest, OpensFromTheHelpMenuWithTheLegendInTheGamesGlyphsAndCloses) {
    TempDir dir;
    Listener sign;
    dir.write("Settings.ini", settingsFor(sign.port));
    MainFrame frame(filesIn(dir));
    ASSERT_TRUE(sign.acceptClient());
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame, 20000));

    // F10 opens File, Right moves on past View and Options to Help, H picks "How to Play".
    sendKey(frame.playfield(), Qt::Key_F10);
    ASSERT_TRUE(spinUntil([&] { return frame.fileMenu()->isVisible(); }));
    for (QMenu* next : {frame.viewMenu(), frame.optionsMenu(), frame.helpMenu()}) {
        sendKey(QApplication::activePopupWidget(), Qt::Key_Right);
        ASSERT_TRUE(spinUntil([&] { return next->isVisible(); }));
    }

    Seen seen;
    bool closedByEscape = false;
    QTimer::singleShot(100, [&] {
        HowToPlayDialog* dialog = shownDialog();
        if (dialog == nullptr) return;
        seen = look(dialog);
        sendKey(dialog, Qt::Key_Escape);
        closedByEscape = !dialog->isVisible();
    });
    QTimer::singleShot(3000, [] {   // never left hanging
        if (HowToPlayDialog* d = shownDialog()) d->reject();
    });
    sendKey(frame.helpMenu(), Qt::Key_H, QStringLiteral("h"));   // returns when the dialog has ended
    ASSERT_TRUE(seen.shown);
    EXPECT_TRUE(seen.modal);
    EXPECT_TRUE(closedByEscape);
    EXPECT_EQ(shownDialog(), nullptr);
    EXPECT_TRUE(frame.isVisible());

    // Every key and shortcut, read from the menus themselves.
    const std::vector<KeyGuideRow> guide = keyGuide(frame.session().keyMap(), frame.menuBar());
    for (const KeyGuideRow& row : guide) {
        EXPECT_GE(seen.labels.count(row.keys), 1u) << row.keys.toStdString();
        EXPECT_EQ(seen.labels.count(row.what), 1u) << row.what.toStdString();
    }
    const struct {
        const char* keys;
        const char* what;
    } expected[] = {
        {"Left", "Hop left"},
        {"Return, Space", "Start a game"},
        {"P, Pause", "Pause and resume"},
        {"Ctrl+N", "File > New"},
        {"Ctrl+H", "File > High Scores"},
        {"F11", "View > Full Screen"},
        {"Ctrl++, Ctrl+=", "View > Zoom In"},
        {"F1", "Help > How to Play"},
        {"Ctrl+Q", "File > Exit"},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(seen.labels.count(QString::fromLatin1(e.what)), 1u) << e.what;
        EXPECT_EQ(std::count_if(guide.begin(), guide.end(),
                                [&e](const KeyGuideRow& r) { return r.keys == e.keys && r.what == e.what; }),
                  1)
            << e.what;
    }
    for (const QKeySequence& shortcut : frame.menuKeys()) {
        const QString text = shortcut.toString(QKeySequence::NativeText);
        EXPECT_TRUE(std::any_of(guide.begin(), guide.end(), [&text](const KeyGuideRow& r) {
            return r.keys.split(QStringLiteral(", ")).contains(text);
        })) << text.toStdString();
    }

    const struct {
        const char* name;
        std::vector<uint8_t> glyphs;
    } legend[] = {
        {"Safe ground", {0xB2, 0xB1, 0xB0, 0x38, 0xAE, 0xAF}},
        {"Water", {0x20}},
        {"Diving cells", {0x38, 0x3B, 0x20, 0xB1, 0xB0, 0x20}},
        {"Jaws", {0x3E, 0x3D, 0x3C, 0x2D}},
        {"Flies", {0xA9, 0xB8}},
        {"Homes", {0x5E, 0x94}},
        {"The frog", {0x94, 0x93, 0x95, 0x7F, 0x59}},
        {"Squashed", {0x4F, 0xB8, 0x58, 0x78}},
        {"Eaten", {0x4F, 0x20, 0x4F, 0x20}},
        {"Drowned", {0x4F, 0x2A, 0x6F, 0x2E}},
    };
    ASSERT_EQ(seen.strips.size(), std::size(legend));
    const FrameFont& font = frame.playfield()->frameFont();
    const QRgb orange = 0xFF000000u | GLYPH_COLOUR;
    for (size_t r = 0; r < std::size(legend); ++r) {
        SCOPED_TRACE(legend[r].name);
        EXPECT_EQ(seen.labels.count(QString::fromLatin1(legend[r].name)), 1u);
        EXPECT_EQ(seen.strips[r], legend[r].glyphs);
        // Each cell is the playfield's own glyph image, orange on black.
        const QImage& picture = seen.pictures[r];
        ASSERT_EQ(picture.size(),
                  QSize(FrameFont::CELL_WIDTH * static_cast<int>(legend[r].glyphs.size()), FrameFont::CELL_HEIGHT));
        for (size_t c = 0; c < legend[r].glyphs.size(); ++c) {
            const int x = FrameFont::CELL_WIDTH * static_cast<int>(c);
            EXPECT_EQ(picture.copy(x, 0, FrameFont::CELL_WIDTH, FrameFont::CELL_HEIGHT),
                      font.glyph(legend[r].glyphs[c]))
                << "cell " << c;
        }
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb p = picture.pixel(x, y);
                ASSERT_TRUE(p == orange || p == 0xFF000000u) << x << "," << y;
            }
        }
    }
}

// The manual page names every menu shortcut and every default key.
TEST(HowToPlayTest, TheManualPageListsEveryKeyAndShortcut) {
    TempDir dir;
    Listener sign;
    dir.write("Settings.ini", settingsFor(sign.port));
    MainFrame frame(filesIn(dir));
    const std::string page = test::readFile(std::string(MARSHDASH_SOURCE_DIR) + "/dist/man/marshdash.6.md");
    for (const KeyGuideRow& row : keyGuide(frame.session().keyMap(), frame.menuBar())) {
        for (const QString& key : row.keys.split(QStringLiteral(", "))) {
            if (key.contains(QLatin1Char(' '))) continue;   // a phrase, not a key name
            EXPECT_NE(page.find(key.toStdString()), std::string::npos) << key.toStdString();
        }
        if (row.what.contains(QLatin1Char('>'))) {
            EXPECT_NE(page.find(row.what.toStdString()), std::string::npos) << row.what.toStdString();
        }
    }
}

TEST(HowToPlayTest, TheRulesAreThreeSentences) {
    FrameFont font(GLYPH_COLOUR);
    HowToPlayDialog dialog(nullptr, font);
    int rules = 0;
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (!label->wordWrap()) continue;
        ++rules;
        const QString text = label->text();
        EXPECT_TRUE(text.endsWith('.'));
        EXPECT_EQ(text.count(QStringLiteral(". ")) + 1, 3) << text.toStdString();
    }
    EXPECT_EQ(rules, 1);
    EXPECT_TRUE(dialog.okButton()->isDefault());
}

}   // namespace
