#include "app/forced_close.h"

#include <xcb/xcb.h>

#include <QCoreApplication>

namespace marshdash {

ForcedCloseWatch::ForcedCloseWatch(QWidget* window) : window_(window) {
    QCoreApplication::instance()->installNativeEventFilter(this);
}

ForcedCloseWatch::~ForcedCloseWatch() {
    if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool ForcedCloseWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (window_ == nullptr || eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY) return false;
    const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
    if (!window_->testAttribute(Qt::WA_WState_Created) || destroyed->window != window_->winId()) return false;
    // Posted: the close runs once the toolkit has finished with the event.
    QMetaObject::invokeMethod(window_, &QWidget::close, Qt::QueuedConnection);
    return false;
}

}   // namespace marshdash
