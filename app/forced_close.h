#pragma once
// A window destroyed from outside (another X client destroying it) ends the
// program as a close does: the score saved, the link closed.

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>

namespace marshdash {

class ForcedCloseWatch : public QAbstractNativeEventFilter {
public:
    // Watches `window`'s native window; installs itself on the application.
    explicit ForcedCloseWatch(QWidget* window);
    ~ForcedCloseWatch() override;
    ForcedCloseWatch(const ForcedCloseWatch&) = delete;
    ForcedCloseWatch& operator=(const ForcedCloseWatch&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QPointer<QWidget> window_;
};

}   // namespace marshdash
