// The icons of every size, and the scalable one, are the same pixel art.

#include "icon/icon.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRegularExpression>
#include <QString>

#include "app/about.h"

using namespace marshdash;

namespace {

// `big` is `art` with each pixel grown to a square of factor x factor.
bool isBlownUp(const QImage& big, const QImage& art, int factor) {
    if (big.size() != art.size() * factor) return false;
    for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width(); ++x)
            if (big.pixel(x, y) != art.pixel(x / factor, y / factor)) return false;
    return true;
}

TEST(IconTest, EverySizeIsTheArtInWholeBlocks) {
    const QImage art16 = iconImage(16), art32 = iconImage(32);
    ASSERT_EQ(art16.size(), QSize(16, 16));
    ASSERT_EQ(art32.size(), QSize(32, 32));
    EXPECT_NE(qAlpha(art32.pixel(0, 0)), 255);   // transparent around the frog
    EXPECT_TRUE(isBlownUp(iconImage(48), art16, 3));
    for (int factor : {2, 4, 8}) EXPECT_TRUE(isBlownUp(iconImage(32 * factor), art32, factor)) << factor;
    EXPECT_TRUE(iconImage(40).isNull());
    QList<QSize> windowSizes;
    for (int size : WINDOW_ICON_SIZES) windowSizes << QSize(size, size);
    EXPECT_EQ(programIcon().availableSizes(), windowSizes);
}

TEST(IconTest, ScalableIconPaintsTheSamePixels) {
    const QImage art = iconImage(32);
    QImage painted(32, 32, QImage::Format_ARGB32);
    painted.fill(Qt::transparent);
    const QRegularExpression rect(R"re(<rect x="(\d+)" y="(\d+)" width="(\d+)" height="1" fill="#([0-9A-F]{6})"/>)re");
    auto it = rect.globalMatch(QString::fromStdString(iconSvg()));
    while (it.hasNext()) {
        const auto m = it.next();
        const int x = m.captured(1).toInt(), y = m.captured(2).toInt(), w = m.captured(3).toInt();
        const QRgb colour = 0xFF000000u | m.captured(4).toUInt(nullptr, 16);
        for (int i = x; i < x + w && i < 32; ++i) painted.setPixel(i, y, colour);
    }
    EXPECT_EQ(painted, art.convertToFormat(QImage::Format_ARGB32));
}

TEST(IconTest, AboutBoxShowsThe64PixelArtIn32Pixels) {
    const QPixmap picture = aboutPicture();
    EXPECT_EQ(picture.size(), QSize(64, 64));
    EXPECT_EQ(picture.deviceIndependentSize(), QSizeF(32, 32));
    EXPECT_EQ(picture.toImage().convertToFormat(QImage::Format_ARGB32), iconImage(64));
}

}   // namespace
