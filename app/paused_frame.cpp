/*
 * Stamps the paused word and its blanks onto a copy of the frame through putText.
 */
#include "app/paused_frame.h"

#include "game/text.h"

namespace marshdash {

DisplayFrame pausedFrame(const DisplayFrame& frozen) {
    DisplayFrame shown = frozen;
    // sizeof counts the closing NUL: 7 - 1 = 6 cells.
    const int length = static_cast<int>(sizeof PAUSED_TEXT) - 1;
    const int row = FRAME_ROWS / 2;
    const int column = (VISIBLE_COLUMNS - length) / 2;
    putText(shown, row, column - 1, " ");
    putText(shown, row, column, PAUSED_TEXT);
    putText(shown, row, column + length, " ");
    return shown;
}

}   // namespace marshdash
