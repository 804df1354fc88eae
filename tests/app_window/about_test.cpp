#include "app/about.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "cli/version.h"

#include "support.h"

using namespace marshdash;

namespace {

TEST(DialogUnitsTest, ConvertByTheFontsBaseUnits) {
    const struct {
        int baseX, baseY, x, y, px, py;
    } cases[] = {
        {6, 13, 129, 122, 194, 198},   // 193.5 and 198.25 rounded
        {6, 13, 50, 14, 75, 23},   // 22.75
        {6, 13, 186, 143, 279, 232},   // 232.375
        {7, 16, 186, 143, 326, 286},   // 325.5
        {6, 13, 0, 0, 0, 0},         {5, 12, 1, 1, 1, 2},   // 1.25 and 1.5
    };
    for (const auto& c : cases) {
        const DialogUnits units{c.baseX, c.baseY};
        EXPECT_EQ(units.toPixelsX(c.x), c.px) << c.baseX << " " << c.x;
        EXPECT_EQ(units.toPixelsY(c.y), c.py) << c.baseY << " " << c.y;
    }
}

TEST(CentringTest, CentresOverTheOwnerInsideTheWorkArea) {
    const QRect work(0, 0, 1000, 800);
    const QSize box(200, 100);
    const struct {
        const char* name;
        QRect owner;
        QRect workArea;
        QPoint position;
    } cases[] = {
        {"centred", QRect(300, 300, 400, 200), work, QPoint(400, 350)},
        {"odd sizes halve down", QRect(301, 301, 401, 201), work, QPoint(401, 351)},
        {"off the left", QRect(-300, 300, 400, 200), work, QPoint(0, 350)},
        {"off the top", QRect(300, -250, 400, 200), work, QPoint(400, 0)},
        {"off the right", QRect(900, 300, 400, 200), work, QPoint(800, 350)},
        {"off the bottom", QRect(300, 760, 400, 200), work, QPoint(400, 700)},
        {"work area offset", QRect(0, 0, 100, 100), QRect(50, 40, 1000, 800), QPoint(50, 40)},
        {"too big: the left edge wins over the right, the bottom when not above", QRect(0, 0, 100, 100),
         QRect(0, 0, 150, 80), QPoint(0, -20)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(centredPosition(c.owner, box, c.workArea), c.position) << c.name;
    }
}

TEST(AboutDialogTest, ControlsSitAtTheirTemplatePlaces) {
    QWidget owner;
    AboutDialog about(&owner);
    // The dialog font's base units, measured here: the average width of the
    // 52 letters, rounded, and the character height.
    const QFontMetrics metrics(about.font());
    const int baseX = static_cast<int>(std::lround(
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0));
    const int baseY = metrics.height();
    const DialogUnits units = DialogUnits::of(about.font());
    EXPECT_EQ(units.baseX, baseX);
    EXPECT_EQ(units.baseY, baseY);
    // The template's rectangles in dialog units, as pixels: x by a quarter of
    // baseX, y by an eighth of baseY, rounded to nearest.
    const auto inPixels = [baseX, baseY](int x, int y, int w, int h) {
        const auto px = [baseX](int u) { return static_cast<int>(std::lround(u * baseX / 4.0)); };
        const auto py = [baseY](int u) { return static_cast<int>(std::lround(u * baseY / 8.0)); };
        return QRect(px(x), py(y), px(w), py(h));
    };
    const QRect okButton = inPixels(129, 122, 50, 14);
    const QRect groupBox = inPixels(7, 7, 115, 129);
    const QRect iconPlace = inPixels(55, 26, 21, 20);
    const QRect textPlace = inPixels(25, 57, 78, 59);
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(about.size(), inPixels(0, 0, 186, 143).size());
    EXPECT_EQ(about.font().pointSize(), 8);

    QPushButton* ok = about.okButton();
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(ok->geometry(), okButton);

    const QList<QGroupBox*> groups = about.findChildren<QGroupBox*>();
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0]->geometry(), groupBox);
    EXPECT_TRUE(groups[0]->title().isEmpty());

    int icons = 0, texts = 0;
    for (QLabel* label : about.findChildren<QLabel*>()) {
        if (!label->pixmap().isNull()) {
            ++icons;
            EXPECT_EQ(label->geometry(), iconPlace);
            EXPECT_EQ(label->pixmap().toImage(), aboutPicture().toImage());
        } else {
            ++texts;
            EXPECT_EQ(label->geometry(), textPlace);
            // The build's one version string, the credits and the licence.
            EXPECT_EQ(label->text(),
                      QStringLiteral("Marshdash\nVersion ") + QLatin1String(VERSION) +
                          QStringLiteral("\n\nA frog's way home.\nBy the Marshdash developers\nMIT licence"));
            EXPECT_TRUE(label->alignment() & Qt::AlignHCenter);
        }
    }
    EXPECT_EQ(icons, 1);
    EXPECT_EQ(texts, 1);
}

TEST(AboutDialogTest, ShowsCentredOverItsOwnerAndEndsWithOkOrEscape) {
    QWidget owner;
    owner.setGeometry(100, 120, 420, 260);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner, 20000));
    const QRect work = owner.screen()->availableGeometry();

    for (bool byEscape : {false, true}) {
        AboutDialog about(&owner);
        about.show();
        const auto centred = [&] { return centredPosition(owner.frameGeometry(), about.frameGeometry().size(), work); };
        spinUntil([&] { return about.okButton()->hasFocus() && about.frameGeometry().topLeft() == centred(); });
        EXPECT_EQ(about.frameGeometry().topLeft(), centred());
        EXPECT_TRUE(about.okButton()->hasFocus());
        if (byEscape) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&about, &escape);
            EXPECT_EQ(about.result(), QDialog::Rejected);
        } else {
            about.okButton()->click();
            EXPECT_EQ(about.result(), QDialog::Accepted);
        }
        EXPECT_FALSE(about.isVisible());
    }
}

}   // namespace
