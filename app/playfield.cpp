#include "app/playfield.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimerEvent>
#include <cstring>

#include "app/keys.h"
#include "game/flow.h"

namespace marshdash {

Playfield::Playfield(GameState& game_, Host& host_, TerminalLink& link_, QWidget* parent)
    : QWidget(parent), game(game_), host(host_), link(link_), font(GLYPH_COLOUR) {
    setFocusPolicy(Qt::StrongFocus);
    // Every paint covers the whole widget, black first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

void Playfield::startTicking(int32_t periodMs) {
    period = periodMs < MIN_TICK_PERIOD ? MIN_TICK_PERIOD : periodMs;
    // A timer that falls behind fires once when the thread is free again;
    // missed periods are not made up.
    timer.start(period, Qt::PreciseTimer, this);
}

void Playfield::step() {
    tick(game, host);
    link.sendFrame(game.displayFrame);
    if (pictureChanged()) update();
}

bool Playfield::pictureChanged() {
    bool changed = false;
    for (int r = 0; r < FRAME_ROWS; ++r) {
        const uint8_t* row = visibleRow(game, r);
        if (std::memcmp(requested[r], row, VISIBLE_COLUMNS) != 0) {
            std::memcpy(requested[r], row, VISIBLE_COLUMNS);
            changed = true;
        }
    }
    return changed;
}

void Playfield::timerEvent(QTimerEvent*) {
    // Every timer event is a tick; its identifier is not looked at.
    step();
}

void Playfield::keyPressEvent(QKeyEvent* event) {
    const int code = virtualKeyCode(event->key(), event->modifiers());
    if (code == MENU_KEY) {
        if (event->key() == Qt::Key_F10 && !(event->modifiers() & Qt::AltModifier)) {
            emit menuKeyPressed();
            event->accept();
        } else {
            event->ignore();   // the menu bar acts on Alt itself
        }
        return;
    }
    game.lastKey = static_cast<int8_t>(static_cast<uint8_t>(code));
    event->accept();
}

bool Playfield::focusNextPrevChild(bool) {
    return false;   // Tab is a game key, not a focus move
}

void Playfield::paintEvent(QPaintEvent*) {
    ++paints;
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::black);
    const QImage& atlas = font.atlas();
    for (int r = 0; r < FRAME_ROWS; ++r) {
        const uint8_t* row = visibleRow(game, r);
        const int y = FRAME_TOP + ROW_PITCH * r;
        for (int c = 0; c < VISIBLE_COLUMNS; ++c) {
            painter.drawImage(QPoint(FRAME_LEFT + FrameFont::CELL_WIDTH * c, y), atlas,
                              QRect(row[c] * FrameFont::CELL_WIDTH, 0, FrameFont::CELL_WIDTH,
                                    FrameFont::CELL_HEIGHT));
        }
    }
}

}  // namespace marshdash
