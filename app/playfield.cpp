#include "app/playfield.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cstring>

#include "app/qt_keys.h"
#include "app/paused_frame.h"

namespace marshdash {

namespace {

constexpr int PAUSED_MARGIN = 8;
constexpr int DIM_ALPHA = 170;   // of 255: how dark the frozen frame gets

}   // namespace

int pictureScale(QSize deviceSize) {
    const int scale = std::min(deviceSize.width() / CLIENT_WIDTH, deviceSize.height() / CLIENT_HEIGHT);
    return scale < 1 ? 1 : scale;
}

Playfield::Playfield(const GameState& game, QWidget* parent) : QWidget(parent), game_(game), font_(GLYPH_COLOUR) {
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(CLIENT_WIDTH, CLIENT_HEIGHT);
    // Every paint covers the whole widget, black first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

void Playfield::setPaused(bool pause) {
    if (pause == paused_) return;
    paused_ = pause;
    update();
}

void Playfield::keyPressEvent(QKeyEvent* event) {
    const int code = gameKeyCode(keyMap_, event->key(), event->modifiers());
    if (code == MENU_KEY) {
        if (event->key() == Qt::Key_F10 && !(event->modifiers() & Qt::AltModifier)) {
            emit menuKeyPressed();
            event->accept();
        } else {
            event->ignore();   // the menu bar acts on Alt itself
        }
        return;
    }
    if (keyHandler_) keyHandler_(static_cast<uint8_t>(code));
    event->accept();
}

bool Playfield::focusNextPrevChild(bool) {
    return false;   // Tab is a game key, not a focus move
}

QRect Playfield::pictureRect() const {
    // Device pixels: a whole factor there keeps every font pixel the same
    // size on a fractional scale too.
    const qreal ratio = devicePixelRatioF();
    const QSize device(static_cast<int>(width() * ratio), static_cast<int>(height() * ratio));
    const int scale = pictureScale(device);
    const QSize size(CLIENT_WIDTH * scale, CLIENT_HEIGHT * scale);
    return QRect(QPoint((device.width() - size.width()) / 2, (device.height() - size.height()) / 2), size);
}

QTransform Playfield::toWidget() const {
    // From device pixels to the picture's own: a whole factor, nearest
    // neighbour (no smoothing hint is set).
    const qreal ratio = devicePixelRatioF();
    const QRect target = pictureRect();
    const qreal scale = static_cast<qreal>(target.width()) / CLIENT_WIDTH;
    QTransform transform = QTransform::fromScale(1.0 / ratio, 1.0 / ratio);
    transform.translate(target.x(), target.y());
    transform.scale(scale, scale);
    return transform;
}

QRect Playfield::rowRect(int row) const {
    const QRectF cells(FRAME_LEFT, FRAME_TOP + ROW_PITCH * row, VISIBLE_COLUMNS * FrameFont::CELL_WIDTH,
                       FrameFont::CELL_HEIGHT);
    // The whole widget pixels around it, for a fractional device ratio too.
    return toWidget().mapRect(cells).toAlignedRect() & rect();
}

void Playfield::updateRows(uint32_t rows) {
    if (paused_) {
        update();
        return;
    }
    for (int r = 0; r < FRAME_ROWS; ++r) {
        if (rows & (1u << r)) update(rowRect(r));
    }
}

void Playfield::repaintChanged() {
    uint32_t changed = 0;
    for (int r = 0; r < FRAME_ROWS; ++r) {
        if (std::memcmp(painted_[r], visibleRow(game_, r), VISIBLE_COLUMNS) != 0) changed |= 1u << r;
    }
    if (changed != 0) updateRows(changed);
}

void Playfield::drawPicture(QPainter& painter, uint32_t rows) {
    const QRect whole(0, 0, CLIENT_WIDTH, CLIENT_HEIGHT);
    for (int r = 0; r < FRAME_ROWS; ++r) {
        if (!(rows & (1u << r))) continue;
        const uint8_t* row = visibleRow(game_, r);
        font_.drawCells(painter, QPoint(FRAME_LEFT, FRAME_TOP + ROW_PITCH * r), row, VISIBLE_COLUMNS);
        std::memcpy(painted_[r], row, VISIBLE_COLUMNS);
    }
    if (!paused_) return;

    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillRect(whole, QColor(0, 0, 0, DIM_ALPHA));
    const int length = static_cast<int>(sizeof PAUSED_TEXT) - 1;
    const QSize text(length * FrameFont::CELL_WIDTH, FrameFont::CELL_HEIGHT);
    const QPoint at((CLIENT_WIDTH - text.width()) / 2, (CLIENT_HEIGHT - text.height()) / 2);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(at, text).adjusted(-PAUSED_MARGIN, -PAUSED_MARGIN, PAUSED_MARGIN, PAUSED_MARGIN), Qt::black);
    font_.drawCells(painter, at, reinterpret_cast<const uint8_t*>(PAUSED_TEXT), length);
}

void Playfield::paintEvent(QPaintEvent* event) {
    ++paints_;
    // Only the rows the repaint reaches; the painter clips to its region.
    uint32_t rows = 0;
    for (int r = 0; r < FRAME_ROWS; ++r) {
        if (paused_ || event->region().intersects(rowRect(r))) rows |= 1u << r;
    }
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(event->rect(), Qt::black);
    painter.setTransform(toWidget());
    drawPicture(painter, rows);
}

}   // namespace marshdash
