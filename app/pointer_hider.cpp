#include "app/pointer_hider.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace marshdash {

PointerHider::PointerHider(QWidget* window_, int delayMs) : QObject(window_), window(window_) {
    timer.setSingleShot(true);
    timer.setInterval(delayMs);
    connect(&timer, &QTimer::timeout, this, [this] { setHidden(true); });
}

void PointerHider::setEnabled(bool on) {
    if (on == enabled) return;
    enabled = on;
    // Application-wide only while on: the moves reach whichever child the
    // pointer is over.
    if (on) {
        QCoreApplication::instance()->installEventFilter(this);
        timer.start();
    } else {
        QCoreApplication::instance()->removeEventFilter(this);
        timer.stop();
        setHidden(false);
    }
}

bool PointerHider::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress) {
        setHidden(false);
        timer.start();
    }
    return QObject::eventFilter(watched, event);
}

void PointerHider::setHidden(bool hide) {
    if (hide == hidden) return;
    hidden = hide;
    if (hide) {
        window->setCursor(Qt::BlankCursor);
    } else {
        window->unsetCursor();
    }
}

}  // namespace marshdash
