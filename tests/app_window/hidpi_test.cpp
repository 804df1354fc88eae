// On a scaled screen the picture still scales by whole device pixels. The
// scale factor is fixed when the toolkit starts, so the check runs in a
// child process of this test program for each factor (the offscreen
// platform with QT_SCALE_FACTOR); the child must run its check and pass.

#include <gtest/gtest.h>

#include <QImage>
#include <memory>
#include <string>

#include "app/window_host.h"
#include "app/playfield.h"
#include "support.h"
#include "tests/support/child_test.h"
#include "tests/support/run_program.h"

using namespace marshdash;
using marshdash::test::childFilter;
using marshdash::test::childTestPassed;

namespace {

constexpr QRgb BLACK = 0xFF000000u;
constexpr QRgb ORANGE = 0xFF000000u | GLYPH_COLOUR;

constexpr const char* CHILD_VARIABLE = "MARSHDASH_HIDPI_CHILD";
constexpr const char* CHILD_SUITE = "HiDpiChild";
constexpr const char* CHILD_TEST = "PictureUsesWholeDevicePixels";

TEST(HiDpiTest, WholeDevicePixelsAtFractionalAndDoubleScale) {
    const std::string self = programFilePath();
    ASSERT_FALSE(self.empty());
    for (const char* factor : {"1.5", "2"}) {
        const marshdash::test::ProgramRun child = marshdash::test::runProgram(
            "/usr/bin/env", std::string("QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=") + factor + " " + CHILD_VARIABLE +
                                "=1 '" + self + "' " + childFilter(CHILD_SUITE, CHILD_TEST));
        EXPECT_EQ(child.status, 0) << "at scale " << factor << "\n" << child.out << child.err;
        EXPECT_TRUE(childTestPassed(child.out)) << "at scale " << factor << "\n" << child.err;
    }
}

// In the child: the picture at the scale it was started with.
void pictureUsesWholeDevicePixels() {
    auto game = std::make_unique<GameState>();
    *game = GameState{};
    clearDisplay(*game);
    game->displayFrame.cells[0][0] = 0xDB;   // full block
    game->displayFrame.cells[2][5] = 'A';
    Playfield field(*game);
    ASSERT_TRUE(field.frameFont().fromConsoleFont()) << "no console font: scripts/install-deps installs console-data";
    field.resize(CLIENT_WIDTH, CLIENT_HEIGHT);
    const QImage image = field.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = field.devicePixelRatioF();
    ASSERT_GT(ratio, 1.0);
    ASSERT_EQ(image.width(), static_cast<int>(CLIENT_WIDTH * ratio));

    const QRect picture = field.pictureRect();
    const int scale = picture.width() / CLIENT_WIDTH;
    EXPECT_EQ(scale, pictureScale(image.size()));
    EXPECT_TRUE(image.rect().contains(picture));
    // The block's device pixels: exactly its cell, scaled; nothing blended.
    const QRect block(picture.topLeft() + QPoint(FRAME_LEFT, FRAME_TOP) * scale, QSize(16, 32) * scale);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            ASSERT_TRUE(pixel == ORANGE || pixel == BLACK) << x << "," << y;
            if (block.contains(x, y)) {
                ASSERT_EQ(pixel, ORANGE) << x << "," << y;
            } else if (block.adjusted(-1, -1, 1, 1).contains(x, y)) {
                ASSERT_EQ(pixel, BLACK) << x << "," << y;
            }
        }
    }
}

const bool CHILD_REGISTERED =
    marshdash::test::registerChildTest(CHILD_VARIABLE, CHILD_SUITE, CHILD_TEST, pictureUsesWholeDevicePixels);

}   // namespace
