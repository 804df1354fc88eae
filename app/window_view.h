#pragma once
// How the window is shown: the playfield's zoom by whole factors that fit
// the screen, full screen (the menu bar hidden, the pointer after a while
// still), the status bar shown or not; each choice, the sound's too, kept in
// the settings file as it changes.

#include <QSize>
#include <string>

#include "app/settings.h"

class QMainWindow;
class QWidget;

namespace marshdash {

class PointerHider;

class WindowView {
public:
    // Mouse pointer hidden after this long still in full screen.
    static constexpr int POINTER_HIDE_MS = 2000;

    // The choices as `settingsPath` remembers them.
    WindowView(QMainWindow& window, QWidget& field, QWidget& statusBar, std::string settingsPath);

    const WindowSettings& choices() const { return choices_; }
    // Takes `next` as the choices and saves what changed.
    void change(const WindowSettings& next);

    // The remembered zoom, clamped to the screen, or a first one that fits;
    // full screen if the window was left so.
    void restore();
    // Clamped to 1 and the largest that fits; applies when out of full screen.
    void setZoom(int zoom);
    void toggleStatusBar();
    void setFullScreen(bool on);
    // The window's state changed: full screen on or off.
    void stateChanged();
    bool pointerHidden() const;

private:
    int largestZoom() const;
    int firstZoom() const;
    int zoomFitting(QSize room) const;
    // Sizes the window so that the playfield gets `fieldSize`.
    void resizeField(QSize fieldSize);

    QMainWindow& window_;
    QWidget& field_;
    QWidget& statusBar_;
    std::string settingsPath_;
    WindowSettings choices_;
    PointerHider* pointer_;
};

}   // namespace marshdash
