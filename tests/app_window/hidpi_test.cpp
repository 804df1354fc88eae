// On a scaled screen the picture still scales by whole device pixels. The
// scale factor is fixed when the toolkit starts, so the check runs in a
// child process of this test program for each factor.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QImage>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/window_host.h"
#include "app/playfield.h"
#include "support.h"

using namespace marshdash;

namespace {

constexpr QRgb BLACK = 0xFF000000u;
constexpr QRgb ORANGE = 0xFF000000u | GLYPH_COLOUR;

TEST(HiDpiTest, WholeDevicePixelsAtFractionalAndDoubleScale) {
    const std::string self = programFilePath();
    ASSERT_FALSE(self.empty());
    for (const char* factor : {"1.5", "2"}) {
        const std::string command = "QT_SCALE_FACTOR=" + std::string(factor) + " MARSHDASH_HIDPI_CHILD=1 '" + self +
                                    "' --gtest_filter=HiDpiChild.* >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "at scale " << factor;
    }
}

TEST(HiDpiChild, PictureUsesWholeDevicePixels) {
    if (std::getenv("MARSHDASH_HIDPI_CHILD") == nullptr) GTEST_SKIP() << "run by HiDpiTest";
    auto game = std::make_unique<GameState>();
    *game = GameState{};
    clearDisplay(*game);
    game->displayFrame.cells[0][0] = 0xDB;   // full block
    game->displayFrame.cells[2][5] = 'A';
    Playfield field(*game);
    if (!field.frameFont().fromConsoleFont()) GTEST_SKIP() << "console font not installed";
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

}   // namespace
