#pragma once
// Writing text into a row of the frame.

#include <cstddef>

#include "state.h"

namespace marshdash {

// Copies the text's characters into `row` from column `col` on, without its
// zero byte; characters past the row's 70 bytes are dropped.
void putText(GameState&, int row, int col, const char* text);

// As putText, followed by the text's zero byte.
void putTextWithZero(GameState&, int row, int col, const char* text);

}  // namespace marshdash
