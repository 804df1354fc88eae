#pragma once
// The central widget: drives the game from its timer, stores key presses
// and paints the frame. Holds no game rule of its own.

#include <QBasicTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <utility>

#include "app/font.h"
#include "app/key_map.h"
#include "game/host.h"
#include "game/state.h"
#include "terminal/sign_set.h"

namespace marshdash {

constexpr int CLIENT_WIDTH = 400;
constexpr int CLIENT_HEIGHT = 200;
constexpr int FRAME_LEFT = 20;
constexpr int FRAME_TOP = 20;
constexpr int ROW_PITCH = 32;
constexpr uint32_t GLYPH_COLOUR = 0xC86432;   // red 200, green 100, blue 50
constexpr int MIN_TICK_PERIOD = 10;   // ms

// The largest whole factor by which the client picture fits an area of
// `deviceSize` device pixels; 1 at least.
int pictureScale(QSize deviceSize);

class Playfield : public QWidget {
    Q_OBJECT
public:
    Playfield(GameState& game, Host& host, SignSet& signs, QWidget* parent = nullptr);

    // Starts the periodic timer; a period below MIN_TICK_PERIOD runs at it.
    void startTicking(int32_t periodMs);
    int tickPeriod() const { return period_; }

    // One timer period: the game step, the send, and a repaint request
    // when the picture changed. Nothing while paused.
    void step();

    // Paused: the timer stands, the frozen frame is shown dimmed under
    // "PAUSED".
    void setPaused(bool paused);
    bool isPaused() const { return paused_; }

    // Key codes go to `handler` when set, else straight into lastKey.
    void setKeyHandler(std::function<void(uint8_t)> handler) { keyHandler_ = std::move(handler); }
    void storeKey(uint8_t code);
    // The player's keys, which the key presses are read with.
    void setKeyMap(const KeyMap& map) { keyMap_ = map; }

    // Where the picture lands, in device pixels of the widget, and its factor.
    QRect pictureRect() const;

    const FrameFont& frameFont() const { return font_; }
    uint32_t paintCount() const { return paints_; }

    QSize sizeHint() const override { return {CLIENT_WIDTH, CLIENT_HEIGHT}; }

signals:
    // F10 was pressed: the window opens its File menu.
    void menuKeyPressed();
    // A step has run.
    void stepped();

protected:
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // Whether the visible bytes differ from those of the last repaint
    // request; remembers them.
    bool pictureChanged();

    GameState& game_;
    Host& host_;
    SignSet& signs_;
    // The 400 x 200 client picture, in its own coordinates.
    void drawPicture(QPainter& painter);

    FrameFont font_;
    QBasicTimer timer_;
    int period_ = 0;
    uint32_t paints_ = 0;
    bool paused_ = false;
    std::function<void(uint8_t)> keyHandler_;
    KeyMap keyMap_ = KeyMap::arrows();
    uint8_t requested_[FRAME_ROWS][VISIBLE_COLUMNS] = {};   // the picture last asked to be painted
};

}   // namespace marshdash
