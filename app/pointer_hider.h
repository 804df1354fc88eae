#pragma once
// Hides a window's mouse pointer after a while without movement; any move
// or click brings it back.

#include <QObject>
#include <QTimer>

class QWidget;

namespace marshdash {

class PointerHider : public QObject {
    Q_OBJECT
public:
    PointerHider(QWidget* window, int delayMs);

    // Off, the pointer is shown and stays so.
    void setEnabled(bool on);
    bool pointerHidden() const { return hidden_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setHidden(bool hide);

    QWidget* window_;
    QTimer timer_;
    bool enabled_ = false;
    bool hidden_ = false;
};

}   // namespace marshdash
