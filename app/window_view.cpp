#include "app/window_view.h"

#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <algorithm>
#include <utility>

#include "app/playfield.h"
#include "app/pointer_hider.h"

namespace marshdash {

WindowView::WindowView(QMainWindow& window, QWidget& field, QWidget& statusBar, std::string settingsPath)
    : window_(window),
      field_(field),
      statusBar_(statusBar),
      settingsPath_(std::move(settingsPath)),
      choices_(loadWindowSettings(settingsPath_)),
      pointer_(new PointerHider(&window, POINTER_HIDE_MS)) {
    statusBar_.setVisible(choices_.statusBar);
}

void WindowView::change(const WindowSettings& next) {
    saveWindowSettings(settingsPath_, choices_, next);
    choices_ = next;
}

void WindowView::restore() {
    choices_.zoom = choices_.zoomSaved ? std::min(choices_.zoom, largestZoom()) : firstZoom();
    resizeField(QSize(CLIENT_WIDTH, CLIENT_HEIGHT) * choices_.zoom);
    if (choices_.fullScreen) window_.setWindowState(window_.windowState() | Qt::WindowFullScreen);
}

// The largest zoom whose window fits the screen's free area.
int WindowView::largestZoom() const {
    const QScreen* where = window_.screen();
    return where == nullptr ? 1 : zoomFitting(where->availableGeometry().size());
}

int WindowView::zoomFitting(QSize room) const {
    const int chrome =
        window_.menuBar()->sizeHint().height() + (choices_.statusBar ? statusBar_.sizeHint().height() : 0);
    const int fits = std::min(room.width() / CLIENT_WIDTH, (room.height() - chrome) / CLIENT_HEIGHT);
    return std::clamp(fits, 1, MAX_ZOOM);
}

// The largest zoom whose window fits in two thirds of the screen's free
// width and height, for a first start.
int WindowView::firstZoom() const {
    const QScreen* where = window_.screen();
    return where == nullptr ? 1 : zoomFitting(where->availableGeometry().size() * 2 / 3);
}

void WindowView::setZoom(int zoom) {
    WindowSettings next = choices_;
    next.zoom = std::clamp(zoom, 1, largestZoom());
    change(next);
    if (window_.isFullScreen()) return;   // applies when the window is back
    if (window_.isMaximized()) window_.showNormal();
    resizeField(QSize(CLIENT_WIDTH, CLIENT_HEIGHT) * next.zoom);
}

void WindowView::toggleStatusBar() {
    const QSize fieldSize = field_.size();
    WindowSettings next = choices_;
    next.statusBar = !choices_.statusBar;
    statusBar_.setVisible(next.statusBar);
    window_.layout()->activate();   // the smallest size without the bar, before the resize
    change(next);
    // The playfield keeps its size; the window grows or shrinks.
    if (!window_.isFullScreen() && !window_.isMaximized()) resizeField(fieldSize);
}

void WindowView::resizeField(QSize fieldSize) {
    int height = fieldSize.height();
    if (!window_.isFullScreen()) height += window_.menuBar()->sizeHint().height();
    if (choices_.statusBar) height += statusBar_.sizeHint().height();
    window_.resize(fieldSize.width(), height);
}

void WindowView::setFullScreen(bool on) {
    if (on == window_.isFullScreen()) return;
    if (on) {
        window_.showFullScreen();
    } else {
        window_.showNormal();
        resizeField(QSize(CLIENT_WIDTH, CLIENT_HEIGHT) * choices_.zoom);
    }
}

// The menu bar hides in full screen and the pointer after a while still.
void WindowView::stateChanged() {
    const bool on = window_.isFullScreen();
    window_.menuBar()->setVisible(!on);
    // Moves without a button pressed count too.
    field_.setMouseTracking(on);
    statusBar_.setMouseTracking(on);
    pointer_->setEnabled(on);
    WindowSettings next = choices_;
    next.fullScreen = on;
    change(next);
}

bool WindowView::pointerHidden() const { return pointer_->pointerHidden(); }

}   // namespace marshdash
