#include "app/pointer_hider.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace marshdash {

PointerHider::PointerHider(QWidget* window, int delayMs) : QObject(window), window_(window) {
    timer_.setSingleShot(true);
    timer_.setInterval(delayMs);
    connect(&timer_, &QTimer::timeout, this, [this] { setHidden(true); });
}

void PointerHider::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    // Application-wide only while on: the moves reach whichever child the
    // pointer is over.
    if (on) {
        QCoreApplication::instance()->installEventFilter(this);
        timer_.start();
    } else {
        QCoreApplication::instance()->removeEventFilter(this);
        timer_.stop();
        setHidden(false);
    }
}

bool PointerHider::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress) {
        setHidden(false);
        timer_.start();
    }
    return QObject::eventFilter(watched, event);
}

void PointerHider::setHidden(bool hide) {
    if (hide == hidden_) return;
    hidden_ = hide;
    if (hide) {
        window_->setCursor(Qt::BlankCursor);
    } else {
        window_->unsetCursor();
    }
}

}   // namespace marshdash
