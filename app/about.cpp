#include "app/about.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include "cli/version.h"
#include "icon/icon.h"

namespace marshdash {

namespace {

constexpr int DIALOG_POINT_SIZE = 8;
constexpr const char* ABOUT_TEXT =
    "Marshdash\nVersion %1\n\nA frog's way home.\nBy the Marshdash developers\nMIT licence";

// a * b / c rounded to nearest, halves away from zero.
int mulDiv(int a, int b, int c) {
    const long long p = static_cast<long long>(a) * b;
    return static_cast<int>(p >= 0 ? (p + c / 2) / c : (p - c / 2) / c);
}

}   // namespace

QPixmap aboutPicture() {
    // The 64 px art in the 32 px place: full detail on a screen of two device
    // pixels per pixel, every second pixel (the 32 px art) on one of one.
    QPixmap picture = QPixmap::fromImage(iconImage(ABOUT_ART_SIZE));
    picture.setDevicePixelRatio(static_cast<qreal>(ABOUT_ART_SIZE) / ABOUT_PICTURE_SIZE);
    return picture;
}

DialogUnits DialogUnits::of(const QFont& font) {
    const QFontMetrics metrics(font);
    const int alphabet =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return DialogUnits{(alphabet / 26 + 1) / 2, metrics.height()};
}

int DialogUnits::toPixelsX(int units) const { return mulDiv(units, baseX, 4); }
int DialogUnits::toPixelsY(int units) const { return mulDiv(units, baseY, 8); }

QRect DialogUnits::toPixels(int x, int y, int w, int h) const {
    return QRect(toPixelsX(x), toPixelsY(y), toPixelsX(w), toPixelsY(h));
}

QPoint centredPosition(const QRect& owner, const QSize& size, const QRect& workArea) {
    // Right and bottom edges exclusive, halves by integer division.
    const int ownerRight = owner.x() + owner.width();
    const int ownerBottom = owner.y() + owner.height();
    int x = (owner.x() + ownerRight) / 2 - size.width() / 2;
    int y = (owner.y() + ownerBottom) / 2 - size.height() / 2;
    const int workRight = workArea.x() + workArea.width();
    const int workBottom = workArea.y() + workArea.height();
    if (x < workArea.x()) {
        x = workArea.x();
    } else if (x + size.width() > workRight) {
        x = workRight - size.width();
    }
    if (y < workArea.y()) {
        y = workArea.y();
    } else if (y + size.height() > workBottom) {
        y = workBottom - size.height();
    }
    return {x, y};
}

AboutDialog::AboutDialog(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("About"));
    setWindowIcon(programIcon());
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QFont dialogFont = QApplication::font();
    dialogFont.setPointSize(DIALOG_POINT_SIZE);
    setFont(dialogFont);
    const DialogUnits units = DialogUnits::of(dialogFont);
    const auto place = [&units](QWidget* w, const QRect& du) {
        w->setGeometry(units.toPixels(du.x(), du.y(), du.width(), du.height()));
    };

    // Created bottom of the tab order first so the button is the first tab
    // stop; stacked so the group box lies beneath the others.
    auto* group = new QGroupBox(this);
    place(group, GROUP_BOX);

    auto* icon = new QLabel(this);
    icon->setPixmap(aboutPicture());
    icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(icon, ICON);

    auto* text = new QLabel(QString::fromLatin1(ABOUT_TEXT).arg(QLatin1String(VERSION)), this);
    text->setToolTip(QStringLiteral("Released under the MIT licence; see /usr/share/doc/marshdash/copyright."));
    text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    text->setWordWrap(true);
    place(text, TEXT);

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setDefault(true);
    ok_->setAutoDefault(true);
    place(ok_, OK_BUTTON);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

    setTabOrder(ok_, text);
    setFixedSize(units.toPixelsX(TEMPLATE_SIZE.width()), units.toPixelsY(TEMPLATE_SIZE.height()));
    ok_->setFocus();
}

void AboutDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) centreOverOwner();
}

void AboutDialog::centreOverOwner() {
    QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    QScreen* screen = owner != nullptr ? owner->screen() : this->screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect workArea = screen->availableGeometry();
    const bool ownerShown = owner != nullptr && owner->isVisible() && !owner->isMinimized();
    const QRect over = ownerShown ? owner->frameGeometry() : workArea;
    move(centredPosition(over, frameGeometry().size(), workArea));
}

}   // namespace marshdash
