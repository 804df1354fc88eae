#pragma once
// The central widget: paints the frame and takes key presses. Holds no game
// rule of its own.

#include <QWidget>
#include <cstdint>
#include <functional>
#include <utility>

#include "app/font.h"
#include "app/key_map.h"
#include "game/state.h"

namespace marshdash {

constexpr int CLIENT_WIDTH = 400;
constexpr int CLIENT_HEIGHT = 200;
constexpr int FRAME_LEFT = 20;
constexpr int FRAME_TOP = 20;
constexpr int ROW_PITCH = 32;
constexpr uint32_t GLYPH_COLOUR = 0xC86432;   // red 200, green 100, blue 50

// The largest whole factor by which the client picture fits an area of
// `deviceSize` device pixels; 1 at least.
int pictureScale(QSize deviceSize);

class Playfield : public QWidget {
    Q_OBJECT
public:
    explicit Playfield(const GameState& game, QWidget* parent = nullptr);

    // Paused: the frozen frame is shown dimmed under "PAUSED".
    void setPaused(bool paused);
    bool isPaused() const { return paused_; }

    // Key codes go to `handler` (the game session's press); none while unset.
    void setKeyHandler(std::function<void(uint8_t)> handler) { keyHandler_ = std::move(handler); }
    // The player's keys, which the key presses are read with.
    void setKeyMap(const KeyMap& map) { keyMap_ = map; }

    // Where the picture lands, in device pixels of the widget, and its factor.
    QRect pictureRect() const;
    // The widget's pixels that show frame row `row`.
    QRect rowRect(int row) const;
    // Asks for a repaint of the frame rows whose bits are set in `rows`
    // (bit r for row r): only what changed goes to the screen.
    void updateRows(uint32_t rows);
    // Asks for a repaint of the rows whose visible bytes differ from those
    // last painted, after a step: a request that came to nothing (the window
    // hidden, held or not yet shown) is made again at the next step.
    void repaintChanged();

    const FrameFont& frameFont() const { return font_; }
    uint32_t paintCount() const { return paints_; }
    // The bytes of frame row `row` as last painted.
    const uint8_t* paintedRow(int row) const { return painted_[row]; }

    QSize sizeHint() const override { return {CLIENT_WIDTH, CLIENT_HEIGHT}; }

signals:
    // F10 was pressed: the window opens its File menu.
    void menuKeyPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    const GameState& game_;
    // The 400 x 200 client picture, in its own coordinates: the rows whose
    // bits are set in `rows`, and the pause overlay.
    void drawPicture(QPainter& painter, uint32_t rows);
    // From the picture's own coordinates to the widget's.
    QTransform toWidget() const;

    FrameFont font_;
    uint32_t paints_ = 0;
    uint8_t painted_[FRAME_ROWS][VISIBLE_COLUMNS] = {};
    bool paused_ = false;
    std::function<void(uint8_t)> keyHandler_;
    KeyMap keyMap_ = KeyMap::arrows();
};

}   // namespace marshdash
