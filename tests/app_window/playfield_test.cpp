#include "app/playfield.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "app/font.h"
#include "support.h"
#include "tests/support/frames.h"

using namespace marshdash;

namespace {

constexpr QRgb BLACK = 0xFF000000u;
constexpr QRgb ORANGE = 0xFF000000u | GLYPH_COLOUR;

class PlayfieldTest : public testing::Test {
protected:
    void SetUp() override {
        game_ = test::attractGame();
        field_ = std::make_unique<Playfield>(*game_);
        // As the window hands them to the session.
        field_->setKeyHandler([this](uint8_t code) { handed_ = static_cast<int8_t>(code); });
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(field_.get(), &event);
    }

    std::unique_ptr<GameState> game_;
    std::unique_ptr<Playfield> field_;
    int8_t handed_ = 0;   // the last key code handed on
};

struct Press {
    int key;
    Qt::KeyboardModifiers modifiers;
};

struct KeySequenceCase {
    const char* name;
    std::initializer_list<Press> presses;
    int8_t handed;
};

TEST_F(PlayfieldTest, KeyPressesHandOnTheirKeyCodes) {
    const KeySequenceCase cases[] = {
        {"arrow", {{Qt::Key_Up, Qt::NoModifier}}, 0x26},
        {"second of two wins", {{Qt::Key_Left, Qt::NoModifier}, {Qt::Key_Right, Qt::NoModifier}}, 0x27},
        {"Ctrl+N", {{Qt::Key_Control, Qt::ControlModifier}, {Qt::Key_N, Qt::ControlModifier}}, 0x4E},
        {"Alt+X untouched", {{Qt::Key_Up, Qt::NoModifier}, {Qt::Key_X, Qt::AltModifier}}, 0x26},
        {"Alt untouched", {{Qt::Key_Up, Qt::NoModifier}, {Qt::Key_Alt, Qt::AltModifier}}, 0x26},
        {"F10 untouched", {{Qt::Key_Down, Qt::NoModifier}, {Qt::Key_F10, Qt::NoModifier}}, 0x28},
        {"code above 0x7F", {{Qt::Key_Apostrophe, Qt::NoModifier}}, static_cast<int8_t>(0xDE)},
        {"unknown key", {{Qt::Key_VolumeUp, Qt::NoModifier}}, static_cast<int8_t>(0xFF)},
    };
    for (const KeySequenceCase& c : cases) {
        handed_ = 0;
        for (const Press& p : c.presses) press(p.key, p.modifiers);
        EXPECT_EQ(handed_, c.handed) << c.name;
    }
}

TEST_F(PlayfieldTest, F10AsksForTheMenuAndTabKeepsTheFocus) {
    int menuRequests = 0;
    QObject::connect(field_.get(), &Playfield::menuKeyPressed, [&menuRequests] { ++menuRequests; });
    press(Qt::Key_F10);
    EXPECT_EQ(menuRequests, 1);

    // A window with another focusable widget: Tab still goes to the game.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    layout->addWidget(edit);
    layout->addWidget(field_.get());
    window.show();
    field_->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 20000));
    ASSERT_TRUE(spinUntil([&] { return field_->hasFocus(); }));
    press(Qt::Key_Tab);
    EXPECT_EQ(handed_, 0x09);
    EXPECT_TRUE(field_->hasFocus());
    field_->setParent(nullptr);
}

// The widget's pixels for a frame: black, and the glyphs in orange.
class PaintTest : public PlayfieldTest {
protected:
    QImage grabWith(std::initializer_list<std::pair<int, int>> blocks, QSize size) {
        for (auto [r, c] : blocks) game_->displayFrame.cells[r][c] = 0xDB;   // full block
        game_->displayFrame.cells[2][5] = 'A';
        game_->displayFrame.cells[3][7] = 0x00;
        field_->resize(size);
        return field_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
};

// The picture at the largest whole factor that fits, centred, black around.
TEST_F(PaintTest, GlyphPixelsOnlyInTheirScaledCells) {
    if (!field_->frameFont().fromConsoleFont()) GTEST_SKIP() << "console font not installed";
    const struct {
        QSize size;
        int scale;
        QPoint origin;
    } cases[] = {
        {{CLIENT_WIDTH, CLIENT_HEIGHT}, 1, {0, 0}},
        {{700, 450}, 1, {150, 125}},
        {{800, 400}, 2, {0, 0}},
        {{1199, 599}, 2, {199, 99}},
        {{1210, 610}, 3, {5, 5}},
    };
    for (const auto& c : cases) {
        const QImage image = grabWith({{0, 0}, {4, 19}, {1, 10}}, c.size);
        ASSERT_EQ(image.size(), c.size);
        EXPECT_EQ(field_->pictureRect(), QRect(c.origin, QSize(CLIENT_WIDTH, CLIENT_HEIGHT) * c.scale));
        int aPixels = 0;
        for (int y = 0; y < image.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = line[x] | 0xFF000000u;
                // Back to the 1x picture, then to the cell.
                const int px = x >= c.origin.x() ? (x - c.origin.x()) / c.scale : -1;
                const int py = y >= c.origin.y() ? (y - c.origin.y()) / c.scale : -1;
                const int col = (px - FRAME_LEFT) / FrameFont::CELL_WIDTH;
                const int row = (py - FRAME_TOP) / ROW_PITCH;
                const bool inFrame = px >= FRAME_LEFT && py >= FRAME_TOP && px < CLIENT_WIDTH && py < CLIENT_HEIGHT &&
                                     col < VISIBLE_COLUMNS && row < FRAME_ROWS;
                const uint8_t byte = inFrame ? game_->displayFrame.cells[row][col] : 0x20;
                if (byte == 0xDB) {
                    ASSERT_EQ(pixel, ORANGE) << x << "," << y << " at " << c.scale << "x";
                } else if (byte == 'A') {
                    ASSERT_TRUE(pixel == ORANGE || pixel == BLACK) << x << "," << y;
                    aPixels += pixel == ORANGE;
                } else {
                    ASSERT_EQ(pixel, BLACK) << x << "," << y << " byte " << int(byte) << " at " << c.scale << "x";
                }
            }
        }
        // Font pixels come in squares of 2 x 2 picture pixels, each scale x scale.
        EXPECT_GT(aPixels, 0);
        EXPECT_EQ(aPixels % (4 * c.scale * c.scale), 0) << c.scale << "x";
    }
}

TEST_F(PaintTest, NeverSmallerThanTheActualSize) {
    EXPECT_EQ(field_->minimumSize(), QSize(CLIENT_WIDTH, CLIENT_HEIGHT));
    const struct {
        QSize device;
        int scale;
    } cases[] = {{{0, 0}, 1},      {{399, 199}, 1}, {{400, 200}, 1},  {{799, 1000}, 1},
                 {{1000, 399}, 1}, {{800, 400}, 2}, {{1600, 650}, 3}, {{3000, 800}, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(pictureScale(c.device), c.scale) << c.device.width() << "x" << c.device.height();
}

// Paused: the frozen frame dimmed, "PAUSED" over it; back to full colour
// when resumed.
TEST_F(PaintTest, PausedFrameIsDimmedUnderPaused) {
    if (!field_->frameFont().fromConsoleFont()) GTEST_SKIP() << "console font not installed";
    const QImage running = grabWith({{0, 0}}, {CLIENT_WIDTH, CLIENT_HEIGHT});
    ASSERT_EQ(running.pixel(FRAME_LEFT + 1, FRAME_TOP + 1), ORANGE);

    field_->setPaused(true);
    const QImage paused = field_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb dimmed = paused.pixel(FRAME_LEFT + 1, FRAME_TOP + 1);
    EXPECT_NE(dimmed, ORANGE);
    EXPECT_NE(dimmed, BLACK);
    EXPECT_LT(qRed(dimmed), qRed(ORANGE));
    // The text sits in the middle of the picture, in full colour.
    int lit = 0;
    for (int y = 84; y < 116; ++y)
        for (int x = 152; x < 248; ++x) lit += paused.pixel(x, y) == ORANGE;
    EXPECT_GT(lit, 100);

    field_->setPaused(false);
    const QImage resumed = field_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int dim = 0;
    for (int y = 0; y < resumed.height(); ++y)
        for (int x = 0; x < resumed.width(); ++x) dim += resumed.pixel(x, y) != ORANGE && resumed.pixel(x, y) != BLACK;
    EXPECT_EQ(dim, 0);
}

// Rows repainted on their own leave on screen the picture a whole paint
// gives, at 1x and scaled and centred; a changed row not asked for stays as
// it was.
TEST_F(PaintTest, RowRepaintsLeaveTheWholePictureOnScreen) {
    for (const QSize size : {QSize(CLIENT_WIDTH, CLIENT_HEIGHT), QSize(1199, 599)}) {
        SCOPED_TRACE(size.width());
        game_->displayFrame.cells[1][3] = ' ';
        game_->displayFrame.cells[4][19] = ' ';
        game_->displayFrame.cells[2][0] = ' ';
        Playfield field(*game_);
        field.resize(size);
        field.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&field, 20000));
        const auto whole = [&] { return field.grab().toImage().convertToFormat(QImage::Format_RGB32); };
        const auto onScreen = [&] {
            QCoreApplication::sendPostedEvents();
            return field.screen()->grabWindow(field.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        };
        ASSERT_EQ(onScreen().size(), size);
        ASSERT_EQ(onScreen(), whole());

        game_->displayFrame.cells[1][3] = 0xDB;
        game_->displayFrame.cells[4][19] = 'Z';
        field.updateRows((1u << 1) | (1u << 4));
        EXPECT_EQ(onScreen(), whole());

        game_->displayFrame.cells[2][0] = 0xDB;   // not asked for
        field.updateRows(1u << 3);
        EXPECT_NE(onScreen(), whole());
    }
}

TEST(FrameFontTest, Psf1HeaderChecks) {
    std::vector<uint8_t> font(4 + 256 * 16, 0);
    font[0] = 0x36;
    font[1] = 0x04;
    font[3] = 16;
    std::vector<uint8_t> rows(256 * 16);
    const struct {
        const char* name;
        size_t offset;
        uint8_t value;
        size_t size;
        int height;
    } cases[] = {
        {"valid", 2, 0x02, font.size(), 16},    {"512 glyphs", 2, 0x01, font.size(), 16},
        {"bad magic", 0, 0x37, font.size(), 0}, {"height 0", 3, 0, font.size(), 0},
        {"height 17", 3, 17, font.size(), 0},   {"truncated", 2, 0x00, font.size() - 1, 0},
        {"header only", 2, 0x00, 4, 0},         {"no header", 2, 0x00, 2, 0},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = font;
        bytes[c.offset] = c.value;
        EXPECT_EQ(parsePsf1(bytes.data(), c.size, rows.data(), rows.size()), c.height) << c.name;
    }
}

TEST(FrameFontTest, FallbackGlyphsFitTheirCells) {
    const FrameFont font(GLYPH_COLOUR, "/nonexistent/font.psf.gz");
    EXPECT_FALSE(font.fromConsoleFont());
    for (uint8_t byte : {uint8_t('A'), uint8_t('8'), uint8_t(0x94), uint8_t(0x20)}) {
        const QImage& glyph = font.glyph(byte);
        ASSERT_EQ(glyph.size(), QSize(FrameFont::CELL_WIDTH, FrameFont::CELL_HEIGHT));
        int lit = 0;
        for (int y = 0; y < FrameFont::CELL_HEIGHT; ++y) {
            for (int x = 0; x < FrameFont::CELL_WIDTH; ++x) {
                const QRgb pixel = glyph.pixel(x, y);
                ASSERT_TRUE(pixel == ORANGE || pixel == BLACK);
                lit += pixel == ORANGE;
            }
        }
        if (byte == 0x20) {
            EXPECT_EQ(lit, 0);
        } else {
            EXPECT_GT(lit, 0) << int(byte);
        }
    }
}

}   // namespace
